// The projectile, hook and beam behaviours on creatures built in code: the missile's climb, homing and
// dive, the projectile that sets off after its wait, the lobbed shells, the hook's reach and slope cap
// and its phases, and the beam that stops at the first obstacle.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <numbers>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavBake.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/CreatureComponents.h"
#include "framework/avatar/GameLayers.h"
#include "framework/avatar/HitBox.h"
#include "framework/avatar/LightningBolt.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillInfo.h"
#include "hero/SkillHock.h"
#include "hero/SkillProjectiles.h"
#include "hero/SkillRaycast.h"

namespace {

using framework::AvatarBase;
using framework::SkillInfo;
using Tamble::SkillHock;
using HockState = Tamble::SkillHock::HockState;

// A 12 by 12 floor whose top lies at y 0: centre -0.5 plus half its height of 1. The shell test
// hands this text to the nav mesh bake and creates no floor object itself.
const char* kFloor = R"({"name": "ShellFloor", "roots": [
  {"name": "Floor", "layer": "Floor", "transform": {"position": [0, -0.5, 0]},
   "components": [{"type": "BoxCollider", "size": [12, 1, 12]}]}]})";

class SkillProjectiles : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Instance().Reset();
        engine::Time::SetTimeScale(1.f);
        engine::Time::SetFixedDeltaTime(0.025f);
        framework::RegisterCreatureComponents();
        framework::GameLayers::Register();
    }
    void TearDown() override {
        engine::NavMesh::Clear();
        engine::Engine::Instance().Reset();
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Instance().RunFrame();
    }
    static AvatarBase* Creature(const std::string& name, glm::vec3 at, const char* tag) {
        auto* go = engine::GameObject::Create(name);
        go->tag = tag;
        go->transform()->SetPosition(at);
        auto* a = go->AddComponent<AvatarBase>();
        a->rig()->useGravity = false;
        go->AddComponent<framework::PlayerStateManager>();
        return a;
    }
    static SkillInfo* SkillObject(AvatarBase* caster, const std::string& name) {
        auto* go = engine::GameObject::Create(name);
        go->transform()->SetParent(caster->transform(), false);
        return go->AddComponent<SkillInfo>();
    }
    // An inactive object standing in for an effect template.
    static engine::GameObject* Fx(const std::string& name) {
        auto* go = engine::GameObject::Create(name);
        go->SetActive(false);
        return go;
    }
    // Names must match in full, so "FX_land(Clone)" counts the copies and not the template
    // "FX_land". Objects awaiting destruction are left out, since they can still be listed until
    // the engine removes them.
    static int Count(const std::string& name) {
        int n = 0;
        for (engine::GameObject* go : engine::GameObject::AllObjects())
            if (go->name == name && !go->IsDestroyPending()) ++n;
        return n;
    }
};

// The missile's stages are followed through its state: 0 while it climbs, 1 once the nose has
// turned past 359 degrees, and 3 when it has come down, which is final.
TEST_F(SkillProjectiles, AMissileClimbsHomesAndDivesOnce) {
    AvatarBase* caster = Creature("Caster", {0, 0, 0}, "TagEnemy");
    Creature("Hero", {0, 0, 12}, "TagFriend");
    SkillInfo* info = SkillObject(caster, "S_missile");
    auto* body = engine::GameObject::Create("Missile");
    body->transform()->SetParent(info->transform(), false);
    body->transform()->SetEulerAngles({300.f, 0.f, 0.f});  // nose 60 degrees up, facing +z
    body->AddComponent<engine::BoxCollider>()->SetIsTrigger(true);
    auto* missile = body->AddComponent<Tamble::missileControl>();
    info->BeginSkill();
    // 300 + 0.5 a frame passes 359 on the 119th step.
    Frames(118);
    // After 118 steps the pitch is 300 + 59 = 359, which is not yet past the limit; one more gives
    // 359.5.
    EXPECT_EQ(missile->state, 0);
    EXPECT_GT(body->transform()->position().y, 5.f);
    Frames(1);
    EXPECT_EQ(missile->state, 1);
    int frames = 0;
    while (missile->state != 3 && frames++ < 400) Frames(1);
    ASSERT_EQ(missile->state, 3);
    EXPECT_LE(body->transform()->position().y, 0.f);
    EXPECT_NEAR(body->transform()->position().z, 12.f, 0.5f) << "it came down on the foe";
    EXPECT_FALSE(body->GetComponent<engine::BoxCollider>()->enabled());
    info->BeginSkill();  // a later begin does not fly it again
    Frames(5);
    EXPECT_EQ(missile->state, 3);
}

