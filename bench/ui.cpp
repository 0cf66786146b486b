// A HUD-sized screen: 200 images and 60 Chinese and mixed texts on one canvas, laid out and batched
// (one frame's UI work), and one pointer raycast over it.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"

namespace {

void BuildScreen() {
    engine::Engine::Instance().Reset();
    engine::RenderSystem::Instance().SetScreenSize({1280, 720});
    engine::GameObject* root = engine::GameObject::Create("Client");
    root->AddComponent<engine::Canvas>();
    engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    for (int i = 0; i < 260; ++i) {
        engine::GameObject* go = engine::GameObject::Create("W" + std::to_string(i));
        go->transform()->SetParent(root->transform(), false);
        auto* rt = engine::RectTransform::Ensure(go);
        rt->anchoredPosition = {(i % 20) * 60.f - 600.f, (i / 20) * 50.f - 330.f};
        rt->sizeDelta = {56, 44};
        if (i < 200) {
            go->AddComponent<engine::Image>()->SetColor(engine::Color(0.2f, 0.3f, 0.4f, 1));
        } else {
            rt->sizeDelta = {240, 44};
            auto* t = go->AddComponent<engine::Text>();
            t->fontSize = 24;
            t->SetText(i % 2 ? "坦布币 x" + std::to_string(i)
                             : "<color=#FFD700>Gold</color> 金币 " + std::to_string(i));
        }
    }
}

void BM_UiFrameBatches(benchmark::State& state) {
    BuildScreen();
    size_t quads = 0;
    for (auto _ : state) {
        auto batches = engine::UISystem::Instance().BuildBatches();
        quads = 0;
        for (auto& b : batches) quads += b.vertices.size() / 4;
        benchmark::DoNotOptimize(quads);
    }
    state.counters["quads"] = static_cast<double>(quads);
    if (quads < 260) state.SkipWithError("fewer quads than widgets: the screen was not built");
    engine::Engine::Instance().Reset();
}
BENCHMARK(BM_UiFrameBatches)->Unit(benchmark::kMicrosecond);

// After one frame has laid the screen out, as the event system finds it.
void BM_UiRaycast(benchmark::State& state) {
    BuildScreen();
    engine::UISystem::Instance().BuildBatches();
    engine::EventSystem* es = engine::EventSystem::current();
    std::string top;
    for (auto _ : state) {
        auto hits = es->RaycastAll({640, 360});
        top = hits.empty() || !hits.front().gameObject ? "" : hits.front().gameObject->name;
        benchmark::DoNotOptimize(hits);
    }
    // The screen centre is the canvas origin: widget 150 (row 7, column 10) covers it.
    if (top != "W150") state.SkipWithError(("the raycast hit \"" + top + "\", not W150").c_str());
    engine::Engine::Instance().Reset();
}
BENCHMARK(BM_UiRaycast)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
