/*
 * Exercises the UI helpers for playing and stopping effects, adding children, converting between
 * canvas and screen positions and drawing in grey, all on a headless 1280x720 UI. SetUp replaces
 * the template source with one that records each request and hands back a parsed effect, either
 * inside the call or later from Deliver. The tests play effects on a button under the client root,
 * then check the holder objects that the target's UIFXController lists. Destruction and timers
 * show only after Frame, so the checks before and after it differ on purpose.
 */
#include <algorithm>

#include "UiGameSupport.h"
#include "engine/core/Layers.h"
#include "engine/core/Paths.h"
#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Graphic.h"
#include "framework/avatar/EffectTimers.h"
#include "ui/TemplateSource.h"
#include "ui/UIUtil.h"

using namespace Tamble;
using uigame::UiGameFixture;

namespace {

// The timer sits on the child, not on the root, so its expiry removes Spark and leaves the
// effect's root in place. With a rate of 0, the particles come from the burst of 8 alone.
constexpr const char* kFx = R"({"name": "FX_UI_Flash01", "children": [
    {"name": "Spark", "components": [
        {"type": "ParticleSystem", "loop": false, "duration": 0.2, "burstCount": 8, "rateOverTime": 0},
        {"type": "DestroyTimer", "time": 0.25}]}]})";

// UI effects come from a loader that knows one template; with `deferred` it answers on Deliver().
class UIEffectsTest : public UiGameFixture {
protected:
    void SetUp() override {
        // The base runs first because it resets the engine and creates client, which the button is
        // parented to below.
        UiGameFixture::SetUp();
        templates = std::make_unique<uigame::FakeTemplates>(
            [this](const std::string& bundle, const std::string& name, TemplateSource::Done done) {
                asked.push_back(bundle + ":" + name);
                if (name != "FX_UI_Flash01") return;  // a missing effect never answers
                // The template is shared so that a queued answer keeps it alive after this lambda
                // has returned.
                auto tpl = std::make_shared<const engine::Template>(*engine::Template::Parse(kFx));
                if (deferred)
                    pending.push_back([done, tpl] { done(tpl); });
                else
                    done(tpl);
            });
        button = engine::GameObject::Create("SkillBtn");
        button->transform()->SetParent(client->transform(), false);
        engine::RectTransform::Ensure(button)->sizeDelta = {120, 120};
        button->AddComponent<engine::Image>();
    }
    void TearDown() override {
        // The fake goes first, so the previous source is back before the engine is reset.
        templates.reset();
        UiGameFixture::TearDown();
    }
    void Deliver() {
        // The queue is emptied before the answers run. An answer that starts another deferred
        // request then adds to a fresh queue instead of changing the vector being walked.
        auto p = std::move(pending);
        pending.clear();
        for (auto& f : p) f();
    }
    // Counts the holders listed on the button; a button that has no controller yet counts as 0.
    size_t Holders() {
        auto* c = button->GetComponent<UIFXController>();
        return c ? c->fxList.size() : 0;
    }

    engine::GameObject* button = nullptr;
    std::unique_ptr<uigame::FakeTemplates> templates;
    bool deferred = false;
    std::vector<std::string> asked;
    std::vector<std::function<void()>> pending;
};

