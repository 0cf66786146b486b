#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Lighting.h"
#include "engine/render/Projector.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/window/Window.h"

using namespace engine;

namespace {

// Needs a display with OpenGL 3.3 (ctest runs this suite under Xvfb); skips cleanly otherwise.
class GLRenderTest : public ::testing::Test {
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
        ASSERT_STREQ(RenderSystem::Instance().backend().name(), "opengl");
        RenderSettings::ambientLight = Color::black();
    }
    void TearDown() override {
        if (!Engine::Instance().initialized()) return;
        RenderSystem::Instance().Uninstall();
        Engine::Instance().Shutdown();
        Engine::Instance().Reset();
        RenderSettings::ambientLight = {0.2f, 0.2f, 0.2f, 1.0f};
    }

    Camera* MakeCamera(std::shared_ptr<RenderTexture> target) {
        GameObject* go = GameObject::Create("Cam");
        go->transform()->SetPosition({0, 0, -10});
        auto* cam = go->AddComponent<Camera>();
        cam->orthographic = true;
        cam->orthographicSize = 4.0f;
        cam->backgroundColor = {0, 0, 1, 1};
        cam->targetTexture = std::move(target);
        return cam;
    }
    MeshRenderer* MakeBox(glm::vec3 pos, const char* shader, Color color) {
        GameObject* go = GameObject::Create("Box");
        go->transform()->SetPosition(pos);
        go->transform()->SetLocalScale(glm::vec3(2.0f));
        go->AddComponent<MeshFilter>()->SetPrimitive(PrimitiveType::Cube);
        auto* r = go->AddComponent<MeshRenderer>();
        auto m = std::make_shared<Material>(Shader::Find(shader));
        m->SetColor("_Color", color);
        r->SetSharedMaterial(m);
        return r;
    }
};

bool Near(Color a, Color b, float tol = 0.06f) {
    return std::abs(a.r - b.r) < tol && std::abs(a.g - b.g) < tol && std::abs(a.b - b.b) < tol;
}

std::string Describe(Color c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

}  // namespace

// An off-screen target read back after the frame: the background where nothing is, each box where the
// projection says it is (right is right, up is up), and front faces lit by a light from the viewer,
// which shows the culling keeps the faces that face the camera.
TEST_F(GLRenderTest, OffscreenTargetReadsBackTheSceneWhereExpected) {
    auto rt = std::make_shared<RenderTexture>(128, 128);
    Camera* cam = MakeCamera(rt);
    MakeBox({0, 0, 0}, "Unlit/Color", {1, 0, 0, 1});
    MakeBox({2.6f, 0, 0}, "Unlit/Color", {0, 1, 0, 1});
    MakeBox({0, 2.6f, 0}, "Diffuse", {1, 1, 0, 1});
    auto* sun = GameObject::Create("Sun")->AddComponent<Light>();  // shines along +z, away from the camera
    sun->intensity = 1.0f;

    Engine::Instance().RunFrame();
    ASSERT_EQ(rt->ReadPixels().size(), 128u * 128u * 4u);

    auto pixelAt = [&](glm::vec3 world) {
        glm::vec3 v = cam->WorldToViewportPoint(world);
        int x = static_cast<int>(v.x * 128), y = 127 - static_cast<int>(v.y * 128);  // rows from the top
        return rt->GetPixel(x, y);
    };
    struct Expect {
        const char* what;
        glm::vec3 where;
        Color color;
    };
    const Expect expects[] = {
        {"red box in the centre", {0, 0, 0}, {1, 0, 0}},
        {"green box on the right", {2.6f, 0, 0}, {0, 1, 0}},
        {"lit yellow box at the top", {0, 2.6f, 0}, {1, 1, 0}},
        {"background on the left", {-3, 0, 0}, {0, 0, 1}},
        {"background at the bottom", {0, -3, 0}, {0, 0, 1}},
    };
    for (const auto& e : expects) {
        Color got = pixelAt(e.where);
        EXPECT_TRUE(Near(got, e.color)) << e.what << ": " << Describe(got);
    }

    // With the light turned off only the (black) ambient is left on the lit box.
    sun->intensity = 0.0f;
    Engine::Instance().RunFrame();
    EXPECT_TRUE(Near(pixelAt({0, 2.6f, 0}), {0, 0, 0})) << Describe(pixelAt({0, 2.6f, 0}));
}

