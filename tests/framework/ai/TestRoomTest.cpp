// The sample test room as the game ships it: level, camera, scene light, the hit configuration and a
// creature driven by the framework AI, all read from the built package.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/anim/AnimationAssets.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/assets/Asset.h"
#include "engine/assets/Bundle.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Physics.h"
#include "engine/render/Lighting.h"
#include "engine/render/RenderSystem.h"
#include "framework/ai/AIActions.h"
#include "framework/ai/AIManager.h"
#include "framework/ai/CombatComponents.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/Config.h"
#include "framework/avatar/CreatureComponents.h"
#include "framework/avatar/HitBox.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillInfo.h"
#include "framework/scene/CameraShakeConfig.h"
#include "framework/scene/Camera_Editor.h"
#include "framework/scene/Level.h"
#include "framework/scene/Scene.h"
#include "tests/support/LogRule.h"

using namespace framework;

namespace {

// The trailing slash is needed: SetUp appends a bundle name straight to this path, giving for
// example ".../package/Android/level/test".
const std::string kPackage = std::string(TAMBLE_BINARY_DIR) + "/package/Android/";

// A test body starts with the four bundles open and the roots of TestRoom instantiated, but with
// no frame run yet. Tests add creatures and configs through TemplateOf and move the world on with
// Frames.
class TestRoomTest : public testing::Test {
protected:
    void SetUp() override {
        // The engine is one instance shared by the tests of a process, so what an earlier test
        // left must go before component types are registered and the room is built.
        engine::Engine::Instance().Reset();
        engine::Time::SetTimeScale(1.f);
        engine::AnimationSystem::InstallHook();
        engine::Physics::RegisterComponents();
        engine::NavMeshAgent::RegisterComponent();
        engine::RenderSystem::RegisterComponents();
        RegisterCreatureComponents();
        RegisterCombatComponents();
        std::string error;
        for (const char* name : {"level/test", "creature/ai", "creature/test", "other"}) {
            auto b = engine::BundleArchive::OpenFile(kPackage + name, &error);
            // A fatal failure in SetUp makes GoogleTest skip the test body, so a test never asks
            // bundles_ for a bundle that failed to open. TearDown still runs.
            ASSERT_TRUE(b) << name << ": " << error;
            bundles_[name] = std::move(b);
        }
        auto ctrl = engine::ReadAsset(*bundles_["creature/test"], "TestCreature_ctrl", &error);
        ASSERT_TRUE(ctrl) << error;
        ASSERT_TRUE(engine::AnimationAssets::Controller(ctrl, &error)) << error;
        auto level = std::dynamic_pointer_cast<engine::JsonAsset>(
            engine::ReadAsset(*bundles_["level/test"], "TestRoom", &error));
        ASSERT_TRUE(level) << error;
        for (const auto& root : level->json().at("roots")) engine::Instantiate(engine::Template(root));
    }
    void TearDown() override {
        engine::Engine::Instance().Reset();
        // Config::current is static and the front protection test fills it, so it is emptied here
        // to keep that record out of the next test.
        Config::current = {};
    }
    // The bundle must be one of the four names opened in SetUp: for another name, operator[] would
    // insert a null pointer that is then dereferenced. An asset that is missing or not a template
    // records a failure and yields an empty Template; ASSERT macros cannot be used in a function
    // that returns a value.
    engine::Template TemplateOf(const std::string& bundle, const std::string& name) {
        std::string error;
        auto asset = std::dynamic_pointer_cast<engine::TemplateAsset>(engine::ReadAsset(*bundles_[bundle], name, &error));
        EXPECT_TRUE(asset) << name << ": " << error;
        return asset ? engine::Template(asset->json()) : engine::Template();
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Instance().RunFrame();
    }
    std::map<std::string, std::unique_ptr<engine::BundleArchive>> bundles_;
};

TEST_F(TestRoomTest, TheRoomHasItsLayoutCameraAndLight) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Warn,
                                          "ABMgr: bundle other is in no version list");
    Frames(1);
    Level* level = Level::Instance.get();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->gateList.size(), 4u);
    ASSERT_NE(level->floor(), nullptr);
    EXPECT_FLOAT_EQ(level->floor()->transform()->lossyScale().x, 2.f);
    ASSERT_GE(level->spawnAreaList.size(), 1u);
    ASSERT_TRUE(level->spawnAreaList[0].firstPos);
    const glm::vec3 anchor = *level->spawnAreaList[0].firstPos;
    // The two probes fix the edge of the area along x: an offset of 5.1 from the anchor is still
    // inside and 5.2 is outside, so the limit lies between them.
    EXPECT_TRUE(level->AreaTakes(level->spawnAreaList[0], anchor + glm::vec3(5.1f, 0.f, 0.f)));
    EXPECT_FALSE(level->AreaTakes(level->spawnAreaList[0], anchor + glm::vec3(5.2f, 0.f, 0.f)));
    EXPECT_FALSE(level->spawnPosList.empty());
    ASSERT_NE(Camera_Editor::Instance.get(), nullptr);
    // Scene: Dark, then Restore brings the light back.
    Scene* scene = Scene::Instance.get();
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->light(), nullptr);
    // Read before Dark, so that Restore is measured against the room's own light, whatever
    // intensity it ships with.
    const float bright = scene->light()->intensity;
    scene->Dark();
    EXPECT_LT(scene->light()->intensity, bright);
    scene->Restore();
    EXPECT_FLOAT_EQ(scene->light()->intensity, bright);
}

