#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Lighting.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Projector.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"

using namespace engine;

namespace {

// A headless engine with the renderer installed; every test starts from an empty scene.
class HeadlessRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Instance().Reset();
        EngineOptions o;
        o.headless = true;
        o.logToFile = false;
        ASSERT_TRUE(Engine::Instance().Init(o));
        RenderSystem::Instance().Install();
    }
    void TearDown() override {
        RenderSystem::Instance().Uninstall();
        Engine::Instance().Reset();
    }

    Camera* MakeCamera() {
        GameObject* go = GameObject::Create("Main Camera");
        go->tag = "MainCamera";
        go->transform()->SetPosition({0, 10, -10});
        go->transform()->SetEulerAngles({45, 0, 0});
        return go->AddComponent<Camera>();
    }
    MeshRenderer* MakeBox(const char* name, glm::vec3 pos, const char* shader = "Diffuse") {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(pos);
        go->AddComponent<MeshFilter>()->SetPrimitive(PrimitiveType::Cube);
        auto* r = go->AddComponent<MeshRenderer>();
        r->SetSharedMaterial(std::make_shared<Material>(Shader::Find(shader)));
        return r;
    }
};

}  // namespace

// The null backend takes a whole scene, frame after frame: every kind of renderer is collected, the
// counts say what would have been drawn, and nothing needs a window.
TEST_F(HeadlessRenderTest, NullBackendRunsAFullScene) {
    EXPECT_STREQ(RenderSystem::Instance().backend().name(), "null");
    MakeCamera();
    GameObject::Create("Sun")->AddComponent<Light>();
    MakeBox("Floor", {0, -0.5f, 0});
    MakeBox("Wall", {0, 1, 5});
    auto* ghost = MakeBox("Ghost", {2, 0, 0}, "Transparent/Diffuse ZWrite");
    ghost->SetAlpha(0.5f);
    auto* fx = GameObject::Create("Sparks")->AddComponent<ParticleSystem>();
    fx->rateOverTime = 40.0f;
    auto* line = GameObject::Create("Bolt")->AddComponent<LineRenderer>();
    line->positions = {{0, 1, 0}, {1, 2, 0}, {2, 1, 1}};
    auto* decal = GameObject::Create("Shadow")->AddComponent<Projector>();
    decal->transform()->SetPosition({0, 3, 0});
    decal->transform()->SetEulerAngles({90, 0, 0});  // looking down
    GameObject::Create("Icon")->AddComponent<SpriteRenderer>();
    RenderSystem::Instance().overlayColor = Color{0, 0, 0, 0.5f};

    Engine::Instance().Run(20);
    const RenderStats& s = RenderSystem::Instance().lastStats();
    EXPECT_EQ(RenderSystem::Instance().framesRendered(), 20);
    EXPECT_EQ(s.cameras, 1);
    // Three boxes, the particles, the line, the projector quad and the sprite; the floor and the wall,
    // next to each other among the opaque draws, share the cube and its shader: one draw.
    EXPECT_EQ(s.drawItems, 7);
    EXPECT_EQ(s.drawCalls, 6);
    EXPECT_EQ(s.screenQuads, 1);  // the overlay
    EXPECT_GT(fx->particleCount(), 0);
    EXPECT_FALSE(RenderSystem::Instance().SaveScreenshot("/nonexistent/shot.png"));
    RenderSystem::Instance().overlayColor = Color::clear();
}