// Opaque draws go front to back: with a depth buffer the near box shows, without one the far box,
// drawn later, covers it.
TEST_F(GLRenderTest, RenderTextureDepthBufferIsAnOption) {
    MakeBox({0, 0, -2}, "Unlit/Color", {1, 0, 0, 1});
    MakeBox({0, 0, 2}, "Unlit/Color", {0, 1, 0, 1});
    struct Case {
        int depth;
        Color centre;
    };
    const Case cases[] = {{24, {1, 0, 0}}, {16, {1, 0, 0}}, {0, {0, 1, 0}}};
    for (const Case& c : cases) {
        auto rt = std::make_shared<RenderTexture>(64, 64, c.depth);
        Camera* cam = MakeCamera(rt);
        Engine::Instance().RunFrame();
        ASSERT_EQ(rt->ReadPixels().size(), 64u * 64u * 4u) << c.depth;
        EXPECT_TRUE(Near(rt->GetPixel(32, 32), c.centre))
            << c.depth << ": " << Describe(rt->GetPixel(32, 32));
        DestroyImmediate(cam->gameObject());
    }
    EXPECT_EQ(RenderTexture(8, 8, 7).depth(), 16);
    EXPECT_EQ(RenderTexture(8, 8, 32).depth(), 24);
    EXPECT_EQ(RenderTexture(8, 8, -1).depth(), 0);
}

// Outlines, renderer tints, transparency and the overlay colour reach the pixels; a screenshot of the
// screen is written as a PNG.
TEST_F(GLRenderTest, OutlineTintTransparencyOverlayAndScreenshot) {
    auto rt = std::make_shared<RenderTexture>(128, 128);
    Camera* cam = MakeCamera(rt);
    auto* outlined = MakeBox({-2, 0, 0}, "Outlined/Diffuse", {1, 1, 1, 1});
    MaterialPropertyBlock block;
    block.SetFloat("_Outline", 0.3f);
    block.SetColor("_OutlineColor", {0, 1, 0, 1});
    outlined->SetPropertyBlock(block);
    GameObject::Create("Sun")->AddComponent<Light>();
    auto* tinted = MakeBox({2, 0, 0}, "Unlit/Color", {1, 1, 1, 1});
    tinted->SetColor({1, 0, 1, 1});
    auto* glass = MakeBox({2, 0, -2}, "Transparent/Diffuse", {1, 1, 1, 1});
    glass->SetColor({0, 0, 0, 0.5f});

    Engine::Instance().RunFrame();
    auto pixelAt = [&](glm::vec3 world) {
        glm::vec3 v = cam->WorldToViewportPoint(world);
        return rt->GetPixel(static_cast<int>(v.x * 128), 127 - static_cast<int>(v.y * 128));
    };
    // Just outside the box's edge (half-size 1 scaled by 2 => edge at x = -3) lies the outline.
    EXPECT_TRUE(Near(pixelAt({-3.15f, 0, 0}), {0, 1, 0})) << Describe(pixelAt({-3.15f, 0, 0}));
    // Magenta through black glass at half alpha.
    EXPECT_TRUE(Near(pixelAt({2, 0, 0}), {0.5f, 0, 0.5f})) << Describe(pixelAt({2, 0, 0}));

    // The same scene on the screen, covered by a half-transparent white overlay.
    cam->targetTexture.reset();
    RenderSystem::Instance().overlayColor = {1, 1, 1, 0.5f};
    auto path = std::filesystem::temp_directory_path() / "tamble_gl_test_shot.png";
    std::filesystem::remove(path);
    RenderSystem::Instance().RequestScreenshot(path.string(), RenderSystem::Instance().framesRendered() + 1);
    Engine::Instance().RunFrame();
    RenderSystem::Instance().overlayColor = Color::clear();
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_GT(std::filesystem::file_size(path), 100u);
    std::vector<uint8_t> screen;
    glm::ivec2 size;
    ASSERT_TRUE(RenderSystem::Instance().backend().ReadScreen(screen, size));
    EXPECT_EQ(size, glm::ivec2(320, 180));
    // A background corner: blue brightened halfway to white.
    EXPECT_NEAR(screen[0], 128, 6);
    EXPECT_NEAR(screen[1], 128, 6);
    EXPECT_NEAR(screen[2], 255, 6);
    std::filesystem::remove(path);
}

