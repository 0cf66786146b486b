// Floor hazards against a creature standing in them, through the physics step and the hit volumes:
// the trap snaps once per step onto it, contact areas and the hot wax wait before they hit, the
// dungeon state binds the records as the hazards wake.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "framework/avatar/CreatureComponents.h"
#include "framework/avatar/GameLayers.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/stats/FixedStat.h"
#include "monsters/HazardAvatars.h"
#include "monsters/HazardData.h"
#include "monsters/MonsterSetup.h"
#include "tests/monsters/CreatureScene.h"

using namespace Tamble;

namespace {

// Notes each hit with the attacker's damage kind.
class Victim : public StoredStatsAvatarData {
public:
    // The stats are constants because these tests look only at when a hit arrives and of which
    // kind, not at how much it takes.
    Victim() {
        set_atk(std::make_unique<framework::FixedStat>(1));
        set_def(std::make_unique<framework::FixedStat>(0));
        set_crit(std::make_unique<framework::FixedStat>(0));
        set_crit_damage(std::make_unique<framework::FixedStat>(0));
    }
    // A hit whose attacker is null, or carries data of another type, is stored as kind 0 rather
    // than dropped, so the number of hits stays right. Both lists grow together: times[i] belongs
    // to kinds[i].
    void OnDamage(framework::AvatarBase*, framework::AvatarBase* attacker, framework::HitBox*) override {
        auto* from = attacker ? dynamic_cast<AvatarData*>(attacker->avatarData()) : nullptr;
        kinds.push_back(from ? from->damageType() : 0);
        times.push_back(engine::Time::time());
    }
    std::vector<int> kinds;
    std::vector<float> times;
};

class HazardTest : public creaturetest::CreatureScene {
protected:
    void SetUp() override {
        // The handlers below must be in place before MakeHazard instantiates anything, because the
        // event comes while the hazard wakes and the tests read avatarData() straight afterwards.
        CreatureScene::SetUp();
        // What the dungeon state does when it loads a room.
        TrapAvatar::onAwake.Add(this, "bind",
                                [](TrapAvatar* t) { t->BindRecord(std::make_unique<TrapData>()); });
        TouchHurtAvatar::onAwake.Add(
            this, "bind", [](TouchHurtAvatar* t) { t->BindRecord(std::make_unique<TouchHurtData>()); });
    }

