/*
 * Drives creatures, skills and their trigger volumes frame by frame to pin down who gets hit, how
 * often, and with what hurt data. A recording target stands near an attacker; a skill opens a hit
 * group, either through clip events or by adding one in code, and the target notes the damage or
 * dodge calls that follow. The hurt record kept by the target's state manager then shows what the
 * box, the skill and the shared config contributed. Config::current is static, so the fixture
 * empties it around each test.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Template.h"
#include "framework/avatar/AvatarResourceBase.h"
#include "framework/avatar/ColliderTag.h"
#include "framework/avatar/Config.h"
#include "framework/avatar/EventFX.h"
#include "framework/avatar/EventSound.h"
#include "framework/avatar/HitBox.h"
#include "framework/avatar/SkillInfo.h"
#include "tests/framework/avatar/CreatureFixture.h"
#include "tests/support/LogRule.h"

using namespace framework;
using creature_test::CreatureTest;

namespace {

// A creature that notes what the hit path calls on it, in order.
class Dummy : public AvatarBase {
public:
    // The state is sampled inside the call, because by the time a test looks the target may have
    // recovered. The attackers, boxes and indices lists grow together, but calls also takes
    // dodges, so their positions match only while no dodge was noted.
    void OnDamage(AvatarBase* attacker, HitBox* box, int index) override {
        calls.push_back("damage");
        attackers.push_back(attacker);
        boxes.push_back(box);
        indices.push_back(index);
        hurtStateAtDamage = Psm()->CurStateType();
    }
    void OnGodDodge() override { calls.push_back("dodge"); }
    std::vector<std::string> calls;
    std::vector<AvatarBase*> attackers;
    std::vector<HitBox*> boxes;
    std::vector<int> indices;
    PlayerState hurtStateAtDamage = PlayerState::None;
};

// Adds a recording target and a clip-driven skill to the base room. Tests that loop over cases
// call SetUp again, which resets the engine and the config, so pointers from the previous case
// must not be used afterwards.
class HitVolumeTest : public CreatureTest {
protected:
    void SetUp() override {
        CreatureTest::SetUp();
        Config::current = {};
    }
    void TearDown() override {
        Config::current = {};
        CreatureTest::TearDown();
    }
    // Builds the same hierarchy as MakeCreature but without the capsule renderer. The avatar goes
    // on after the model and animator exist, and the state manager after the avatar.
    static Dummy* MakeDummy(glm::vec3 at) {
        auto* root = engine::GameObject::Create("Target");
        root->transform()->SetPosition(at);
        auto* model = engine::GameObject::Create("Model");
        model->transform()->SetParent(root->transform(), false);
        model->AddComponent<framework::Model>();
        auto* animator = model->AddComponent<engine::Animator>();
        // The controller name must match the one CreatureTest::SetUp loads into the animation
        // library, so that SetUp has to run first.
        nlohmann::json fields = {{"controller", "fixture_creature"}};
        engine::JsonReadVisitor reader(fields);
        animator->Visit(reader);
        auto* d = root->AddComponent<Dummy>();
        root->AddComponent<framework::PlayerStateManager>();
        return d;
    }
    // A skill on `a` with one trigger box "HitBox" of radius 1 one unit in front.
    static SkillInfo* AddBoxSkill(AvatarBase* a, HitBox** boxOut) {
        // The name ties the skill to the S_test clip of the fixture controller. That clip's
        // HurtBegin and HurtEnd events carry the string "HitBox", which is the name of the child
        // made below; renaming either one breaks the link.
        auto* go = engine::GameObject::Create("S_test");
        go->transform()->SetParent(a->transform(), false);
        auto* s = go->AddComponent<SkillInfo>();
        auto* boxGo = engine::GameObject::Create("HitBox");
        boxGo->transform()->SetParent(go->transform(), false);
        // With radius 1 the sphere spans x from 0 to 2 and y from 0 to 2 in front of the caster,
        // so a target at x = 1.5 is inside and one pushed to x = 3 is out of reach.
        boxGo->transform()->SetLocalPosition({1.f, 1.f, 0.f});
        auto* sphere = boxGo->AddComponent<engine::SphereCollider>();
        sphere->radius = 1.f;
        sphere->SetIsTrigger(true);
        auto* box = boxGo->AddComponent<HitBox>();
        box->hurtSpeed = 12.f;
        box->hurtAirDistort = 0.f;
        box->hurtRecoverTime = 0.2f;
        box->damageCount = 2.f;
        box->hurtDist = 1.5f;
        // The box was attached after the skill component, so Awake is called by hand here, with
        // the child, its collider and its values in place.
        s->Awake();
        // Level 1 comes back as hurtLev in the target's hurt record and goes with the second
        // shared effect pair, index 1.
        s->SetDamageLev(1);
        *boxOut = box;
        return s;
    }
};

// Follows one hit from the clip event to the target's hurt record, then uses the skill again to
// show that the once-per-target rule holds for one activation and not for the skill's whole life.
TEST_F(HitVolumeTest, HurtBeginHitsATargetOnceWithTheBoxHurtInfoInTheStatedOrder) {
    Config::current.hurtFXSound = {{"FX_Hit_0", "snd_0"}, {"FX_Hit_1", "snd_1"}};
    AvatarBase* a = MakeCreature("Attacker", {0, 0, 0});
    a->weaponHurtSoundName = "sword";
    Dummy* t = MakeDummy({1.5f, 0, 0});
    t->SetLookAt(-1.f);  // faces the attacker
    HitBox* box = nullptr;
    SkillInfo* s = AddBoxSkill(a, &box);
    std::vector<std::string> order;
    std::vector<engine::Collider*> touched;
    HitBoxGroup* g = s->GroupOf("HitBox");
    ASSERT_NE(g, nullptr);
    g->onHit.Add(this, "touch", [&](engine::Collider* c) { touched.push_back(c); });
    // The handler writes down the target's latest call at the moment it runs. Finding "damage"
    // there proves that OnDamage had already returned when onHitTarget was raised; the other order
    // would leave "no damage yet".
    a->PsmNoAdd()->onHitTarget.Add(this, "hit", [&](PlayerStateManager* m, HitBoxGroup* hg) {
        order.push_back(m == t->PsmNoAdd() && hg == g ? "onHitTarget" : "wrong");
        order.push_back(t->calls.empty() ? "no damage yet" : t->calls.back());
    });
    Frames(3);  // settle and let the touch arrive
    ASSERT_TRUE(a->PsmNoAdd()->TryUseSkill(s, true, true, ""));
    // Twenty frames of 0.025 s make 0.5 s, the full clip. The target starts inside an open box,
    // yet a single damage call is expected.
    Frames(20);  // HurtBegin at 0.1 s, HurtEnd at 0.3 s
    ASSERT_EQ(t->calls, std::vector<std::string>{"damage"});
    EXPECT_EQ(order, (std::vector<std::string>{"onHitTarget", "damage"}));
    EXPECT_EQ(t->attackers[0], a);
    EXPECT_EQ(t->boxes[0], box);
    EXPECT_EQ(t->hurtStateAtDamage, PlayerState::Hurt);  // the reaction came before the damage
    EXPECT_EQ(g->HurtAvatarCount(), 1);
    // This is a reference to the target's own record, not a copy, so the checks on it stand before
    // the second use, which fills the record again.
    const HurtInfo& info = t->PsmNoAdd()->hurtInfo;
    EXPECT_EQ(info.srcAvatar.get(), a);
    EXPECT_EQ(info.hitBox.get(), box);
    EXPECT_FLOAT_EQ(info.hurtSpeed, 12.f);
    EXPECT_FLOAT_EQ(info.hurtRecoverTimeTotal, 0.2f);
    EXPECT_FLOAT_EQ(info.damagePercent, 2.f);
    EXPECT_FALSE(info.isUpHurt);
    EXPECT_EQ(info.hurtLev, 1);
    EXPECT_EQ(info.boxDir, 1);
    // The box's hurtDist of 1.5 is applied along +x, from the attacker at 0 towards the target.
    // The target's own facing of -1 does not turn the push round.
    EXPECT_FLOAT_EQ(info.moveDist.x, 1.5f);
    EXPECT_EQ(info.hurtFXName, "FX_Hit_1");
    EXPECT_EQ(info.hurtSoundName, "snd_1");
    EXPECT_EQ(info.weaponHurtSoundName, "sword");
    EXPECT_NE(std::find(touched.begin(), touched.end(), t->HurtCollider()), touched.end());
    // A second use is a new activation: one more hit.
    a->PsmNoAdd()->ResetStateToIdle();
    // The target has to be idle again and moved back by hand: the push carried it from 1.5 to
    // about 3, beyond the box's edge at 2.
    t->PsmNoAdd()->ResetStateToIdle();
    EXPECT_GT(t->transform()->position().x, 2.5f);  // the first hit pushed it away; back in reach
    t->PsmNoAdd()->SetPostion({1.5f, 0, 0}, {-1, 0, 0});
    Frames(2);
    ASSERT_TRUE(a->PsmNoAdd()->TryUseSkill(s, true, true, ""));
    Frames(20);
    EXPECT_EQ(t->calls.size(), 2u);
    // Both hits carry index 0, so the index starts over with each activation and does not run on
    // across uses.
    EXPECT_EQ(t->indices, (std::vector<int>{0, 0}));
}

// Which invulnerability counter a hit meets depends on the side the target faces.
TEST_F(HitVolumeTest, ProtectionOnTheSideHitLeadsToGodDodge) {
    struct Case {
        float facing;
        int front, back;
        const char* expected;
    };
    const Case cases[] = {
        {-1.f, 1, 0, "dodge"},                          // faces the attacker, front protected
        {-1.f, 0, 1, "damage"},                         // faces the attacker, only the back protected
        {1.f, 0, 1, "dodge"},                           // turned away, back protected
        {1.f, 1, 0, "damage"},  {-1.f, 2, 0, "dodge"},  // two protections, one ended: still protected
    };
    // The room is rebuilt for each row, so protection counters and hurt states cannot carry over
    // into the next one.
    for (const Case& c : cases) {
        engine::Engine::Instance().Reset();
        CreatureTest::SetUp();
        AvatarBase* a = MakeCreature("Attacker", {0, 0, 0});
        Dummy* t = MakeDummy({1.5f, 0, 0});
        t->SetLookAt(c.facing);
        t->SetGodFrontNumber(c.front);
        t->SetGodBackNumber(c.back);
        // The setter takes a change, not a new total: 2 followed by -1 leaves one protection,
        // which must still turn the hit into a dodge.
        if (c.front == 2) t->SetGodFrontNumber(-1);
        auto* s = engine::GameObject::Create("S_bomb")->AddComponent<SkillInfo>();
        s->transform()->SetParent(a->transform(), false);
        s->SetLifeTime(100.f);
        s->BeginSkill();
        // This group is added in code, so no clip has to play; the skill only needs to have begun.
        HitBoxGroup* g = s->AddHitBoxDynamic(1.f, 0.f, 0.5f, false, nullptr, false, false);
        g->transform()->SetPosition({1.f, 1.f, 0.f});
        Frames(10);
        ASSERT_EQ(t->calls.size(), 1u) << c.facing << " " << c.front << " " << c.back;
        EXPECT_EQ(t->calls[0], c.expected) << c.facing << " " << c.front << " " << c.back;
        // A dodged hit does not enter the group's count of hurt creatures, although the target was
        // touched and told about it.
        EXPECT_EQ(g->HurtAvatarCount(), std::string(c.expected) == "damage" ? 1 : 0);
    }
}

TEST_F(HitVolumeTest, AnEndlessDynamicGroupKeepsHittingUntilStop) {
    AvatarBase* a = MakeCreature("Wax", {0, 0, 0});
    Dummy* t = MakeDummy({0.5f, 0, 0});
    auto* s = engine::GameObject::Create("S_wax")->AddComponent<SkillInfo>();
    s->transform()->SetParent(a->transform(), false);
    s->SetLifeTime(1000.f);
    s->BeginSkill();
    HitBoxGroup* g =
        s->AddHitBoxDynamic(1.5f, 0.01f, std::numeric_limits<float>::max(), false, nullptr, true, false);
    Frames(40 * 10);  // 10 s at 1/40 s
    // Ten seconds giving about 20 hits means roughly one every half second. The bounds allow one
    // either way for the immediate first hit and for rounding of the steps.
    const size_t hits = t->calls.size();
    // One hit at once, then one every re-hit interval while it stays inside.
    EXPECT_GE(hits, 19u);
    EXPECT_LE(hits, 21u);
    EXPECT_TRUE(g->active());
    EXPECT_EQ(g->HurtAvatarCount(), 1);  // one creature, however often
    // The lifetime passed in is the largest float, so it will not run out here and Stop has to end
    // the group.
    g->Stop();
    // Two seconds would hold about four more hits at the rate seen above, so an unchanged count
    // shows that the group really ended.
    Frames(80);
    EXPECT_EQ(t->calls.size(), hits);
    // Without multyHurt the same window gives one hit.
    HitBoxGroup* once =
        s->AddHitBoxDynamic(1.5f, 0.f, std::numeric_limits<float>::max(), false, nullptr, false, false);
    Frames(80);
    EXPECT_EQ(t->calls.size(), hits + 1);
    once->Stop();
}

// Three groups are tried in turn on the same two targets, which stand 0.8 to either side of the
// caster and so are both within reach. The call totals carry over from one group to the next.
TEST_F(HitVolumeTest, BoxFiltersLoseEffectAndNoDamage) {
    AvatarBase* a = MakeCreature("Attacker", {0, 0, 0});
    Dummy* near = MakeDummy({0.8f, 0, 0});
    Dummy* far = MakeDummy({-0.8f, 0, 0});
    auto* s = engine::GameObject::Create("S_x")->AddComponent<SkillInfo>();
    s->transform()->SetParent(a->transform(), false);
    s->SetLifeTime(100.f);
    s->BeginSkill();
    // Air-only boxes pass creatures on the ground.
    HitBoxGroup* air = s->AddHitBoxDynamic(2.f, 0.f, 0.3f, false, nullptr, false, false);
    // The filter is set on the box before the next frame runs, so the touches of that frame are
    // already judged by it.
    air->groupBox->hitType = HitType::Air;
    // Fifteen frames are 0.375 s, longer than the group's 0.3 s, so it has run out before the next
    // group is added and cannot blur its result.
    Frames(15);
    EXPECT_TRUE(near->calls.empty());
    EXPECT_TRUE(far->calls.empty());
    // A box that loses its effect after its first hit hurts one of the two.
    HitBoxGroup* one = s->AddHitBoxDynamic(2.f, 0.f, 0.3f, false, nullptr, false, false);
    one->groupBox->loseEffectAfterHit = true;
    Frames(15);
    // Which of the two is hit depends on the order the touches arrive in, so the test checks the
    // sum and not a particular target.
    EXPECT_EQ(near->calls.size() + far->calls.size(), 1u);
    // A detecting group reports touches and hurts nobody.
    int touches = 0;
    HitBoxGroup* detect = s->AddHitBoxDynamic(2.f, 0.f, 0.3f, false, nullptr, false, true);
    detect->onHit.Add(this, "touch", [&](engine::Collider*) { ++touches; });
    Frames(15);
    // A lower bound, because onHit may report other colliders than those of the two targets.
    EXPECT_GE(touches, 2);
    // The one call is left from the box before; the detecting group must not add to it.
    EXPECT_EQ(near->calls.size() + far->calls.size(), 1u);
    EXPECT_EQ(detect->HurtAvatarCount(), 0);
}

// Separates two stages of the hit path: onHit reports the raw touch, while the caster is kept out
// of the target list and the hurt count.
TEST_F(HitVolumeTest, TheCastersOwnColliderIsReportedButNeverHit) {
    AvatarBase* a = MakeCreature("Roller", {0, 0, 0});
    auto* s = engine::GameObject::Create("S_roll")->AddComponent<SkillInfo>();
    s->transform()->SetParent(a->transform(), false);
    s->SetLifeTime(100.f);
    s->BeginSkill();
    // A ball of its own, not part of the caster's body.
    auto* ball = engine::GameObject::Create("Ball");
    ball->transform()->SetPosition({0.f, 1.f, 0.f});
    auto* col = ball->AddComponent<engine::BoxCollider>();
    col->size = {1.f, 1.f, 1.f};
    col->SetIsTrigger(true);
    // An existing collider is handed over as the group's volume in place of a size, hence the 0 in
    // first position.
    HitBoxGroup* g = s->AddHitBoxDynamic(0.f, 0.f, 1.f, false, col, false, false);
    std::vector<engine::Collider*> touched;
    g->onHit.Add(this, "touch", [&](engine::Collider* c) { touched.push_back(c); });
    Frames(10);
    EXPECT_NE(std::find(touched.begin(), touched.end(), a->HurtCollider()), touched.end());
    EXPECT_EQ(g->FindTarget(a), nullptr);
    EXPECT_EQ(g->HurtAvatarCount(), 0);
}

TEST_F(HitVolumeTest, ConfigPairsComeFromTheTemplateWithoutAnObject) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Warn, "Config: unreadable hurt pair not json");
    auto tpl = engine::Template::Parse(R"({"name": "Config", "components": [{"type": "Transform"},
        {"type": "Config", "hurtFXSound": ["{\"fxName\": \"FX_Hit\", \"soundName\": \"hit_blip\"}",
                                           "{\"fxName\": \"FX_Slash\", \"soundName\": \"\"}", "not json"]}]})");
    ASSERT_TRUE(tpl);
    // Counted before and compared after the read, to show that the record is taken from the
    // template data without instantiating a scene object.
    const size_t objects = engine::GameObject::AllObjects().size();
    Config::Record rec;
    ASSERT_TRUE(Config::ReadFromTemplate(*tpl, rec));
    // Each list entry is itself JSON text inside a string. The third cannot be parsed, so it is
    // dropped with the expected warning and the two readable pairs keep their order.
    ASSERT_EQ(rec.hurtFXSound.size(), 2u);
    EXPECT_EQ(rec.hurtFXSound[0].fxName, "FX_Hit");
    EXPECT_EQ(rec.hurtFXSound[0].soundName, "hit_blip");
    EXPECT_EQ(rec.hurtFXSound[1].fxName, "FX_Slash");
    EXPECT_EQ(engine::GameObject::AllObjects().size(), objects);
    auto plain = engine::Template::Parse(R"({"name": "X", "components": [{"type": "Transform"}]})");
    // A template without a Config component is reported as false, so callers can tell it from one
    // whose list is merely empty.
    EXPECT_FALSE(Config::ReadFromTemplate(*plain, rec));
}

TEST_F(HitVolumeTest, AnAngleOffsetPushesAlongTheLineFromTheBoxToTheTarget) {
    struct Case {
        bool angle;
        float boom, hock;
        glm::vec3 want;  // moveDist for a target 0.6 ahead and 0.8 aside of the box
    };
    // The box sits at x = 1, z = 0 and the target at 1.6, 0.8, so the line between them is (0.6,
    // 0.8) with length 1. A boom of 2 gives (1.2, 1.6) and a hook of 1 gives (-0.6, -0.8).
    const Case cases[] = {
        {false, 2.f, 0.f, {2.f, 0.f, 0.f}},     // along the skill's facing
        {true, 2.f, 0.f, {1.2f, 0.f, 1.6f}},    // outwards at its angle
        {true, 0.f, 1.f, {-0.6f, 0.f, -0.8f}},  // a hook pulls in along the same line
    };
    for (const Case& c : cases) {
        SetUp();  // a fresh room for each case
        AvatarBase* a = MakeCreature("Attacker", {0, 0, 0});
        Dummy* t = MakeDummy({1.6f, 0, 0.8f});
        HitBox* box = nullptr;
        SkillInfo* s = AddBoxSkill(a, &box);
        // The plain push is zeroed so that moveDist holds the boom or hook part alone.
        box->hurtDist = 0.f;
        box->boomDist = c.boom;
        box->hockDist = c.hock;
        box->useAngelOff = c.angle;
        Frames(3);
        ASSERT_TRUE(a->PsmNoAdd()->TryUseSkill(s, true, true, ""));
        // Eight frames are 0.2 s, after HurtBegin at 0.1 and before HurtEnd at 0.3.
        Frames(8);
        ASSERT_EQ(t->calls, std::vector<std::string>{"damage"});
        const glm::vec3 d = t->PsmNoAdd()->hurtInfo.moveDist;
        EXPECT_NEAR(d.x, c.want.x, 1e-4f) << c.angle << c.boom;
        EXPECT_NEAR(d.z, c.want.z, 1e-4f) << c.angle << c.boom;
    }
}

// A silent one-channel clip of a tenth of a second.
std::shared_ptr<engine::AudioClip> SilentClip(const std::string& name) {
    // 800 frames at 8000 a second last 0.1 s; at two bytes per sample that is 1600 bytes of data.
    const uint32_t rate = 8000, frames = 800, dataBytes = frames * 2;
    std::vector<uint8_t> wav;
    // Writes the low byte first, since WAV numbers are little-endian whatever the host's byte
    // order.
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) wav.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto tag = [&](const char* t) { wav.insert(wav.end(), t, t + 4); };
    // The RIFF size counts what follows it: 4 bytes for WAVE, 24 for the format chunk and 8 for
    // the data header make 36, plus the samples. The comma operator runs the calls from left to
    // right, so the fields land in file order.
    tag("RIFF"), put(36 + dataBytes, 4), tag("WAVE"), tag("fmt "), put(16, 4), put(1, 2), put(1, 2);
    put(rate, 4), put(rate * 2, 4), put(2, 2), put(16, 2), tag("data"), put(dataBytes, 4);
    // Zero is silence for signed 16-bit samples.
    wav.resize(wav.size() + dataBytes, 0);
    return engine::AudioClip::FromWav(std::move(wav), name);
}

TEST_F(HitVolumeTest, ASkillsOwnHurtListsWinAndItsSoundPlaysOncePerActivationUnlessEveryHitAsks) {
    for (bool everyHit : {false, true}) {
        SetUp();  // a fresh room for each case
        Config::current.hurtFXSound = {{"FX_Shared", "snd_shared"}};
        // The clip store is static and SetUp does not touch it, so each case clears it and
        // registers its own clip.
        AvatarResourceBase::ClearAll();
        AvatarResourceBase::AddClip("snd_own", SilentClip("snd_own"));
        AvatarBase* a = MakeCreature("Attacker", {0, 0, 0});
        Dummy* near = MakeDummy({1.2f, 0, 0.6f});
        Dummy* far = MakeDummy({1.2f, 0, -0.6f});
        HitBox* box = nullptr;
        SkillInfo* s = AddBoxSkill(a, &box);
        s->everyHitNeedAudio = everyHit;
        auto* fx = s->gameObject()->AddComponent<EventFX>();
        fx->hurtFxList = {"FX_Own"};
        auto* sound = s->gameObject()->AddComponent<EventSound>();
        sound->hurtSoundList = {"snd_own"};
        // The effect and sound lists were attached after the Awake inside AddBoxSkill, so it is
        // called again now that they exist.
        s->Awake();
        Frames(3);
        // The counter is a running total, so the test compares the difference. Two targets are hit
        // in one activation: two sounds if every hit asks for one, otherwise one.
        const int before = AvatarResourceBase::soundsPlayed;
        ASSERT_TRUE(a->PsmNoAdd()->TryUseSkill(s, true, true, ""));
        Frames(20);
        ASSERT_EQ(near->calls, std::vector<std::string>{"damage"});
        ASSERT_EQ(far->calls, std::vector<std::string>{"damage"});
        for (Dummy* d : {near, far}) {
            EXPECT_EQ(d->PsmNoAdd()->hurtInfo.hurtFXName, "FX_Own");
            EXPECT_EQ(d->PsmNoAdd()->hurtInfo.hurtSoundName, "snd_own");
        }
        EXPECT_EQ(AvatarResourceBase::soundsPlayed - before, everyHit ? 2 : 1);
    }
    AvatarResourceBase::ClearAll();
}

TEST_F(HitVolumeTest, ColliderTagListsEachEnabledTagOnce) {
    // The tag list is static, so entries from elsewhere are removed before counting.
    ColliderTag::tags.clear();
    auto* go = engine::GameObject::Create("Tagged");
    auto* tag = go->AddComponent<ColliderTag>();
    tag->OnEnable();  // enabled twice without a disable
    EXPECT_EQ(ColliderTag::tags.size(), 1u);
    go->SetActive(false);
    // A double entry would leave one behind after a single disable, so an empty list also confirms
    // that the second enable added nothing.
    EXPECT_TRUE(ColliderTag::tags.empty());
    go->SetActive(true);
    EXPECT_EQ(ColliderTag::tags.size(), 1u);
}

}  // namespace