// Sprites show their texture the right way round (flipX mirrors it), and a higher sorting order
// draws on top even when that sprite is farther away.
TEST_F(GLRenderTest, SpritesShowTheirTextureAndSortByOrder) {
    auto rt = std::make_shared<RenderTexture>(128, 128);
    Camera* cam = MakeCamera(rt);
    auto tex = std::make_shared<Texture>(2, 1, std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255});
    tex->filterMode = FilterMode::Point;
    auto makeSprite = [&](glm::vec3 pos, int order) {
        auto* s = GameObject::Create("Sprite")->AddComponent<SpriteRenderer>();
        s->transform()->SetPosition(pos);
        s->sprite = Sprite::Create(tex, 1.0f);  // 2 x 1 world units
        s->sortingOrder = order;
        return s;
    };
    makeSprite({-2, 2, 0}, 0);
    auto* flipped = makeSprite({-2, -2, 0}, 0);
    flipped->flipX = true;
    makeSprite({2, 0, -1}, 0);  // nearer, lower order
    auto* top = makeSprite({2, 0, 1}, 3);
    top->SetColor({0, 0, 1, 1});  // tinted blue: green * blue = black, red * blue = black

    Engine::Instance().RunFrame();
    auto pixelAt = [&](glm::vec3 world) {
        glm::vec3 v = cam->WorldToViewportPoint(world);
        return rt->GetPixel(static_cast<int>(v.x * 128), 127 - static_cast<int>(v.y * 128));
    };
    EXPECT_TRUE(Near(pixelAt({-2.5f, 2, 0}), {1, 0, 0})) << Describe(pixelAt({-2.5f, 2, 0}));
    EXPECT_TRUE(Near(pixelAt({-1.5f, 2, 0}), {0, 1, 0})) << Describe(pixelAt({-1.5f, 2, 0}));
    EXPECT_TRUE(Near(pixelAt({-2.5f, -2, 0}), {0, 1, 0})) << Describe(pixelAt({-2.5f, -2, 0}));
    EXPECT_TRUE(Near(pixelAt({2.5f, 0, 0}), {0, 0, 0})) << Describe(pixelAt({2.5f, 0, 0}));
}

// A hurt flash: "_AddColor" in a renderer's property block brightens that renderer only.
TEST_F(GLRenderTest, AddColorFlashesOneRenderer) {
    auto rt = std::make_shared<RenderTexture>(64, 64);
    Camera* cam = MakeCamera(rt);
    auto* hit = MakeBox({-2, 0, 0}, "Diffuse", {0.2f, 0.2f, 0.2f, 1});
    MakeBox({2, 0, 0}, "Diffuse", {0.2f, 0.2f, 0.2f, 1});
    RenderSettings::ambientLight = Color::white();
    MaterialPropertyBlock block;
    block.SetColor("_AddColor", {0.6f, 0, 0, 1});
    hit->SetPropertyBlock(block);
    Engine::Instance().RunFrame();
    auto pixelAt = [&](glm::vec3 world) {
        glm::vec3 v = cam->WorldToViewportPoint(world);
        return rt->GetPixel(static_cast<int>(v.x * 64), 63 - static_cast<int>(v.y * 64));
    };
    EXPECT_TRUE(Near(pixelAt({-2, 0, 0}), {0.8f, 0.2f, 0.2f})) << Describe(pixelAt({-2, 0, 0}));
    EXPECT_TRUE(Near(pixelAt({2, 0, 0}), {0.2f, 0.2f, 0.2f})) << Describe(pixelAt({2, 0, 0}));
}