// At 20 units a second a 0.025 s frame moves it 0.5. The three seconds count from the begin and
// include the one-second wait: 111 frames after the begin, at 2.775 s, the projectile still
// exists, and at 131 frames, 3.275 s, it is gone.
TEST_F(SkillProjectiles, AProjectileSetsOffAfterASecondAtTwentyUnitsASecondAndExpiresAtThree) {
    AvatarBase* caster = Creature("Caster", {0, 0, 0}, "TagEnemy");
    // The foe stands on the -x side while the projectile is expected to fly toward +x: its heading
    // comes from its own right axis, not from the foe.
    Creature("Hero", {-5, 0, 0}, "TagFriend");
    SkillInfo* info = SkillObject(caster, "S_shot");
    auto* shot = engine::GameObject::Create("Shot");
    shot->transform()->SetParent(info->transform(), false);
    // One unit up, because a projectile at ground height ends at once, which is what the next test
    // uses.
    shot->transform()->SetLocalPosition({0, 1, 0});
    auto* move = shot->AddComponent<Tamble::MoveToTarget>();
    Frames(1);
    info->BeginSkill();
    Frames(39);
    EXPECT_FALSE(move->bMove);
    EXPECT_EQ(shot->transform()->parent(), info->transform());
    Frames(2);
    ASSERT_TRUE(move->bMove);
    EXPECT_EQ(shot->transform()->parent(), nullptr) << "detached when it sets off";
    const float x0 = shot->transform()->position().x;
    Frames(10);
    EXPECT_NEAR(shot->transform()->position().x - x0, 5.f, 1e-3f) << "along its right axis, 0.5 a frame";
    engine::Ref<engine::GameObject> alive(shot);
    Frames(60);
    EXPECT_TRUE(alive);
    Frames(20);
    EXPECT_FALSE(alive) << "expired at 3 seconds";
}

TEST_F(SkillProjectiles, AProjectileThatReachesTheGroundLeavesItsEffectOnlyWithAnActiveHitBox) {
    for (bool hitBoxActive : {true, false}) {
        engine::Engine::Instance().Reset();
        AvatarBase* caster = Creature("Caster", {0, 0, 0}, "TagEnemy");
        SkillInfo* info = SkillObject(caster, "S_shot");
        auto* shot = engine::GameObject::Create("Shot");
        shot->transform()->SetParent(info->transform(), false);
        auto* box = engine::GameObject::Create("HitBox");
        box->transform()->SetParent(shot->transform(), false);
        // This is the only difference between the two passes. The projectile is destroyed in both,
        // but with an inactive hit box it leaves no landing effect.
        box->SetActive(hitBoxActive);
        auto* move = shot->AddComponent<Tamble::MoveToTarget>();
        move->DestoryFx.object = Fx("FX_land");
        Frames(1);
        info->BeginSkill();
        // The projectile starts at y 0, already on the ground, so it ends within two frames
        // without waiting out its second.
        Frames(2);
        EXPECT_EQ(Count("FX_land(Clone)"), hitBoxActive ? 1 : 0) << hitBoxActive;
        EXPECT_EQ(Count("Shot"), 0);
    }
}

TEST_F(SkillProjectiles, ShellsAreThrownForEveryStartedCountAndOnlyOntoTheNavMesh) {
    struct Case {
        // A fraction counts as one more shell: counts 0, 1 and 2 all lie below 2.5, so three are
        // thrown, while 0 throws none.
        float shootNum;
        glm::vec3 casterAt;
        int shells;
    };
    // The floor spans -6..6; a caster far off it has no mesh point near its aims.
    for (const Case& c : {Case{2.5f, {0, 0, 0}, 3}, Case{0.f, {0, 0, 0}, 0}, Case{2.f, {40, 0, 0}, 0}}) {
        engine::Engine::Instance().Reset();
        framework::GameLayers::Register();
        std::vector<std::uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(engine::BakeLevelNavMesh(kFloor, bytes, &error)) << error;
        ASSERT_TRUE(engine::LoadLevelNavMesh("ShellFloor", bytes, &error)) << error;
        AvatarBase* caster = Creature("Caster", c.casterAt, "TagEnemy");
        SkillInfo* info = SkillObject(caster, "S_shells");
        auto* lob = info->gameObject()->AddComponent<Tamble::xb2_she_S_01>();
        lob->shootNum = c.shootNum;
        lob->shootDelay = 0.1f;
        lob->timeToTarget = 0.5f;
        info->BeginSkill();
        // 0.05 s, before the 0.1 s delay. Four more frames make 0.15 s, past the delay but well
        // before a landing at 0.6 s, so the shells are counted in flight.
        Frames(2);
        EXPECT_EQ(Count("HitBoxDynamic"), 0) << "not before the delay";
        Frames(4);
        EXPECT_EQ(Count("HitBoxDynamic"), c.shells) << c.shootNum;
    }
}

