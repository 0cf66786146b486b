#include <gtest/gtest.h>

#include <cstdlib>

#include "UiTestSupport.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Lighting.h"
#include "engine/render/Renderer.h"
#include "engine/ui/PreviewStage.h"
#include "engine/ui/RawImage.h"
#include "engine/window/Window.h"

using namespace engine;
using uitest::UiFixture;

namespace {

GameObject* ModelBox(const char* name, Color color) {
    GameObject* go = GameObject::Create(name);
    go->AddComponent<MeshFilter>()->SetPrimitive(PrimitiveType::Cube);
    auto* r = go->AddComponent<MeshRenderer>();
    auto m = std::make_shared<Material>(Shader::Find("Unlit/Color"));
    m->SetColor("_Color", color);
    r->SetSharedMaterial(m);
    return go;
}

GameObject* ChildOf(GameObject* parent, const char* name) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    return go;
}

}  // namespace

// A held model and all its children move to the stage's layer; the stage's camera sees that layer
// only, draws into the stage's texture, and stands beyond the far plane of a scene camera at the origin.
TEST_F(UiFixture, PreviewStageHoldsModelsOnItsOwnLayer) {
    PreviewStage* stage = PreviewStage::Create("Stage", 30, {256, 128}, 2);
    ASSERT_NE(stage->camera(), nullptr);
    EXPECT_EQ(stage->gameObject()->scene(), SceneManager::BootScene());
    EXPECT_EQ(stage->camera()->cullingMask, 1 << 30);
    ASSERT_EQ(stage->texture().get(), stage->camera()->targetTexture.get());
    EXPECT_EQ(stage->texture()->width(), 256);
    EXPECT_EQ(stage->texture()->height(), 128);

    GameObject* model = ModelBox("Model", Color::white());
    GameObject* grand = ChildOf(ChildOf(model, "Arm"), "Hand");
    model->transform()->SetLocalPosition({0.f, 0.5f, 0.f});
    stage->Hold(model);
    EXPECT_EQ(model->transform()->parent(), stage->anchor());
    EXPECT_EQ(model->layer, 30);
    EXPECT_EQ(grand->layer, 30);
    EXPECT_FLOAT_EQ(model->transform()->localPosition().y, 0.5f);

    Camera sceneCamera;
    EXPECT_GT(glm::length(stage->camera()->transform()->position()), sceneCamera.farClipPlane);

    stage->textureSize = {64, 64};
    stage->Refresh();
    EXPECT_EQ(stage->camera()->targetTexture->width(), 64);
}

// A raw image showing a stage hands its render target to the screen batch (a batch of its own, so a
// neighbouring sprite never draws with it); a plain image beside it gets a batch without one.
TEST_F(UiFixture, RawImageOfAStageDrawsItsRenderTarget) {
    PreviewStage* stage = PreviewStage::Create("Stage", 30, {64, 64});
    auto* raw = Box("Raw", {0, 0}, {200, 200})->AddComponent<RawImage>();
    stage->ShowOn(raw);
    Box("Plain", {300, 0}, {50, 50})->AddComponent<Image>();
    const std::vector<ScreenBatch> batches = UISystem::Instance().BuildBatches();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].renderTexture.get(), stage->texture().get());
    EXPECT_EQ(batches[0].vertices.size(), 4u);
    EXPECT_EQ(batches[1].renderTexture, nullptr);
}

namespace {

// The OpenGL case needs a display (ctest runs it under Xvfb); it skips cleanly otherwise.
class PreviewStageGL : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
        Engine::Instance().Reset();
        EngineOptions o;
        o.headless = false;
        o.logToFile = false;
        o.width = 320;
        o.height = 180;
        o.targetFrameRate = 0;
        engine::InstallWindow();
        if (!Engine::Instance().Init(o) || !Engine::Instance().hasGLContext()) {
            Engine::Instance().Shutdown();
            GTEST_SKIP() << "no OpenGL context";
        }
        RenderSystem::Instance().Install();
    }
    void TearDown() override {
        if (!Engine::Instance().initialized()) return;
        RenderSystem::Instance().Uninstall();
        Engine::Instance().Shutdown();
        Engine::Instance().Reset();
    }
};

}  // namespace

// A red box on the stage fills the middle of the stage's picture over the clear background; a green
// box at the same spot on another layer is not drawn, and a scene camera sees none of it.
TEST_F(PreviewStageGL, TheStageCameraDrawsItsLayerOnly) {
    PreviewStage* stage = PreviewStage::Create("Stage", 30, {64, 64});
    stage->Hold(ModelBox("Red", {1, 0, 0, 1}));
    GameObject* green = ModelBox("Green", {0, 1, 0, 1});
    green->transform()->SetPosition(stage->anchor()->position() + glm::vec3(0.f, 0.8f, -1.5f));
    GameObject* eye = GameObject::Create("Main");
    eye->tag = "MainCamera";
    eye->transform()->SetPosition({0, 0, -10});
    Camera* main = eye->AddComponent<Camera>();
    main->backgroundColor = {0, 0, 1, 1};
    auto mainTarget = std::make_shared<RenderTexture>(32, 32);
    main->targetTexture = mainTarget;

    Engine::Instance().RunFrame();
    ASSERT_EQ(stage->texture()->ReadPixels().size(), 64u * 64u * 4u);
    const Color centre = stage->texture()->GetPixel(32, 40);
    EXPECT_GT(centre.r, 0.9f);
    EXPECT_LT(centre.g, 0.1f);
    EXPECT_LT(stage->texture()->GetPixel(1, 1).a, 0.01f) << "the background is clear";
    for (int y = 0; y < 32; y += 4)
        for (int x = 0; x < 32; x += 4) ASSERT_GT(mainTarget->GetPixel(x, y).b, 0.9f) << x << "," << y;
}