TEST_F(UIEffectsTest, LoopPlaysOnceUntilStopped) {
    engine::GameObject* h = UIUtil::PlayFX(button, "FX_UI_Flash01", UIUtil::LOOP);
    ASSERT_NE(h, nullptr);
    // A Ref tests false once its object is destroyed, which a raw pointer could not tell after
    // StopFX.
    engine::Ref<engine::GameObject> holder(h);
    EXPECT_EQ(h->name, "UIFxGO");
    EXPECT_EQ(h->transform()->localPosition(), glm::vec3(0, 0, -15));
    EXPECT_EQ(h->transform()->localScale(), glm::vec3(107));
    EXPECT_EQ(asked, std::vector<std::string>{"fx:FX_UI_Flash01"});
    ASSERT_EQ(h->transform()->childCount(), 1);
    engine::GameObject* fx = h->transform()->GetChild(0)->gameObject();
    EXPECT_EQ(fx->transform()->localScale(), glm::vec3(1));
    // Checked on the child, because the layer has to reach the whole effect and not just its root.
    EXPECT_EQ(fx->transform()->GetChild(0)->gameObject()->layer, engine::Layers::NameToLayer("UI"));
    auto* ps = fx->GetComponentInChildren<engine::ParticleSystem>(true);
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->sortingOrder, client->GetComponent<engine::Canvas>()->sortingOrder + 1);

    EXPECT_EQ(UIUtil::PlayFX(button, "FX_UI_Flash01", UIUtil::LOOP), nullptr) << "a looping copy is listed";
    EXPECT_EQ(Holders(), 1u);
    UIUtil::StopFX(button);
    EXPECT_EQ(Holders(), 0u);
    // The list is empty right after StopFX, but the holder object itself is checked only after a
    // frame has run.
    Frame();
    EXPECT_FALSE(holder) << "stopped holders are destroyed";
    EXPECT_NE(UIUtil::PlayFX(button, "FX_UI_Flash01", UIUtil::LOOP), nullptr);
    EXPECT_EQ(Holders(), 1u);
}

TEST_F(UIEffectsTest, ExclusiveReplacesAndNonExclusiveReusesEmptyHolders) {
    engine::Ref<engine::GameObject> first(UIUtil::PlayFX(button, "FX_UI_Flash01", UIUtil::ONCE_EXCLUSIVE));
    engine::GameObject* second = UIUtil::PlayFX(button, "FX_UI_Flash01", UIUtil::ONCE_EXCLUSIVE);
    EXPECT_NE(second, first.get());
    // One entry, not two: the second request took the first holder off the list at once, though
    // its object is checked only after the next frame.
    EXPECT_EQ(Holders(), 1u);
    Frame();
    EXPECT_FALSE(first);

    // A fresh object is needed, since the button's controller already has its mode from the
    // exclusive requests.
    engine::GameObject* other = engine::GameObject::Create("ItemSlot");
    other->transform()->SetParent(client->transform(), false);
    engine::RectTransform::Ensure(other);
    deferred = true;
    engine::GameObject* a = UIUtil::PlayFX(other, "FX_UI_Flash01", UIUtil::ONCE_NONEXCLUSIVE);
    engine::GameObject* b = UIUtil::PlayFX(other, "FX_UI_Flash01", UIUtil::ONCE_NONEXCLUSIVE);
    EXPECT_EQ(a, b) << "a holder whose effect has not arrived counts as free";
    // Both queued answers belong to the one holder. Once it is filled it no longer counts as free,
    // so the next request gets a second holder and the list grows to 2.
    Deliver();
    engine::GameObject* c = UIUtil::PlayFX(other, "FX_UI_Flash01", UIUtil::ONCE_NONEXCLUSIVE);
    EXPECT_NE(c, a);
    EXPECT_EQ(other->GetComponent<UIFXController>()->fxList.size(), 2u);

    // The first request fixed the mode: a later LOOP request still reuses like the first.
    Deliver();
    // In loop mode this call would give null, as in the first test, because a copy is already
    // listed.
    EXPECT_NE(UIUtil::PlayFX(other, "FX_UI_Flash01", UIUtil::LOOP), nullptr);
}

TEST_F(UIEffectsTest, EndHandlerRunsWhenTheEffectTimesOutAndTheHolderStays) {
    int ended = 0;
    engine::Ref<engine::GameObject> h(
        UIUtil::PlayFX(button, "FX_UI_Flash01", UIUtil::ONCE_NONEXCLUSIVE, [&] { ++ended; }));
    // Five frames stay short of the 0.25 s timer; the fifteen reached below go past it.
    Frame(5);
    EXPECT_EQ(ended, 0);
    Frame(10);  // 0.25 s of fixed steps
    EXPECT_EQ(ended, 1);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->transform()->childCount(), 1) << "the effect root stays; its timed part went";
    // A missing effect leaves an empty holder and logs nothing.
    engine::Log::Capture log;
    // The holder is made without waiting for the template, so the call returns an object even
    // though this name is never answered.
    engine::GameObject* empty = UIUtil::PlayFX(client, "FX_missing", UIUtil::LOOP);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->transform()->childCount(), 0);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(UIUtil::PlayFX(static_cast<engine::GameObject*>(nullptr), "FX_UI_Flash01", UIUtil::LOOP),
              nullptr);
}

