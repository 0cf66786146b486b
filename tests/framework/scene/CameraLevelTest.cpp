/*
 * Runs the camera, level and scene components without a window, on objects built in code, and
 * checks the state they show afterwards. The shared fixture resets the engine and the global time
 * scale around each test, because slow motion and pauses write that scale and would otherwise leak
 * into the next test. A test builds its objects, sets their fields and then steps whole frames.
 * One frame is 0.025 s of real time here, so frame counts stand for durations. Camera_Editor,
 * Level and Scene also publish themselves through a static Instance, which the tests read back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Lighting.h"
#include "framework/core/TimeManagerBase.h"
#include "framework/scene/CameraShakeConfig.h"
#include "framework/scene/Camera_Editor.h"
#include "framework/scene/Level.h"
#include "framework/scene/Scene.h"
#include "tests/support/LogRule.h"

using namespace framework;

namespace {

class SceneObjectsTest : public testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Instance().Reset();
        engine::Time::SetTimeScale(1.f);
    }
    void TearDown() override {
        engine::Engine::Instance().Reset();
        engine::Time::SetTimeScale(1.f);
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Instance().RunFrame();
    }
    // The scale of 0.1 is what the slow motion tests compare against, and the duration scale of 1
    // makes the argument of HitSlowMotion equal to its length in real seconds. The orthographic
    // engine camera goes on first, so it is already there when Camera_Editor is added.
    static Camera_Editor* MakeCamera() {
        auto* go = engine::GameObject::Create("Main Camera");
        go->AddComponent<engine::Camera>()->orthographic = true;
        auto* cam = go->AddComponent<Camera_Editor>();
        cam->hitSlowMotionTimeScale = 0.1f;
        cam->hitSlowMotionDurationScale = 1.f;
        return cam;
    }
    // Frames until the time scale leaves `slow`, at most `limit`.
    static int FramesWhileScale(float slow, int limit) {
        // A frame always runs before the scale is looked at, so the smallest result is 1 and -1
        // means the limit ran out. The exact float comparison works because callers pass the same
        // 0.1f that MakeCamera stored.
        for (int f = 1; f <= limit; ++f) {
            Frames(1);
            if (engine::Time::timeScale() != slow) return f;
        }
        return -1;
    }
};

// The camera enabled last wins. Switching the first one off and on again takes the instance back
// from the second, although both objects still exist.
TEST_F(SceneObjectsTest, EnablingMakesTheCameraTheInstance) {
    Camera_Editor* first = MakeCamera();
    EXPECT_EQ(Camera_Editor::Instance.get(), first);
    Camera_Editor* second = MakeCamera();
    EXPECT_EQ(Camera_Editor::Instance.get(), second);
    first->gameObject()->SetActive(false);
    first->gameObject()->SetActive(true);
    EXPECT_EQ(Camera_Editor::Instance.get(), first);
}

TEST_F(SceneObjectsTest, SlowMotionRestartsInsteadOfStacking) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Warn,
                                          "ABMgr: bundle other is in no version list");
    Camera_Editor* cam = MakeCamera();
    Frames(1);
    cam->HitSlowMotion(0.2f);  // 8 frames of real time
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.1f);
    Frames(2);                 // 0.05 s later
    cam->HitSlowMotion(0.2f);
    // The end is measured from this moment in unscaled time, since scaled time runs at a tenth of
    // the speed meanwhile. Without a restart the first request would end 6 frames from here; with
    // stacking the end would come later than 0.2 s.
    const float second = engine::Time::unscaledTime();
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.1f);
    // A result of -1 would mean that the slow motion never ended, and the timing check below would
    // then have no meaning.
    ASSERT_GT(FramesWhileScale(0.1f, 40), 0);
    // One length after the second request, within a frame.
    EXPECT_NEAR(engine::Time::unscaledTime() - second, 0.2f, engine::Time::kHeadlessFrame + 1e-4f);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.f);
    EXPECT_FALSE(cam->slowMotionRunning());
}

TEST_F(SceneObjectsTest, SlowMotionKeepsTheFirstScaleAndLeavesAPauseAlone) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Warn,
                                          "ABMgr: bundle other is in no version list");
    Camera_Editor* cam = MakeCamera();
    Frames(1);
    // A restart keeps the scale captured by the first request.
    TimeManagerBase::SetTimeScale(0.8f);
    cam->HitSlowMotion(0.1f);
    Frames(1);
    // The current scale is 0.1 at this point. If this request captured it anew, the end would put
    // back 0.1 and the game would stay slow; the expected 0.8 comes from the first request.
    cam->HitSlowMotion(0.1f);
    FramesWhileScale(0.1f, 40);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.8f);
    // A pause begun during a slow motion stays.
    TimeManagerBase::SetTimeScale(1.f);
    cam->HitSlowMotion(0.1f);
    Frames(1);
    cam->HitSlowMotion(0.1f);
    TimeManagerBase::SetTimeScale(0.f);
    // 20 frames are 0.5 s of real time, well past the 0.1 s request. The slow motion runs out
    // during the pause, but it must not write its saved scale of 1 over the 0.
    Frames(20);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.f);
    EXPECT_FALSE(cam->slowMotionRunning());
    // Nothing starts while paused.
    cam->HitSlowMotion(0.1f);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.f);
    EXPECT_FALSE(cam->slowMotionRunning());
    // A camera that goes during a slow motion gives the time back.
    TimeManagerBase::SetTimeScale(1.f);
    // A length of 1 s is 40 frames, so a scale of 1 after the single frame below can come only
    // from the destroyed camera, not from the slow motion running out.
    cam->HitSlowMotion(1.f);
    engine::Destroy(cam->gameObject());
    Frames(1);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.f);
}

TEST_F(SceneObjectsTest, SizesShakeAndFollow) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Warn,
                                          "ABMgr: bundle other is in no version list");
    Camera_Editor* cam = MakeCamera();
    cam->SetCurCameraZoomSize(6.f);
    cam->SetCurCameraAnimationSize(0.5f);
    // The zoom and animation sizes add up, 6 + 0.5, and the sum reaches the engine camera at once,
    // without a frame in between.
    EXPECT_FLOAT_EQ(cam->CurCameraSize(), 6.5f);
    EXPECT_FLOAT_EQ(cam->GetComponent<engine::Camera>()->orthographicSize, 6.5f);
    EXPECT_FLOAT_EQ(Camera_Editor::GetBaseScaleSize(720.f), 1280.f);
    cam->Zoom(4.f, 0.25f);
    // 12 frames are 0.3 s, which leaves two frames to spare after the 0.25 passed to Zoom.
    Frames(12);
    EXPECT_FLOAT_EQ(cam->CurCameraZoomSize(), 4.f);
    // Shake number 0 moves the camera and puts it back; an unknown number does nothing.
    auto* cfg = cam->gameObject()->AddComponent<CameraShakeConfig>();
    // The curve is flat at 1 from 0 to 0.2 s, so the shake does not fade and the camera is clearly
    // displaced when it is sampled after two frames.
    cfg->cameraShakeDatas.push_back({engine::AnimationCurve::Linear(0.f, 1.f, 0.2f, 1.f), 0.2f});
    cam->cameraShakeConfig = cfg;
    // With no smoothing the camera reaches its follow position within one frame, which the checks
    // after a single frame further down rely on.
    cam->followSmooth = 0.f;
    const glm::vec3 home = cam->transform()->position();
    cam->Shake(3);
    EXPECT_FALSE(cam->shaking());
    cam->Shake(0);
    Frames(2);
    EXPECT_GT(glm::length(cam->transform()->position() - home), 0.1f);
    Frames(12);
    EXPECT_FALSE(cam->shaking());
    EXPECT_LT(glm::length(cam->transform()->position() - home), 1e-4f);
    // Following keeps the offset, with the followed point held inside the corners.
    auto* hero = engine::GameObject::Create("Hero");
    // The camera must stand here before SetTarget, which takes the offset to the hero, (0, 10,
    // -10). The hero moves before the next frame, so an offset taken later would come out
    // different.
    cam->transform()->SetPosition({0.f, 10.f, -10.f});
    cam->SetTarget(hero);
    // The corners span x from -5 to 5 and z from -3 to 3; the top has the larger z.
    cam->topLeft = {-5.f, 0.f, 3.f};
    cam->bottomRight = {5.f, 0.f, -3.f};
    hero->transform()->SetPosition({3.f, 0.f, 1.f});
    Frames(1);
    EXPECT_NEAR(cam->transform()->position().x, 3.f, 1e-4f);
    EXPECT_NEAR(cam->transform()->position().z, -9.f, 1e-4f);
    // The hero leaves the corners on both axes. The followed point is held at (5, 0, -3), and
    // adding the offset gives x = 5 and z = -3 - 10 = -13.
    hero->transform()->SetPosition({9.f, 0.f, -7.f});
    Frames(1);
    EXPECT_NEAR(cam->transform()->position().x, 5.f, 1e-4f);
    EXPECT_NEAR(cam->transform()->position().z, -13.f, 1e-4f);
}

TEST_F(SceneObjectsTest, SpawnAreasTakeHitsStrictlyWithinTheirRange) {
    auto* room = engine::GameObject::Create("Room");
    auto* floor = engine::GameObject::Create("Floor");
    floor->transform()->SetParent(room->transform(), false);
    floor->transform()->SetLocalScale({2.f, 1.f, 1.f});
    auto* level = room->AddComponent<Level>();
    Level::SpawnArea anchored;
    anchored.firstPos = glm::vec3(0.f);
    // The first area is anchored at the origin, while the second keeps its firstPos unset.
    level->spawnAreaList = {anchored, Level::SpawnArea{}};
    level->ResetLevel();
    EXPECT_EQ(Level::Instance.get(), level);
    struct Case {
        float distance;
        bool taken;
    };
    // The limit lies at 5.2 and is exclusive: 5.19 is taken and 5.2 is not.
    for (const Case c : {Case{5.1f, true}, Case{5.2f, false}, Case{0.f, true}, Case{5.19f, true}}) {
        const glm::vec3 hit(c.distance, 0.f, 0.f);
        EXPECT_EQ(level->AreaTakes(level->spawnAreaList[0], hit), c.taken) << c.distance;
        EXPECT_FALSE(level->AreaTakes(level->spawnAreaList[1], hit));  // no anchor: never
    }
    const size_t before = level->spawnAreaList[0].spawnPosList.size();
    EXPECT_TRUE(level->RefreshSpawnPos({5.1f, 0.f, 0.f}));
    // The same limit holds along z. The refused hit must add no position, so the list grows by one
    // over both calls.
    EXPECT_FALSE(level->RefreshSpawnPos({0.f, 0.f, 5.2f}));
    EXPECT_EQ(level->spawnAreaList[0].spawnPosList.size(), before + 1);
}

TEST_F(SceneObjectsTest, LevelFindsItsGatesCentreAndGrid) {
    auto* room = engine::GameObject::Create("Room");
    auto* floor = engine::GameObject::Create("Floor");
    floor->transform()->SetParent(room->transform(), false);
    floor->transform()->SetLocalPosition({1.f, 0.f, 2.f});
    floor->transform()->SetLocalScale({2.f, 1.f, 1.f});
    // Two gates are built and the others left out, so a missing gate has to end up as a null
    // reference and stay out of gateList.
    for (const char* name : {"GateTop", "GateLeft"})
        engine::GameObject::Create(name)->transform()->SetParent(room->transform(), false);
    auto* level = room->AddComponent<Level>();
    Frames(1);  // the reset step runs at start
    EXPECT_EQ(level->floor(), floor);
    EXPECT_EQ(level->centerPos(), glm::vec3(1.f, 0.f, 2.f));
    EXPECT_EQ(level->gateList.size(), 2u);
    EXPECT_NE(level->gateTop.get(), nullptr);
    EXPECT_EQ(level->gateRight.get(), nullptr);
    // The floor scale of 2 by 1 gives 20 by 10 cells, ten per unit of scale. Valid x indices run
    // from 0 to 19, so CellAt(20, 0) is the first one outside and returns null.
    EXPECT_EQ(level->gridWidth(), 20);
    EXPECT_EQ(level->gridHeight(), 10);
    ASSERT_NE(level->CellAt(3, 4), nullptr);
    EXPECT_EQ(level->CellAt(3, 4)->ToString(), "3 4");
    EXPECT_EQ(level->CellAt(20, 0), nullptr);
}

TEST_F(SceneObjectsTest, DarkRequestsAreCountedAndRestoreBringsTheLightBack) {
    auto* go = engine::GameObject::Create("Room");
    auto* lightGo = engine::GameObject::Create("Light");
    lightGo->transform()->SetParent(go->transform(), false);
    auto* light = lightGo->AddComponent<engine::Light>();
    auto* scene = go->AddComponent<Scene>();
    EXPECT_EQ(Scene::Instance.get(), scene);
    const float bright = light->intensity;
    scene->Dark();
    scene->Dark();
    EXPECT_LT(light->intensity, bright);
    scene->Restore();
    EXPECT_LT(light->intensity, bright);  // one request still runs
    scene->Restore();
    EXPECT_FLOAT_EQ(light->intensity, bright);
    // The count stops at 0 instead of going negative, and the light is not raised above its
    // original intensity.
    scene->Restore();  // more restores than requests change nothing
    EXPECT_EQ(scene->darkCount(), 0);
    EXPECT_FLOAT_EQ(light->intensity, bright);
}

}  // namespace
