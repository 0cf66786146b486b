#pragma once

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/tween/DOTween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace uitest {

// A 1280 x 720 screen with one overlay canvas and an event system, rebuilt for every test.
class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Instance().Reset();
        engine::RenderSystem::Instance().SetScreenSize({1280, 720});
        canvasGo = engine::GameObject::Create("Canvas");
        canvas = canvasGo->AddComponent<engine::Canvas>();
        engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    }
    void TearDown() override {
        engine::Engine::Instance().Reset();
        engine::RenderSystem::Instance().SetScreenSize({1280, 720});
    }

    // A child rectangle of `parent` (the canvas when null), centred at `pos` with `size`.
    engine::GameObject* Box(const std::string& name, glm::vec2 pos, glm::vec2 size,
                            engine::GameObject* parent = nullptr) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->transform()->SetParent((parent ? parent : canvasGo)->transform(), false);
        auto* rt = engine::RectTransform::Ensure(go);
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return go;
    }
    // Canvas coordinates (origin at the centre) to pixels at the reference resolution.
    static glm::vec2 Px(glm::vec2 canvasPoint) { return canvasPoint + glm::vec2(640.f, 360.f); }

    static void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) engine::Engine::Instance().RunFrame();
    }
    static void Press(glm::vec2 px) {
        engine::ScriptedInput::PressMouse(0, px);
        Frame();
    }
    static void Release(glm::vec2 px) {
        engine::ScriptedInput::ReleaseMouse(0, px);
        Frame();
    }
    static void Move(glm::vec2 px) {
        engine::ScriptedInput::MoveMouse(px);
        Frame();
    }

    engine::GameObject* canvasGo = nullptr;
    engine::Canvas* canvas = nullptr;
};

}  // namespace uitest