TEST_F(UIEffectsTest, CanvasAndScreenConversions) {
    auto* canvas = client->GetComponent<engine::Canvas>();
    engine::GameObject* panel = engine::GameObject::Create("Panel");
    panel->transform()->SetParent(client->transform(), false);
    // Canvas positions count from the screen centre, so the panel lies at pixel (640 + 100, 360 +
    // 50) = (740, 410).
    engine::RectTransform::Ensure(panel)->anchoredPosition = {100, 50};
    engine::GameObject* icon = engine::GameObject::Create("Icon");
    icon->transform()->SetParent(panel->transform(), false);
    // Relative to the panel: (100 - 30, 50 + 20) = (70, 70) from the canvas centre, which is pixel
    // (710, 430).
    engine::RectTransform::Ensure(icon)->anchoredPosition = {-30, 20};

    struct Case {
        glm::vec3 screen;
        // Null asks for a position relative to the canvas centre; otherwise the result is in the
        // space of this transform's parent.
        engine::Transform* tf;
        glm::vec3 canvasPos;
    };
    const std::vector<Case> cases = {
        {{640, 360, 0}, nullptr, {0, 0, 0}},
        {{0, 0, 0}, nullptr, {-640, -360, 0}},
        {{1280, 720, 0}, nullptr, {640, 360, 0}},
        {{740, 410, 0}, panel->transform(), {100, 50, 0}},  // in the space the panel is placed in
        {{710, 430, 0}, icon->transform(), {-30, 20, 0}},   // in the icon's parent-relative space
    };
    for (const Case& c : cases) {
        // For the icon, (710, 430) less the centre (640, 360) is (70, 70), and less the panel's
        // (100, 50) is (-30, 20).
        const glm::vec3 got = UIUtil::PosScreen2Canvas(canvas, c.screen, c.tf);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], c.canvasPos[k], 1e-3f) << c.screen.x << "," << c.screen.y;
    }

    // With true the icon's own offset is included, giving (70, 70); with false the sum stops at
    // its parent, giving (100, 50).
    EXPECT_EQ(UIUtil::CalUIPosRelateToCanvas(icon->transform(), true), glm::vec3(70, 70, 0));
    EXPECT_EQ(UIUtil::CalUIPosRelateToCanvas(icon->transform(), false), glm::vec3(100, 50, 0));
    EXPECT_EQ(UIUtil::CalUIPosRelateToCanvas(nullptr, true), glm::vec3(0));
    EXPECT_EQ(UIUtil::PosCanvas2Screen(canvas, icon->transform()), glm::vec3(710, 430, 0));
    EXPECT_EQ(UIUtil::PosCanvas2Screen(nullptr, glm::vec3(1)), glm::vec3(0));

    // Without a boot object both directions read the live size (the booted game's record is the
    // boot test's).
    engine::RenderSystem::Instance().SetScreenSize({2560, 1440});
    // The same pixel was the corner (640, 360) in the table above; at twice the size it is the
    // centre, so a remembered size would fail here.
    EXPECT_EQ(UIUtil::PosScreen2Canvas(canvas, {1280, 720, 0}, nullptr), glm::vec3(0));
    EXPECT_EQ(UIUtil::PosCanvas2Screen(canvas, glm::vec3(0)), glm::vec3(1280, 720, 0));
    engine::RenderSystem::Instance().SetScreenSize({1280, 720});

    engine::ScriptedInput::MoveMouse({320, 180});
    Frame();
    EXPECT_EQ(UIUtil::GetClickPos(), glm::vec3(320, 180, 0));
}