// Seen from above: a projector's colour lands on the floor below it, and a line shows between its
// points and nowhere else.
TEST_F(GLRenderTest, ProjectorAndLineReachTheFloorView) {
    auto rt = std::make_shared<RenderTexture>(128, 128);
    Camera* cam = MakeCamera(rt);
    cam->transform()->SetPosition({0, 10, 0});
    cam->transform()->SetEulerAngles({90, 0, 0});  // looking straight down
    RenderSettings::ambientLight = Color::white();
    auto* floor = MakeBox({0, -1, 0}, "Diffuse", {0.5f, 0.5f, 0.5f, 1});
    floor->transform()->SetLocalScale({10, 2, 10});  // top face at y = 0

    auto* proj = GameObject::Create("Marker")->AddComponent<Projector>();
    proj->transform()->SetPosition({2, 3, 0});
    proj->transform()->SetEulerAngles({90, 0, 0});
    proj->orthographicSize = 0.8f;
    auto mark = std::make_shared<Material>(Shader::Find("Projector/Multiply"));
    mark->SetColor({1, 0, 0, 1});
    proj->SetSharedMaterial(mark);

    auto* line = GameObject::Create("Bolt")->AddComponent<LineRenderer>();
    line->positions = {{-3, 0.1f, -2}, {-3, 0.1f, 2}};
    line->startWidth = line->endWidth = 0.5f;
    line->startColor = line->endColor = {0, 0, 1, 1};
    line->SetSharedMaterial(std::make_shared<Material>(Shader::Find("Unlit/Transparent")));

    Engine::Instance().RunFrame();
    auto pixelAt = [&](glm::vec3 world) {
        glm::vec3 v = cam->WorldToViewportPoint(world);
        return rt->GetPixel(static_cast<int>(v.x * 128), 127 - static_cast<int>(v.y * 128));
    };
    EXPECT_TRUE(Near(pixelAt({2, 0, 0}), {1, 0, 0})) << Describe(pixelAt({2, 0, 0}));
    EXPECT_TRUE(Near(pixelAt({2, 0, 1.5f}), {0.5f, 0.5f, 0.5f})) << Describe(pixelAt({2, 0, 1.5f}));
    EXPECT_TRUE(Near(pixelAt({-3, 0, 0}), {0, 0, 1})) << Describe(pixelAt({-3, 0, 0}));
    EXPECT_TRUE(Near(pixelAt({-3, 0, 3}), {0.5f, 0.5f, 0.5f})) << Describe(pixelAt({-3, 0, 3}));
}

// A quad seen from its front, plain and mirrored by a negative scale: both show (a mirror turns the
// triangles' winding over, which must not make the faces count as back faces).
TEST_F(GLRenderTest, MirroredModelsKeepTheirFacesTowardTheCamera) {
    auto rt = std::make_shared<RenderTexture>(128, 128);
    Camera* cam = MakeCamera(rt);
    const struct {
        const char* what;
        glm::vec3 at, scale;
    } quads[] = {
        {"plain quad", {-2, 0, 0}, {2, 2, 2}},
        {"quad mirrored in x", {2, 0, 0}, {-2, 2, 2}},
        {"quad mirrored in x and y", {0, 2.5f, 0}, {-2, -2, 2}},
    };
    for (const auto& q : quads) {
        GameObject* go = GameObject::Create(q.what);
        go->transform()->SetPosition(q.at);
        go->transform()->SetLocalScale(q.scale);
        go->AddComponent<MeshFilter>()->SetPrimitive(PrimitiveType::Quad);
        auto* r = go->AddComponent<MeshRenderer>();
        auto m = std::make_shared<Material>(Shader::Find("Unlit/Color"));
        m->SetColor("_Color", {1, 0, 0, 1});
        r->SetSharedMaterial(m);
    }
    Engine::Instance().RunFrame();
    for (const auto& q : quads) {
        glm::vec3 v = cam->WorldToViewportPoint(q.at);
        const Color got = rt->GetPixel(static_cast<int>(v.x * 128), 127 - static_cast<int>(v.y * 128));
        EXPECT_TRUE(Near(got, {1, 0, 0})) << q.what << ": " << Describe(got);
    }
}