// What is skipped: disabled renderers, inactive objects, layers outside the camera's mask, and a
// projector that points away from the floor.
TEST_F(HeadlessRenderTest, HiddenRenderersAreNotCollected) {
    Camera* cam = MakeCamera();
    MakeBox("Shown", {0, 0, 0});
    MakeBox("Disabled", {1, 0, 0})->SetEnabled(false);
    MakeBox("Inactive", {2, 0, 0})->gameObject()->SetActive(false);
    MakeBox("OtherLayer", {3, 0, 0})->gameObject()->layer = 5;
    auto* up = GameObject::Create("Up")->AddComponent<Projector>();
    up->transform()->SetPosition({0, 3, 0});
    up->transform()->SetEulerAngles({-90, 0, 0});  // looking at the sky
    cam->cullingMask = ~(1 << 5);
    Engine::Instance().RunFrame();
    EXPECT_EQ(RenderSystem::Instance().lastStats().drawItems, 1);
    cam->cullingMask = -1;
    Engine::Instance().RunFrame();
    EXPECT_EQ(RenderSystem::Instance().lastStats().drawItems, 2);
    cam->SetEnabled(false);
    Engine::Instance().RunFrame();
    EXPECT_EQ(RenderSystem::Instance().lastStats().cameras, 0);
}