TEST_F(TestRoomTest, HitConfigAndCameraShakesComeFromTheOtherBundle) {
    Config::Record rec;
    ASSERT_TRUE(Config::ReadFromTemplate(TemplateOf("other", "Config"), rec));
    EXPECT_GE(rec.hurtFXSound.size(), 3u);
    EXPECT_EQ(rec.hurtFXSound[0].fxName, "FX_Hit");
    auto* holder = engine::Instantiate(TemplateOf("other", "CameraShake"));
    auto* shakes = holder->GetComponent<CameraShakeConfig>();
    ASSERT_NE(shakes, nullptr);
    EXPECT_GE(shakes->cameraShakeDatas.size(), 3u);
    // The camera stands in the room while the shake data comes from another bundle, so the test
    // joins the two by hand before calling Shake.
    Camera_Editor::Instance->cameraShakeConfig = shakes;
    Camera_Editor::Instance->Shake(2);
    EXPECT_TRUE(Camera_Editor::Instance->shaking());
}

TEST_F(TestRoomTest, TheAICreatureRuns400FramesWithoutAnErrorLine) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Warn,
                                          "ABMgr: bundle other is in no version list");
    auto* hero = engine::Instantiate(TemplateOf("creature/test", "TestCreature"));
    hero->transform()->SetPosition({-4.f, 0.f, 0.f});
    // Set before the creature exists and before a frame runs; the AI is expected to take this
    // avatar as its target from 7 units away (x = -4 to x = 3).
    AvatarBase::mainAvatar = hero->GetComponent<AvatarBase>();
    auto* go = engine::Instantiate(TemplateOf("creature/ai", "AICreature"));
    go->transform()->SetPosition({3.f, 0.f, 0.f});
    auto* ai = go->GetComponent<AIManager>();
    ASSERT_NE(ai, nullptr);
    ASSERT_NE(go->GetComponent<AIInfo>(), nullptr);
    EXPECT_EQ(go->GetComponent<AIInfo>()->actionList.size(), 5u);
    // The capture opens after both creatures are instantiated, so it counts error lines from the
    // frames and not from the preparation above. It stays open to the end, so the last count also
    // covers the death and the 40 frames after it.
    engine::Log::Capture log;
    int actionsSeen = 0;
    const AIAction* last = nullptr;
    std::set<PlayerState> states;
    for (int f = 0; f < 400; ++f) {
        Frames(1);
        // Counts starts, not frames: the sequence A, A, none, A, B gives 3, because a gap sets
        // last to null and the same action then counts again.
        if (ai->current() && ai->current() != last) ++actionsSeen;
        last = ai->current();
        states.insert(go->GetComponent<PlayerStateManager>()->CurStateType());
    }
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
    EXPECT_EQ(ai->target(), AvatarBase::mainAvatar.get());
    EXPECT_GE(actionsSeen, 3);  // the entry and more than one chosen action
    EXPECT_GE(states.size(), 2u);
    // The target's death resets the AI and drops the target.
    AvatarBase::mainAvatar->SetDead(true);
    // No frame runs between SetDead and these checks, so the reset must happen within the call
    // itself.
    EXPECT_EQ(ai->target(), nullptr);
    EXPECT_EQ(ai->current(), nullptr);
    Frames(40);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
}