struct AimCase {
    const char* label;
    glm::vec3 foe;
    float degrees;  // of the hook across the floor, from +x toward +z
};

class HookAim : public SkillProjectiles, public ::testing::WithParamInterface<AimCase> {
protected:
    // Gives the hook both effect templates. The start one carries a LightningBolt, which its copy
    // keeps and the aim test reads. The skill is not begun here: the tests call the hook's phases
    // themselves.
    SkillHock* Hook(AvatarBase* caster) {
        SkillInfo* info = SkillObject(caster, "S_hook");
        auto* hook = info->gameObject()->AddComponent<SkillHock>();
        engine::GameObject* start = Fx("FX_hook_start");
        start->AddComponent<framework::LightningBolt>();
        hook->StartFx.object = start;
        hook->endFx.object = Fx("FX_hook_end");
        return hook;
    }
};

// The hook goes the full 10 units even when the foe is nearer, as in StraightAhead at 5. The
// length is measured across the floor, without height.
TEST_P(HookAim, TheHookReachesTenUnitsTowardTheFoeWithinTheSlopeCap) {
    AvatarBase* caster = Creature("Caster", {0, 0, 0}, "TagEnemy");
    Creature("Hero", GetParam().foe, "TagFriend");
    SkillHock* hook = Hook(caster);
    hook->HockExtend();
    ASSERT_EQ(hook->hockState, HockState::HOCK_EXTEND);
    const glm::vec3 start = hook->startFxGo->transform()->position();
    const glm::vec3 reach = hook->targetPos - start;
    EXPECT_NEAR(std::hypot(reach.x, reach.z), 10.f, 1e-4f);
    EXPECT_NEAR(std::atan2(reach.z, reach.x) * 180.f / std::numbers::pi_v<float>, GetParam().degrees, 0.01f);
    auto* bolt = hook->startFxGo->GetComponent<framework::LightningBolt>();
    ASSERT_TRUE(bolt);
    EXPECT_EQ(bolt->endObject.get(), hook->endGo.get());
}

// The slope z/x is limited to 1.6 either way, and atan(1.6) is 57.9946 degrees. A foe at (1, 5.67)
// has slope 5.67, so the hook ends about 5.3 in x and 8.48 in z from its start. A foe at negative
// x is not aimed at: the hook goes straight ahead, whatever the z.
INSTANTIATE_TEST_SUITE_P(Foes, HookAim,
                         ::testing::Values(AimCase{"StraightAhead", {5, 0, 0}, 0.f},
                                           AimCase{"At45Degrees", {4, 0, 4}, 45.f},
                                           AimCase{"At80DegreesCappedAt1Point6", {1, 0, 5.67f}, 57.9946f},
                                           AimCase{"BelowAt80Degrees", {1, 0, -5.67f}, -57.9946f},
                                           AimCase{"BehindGoesStraightAhead", {-5, 0, 3}, 0.f}),
                         [](const auto& info) { return std::string(info.param.label); });

// The phases are called in order: extend, wait, back. Extend and back each end by returning the
// state to HOCK_NONE, and the strike is looked for once the wait has been called. The foe at 20 is
// beyond the hook's reach.
TEST_F(HookAim, TheHookStrikesOnceAtItsEndAndComesBack) {
    AvatarBase* caster = Creature("Caster", {0, 0, 0}, "TagEnemy");
    Creature("Hero", {20, 0, 0}, "TagFriend");
    SkillHock* hook = Hook(caster);
    hook->HockExtend();
    Frames(1);
    EXPECT_NEAR(hook->cEndTransform->position().x, 1.f, 1e-4f) << "one unit a frame";
    int frames = 0;
    while (hook->hockState == HockState::HOCK_EXTEND && frames++ < 40) Frames(1);
    ASSERT_EQ(hook->hockState, HockState::HOCK_NONE);
    EXPECT_NEAR(hook->cEndTransform->position().x, 10.f, 1e-4f) << "at 9 it was not yet within a unit";
    hook->HockWait();
    Frames(1);
    ASSERT_TRUE(hook->skillGo);
    engine::GameObject* strike = hook->skillGo.get();
    EXPECT_NEAR(strike->transform()->position().x, 10.f, 1e-4f);
    auto* group = strike->GetComponentInChildren<framework::HitBoxGroup>();
    ASSERT_TRUE(group && group->groupBox);
    EXPECT_FLOAT_EQ(group->groupBox->hockDist, 0.97f);
    EXPECT_FLOAT_EQ(group->groupBox->damageCount, 0.f);
    EXPECT_EQ(strike->GetComponent<SkillInfo>()->avatar(), caster);
    Frames(3);
    EXPECT_EQ(hook->skillGo.get(), strike) << "one strike while it exists";
    hook->HockBack();
    frames = 0;
    while (hook->hockState == HockState::HOCK_BACK && frames++ < 40) Frames(1);
    EXPECT_EQ(hook->hockState, HockState::HOCK_NONE);
    EXPECT_FALSE(hook->endGo->activeSelf());
    EXPECT_FALSE(hook->startFxGo->activeSelf());
    engine::Ref<engine::GameObject> end = hook->endGo.get();
    // Destroying the behaviour takes its end effect with it; coming back had only switched that
    // effect off.
    engine::Destroy(hook);
    Frames(1);
    EXPECT_FALSE(end);
    EXPECT_FALSE(hook->skillGo);
}