// Tinting one renderer never changes the material other renderers share; material() makes a copy.
TEST_F(HeadlessRenderTest, RendererTintsAndInstancesLeaveTheSharedMaterialAlone) {
    auto shared = std::make_shared<Material>(Shader::Find("Diffuse"));
    shared->name = "stone";
    shared->SetColor("_Color", {0.5f, 0.5f, 0.5f, 1});
    auto* a = MakeBox("A", {0, 0, 0});
    auto* b = MakeBox("B", {1, 0, 0});
    a->SetSharedMaterial(shared);
    b->SetSharedMaterial(shared);

    a->SetColor({1, 0, 0, 1});
    EXPECT_EQ(a->color(), Color(1, 0, 0, 1));
    EXPECT_EQ(b->color(), Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(shared->GetColor("_Color"), Color(0.5f, 0.5f, 0.5f, 1));
    a->SetAlpha(0.25f);
    EXPECT_FLOAT_EQ(a->alpha(), 0.25f);
    EXPECT_FLOAT_EQ(a->color().r, 1.0f);

    MaterialPropertyBlock block;
    b->GetPropertyBlock(block);
    EXPECT_TRUE(block.isEmpty());
    block.SetFloat("_Outline", 0.03f);
    b->SetPropertyBlock(block);
    MaterialPropertyBlock back;
    b->GetPropertyBlock(back);
    EXPECT_FLOAT_EQ(back.GetFloat("_Outline"), 0.03f);
    EXPECT_FLOAT_EQ(back.GetFloat("_Missing", 7.0f), 7.0f);

    Material* inst = b->material();
    EXPECT_EQ(inst->name, "stone (Instance)");
    inst->SetColor("_Color", {0, 0, 1, 1});
    EXPECT_EQ(b->material(), inst);  // made once
    EXPECT_EQ(shared->GetColor("_Color"), Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(b->drawMaterial(), inst);
    EXPECT_EQ(a->drawMaterial(), shared.get());
}

// Draw order: opaque queues first and near to far; transparent ones after, by sorting order and then
// far to near; equal keys keep the order they were collected in.
TEST(DrawListTest, SortsOpaqueFrontToBackAndTransparentBackToFront) {
    struct In {
        const char* name;
        int queue, order;
        float distance;
    };
    const In input[] = {
        {"glass_far", 3000, 0, 9}, {"rock_far", 2000, 0, 8},    {"glass_near", 3000, 0, 2},
        {"rock_near", 2000, 0, 1}, {"sprite_top", 3000, 5, 20}, {"overlay_queue", 4000, 0, 1},
        {"tie_a", 2000, 0, 4},     {"tie_b", 2000, 0, 4},
    };
    DrawList list;
    Mesh meshes[std::size(input)];
    for (size_t i = 0; i < std::size(input); ++i) {
        meshes[i].name = input[i].name;
        DrawItem item;
        item.mesh = &meshes[i];
        item.queue = input[i].queue;
        item.sortingOrder = input[i].order;
        item.distance = input[i].distance;
        list.Add(item);
    }
    list.Sort();
    std::vector<std::string> order;
    for (const auto& item : list.items) order.push_back(item.mesh->name);
    EXPECT_EQ(order, (std::vector<std::string>{"rock_near", "tie_a", "tie_b", "rock_far", "glass_far",
                                               "glass_near", "sprite_top", "overlay_queue"}));
}

TEST_F(HeadlessRenderTest, CameraMainAndDepthOrder) {
    EXPECT_EQ(Camera::main(), nullptr);
    auto* ui = GameObject::Create("UICam")->AddComponent<Camera>();
    ui->depth = 5;
    Camera* main = MakeCamera();
    EXPECT_EQ(Camera::main(), main);
    auto all = Camera::allCameras();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], main);
    EXPECT_EQ(all[1], ui);
    // The component's projection uses its transform: the point straight ahead is the centre.
    glm::vec3 ahead = main->transform()->position() + main->transform()->forward() * 7.0f;
    glm::vec3 v = main->WorldToViewportPoint(ahead);
    EXPECT_NEAR(v.x, 0.5f, 1e-4f);
    EXPECT_NEAR(v.y, 0.5f, 1e-4f);
    EXPECT_NEAR(v.z, 7.0f, 1e-4f);
    main->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(HeadlessRenderTest, LineRibbonFollowsPointsWidthsAndColours) {
    auto* line = GameObject::Create("Bolt")->AddComponent<LineRenderer>();
    line->positions = {{0, 0, 0}, {4, 0, 0}};
    line->startWidth = 1.0f;
    line->endWidth = 0.2f;
    line->startColor = {1, 1, 1, 1};
    line->endColor = {0, 0, 1, 0};
    const Mesh& m = line->BuildRibbon({2, 10, 0});  // seen from above
    ASSERT_EQ(m.vertices.size(), 4u);
    ASSERT_EQ(m.triangles.size(), 6u);
    EXPECT_NEAR(glm::distance(m.vertices[0], m.vertices[1]), 1.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(m.vertices[2], m.vertices[3]), 0.2f, 1e-4f);
    EXPECT_NEAR(m.vertices[0].y, 0.0f, 1e-4f);  // widened across the view, not towards the eye
    EXPECT_EQ(m.colors[3], Color(0, 0, 1, 0));
    line->SetPositionCount(1);
    EXPECT_TRUE(line->BuildRibbon({0, 10, 0}).triangles.empty());
}

// The sample scene is plain template data: every component type resolves through the registry and
// its fields (mesh, shader, colour, particle settings) arrive; copies of a live object share its
// material.
TEST_F(HeadlessRenderTest, SceneTemplatesBuildRenderersAndCopiesShareMaterials) {
    std::ifstream in(std::string(TAMBLE_SOURCE_DIR) + "/content/scenes/sample_render.json");
    ASSERT_TRUE(in);
    nlohmann::json scene = nlohmann::json::parse(in);
    ASSERT_NE(SceneManager::LoadSceneFromJson("sample_render", scene), nullptr);
    Engine::Instance().RunFrame();
    EXPECT_EQ(RenderSystem::Instance().lastStats().cameras, 1);
    EXPECT_EQ(RenderSystem::Instance().lastStats().drawItems, 9);

    GameObject* sphere = GameObject::Find("BlueSphere");
    ASSERT_NE(sphere, nullptr);
    auto* r = sphere->GetComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->sharedMaterial()->shader()->name, "Outlined/Diffuse");
    EXPECT_EQ(r->color(), Color(0.2f, 0.35f, 1.0f, 1.0f));
    EXPECT_EQ(sphere->GetComponent<MeshFilter>()->sharedMesh()->name, "Sphere");
    auto* fire = GameObject::Find("Fire")->GetComponent<ParticleSystem>();
    EXPECT_FLOAT_EQ(fire->rateOverTime, 80.0f);
    EXPECT_EQ(fire->randomSeed, 7u);
    EXPECT_EQ(fire->sharedMaterial()->shader()->name, "Particles/Additive");
    EXPECT_EQ(Camera::main()->gameObject()->name, "Main Camera");
    EXPECT_FLOAT_EQ(Light::MainDirectional()->intensity, 0.8f);

    r->material()->SetTexture("_MainTex", Texture::White());
    GameObject* copy = Instantiate(sphere);
    ASSERT_NE(copy, nullptr);
    auto* cr = copy->GetComponent<MeshRenderer>();
    EXPECT_EQ(cr->sharedMaterial().get(), r->drawMaterial());
    EXPECT_EQ(cr->sharedMaterial()->GetTexture("_MainTex"), Texture::White());
}