TEST_F(UIEffectsTest, AddChildTakesTheParentLayer) {
    button->layer = engine::Layers::NameToLayer("UI");
    // Inactive, offset and scaled by 2, so each check below fails if AddChild keeps the template's
    // own value.
    auto tpl = engine::Template::Parse(R"({"name": "Badge", "active": false,
        "components": [{"type": "Transform", "localPosition": [5, 5, 5], "localScale": [2, 2, 2]}]})");
    engine::GameObject* child = UIUtil::AddChild(button, &*tpl);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->activeSelf());
    EXPECT_EQ(child->layer, button->layer);
    EXPECT_EQ(child->transform()->localPosition(), glm::vec3(0));
    EXPECT_EQ(child->transform()->localScale(), glm::vec3(1));
    EXPECT_EQ(UIUtil::AddChild(nullptr, &*tpl), nullptr);
    EXPECT_EQ(UIUtil::AddChild(button, static_cast<const engine::Template*>(nullptr)), nullptr);
}

TEST_F(UIEffectsTest, GreyMaterialAndEffectsReachTheUIBatches) {
    // Has to precede the first GrayMat call, which loads the material from this directory and
    // keeps it.
    engine::Paths::SetPackageDir(std::string(TAMBLE_BINARY_DIR) + "/package");
    std::shared_ptr<engine::Material> grey = UIUtil::GrayMat();
    ASSERT_NE(grey, nullptr) << "packaged Material/Gray";
    EXPECT_EQ(grey->shader()->name, "UI/Gray");
    EXPECT_EQ(UIUtil::GrayMat(), grey) << "loaded once";

    // A locked icon beside an open one: only the locked one's quads are drawn grey.
    engine::GameObject* locked = engine::GameObject::Create("Locked");
    locked->transform()->SetParent(client->transform(), false);
    engine::RectTransform::Ensure(locked)->anchoredPosition = {300, 0};
    locked->AddComponent<engine::Image>()->material = grey;
    auto batches = engine::UISystem::Instance().BuildBatches();
    int greyQuads = 0, colourQuads = 0;
    // Four vertices make one quad, so the totals do not depend on how the quads are split into
    // batches.
    for (const auto& b : batches)
        (b.desaturate ? greyQuads : colourQuads) += static_cast<int>(b.vertices.size() / 4);
    EXPECT_EQ(greyQuads, 1);
    EXPECT_GE(colourQuads, 1) << "the button";

    // An effect under the button is emitted into the UI batches around the button, not by cameras.
    UIUtil::PlayFX(button, "FX_UI_Flash01", UIUtil::ONCE_EXCLUSIVE);
    auto* ps = button->GetComponentInChildren<engine::ParticleSystem>(true);
    ASSERT_NE(ps, nullptr);
    ps->Simulate(0.05f);  // the renderer steps particles; it is not installed here
    ASSERT_GT(ps->particleCount(), 0);
    batches = engine::UISystem::Instance().BuildBatches();
    // The stamp matches the current frame only if building the batches drew this system.
    EXPECT_EQ(ps->uiDrawnFrame, engine::Time::frameCount());
    // Over the button and under the icon put after it: the quads just before the grey batch.
    const auto greyAt =
        std::find_if(batches.begin(), batches.end(), [](const auto& b) { return b.desaturate; });
    ASSERT_NE(greyAt, batches.end());
    // The batch before the grey one is read next, so the grey one must not be the first.
    ASSERT_NE(greyAt, batches.begin());
    const auto& fx = *(greyAt - 1);
    const size_t quads = static_cast<size_t>(ps->particleCount()) * 4;
    ASSERT_GE(fx.vertices.size(), quads);
    // Only the tail is checked, since the batch may start with other quads. With 8 particles after
    // one button quad there are 36 vertices, and the loop starts at 4.
    for (size_t i = fx.vertices.size() - quads; i < fx.vertices.size(); ++i) {
        // The button is centred at (640, 360), and 200 pixels leave room for the particles to
        // spread. The locked icon, centred at x 940, lies outside that range.
        EXPECT_NEAR(fx.vertices[i].position.x, 640.f, 200.f);
        EXPECT_NEAR(fx.vertices[i].position.y, 360.f, 200.f);
    }
}

}  // namespace