class Beam : public SkillProjectiles {
protected:
    // The end object and the effect template are set before BeginSkill, so the beam has them when
    // it starts. The box is not handed to the beam, which finds it under the skill object by
    // itself.
    void Make() {
        AvatarBase* caster = Creature("Caster", {0, 0, 0}, "TagEnemy");
        info = SkillObject(caster, "S_beam");
        auto* far = engine::GameObject::Create("BeamEnd");
        far->transform()->SetParent(info->transform(), false);
        far->transform()->SetLocalPosition({0, 0, 8});
        auto* boxGo = engine::GameObject::Create("HitBox");
        boxGo->transform()->SetParent(info->transform(), false);
        box = boxGo->AddComponent<engine::BoxCollider>();
        box->SetIsTrigger(true);
        beam = info->gameObject()->AddComponent<Tamble::SkillRaycast>();
        beam->TargetGo.object = far;
        beam->Fx.object = Fx("FX_beam");
        info->BeginSkill();
    }
    static engine::GameObject* Wall(float z) {
        auto* go = engine::GameObject::Create("Wall");
        go->layer = engine::Layers::NameToLayer(framework::GameLayers::kObstacle);
        go->transform()->SetPosition({0, 0, z});
        go->AddComponent<engine::BoxCollider>()->size = {4, 2, 0.5f};
        return go;
    }
    // The caster stays at the origin and the beam runs along +z, so the end's world z is the
    // beam's length.
    float End() const { return beam->TargetGo.object->transform()->position().z; }
    SkillInfo* info = nullptr;
    engine::BoxCollider* box = nullptr;
    Tamble::SkillRaycast* beam = nullptr;
};

TEST_F(Beam, TheBeamStopsAtTheFirstObstacleAndRefitsOnlyForAnotherObject) {
    Make();
    Frames(1);
    EXPECT_NEAR(End(), 8.f, 1e-4f) << "no obstacle: the template's length";
    // The hit box stretches along its own x: its size is the length and its centre half of that, 8
    // and 4, so it reaches from the start of the beam to its end.
    EXPECT_NEAR(box->size.x, 8.f, 1e-4f);
    EXPECT_NEAR(box->center.x, 4.f, 1e-4f);
    ASSERT_TRUE(beam->fxGo);
    EXPECT_NEAR(beam->fxGo->transform()->localScale().y, 8.f * 0.16811533f, 1e-4f);

    // The wall is 0.5 thick, so its near face is at 4.75, yet the end is expected at 5, the wall's
    // own position.
    engine::GameObject* wall = Wall(5.f);
    Frames(1);
    EXPECT_NEAR(End(), 5.f, 1e-4f) << "shortened at the wall";
    EXPECT_NEAR(box->size.x, 5.f, 1e-4f);
    // Moving the wall to 6 leaves the end at 5, since the beam refits only when the object it hits
    // changes; the wall at 3 is another object and shortens it within a frame.
    wall->transform()->SetPosition({0, 0, 6});
    Frames(2);
    EXPECT_NEAR(End(), 5.f, 1e-4f) << "the same object: not refitted";
    engine::GameObject* nearer = Wall(3.f);
    Frames(1);
    EXPECT_NEAR(End(), 3.f, 1e-4f);
    engine::Destroy(nearer);
    engine::Destroy(wall);
    // The end object itself was moved to 5 and then to 3, so its starting place must be remembered
    // for the beam to return to 8.
    Frames(2);
    EXPECT_NEAR(End(), 8.f, 1e-4f) << "nothing hit: back to the template's end";
}

}  // namespace
