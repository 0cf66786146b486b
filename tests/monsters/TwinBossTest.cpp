// The twin boss built in code: one shared pool of hit points, both twins dying on the same hit with
// one kill, one rage event for the pair, the common tree on the manager and what happens when a twin
// or the manager goes.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/bt/BehaviorTree.h"
#include "engine/bt/TreeLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "framework/avatar/CreatureComponents.h"
#include "framework/avatar/HitBox.h"
#include "framework/avatar/Model.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillInfo.h"
#include "framework/stats/FixedStat.h"
#include "monsters/MonsterSetup.h"
#include "monsters/MonsterSpawn.h"
#include "monsters/ShuangZi.h"
#include "tests/support/LogRule.h"

using namespace Tamble;

namespace {

// An attacker's record with a fixed attack and no critical hits, so damage is exact: attack 300
// takes 1000 hit points to 700. Each OnKill is noted in order, which lets a test count kills as
// well as see whose they were.
class Hitter : public StoredStatsAvatarData {
public:
    explicit Hitter(int atk) {
        set_atk(std::make_unique<framework::FixedStat>(atk));
        set_def(std::make_unique<framework::FixedStat>(0));
        set_crit(std::make_unique<framework::FixedStat>(0));
        set_crit_damage(std::make_unique<framework::FixedStat>(0));
    }
    void OnKill(AvatarData* d) override { kills.push_back(d); }
    std::vector<AvatarData*> kills;
};

// Builds the twins in code for each test. The pool ShareHp and the list of records are static in
// ShuangZiMonsterData, shared by both twins, so damage to one is read back through the other.
class TwinBossTest : public testing::Test {
protected:
    // Built without the content package.
    testsupport::UnlistedBundles unlisted_{"fx"};
    void SetUp() override {
        engine::Engine::Instance().Reset();
        engine::Time::SetTimeScale(1.f);
        framework::RegisterCreatureComponents();
        engine::bt::BehaviorTree::RegisterComponent();
        engine::bt::BehaviorLibrary::Instance().Reset();
        RegisterMonsterTypes();
        // A fixed seed makes any random draw the same on every run.
        engine::Random::Seed(3);
        // The common tree only waits; the test reads its events.
        const nlohmann::json tree = {{"variables",
                                      {{{"name", "LeftBoss"}, {"type", "GameObject"}},
                                       {{"name", "RightBoss"}, {"type", "GameObject"}}}},
                                     {"root", {{"type", "Idle"}}}};
        // The name is the one Make gives each twin as externalBehavior, so the tree has to be in
        // the library before a twin is made.
        ASSERT_TRUE(engine::bt::BehaviorLibrary::Instance().Add("TwinsTree", tree));
    }
    void TearDown() override {
        engine::Engine::Instance().Reset();
        // The library is a separate singleton, so it is emptied on its own beside the engine.
        engine::bt::BehaviorLibrary::Instance().Reset();
    }
    static Table::MONSTER Row(int hp) {
        Table::MONSTER r;
        r.set_id(400099);
        r.set_hp(hp);
        r.set_atk(4);
        r.set_type(Table::MONSTER_TYPE_BOSS);
        r.set_monsterdatatype(Table::MONSTER_DATA_TYPE_SHUANGZI);
        return r;
    }
    // Neither pointer owns anything: the avatar belongs to its game object and the record to the
    // MonsterRecord on that object, so both are invalid once the twin is destroyed.
    struct Twin {
        ShuangZiAvatar* avatar;
        ShuangZiMonsterData* record;
    };
    // A twin with its own tree (or none), rage at half health, and its record owned as a room would
    // (the weapon on its bone is the room test's: it needs the template's fields before creation).
    static Twin Make(const char* name, bool left, int hp, bool ownTree = true) {
        auto* go = engine::GameObject::Create(name);
        // Kept inactive while it is put together, and switched on only when the side, the rage
        // threshold and the record are in place.
        go->SetActive(false);
        auto* model = engine::GameObject::Create("Model");
        model->transform()->SetParent(go->transform(), false);
        model->AddComponent<framework::Model>();
        if (ownTree) go->AddComponent<engine::bt::BehaviorTree>()->startWhenEnabled = false;
        go->AddComponent<framework::PlayerStateManager>();
        auto* a = go->AddComponent<ShuangZiAvatar>();
        a->bLeftBoss = left;
        a->externalBehavior = "TwinsTree";
        a->BehaviorState = {0.5f};
        auto* holder = go->AddComponent<MonsterRecord>();
        holder->data = std::make_unique<ShuangZiMonsterData>(Row(hp));
        // The cast holds because the line above has just stored this very type.
        auto* md = static_cast<ShuangZiMonsterData*>(holder->data.get());
        // Avatar and record point at each other: a hit goes through the record, and death is read
        // from the avatar.
        a->SetAvatarData(md);
        md->SetAvatar(a);
        go->SetActive(true);
        return {a, md};
    }
    // A hit box on a child of the attacker, with its SkillInfo on the same object and linked by
    // hand.
    static framework::HitBox* Box(framework::AvatarBase* attacker) {
        auto* go = engine::GameObject::Create("S_hit");
        go->transform()->SetParent(attacker->transform(), false);
        auto* s = go->AddComponent<framework::SkillInfo>();
        auto* box = go->AddComponent<framework::HitBox>();
        box->skillInfo = s;
        return box;
    }
    // The fixture owns the record and the avatar only points to it, so call this once per test: a
    // second call would free the record the first avatar still uses.
    framework::AvatarBase* MakeHitter(int atk) {
        hitter = std::make_unique<Hitter>(atk);
        auto* go = engine::GameObject::Create("MainPlayer");
        auto* a = go->AddComponent<framework::AvatarBase>();
        a->SetAvatarData(hitter.get());
        hitter->SetAvatar(a);
        return a;
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Instance().RunFrame();
    }
    // Takes every waiting "crazy" event off the tree and returns how many there were, so each call
    // counts only those sent since the last one. A null tree gives 0.
    static int Crazy(engine::bt::BehaviorTree* tree) {
        int n = 0;
        std::vector<engine::bt::VariableValue> args;
        while (tree && tree->TakeEvent("crazy", args)) ++n;
        return n;
    }
    std::unique_ptr<Hitter> hitter;
};

TEST_F(TwinBossTest, EitherTwinsHitLeavesBothRecordsEqualAndTheKillCountsOnce) {
    Twin left = Make("Left", true, 1000);
    Twin right = Make("Right", false, 1000);
    Frames(2);
    framework::AvatarBase* hero = MakeHitter(300);
    framework::HitBox* box = Box(hero);
    EXPECT_EQ(ShuangZiMonsterData::ShareHp, 1000);

    struct Step {
        Twin* target;
        int both;
    };
    // Each hit takes 300 from the one pool whichever twin it lands on: 1000, 700, 400, 100.
    const Step steps[] = {{&left, 700}, {&right, 400}, {&left, 100}};
    for (const Step& s : steps) {
        s.target->record->OnDamage(s.target->avatar, hero, box);
        EXPECT_EQ(left.record->hp->Current(), s.both);
        EXPECT_EQ(right.record->hp->Current(), s.both);
        EXPECT_EQ(ShuangZiMonsterData::ShareHp, s.both);
    }
    EXPECT_FALSE(left.avatar->Dead());
    // 300 against the 100 left empties the pool, and the twin that was not hit must die as well.
    right.record->OnDamage(right.avatar, hero, box);
    EXPECT_TRUE(left.avatar->Dead());
    EXPECT_TRUE(right.avatar->Dead());
    ASSERT_EQ(hitter->kills.size(), 1u) << "only the twin hit counts the kill";
    EXPECT_EQ(hitter->kills[0], right.record);
}

TEST_F(TwinBossTest, ThePoolStartsAtTheLastTwinMadeAndEachRecordKeepsItsOwnMaximum) {
    Twin big = Make("Left", true, 1000);
    // Making the second twin overwrites the pool, so 600 replaces 1000 instead of being added to
    // it.
    Twin small = Make("Right", false, 600);
    EXPECT_EQ(ShuangZiMonsterData::ShareHp, 600);
    // 600 less 100 is 500 for both records, though the big twin's own maximum is 1000.
    big.record->MakeDamage(100, 1, false);
    EXPECT_EQ(big.record->hp->Current(), 500);
    EXPECT_EQ(small.record->hp->Current(), 500);
    // The small twin's record clamps what it is given to its own maximum.
    ShuangZiMonsterData::ShareHp = 900;
    // 900 less 100 would be 800, but the small twin's maximum cuts it to 600; the cut value goes
    // back into the pool and from there to the big twin.
    small.record->MakeDamage(100, 1, false);
    EXPECT_EQ(small.record->hp->Current(), 600);
    EXPECT_EQ(ShuangZiMonsterData::ShareHp, 600);
    EXPECT_EQ(big.record->hp->Current(), 600);
}

TEST_F(TwinBossTest, CrossingHalfRaisesOneCrazyOnTheCommonTree) {
    Twin left = Make("Left", true, 1000);
    Twin right = Make("Right", false, 1000);
    Frames(2);
    ShuangZiBossManager* mgr = ShuangZiBossManager::Existing();
    ASSERT_NE(mgr, nullptr);
    ASSERT_TRUE(mgr->behaviorTree);
    // The side comes from bLeftBoss as set in Make.
    EXPECT_EQ(mgr->LeftBoss(), left.avatar);
    EXPECT_EQ(mgr->RightBoss(), right.avatar);
    auto var = mgr->behaviorTree->GetVariable("LeftBoss");
    ASSERT_TRUE(var);
    // The tree variable holds the twin's game object, not its avatar component.
    EXPECT_EQ(std::get<engine::Ref<engine::GameObject>>(var->value).get(), left.avatar->gameObject());

    // 600 of 1000 is still above the 0.5 threshold, so nothing is sent.
    left.record->MakeDamage(400, 1, false);  // 0.6
    EXPECT_EQ(Crazy(mgr->behaviorTree.get()), 0);
    left.record->MakeDamage(200, 1, false);  // 0.4: crossed
    EXPECT_EQ(Crazy(mgr->behaviorTree.get()), 1);
    // The pool falls from 400 to 300 here. It was already under half before this hit, so the right
    // twin's first damage must not raise a second event.
    right.record->MakeDamage(100, 1, false);  // the other twin crosses nothing again
    EXPECT_EQ(Crazy(mgr->behaviorTree.get()), 0);
    EXPECT_EQ(Crazy(left.avatar->behaviorTree.get()) + Crazy(right.avatar->behaviorTree.get()), 0)
        << "rage goes to the common tree only";
}

TEST_F(TwinBossTest, ATwinWithoutItsOwnTreeSendsNoRage) {
    // Both twins are made without a BehaviorTree of their own, the only difference from the setup
    // of the test above.
    Twin left = Make("Left", true, 1000, false);
    Make("Right", false, 1000, false);
    Frames(2);
    ShuangZiBossManager* mgr = ShuangZiBossManager::Existing();
    ASSERT_NE(mgr, nullptr);
    // 1000 to 400 crosses half in one hit, which would raise the event if the twins had their own
    // trees.
    left.record->MakeDamage(600, 1, false);
    EXPECT_EQ(Crazy(mgr->behaviorTree.get()), 0);
}

TEST_F(TwinBossTest, ATwinThatGoesEndsTheManagerAndLeavesNoRecordBehind) {
    Twin left = Make("Left", true, 1000);
    Twin right = Make("Right", false, 1000);
    Frames(2);
    ASSERT_NE(ShuangZiBossManager::Existing(), nullptr);
    // Counted while the manager still exists, so that a drop of exactly one shows its handler gone
    // and any others kept.
    const int handlers = right.avatar->onAvatarDead.Count();
    engine::Destroy(left.avatar->gameObject());
    // The checks wait two frames, so the destruction has been carried through before they look.
    Frames(2);
    EXPECT_EQ(ShuangZiBossManager::Existing(), nullptr);
    EXPECT_EQ(right.avatar->onAvatarDead.Count(), handlers - 1) << "the manager left the other twin";
    // The gone twin's record left the registry: hits on the other reach only live records.
    EXPECT_EQ(ShuangZiMonsterData::shuangZiMonsterDatas().size(), 1u);
    // The pool outlives the twin that went: it still holds 1000, and 300 off leaves 700.
    right.record->MakeDamage(300, 1, false);
    EXPECT_EQ(right.record->hp->Current(), 700);
}

}  // namespace
