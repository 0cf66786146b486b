// The monster avatar built in code: rage events, wake-up groups, summon counts, the shield, the hurt
// animation rule and the death effects; and the NPC's one-by-one skill loading.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/bt/BehaviorTree.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "framework/assets/ABMgr.h"
#include "framework/avatar/AvatarResourceBase.h"
#include "framework/avatar/CreatureComponents.h"
#include "framework/avatar/GameLayers.h"
#include "framework/avatar/Model.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillInfo.h"
#include "monsters/AvatarResource.h"
#include "monsters/Monster.h"
#include "monsters/MonsterSetup.h"
#include "tests/support/LogRule.h"

using namespace Tamble;
using framework::PlayerState;

namespace {

// A record that only answers whether hits may play the hurt animation.
class HurtRecord : public framework::IAvatarData {
public:
    // The charge time matters only to the skill loading test, which expects to find it again in
    // the loaded skill's pauseTotalTime.
    explicit HurtRecord(bool allow, float charge = 0.f) : allow_(allow), charge_(charge) {}
    void OnDamage(framework::AvatarBase*, framework::AvatarBase*, framework::HitBox*) override {}
    void Update() override {}
    float skillChargeTime() const override { return charge_; }
    bool playHurtAnimation() const override { return allow_; }

private:
    bool allow_;
    float charge_;
};

class MonsterAvatarTest : public testing::Test {
protected:
    // Built without the content package.
    testsupport::UnlistedBundles unlisted_{"fx"};
    // Neither physics nor the creature layers are registered here; a test that looks at layers has
    // to register them before it makes its monsters. The resource tables are static, so they are
    // cleared both before and after a test to keep entries from leaking into the next one.
    void SetUp() override {
        engine::Engine::Instance().Reset();
        engine::Time::SetTimeScale(1.f);
        framework::RegisterCreatureComponents();
        engine::bt::BehaviorTree::RegisterComponent();
        RegisterMonsterTypes();
        framework::AvatarResourceBase::ClearAll();
    }
    void TearDown() override {
        framework::AvatarResourceBase::ClearAll();
        engine::Engine::Instance().Reset();
    }
    // Builds the object with a "Model" child and a "Body" below it, the path the death test looks
    // up later. A group of -1 leaves the monster ungrouped.
    template <class T = Monster>
    static T* Make(const char* name, int group = -1, bool withTree = false) {
        auto* go = engine::GameObject::Create(name);
        // The object stays inactive while it is put together, so the monster first becomes active
        // with its model, tree and group index already in place.
        go->SetActive(false);
        auto* model = engine::GameObject::Create("Model");
        model->transform()->SetParent(go->transform(), false);
        model->AddComponent<framework::Model>();
        auto* body = engine::GameObject::Create("Body");
        body->transform()->SetParent(model->transform(), false);
        // The tree is not started on enabling: the tests look only at its presence, its enabled
        // flag and the events sent to it.
        if (withTree) go->AddComponent<engine::bt::BehaviorTree>()->startWhenEnabled = false;
        go->AddComponent<framework::PlayerStateManager>();
        T* m = go->AddComponent<T>();
        m->SetGroupIndex(group);
        go->SetActive(true);
        return m;
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Instance().RunFrame();
    }
    // Taking an event removes it, so each call returns only what was sent since the last one. The
    // single argument must be a float, or std::get throws and the test fails.
    static std::vector<float> CrazyEvents(Monster* m) {
        std::vector<float> got;
        std::vector<engine::bt::VariableValue> args;
        while (m->behaviorTree->TakeEvent("crazy", args)) got.push_back(std::get<float>(args.at(0)));
        return got;
    }
};

TEST_F(MonsterAvatarTest, CreationTagsTheEnemyAndFindsTheTree) {
    Monster* m = Make("slime", -1, true);
    EXPECT_EQ(m->gameObject()->tag, "TagEnemy");
    EXPECT_TRUE(m->behaviorTree);
    EXPECT_FALSE(m->lookAtForward());
    EXPECT_FALSE(m->hurtCanUseSkill());
    EXPECT_FLOAT_EQ(m->PsmNoAdd()->walkSpeedX, 1.7f);
    EXPECT_FLOAT_EQ(m->PsmNoAdd()->runSpeedX, 2.8f);
}

// A threshold t counts as crossed when new < t <= old. However many are crossed by one change, a
// single event goes out, and it carries the new fraction, not the threshold. With 0.7 and 0.3,
// going from 0.8 to 0.2 crosses both and sends one 0.2; going on to 0.1 crosses nothing.
TEST_F(MonsterAvatarTest, RageSendsAtMostOneEventPerChange) {
    struct Case {
        const char* what;
        std::vector<float> thresholds;
        std::vector<float> fractions;  // successive sets, from 1
        std::vector<float> events;
    };
    const Case cases[] = {
        {"one hit crosses both", {0.7f, 0.3f}, {0.8f, 0.2f, 0.1f}, {0.2f}},
        {"each crossed in turn", {0.7f, 0.3f}, {0.5f, 0.25f}, {0.5f, 0.25f}},
        {"equal to the old fraction counts", {0.5f}, {0.5f, 0.4f}, {0.4f}},
        {"equal to the new fraction does not", {0.5f}, {0.5f}, {}},
        {"first listed wins", {0.3f, 0.7f}, {0.2f}, {0.2f}},
    };
    for (const Case& c : cases) {
        // A new monster for each case puts the old fraction back to 1, which the first change is
        // measured from.
        Monster* m = Make("raging", -1, true);
        m->BehaviorState = c.thresholds;
        std::vector<float> got;
        for (float f : c.fractions) {
            // Events are drained after each change and appended, so the result also shows their
            // order across changes.
            m->SetHpPercentage(f);
            for (float e : CrazyEvents(m)) got.push_back(e);
        }
        EXPECT_EQ(got, c.events) << c.what;
        EXPECT_FLOAT_EQ(m->hpPercentage(), c.fractions.back()) << c.what;
    }
    // Without a tree the fraction is still kept.
    Monster* plain = Make("plain");
    plain->SetHpPercentage(0.4f);
    EXPECT_FLOAT_EQ(plain->hpPercentage(), 0.4f);
}

TEST_F(MonsterAvatarTest, GroupsWakeTogetherAndOutliveADisable) {
    Monster* a = Make("a", 3);
    Monster* b = Make("b", 3);
    Monster* loner = Make("loner");
    ASSERT_EQ(Monster::groupDic.at(3).mList.size(), 2u);
    // Waking one member wakes the whole group, while an ungrouped monster changes only itself.
    a->SetWakeup(true);
    EXPECT_TRUE(b->wakeup());
    EXPECT_FALSE(loner->wakeup());
    loner->SetWakeup(true);
    EXPECT_TRUE(loner->wakeup());

    // A disabled member leaves the list but remembers its index, so enabling it joins the same
    // group again. The group stays awake meanwhile because one member is still in it.
    b->gameObject()->SetActive(false);
    EXPECT_EQ(Monster::groupDic.at(3).mList.size(), 1u);
    b->gameObject()->SetActive(true);
    EXPECT_EQ(b->groupIndex(), 3);
    EXPECT_TRUE(b->wakeup());  // joined an awake group

    // A group that empties and is made again starts asleep.
    a->gameObject()->SetActive(false);
    // When the last member leaves, the entry itself is removed, and the waking state goes with it.
    b->gameObject()->SetActive(false);
    EXPECT_EQ(Monster::groupDic.count(3), 0u);
    Monster* c = Make("c", 3);
    EXPECT_FALSE(c->wakeup());

    // Moving to another group leaves the first.
    c->SetGroupIndex(4);
    // The entry for 3 is gone again because its only member moved, and group 4 is created on
    // joining.
    EXPECT_EQ(Monster::groupDic.count(3), 0u);
    EXPECT_EQ(Monster::groupDic.at(4).mList.size(), 1u);
}

// Summons are matched by their creater and not by group: the fourth monster shares group 7 with a
// summon of the boss but was created by that summon, so the boss's count is 2 and not 3.
TEST_F(MonsterAvatarTest, SummonCountTakesLiveSummonsGroupedOrNot) {
    Monster* boss = Make("summoner");
    Monster* grouped = Make("grouped", 7);
    Monster* ungrouped = Make("ungrouped");
    Monster* other = Make("other's", 7);
    grouped->creater = boss;
    ungrouped->creater = boss;
    other->creater = grouped;
    EXPECT_EQ(boss->summonMonsterNumber(), 2);
    // A dead summon stops counting at once, although its object still exists.
    ungrouped->SetDead(true);
    EXPECT_EQ(boss->summonMonsterNumber(), 1);
    // A frame is run so that the destruction has taken effect before the count is read.
    engine::Destroy(grouped->gameObject());
    Frames(1);
    EXPECT_EQ(boss->summonMonsterNumber(), 0);
}

// Three separate conditions can each stop the animation: a hurt level below 3 while low levels are
// ignored, a record that refuses, and a state such as landing or standing up. The last two win
// even at level 3. Having no record counts as no objection.
TEST_F(MonsterAvatarTest, HurtAnimationRule) {
    struct Case {
        const char* what;
        PlayerState state;
        int recordAllows;  // -1 no record
        bool ignoreLow;
        int hurtLev;
        bool plays;
    };
    const Case cases[] = {
        {"low level ignored", PlayerState::Idle, -1, true, 1, false},
        {"level 3 plays", PlayerState::Idle, -1, true, 3, true},
        {"every level once not ignored", PlayerState::Idle, -1, false, 0, true},
        {"record refuses (boss)", PlayerState::Idle, 0, false, 3, false},
        {"record allows", PlayerState::Idle, 1, false, 1, true},
        {"landing from the air", PlayerState::AirHurtLand, 1, false, 3, false},
        {"standing up", PlayerState::StandUp, -1, false, 3, false},
    };
    for (const Case& c : cases) {
        Monster* m = Make("hurt");
        HurtRecord record(c.recordAllows == 1);
        // The record lives only for this pass of the loop while the monster stays in the scene, so
        // it is detached again at the end of the pass; otherwise the monster would keep a dangling
        // pointer.
        if (c.recordAllows >= 0) m->SetAvatarData(&record);
        m->IgnoreDamageLevelLessThanThree = c.ignoreLow;
        auto* psm = m->PsmNoAdd();
        psm->ChangeState(c.state, true);
        psm->hurtInfo.hurtLev = c.hurtLev;
        EXPECT_EQ(m->PlayHurtAnimation(), c.plays) << c.what;
        m->SetAvatarData(nullptr);
    }
}

TEST_F(MonsterAvatarTest, LayersFollowMoveTypeAndSize) {
    // This has to come before the monsters are made, since the small one is expected to have its
    // layer from creation alone.
    framework::GameLayers::Register();
    Monster* small = Make("small");
    auto* big = Make("big");
    big->isBigSize = true;
    // The size is a plain field and changes nothing by itself, so the layer has to be recomputed
    // by hand. SetMoveType below does that on its own, and flying takes precedence over the size,
    // which is still big then.
    big->ResetLayer();
    EXPECT_EQ(small->gameObject()->layer, engine::Layers::NameToLayer("Avatar"));
    EXPECT_EQ(big->gameObject()->layer, engine::Layers::NameToLayer("AvatarBig"));
    big->SetMoveType(framework::MoveType::Fly);
    EXPECT_EQ(big->gameObject()->layer, engine::Layers::NameToLayer("AvatarFly"));
}

TEST_F(MonsterAvatarTest, ShieldBreaksOnTheEighthBlockedHit) {
    auto* m = Make<DunMonster>("shielded");
    auto* shield = engine::GameObject::Create("Dun");
    shield->transform()->SetParent(m->CurModel()->transform(), false);
    // The sideways offset of 0.5 lets the later check tell a burst placed at the shield from one
    // placed at the monster's own origin.
    shield->transform()->SetLocalPosition({0.5f, 1.f, 0.f});
    auto* burst = engine::GameObject::Create("ShieldBurst");
    burst->SetActive(false);
    burst->transform()->SetParent(m->transform(), false);
    m->dunName = "Dun";
    m->fx.object = burst;
    ASSERT_TRUE(m->godFront());
    // Seven blocked hits change nothing visible. The eighth drops the front protection, hides the
    // shield object and stops ignoring low hurt levels, so weak hits can play the hurt animation
    // again.
    for (int i = 0; i < 7; ++i) m->OnGodDodge();
    EXPECT_TRUE(m->godFront());
    EXPECT_TRUE(shield->activeSelf());
    m->OnGodDodge();
    EXPECT_FALSE(m->godFront());
    EXPECT_FALSE(shield->activeSelf());
    EXPECT_FALSE(m->IgnoreDamageLevelLessThanThree);
    int bursts = 0;
    // The burst is a copy of the inactive object, so only active clones are counted. Scanning all
    // objects rather than finding one by name also catches a second burst. The copy hangs under
    // the model, not under the monster like its source.
    for (engine::GameObject* go : engine::GameObject::AllObjects())
        if (go->name == "ShieldBurst(Clone)" && go->activeSelf()) {
            ++bursts;
            EXPECT_EQ(go->transform()->parent(), m->CurModel()->transform());
            EXPECT_NEAR(go->transform()->position().x, shield->transform()->position().x, 1e-5f);
        }
    EXPECT_EQ(bursts, 1);
    // Spent: a protection raised by something else is left alone.
    m->SetGodFrontNumber(1);
    // A ninth blocked hit must neither take away the new protection nor start counting towards
    // another break, which is why hurtNumber stays at 0.
    m->OnGodDodge();
    EXPECT_TRUE(m->godFront());
    EXPECT_EQ(m->hurtNumber, 0);
}

// The effect appears 0.6 to the side of the monster and 0.6 above it. The side follows the push of
// the last hit, or without a push the way its source looks, or is the middle with neither. The x
// scale is the opposite sign of the offset, and -1 when the offset is zero.
TEST_F(MonsterAvatarTest, DeathPlaysBothEffectsOffsetByTheLastHit) {
    // Loaded effects go with an engine reset: each case loads them again.
    auto loadFx = [] {
        for (const char* fx : {Monster::kDeathFx1, Monster::kDeathFx2}) {
            nlohmann::json t = {{"name", fx}, {"components", {{{"type", "Transform"}}}}};
            // Templates put straight into the table are found without loading a bundle. The clones
            // carry the same name with "(Clone)" added, which is what the search below relies on.
            framework::AvatarResourceBase::fxTemplateDic[fx] = std::make_shared<engine::Template>(t);
        }
    };
    struct Case {
        const char* what;
        float moveX;
        float srcLook;  // 0: no source
        float offsetX;
        float scaleX;
    };
    const Case cases[] = {
        {"pushed right", 2.f, -1.f, 0.6f, -1.f},
        {"pushed left", -2.f, 1.f, -0.6f, 1.f},
        {"no push, source faces left", 0.f, -1.f, -0.6f, 1.f},
        {"no push, no source", 0.f, 0.f, 0.f, -1.f},
    };
    for (const Case& c : cases) {
        // The reset removes the effects of the case before, so the search by name can only find
        // the one just played. Component types are registered again after it.
        engine::Engine::Instance().Reset();
        framework::RegisterCreatureComponents();
        engine::bt::BehaviorTree::RegisterComponent();
        loadFx();
        Monster* m = Make("dying", -1, true);
        m->transform()->SetPosition({2.f, 0.5f, 3.f});
        auto* psm = m->PsmNoAdd();
        psm->hurtInfo.moveDist = {c.moveX, 0.f, 0.f};
        if (c.srcLook != 0.f) {
            // The source is just another monster, since only its look direction is used.
            auto* src = Make("hero");
            src->SetLookAt(c.srcLook);
            psm->hurtInfo.srcAvatar = src;
        }
        // No frame runs after this, so everything checked below has to happen inside the call
        // itself.
        m->SetDead(true);
        engine::GameObject* fx1 = engine::GameObject::Find("FX_Monster_boom_Clip01(Clone)");
        ASSERT_NE(fx1, nullptr) << c.what;
        // Standing at the top of the scene, the effect does not depend on the dead monster's
        // object.
        EXPECT_EQ(fx1->transform()->parent(), nullptr) << c.what;
        const glm::vec3 p = fx1->transform()->position();
        EXPECT_NEAR(p.x, 2.f + c.offsetX, 1e-5f) << c.what;
        EXPECT_NEAR(p.y, 1.1f, 1e-5f) << c.what;
        EXPECT_NEAR(p.z, 3.f, 1e-5f) << c.what;
        EXPECT_FLOAT_EQ(fx1->transform()->localScale().x, c.scaleX) << c.what;
        // The templates have no children of their own, so this child is the second effect. It lies
        // at ground height, world y 0, although its parent is at 1.1.
        ASSERT_EQ(fx1->transform()->children().size(), 1u) << c.what;
        EXPECT_NEAR(fx1->transform()->children()[0]->position().y, 0.f, 1e-5f) << c.what;
        // The body can no longer be found by its path, and with tree and hurt collider off the
        // monster neither acts nor takes hits while its object remains.
        EXPECT_FALSE(engine::GameObject::Find("dying/Model/Body")) << c.what;
        EXPECT_FALSE(m->behaviorTree->enabled()) << c.what;
        EXPECT_FALSE(m->HurtCollider()->enabled()) << c.what;
    }
}

// Skill templates served from the asset cache under "skill/m_test".
class NpcSkillLoadTest : public MonsterAvatarTest {
protected:
    // The base set-up comes first because it resets the engine and clears the resource tables; the
    // skills are served into the cache after that.
    void SetUp() override {
        MonsterAvatarTest::SetUp();
        Serve("S_a", true);
        Serve("S_b", true);
        Serve("S_broken", false);
    }
    static void Serve(const std::string& name, bool withSkill) {
        nlohmann::json comps = nlohmann::json::array({{{"type", "Transform"}}});
        if (withSkill) comps.push_back({{"type", "SkillInfo"}});
        nlohmann::json t = {{"name", name}, {"components", comps}};
        // The key is the bundle name, a dot and the asset name, for example "skill/m_test.S_a".
        // The bundle part ends in the model template's name, so it must match the one MakeNpc
        // uses.
        framework::ABMgr::Instance()->m_AssetCache["skill/m_test." + name] =
            std::make_shared<engine::TemplateAsset>(name, t);
    }
    // As a template: the model template is an inactive child the avatar names by path.
    AvatarNPC* MakeNpc(std::vector<std::string> skills, int ownLev, framework::IAvatarData* record) {
        nlohmann::json t = {{"name", "npc"},
                            {"components",
                             {{{"type", "Transform"}},
                              {{"type", "AvatarNPC"},
                               {"modelTemplate", "m_test"},
                               {"skillList", skills},
                               {"skillDamageLev", ownLev}}}},
                            {"children",
                             {{{"name", "m_test"},
                               {"active", false},
                               {"components", {{{"type", "Transform"}}, {{"type", "Model"}}}}}}}};
        engine::GameObject* go = engine::Instantiate(engine::Template(t), nullptr);
        auto* npc = go->GetComponent<AvatarNPC>();
        // The handler is added only after the avatar has woken, so the count is right only because
        // loading ends in a later frame, even for an empty list.
        npc->onAllSkillLoaded.Add(this, "count", [this] { ++loadedEvents; });
        // The record is attached before the first frame runs, so it is there when the skills are
        // loaded and take their charge time from it.
        if (record) npc->SetAvatarData(record);
        return npc;
    }
    // The names come back without "(Clone)", so the loader is expected to give each skill object
    // its plain template name.
    static std::vector<std::string> Slots(AvatarNPC* npc) {
        std::vector<std::string> names;
        for (const auto& s : npc->PsmNoAdd()->skillList) names.push_back(s.skillInfo->gameObject()->name);
        return names;
    }
    int loadedEvents = 0;
};

// An entry is a skill name and a damage level with a colon between. "S_a:0" has no level of its
// own and takes the avatar's 2, ":1" has no name and is skipped without using a slot, and "S_b:3"
// keeps its 3.
TEST_F(NpcSkillLoadTest, SkillsLoadInOrderAndTheEventComesOnceAfterTheLast) {
    HurtRecord record(true, 0.3f);
    AvatarNPC* npc = MakeNpc({"S_a:0", ":1", "S_b:3"}, 2, &record);
    EXPECT_EQ(npc->modelTemplateName(), "m_test");
    ASSERT_NE(npc->CurModel(), nullptr);
    // The inactive template child is named "m_test", while the model in use is an active object
    // named "Model".
    EXPECT_EQ(npc->CurModel()->gameObject()->name, "Model");
    EXPECT_TRUE(npc->CurModel()->gameObject()->activeSelf());
    Frames(3);
    EXPECT_EQ(loadedEvents, 1);
    EXPECT_TRUE(npc->allSkillLoaded());
    ASSERT_EQ(Slots(npc), (std::vector<std::string>{"S_a", "S_b"}));
    const auto& list = npc->PsmNoAdd()->skillList;
    EXPECT_EQ(list[0].skillInfo->DamageLev(), 2);  // None takes the avatar's level
    EXPECT_EQ(list[1].skillInfo->DamageLev(), 3);
    EXPECT_FLOAT_EQ(list[0].skillInfo->pauseTotalTime, 0.3f);
    EXPECT_EQ(list[0].skillInfo->transform()->parent(), npc->transform());
    // More frames after the end show that the event is not sent again.
    Frames(3);
    EXPECT_EQ(loadedEvents, 1);
}

TEST_F(NpcSkillLoadTest, AnEmptyListStillAnnouncesItsEnd) {
    MakeNpc({}, 0, nullptr);
    Frames(2);
    EXPECT_EQ(loadedEvents, 1);
}

TEST_F(NpcSkillLoadTest, ASkillWithoutSkillInfoIsLeftOutWithOneError) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(
        engine::LogLevel::Error,
        "Skill template \"S_broken\" of npc(Clone) has no SkillInfo; it is left out");
    // S_missing is in no cache, so it is asked of the bundle, which no version list names here.
    const testsupport::ExpectLog missing(engine::LogLevel::Warn,
                                         "ABMgr: bundle skill/m_test is in no version list");
    // The capture counts errors only, so the skill that is in no cache, which gives a warning,
    // does not add to the one error expected.
    engine::Log::Capture log;
    AvatarNPC* npc = MakeNpc({"S_broken", "S_missing", "S_a"}, 0, nullptr);
    Frames(4);
    // Skills that fail leave no empty slot and do not stop the ones after them, and the end is
    // still announced once.
    EXPECT_EQ(Slots(npc), std::vector<std::string>{"S_a"});
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "S_broken"));
    EXPECT_EQ(loadedEvents, 1);
}

// A name that does not count as an effect, the empty one included, must return before any load
// operation is created, so the number of operations stays the same.
TEST_F(MonsterAvatarTest, OnlyFxNamesAreLoaded) {
    auto* mgr = framework::ABMgr::Instance();
    const auto before = mgr->m_LoadOperations.size();
    AvatarResource::LoadFX("Monster_boom");
    AvatarResource::LoadFX("");
    EXPECT_EQ(mgr->m_LoadOperations.size(), before);
    nlohmann::json t = {{"name", "FX_cached"}, {"components", {{{"type", "Transform"}}}}};
    mgr->m_AssetCache["fx.FX_cached"] = std::make_shared<engine::TemplateAsset>("FX_cached", t);
    // An effect already in the cache is in the table as soon as the call returns, with no frame in
    // between.
    AvatarResource::LoadFX("FX_cached");
    EXPECT_EQ(AvatarResource::fxTemplateDic.count("FX_cached"), 1u);
}

}  // namespace