// World bounds of what a renderer draws (the box type colliders use too).
TEST_F(HeadlessRenderTest, RendererBoundsFollowTheTransform) {
    auto* box = MakeBox("Box", {1, 2, 3});
    box->transform()->SetLocalScale({2, 4, 6});
    Bounds b = box->bounds();
    EXPECT_EQ(b.center, glm::vec3(1, 2, 3));
    EXPECT_EQ(b.extents, glm::vec3(1, 2, 3));
    box->transform()->SetEulerAngles({0, 90, 0});  // x and z swap places
    b = box->bounds();
    EXPECT_NEAR(b.extents.x, 3.0f, 1e-4f);
    EXPECT_NEAR(b.extents.z, 1.0f, 1e-4f);

    auto* sprite = GameObject::Create("Icon")->AddComponent<SpriteRenderer>();
    sprite->sprite = Sprite::Create(std::make_shared<Texture>(200, 100, Color::white()));  // 2 x 1 units
    sprite->sprite->pivot = {0.0f, 0.0f};
    sprite->transform()->SetPosition({5, 0, 0});
    b = sprite->bounds();
    EXPECT_NEAR(b.min().x, 5.0f, 1e-4f);
    EXPECT_NEAR(b.max().x, 7.0f, 1e-4f);
    EXPECT_NEAR(b.max().y, 1.0f, 1e-4f);
}

// A sprite's quad is uploaded once: a sprite that only moves keeps its mesh as it was, and a new size,
// flip or picture makes the quad again, as a renderer set up that way from the start draws it.
TEST_F(HeadlessRenderTest, ASpriteQuadIsMadeAgainOnlyWhenWhatItShowsChanges) {
    auto sheet = std::make_shared<Texture>(64, 32, Color::white());
    auto frame = [&](glm::vec4 rect) {
        auto s = Sprite::Create(sheet);
        s->rect = rect;
        return s;
    };
    auto drawn = [](SpriteRenderer* r) {
        DrawList list;
        r->CollectDraws(DrawContext{}, list);
        return list.items.size() == 1 ? list.items[0].mesh : nullptr;
    };
    struct Case {
        const char* what;
        std::function<void(SpriteRenderer*)> set;
    };
    const Case cases[] = {
        {"flipped", [](SpriteRenderer* r) { r->flipX = true; }},
        {"plain quad",
         [](SpriteRenderer* r) {
             r->sprite = nullptr;
             r->size = {2.f, 0.5f};
         }},
        {"new picture",
         [&](SpriteRenderer* r) {
             r->sprite = frame({32, 0, 32, 32});
         }},
        {"new pivot",
         [&](SpriteRenderer* r) {
             r->sprite = frame({0, 0, 32, 32});
             r->sprite->pivot = {0.f, 1.f};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* sprite = GameObject::Create("Coin")->AddComponent<SpriteRenderer>();
        sprite->sprite = frame({0, 0, 32, 32});
        const Mesh* first = drawn(sprite);
        ASSERT_NE(first, nullptr);
        const std::uint64_t version = first->version();
        sprite->transform()->SetPosition({3.f, 0.f, 1.f});
        EXPECT_EQ(drawn(sprite)->version(), version) << "only moved: nothing to upload";
        c.set(sprite);
        const Mesh* changed = drawn(sprite);
        EXPECT_NE(changed->version(), version);
        auto* fresh = GameObject::Create("Fresh")->AddComponent<SpriteRenderer>();
        fresh->sprite = sprite->sprite;
        fresh->flipX = sprite->flipX;
        fresh->size = sprite->size;
        const Mesh* expected = drawn(fresh);
        EXPECT_EQ(changed->vertices, expected->vertices);
        EXPECT_EQ(changed->uv, expected->uv);
        EXPECT_EQ(changed->triangles, expected->triangles);
    }
}