TEST_F(TestRoomTest, HurtBeginHitsTheCreatureInFrontUnlessItsFrontIsProtected) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected1(engine::LogLevel::Warn,
                                           "ABMgr: bundle other is in no version list");
    const testsupport::ExpectLog expected2(engine::LogLevel::Warn,
                                           "EventFX: effect \"FX_Slash\" is not loaded");
    Config::current = {};
    ASSERT_TRUE(Config::ReadFromTemplate(TemplateOf("other", "Config"), Config::current));
    auto* hero = engine::Instantiate(TemplateOf("creature/test", "TestCreature"));
    hero->transform()->SetPosition({0.f, 0.f, 0.f});
    auto* target = engine::Instantiate(TemplateOf("creature/ai", "AICreature"));
    // With its AI switched off, the creature does not act on its own and stays 1.5 units in front
    // of the hero.
    target->GetComponent<AIManager>()->run = false;
    target->transform()->SetPosition({1.5f, 0.f, 0.f});
    auto* a = hero->GetComponent<AvatarBase>();
    auto* t = target->GetComponent<AvatarBase>();
    Frames(3);
    a->SetLookAt(1.f);
    t->SetLookAt(-1.f);  // faces the hero
    SkillInfo* skill = nullptr;
    // Keeps the last SkillInfo found among the children; with none, skill stays null and the
    // assertion below ends the test.
    for (SkillInfo* s : hero->GetComponentsInChildren<SkillInfo>()) skill = s;
    ASSERT_NE(skill, nullptr);
    HitBoxGroup* group = skill->GroupOf("HitBox");
    ASSERT_NE(group, nullptr);
    int hits = 0;
    // This counter runs on over both casts, so it stays 1 after the dodged one, whereas
    // HurtAvatarCount starts again with each cast and falls from 1 to 0.
    a->PsmNoAdd()->onHitTarget.Add(engine::EventKey{this, "hit"}, [&](PlayerStateManager*, HitBoxGroup*) { ++hits; });
    ASSERT_TRUE(a->PsmNoAdd()->TryUseSkill(skill, true));
    Frames(8);  // HurtBegin at 0.1 s
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(group->HurtAvatarCount(), 1);
    const HurtInfo& info = t->PsmNoAdd()->hurtInfo;
    EXPECT_EQ(info.srcAvatar.get(), a);
    EXPECT_EQ(info.hitBox.get(), group->groupBox.get());
    EXPECT_FLOAT_EQ(info.hurtSpeed, 8.f);
    EXPECT_FLOAT_EQ(info.hurtRecoverTimeTotal, 0.3f);
    EXPECT_EQ(info.hurtLev, 2);
    EXPECT_EQ(info.hurtFXName, "FX_Hit");  // the skill's own hurt effect wins over the shared pair
    EXPECT_EQ(info.hurtSoundName, "hit_blip");
    EXPECT_EQ(t->PsmNoAdd()->CurStateType(), PlayerState::Hurt);
    // Front protection: the next use is dodged and hurts nobody.
    Frames(60);
    // The first hit put the target into Hurt. Without this reset, the final check could see that
    // old state rather than the outcome of the second cast.
    t->PsmNoAdd()->ResetStateToIdle();
    // The target must face the hero again, since the protection set next applies to hits from the
    // front.
    t->SetLookAt(-1.f);
    t->SetGodFrontNumber(1);
    ASSERT_TRUE(a->PsmNoAdd()->TryUseSkill(skill, true));
    Frames(8);
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(group->HurtAvatarCount(), 0);  // counted per cast: the dodged one hurt nobody
    EXPECT_NE(t->PsmNoAdd()->CurStateType(), PlayerState::Hurt);
}

}  // namespace
