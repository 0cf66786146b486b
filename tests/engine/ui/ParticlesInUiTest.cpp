// Particle effects under a window draw with the UI: over their own window, under the windows after it.
#include <vector>

#include "UiTestSupport.h"
#include "engine/render/ParticleSystem.h"

namespace uitest {
namespace {

using engine::Color;

class ParticlesInUi : public UiFixture {
protected:
    engine::GameObject* Window(const std::string& name, Color color) {
        engine::GameObject* w = Box(name, {0.f, 0.f}, {1280.f, 720.f});
        w->AddComponent<engine::Image>()->SetColor(color);
        return w;
    }
    // An effect hanging under `window` that has particles on screen.
    static void Effect(engine::GameObject* window) {
        engine::GameObject* go = engine::GameObject::Create("Fx");
        go->transform()->SetParent(window->transform(), false);
        auto* ps = go->AddComponent<engine::ParticleSystem>();
        ps->startColor = Color(1.f, 0.f, 0.f, 1.f);
        ps->startLifetimeMin = ps->startLifetimeMax = 10.f;
        ps->Emit(5);
    }
    // The draw position (vertex index over every batch, in order) of the first vertex of `color`, or -1.
    static int FirstDrawn(const std::vector<engine::ScreenBatch>& batches, Color color) {
        int at = 0;
        for (const engine::ScreenBatch& b : batches)
            for (const engine::ScreenVertex& v : b.vertices) {
                if (v.color.r == color.r && v.color.g == color.g && v.color.b == color.b) return at;
                ++at;
            }
        return -1;
    }
};

TEST_F(ParticlesInUi, AnEffectDrawsOverItsWindowAndUnderTheWindowsShownAfterIt) {
    const Color green(0.f, 1.f, 0.f, 1.f), red(1.f, 0.f, 0.f, 1.f), blue(0.f, 0.f, 1.f, 1.f);
    engine::GameObject* hero = Window("HeroWindow", green);
    Effect(hero);
    Window("LoadingScreen", blue);  // shown later: it covers the whole screen
    const std::vector<engine::ScreenBatch> batches = engine::UISystem::Instance().BuildBatches();
    const int window = FirstDrawn(batches, green), fx = FirstDrawn(batches, red),
              cover = FirstDrawn(batches, blue);
    ASSERT_GE(window, 0);
    ASSERT_GE(fx, 0) << "the effect drew nothing";
    ASSERT_GE(cover, 0);
    EXPECT_LT(window, fx) << "the effect is under its own window";
    EXPECT_LT(fx, cover) << "the effect shows through the loading screen";
}

}  // namespace
}  // namespace uitest