    // A creature standing still at the origin.
    framework::AvatarBase* MakeVictim() {
        // The scene has no floor, so gravity is off to keep the body in place. The capsule reaches
        // from y 0 to 2 with radius 0.4, well inside the hazard box, which spans -1 to 1 in x and
        // z and 0 to 1 in y.
        nlohmann::json t = {
            {"name", "MainPlayer"},
            {"tag", "TagFriend"},
            {"layer", "Avatar"},
            {"components",
             {{{"type", "Transform"}},
              {{"type", "Rigidbody"}, {"mass", 1}, {"useGravity", false}},
              {{"type", "CapsuleCollider"}, {"center", {0, 1, 0}}, {"radius", 0.4}, {"height", 2}},
              {{"type", "PlayerStateManager"}},
              {{"type", "AvatarBase"}}}}};
        engine::GameObject* go = engine::Instantiate(engine::Template(t), nullptr);
        auto* a = go->GetComponent<framework::AvatarBase>();
        // The avatar gets a plain pointer to the fixture's member, which outlives the engine reset
        // in TearDown.
        a->SetAvatarData(&victim);
        victim.SetAvatar(a);
        return a;
    }
    template <class T>
    static T* MakeHazard(const char* type, nlohmann::json fields = nlohmann::json::object()) {
        // One string serves as object name and component type, so it has to name the same class as
        // T for GetComponent to find it. Extra fields from the caller end up in the hazard's own
        // component entry.
        fields["type"] = type;
        nlohmann::json t = {
            {"name", type},
            {"components",
             {{{"type", "Transform"}},
              {{"type", "BoxCollider"}, {"isTrigger", true}, {"center", {0, 0.5, 0}}, {"size", {2, 1, 2}}},
              fields}}};
        engine::GameObject* go = engine::Instantiate(engine::Template(t), nullptr);
        return go->GetComponent<T>();
    }
    Victim victim;
};

// Each step starts its own 0.8 s wait. With steps near 0 s and 0.5 s the snaps fall near 0.8 s and
// 1.3 s, so the check at 1.2 s sees one hit and the check at 1.8 s sees two.
TEST_F(HazardTest, TwoStepsWithinTheWaitSnapTheTrapTwice) {
    TrapAvatar* trap = MakeHazard<TrapAvatar>("TrapAvatar");
    ASSERT_NE(trap, nullptr);
    EXPECT_EQ(trap->gameObject()->tag, "TagCanNotHurt");
    ASSERT_TRUE(trap->avatarData()) << "bound when it woke";
    EXPECT_EQ(dynamic_cast<AvatarData*>(trap->avatarData())->damageType(), DamageTypeTrap);
    framework::AvatarBase* hero = MakeVictim();
    Seconds(0.1f);  // the first contact begins with the first physics step
    const float first = engine::Time::time();
    // A second step on it 0.4 s later (the creature left and came back).
    Seconds(0.4f);
    // The creature never really moves, so physics has no new entry to report; calling the handler
    // by hand stands in for it.
    trap->OnTriggerEnter(hero->HurtCollider());
    Seconds(0.7f);
    EXPECT_EQ(victim.kinds.size(), 1u) << "the first snap, 0.8 s after the first step";
    Seconds(0.6f);
    ASSERT_EQ(victim.kinds.size(), 2u) << "the second step snaps it again";
    EXPECT_EQ(victim.kinds[0], DamageTypeTrap);
    // The start time is read up to 0.1 s after the real contact, so the measured gap can come out
    // shorter than 0.8 s; the tolerance covers that.
    EXPECT_NEAR(victim.times[0] - first, 0.8f, 0.1f);
    EXPECT_NEAR(victim.times[1] - victim.times[0], 0.4f, 0.1f);
    // The creature is still inside the box here, so this shows that merely staying on the trap
    // does not set it off.
    Seconds(1.f);
    EXPECT_EQ(victim.kinds.size(), 2u) << "idle between snaps";
}

TEST_F(HazardTest, AContactAreaHitsNothingBeforeItsDelay) {
    auto* area = MakeHazard<TouchHurtAvatar>("TouchHurtAvatar");
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->gameObject()->layer, engine::Layers::NameToLayer("Trap"));
    MakeVictim();
    Seconds(0.5f);
    EXPECT_TRUE(victim.kinds.empty());
    Seconds(0.3f);
    ASSERT_EQ(victim.kinds.size(), 1u);
    EXPECT_EQ(victim.kinds[0], DamageTypeTouch);
    // The hit time is compared with the clock itself, not with a start noted in the test, so it
    // reads as a delay only when the clock starts from zero after the reset in SetUp.
    EXPECT_GT(victim.times[0], 0.51f);
}

TEST_F(HazardTest, HotWaxBindsItsOwnRecordAndHitsAgainWhileStoodIn) {
    auto* wax = MakeHazard<HotWaxAvatar>("HotWaxAvatar");
    ASSERT_NE(wax, nullptr);
    ASSERT_TRUE(wax->avatarData());
    EXPECT_EQ(dynamic_cast<AvatarData*>(wax->avatarData())->damageType(), DamageTypeHotWax);
    MakeVictim();
    Seconds(0.5f);
    EXPECT_TRUE(victim.kinds.empty());
    // If the first hit comes just after 0.5 s, the next ones fall near 1.0, 1.5 and 2.0 s. Asking
    // for three by 2.1 s leaves room for a late start.
    Seconds(1.6f);
    EXPECT_GE(victim.kinds.size(), 3u) << "a multiple-hurt volume hits again every half second";
}

}  // namespace