// Items next to each other that share a mesh, a shader and a texture go out as one instanced draw, and
// the picture is the one that a draw per item paints: the same objects, each with a mesh of its own,
// are drawn one by one. The scene has what an instance must carry or a batch must keep: tints and hurt
// flashes per object, rotations, mirrored objects among plain ones, overlapping glass drawn back to
// front, and an outlined object between two of the same mesh.
TEST_F(GLRenderTest, BatchedDrawsPaintWhatOneDrawPerItemPaints) {
    auto rt = std::make_shared<RenderTexture>(160, 160);
    MakeCamera(rt);
    RenderSettings::ambientLight = {0.3f, 0.3f, 0.3f, 1};
    auto* sun = GameObject::Create("Sun")->AddComponent<Light>();
    sun->intensity = 0.8f;
    sun->transform()->SetEulerAngles({20, 30, 0});
    std::vector<MeshRenderer*> renderers;
    for (int i = 0; i < 12; ++i) {
        const glm::vec3 at{-3.0f + static_cast<float>(i % 4) * 2.0f, -2.5f + static_cast<float>(i / 4) * 1.6f,
                           0};
        MeshRenderer* r =
            MakeBox(at, i % 3 == 0 ? "Unlit/Color" : "Diffuse",
                    {0.2f + 0.06f * static_cast<float>(i), 1.0f - 0.07f * static_cast<float>(i), 0.5f, 1});
        r->transform()->SetLocalScale(glm::vec3(i % 5 == 2 ? -0.9f : 0.9f, 0.9f, 0.9f));
        r->transform()->SetEulerAngles({15.0f * static_cast<float>(i), 10.0f * static_cast<float>(i), 0});
        if (i % 4 == 1) {
            MaterialPropertyBlock flash;
            flash.SetColor("_AddColor", {0.4f, 0, 0.1f * static_cast<float>(i), 1});
            r->SetPropertyBlock(flash);
        }
        renderers.push_back(r);
    }
    MeshRenderer* outlined = MakeBox({3, 2.3f, 0}, "Outlined/Diffuse", {1, 1, 1, 1});
    MaterialPropertyBlock outline;
    outline.SetFloat("_Outline", 0.2f);
    outline.SetColor("_OutlineColor", {0, 1, 0, 1});
    outlined->SetPropertyBlock(outline);
    renderers.push_back(outlined);
    for (int i = 0; i < 4; ++i) {
        MeshRenderer* glass =
            MakeBox({-1.0f + 0.7f * static_cast<float>(i), 2.0f, -1.0f - static_cast<float>(i)},
                    "Transparent/Diffuse", {1, 1, 1, 1});
        glass->SetColor(
            {i % 2 ? 1.0f : 0.0f, 0.3f * static_cast<float>(i), 1.0f - 0.2f * static_cast<float>(i), 0.5f});
        renderers.push_back(glass);
    }
    const int items = static_cast<int>(renderers.size());

    Engine::Instance().RunFrame();
    const std::vector<uint8_t> batched = rt->ReadPixels();
    const RenderStats together = RenderSystem::Instance().lastStats();
    for (MeshRenderer* r : renderers) r->GetComponent<MeshFilter>()->mesh();  // a mesh of its own
    Engine::Instance().RunFrame();
    const std::vector<uint8_t> oneByOne = rt->ReadPixels();
    const RenderStats apart = RenderSystem::Instance().lastStats();

    EXPECT_EQ(together.drawItems, items);
    EXPECT_EQ(apart.drawItems, items);
    EXPECT_EQ(apart.drawCalls, items);
    // The four panes of glass alone make one draw.
    EXPECT_LE(together.drawCalls, items - 3) << "nothing was batched";
    ASSERT_EQ(batched.size(), 160u * 160u * 4u);
    ASSERT_EQ(oneByOne.size(), batched.size());
    std::size_t differ = 0, painted = 0;
    for (std::size_t p = 0; p < batched.size(); p += 4) {
        if (!std::equal(batched.begin() + p, batched.begin() + p + 4, oneByOne.begin() + p)) ++differ;
        if (batched[p] > 10 || batched[p + 1] > 10) ++painted;  // not the blue background
    }
    EXPECT_EQ(differ, 0u) << "pixels that differ between batched and single draws";
    EXPECT_GT(painted, 160u * 160u / 8) << "the scene hardly shows";
}
