/*
 * Gives UI tests a headless engine with the client root, an event system and loaded words, plus
 * helpers that load layouts, run frames and click. Each test starts from a reset engine in SetUp
 * and leaves it reset in TearDown. Input is scripted and takes effect as frames run, so Click
 * advances the engine itself. FakeTemplates can stand in for the template source while a test
 * holds it.
 */
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/tween/DOTween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "game/GameSetup.h"
#include "monsters/TimeManager.h"
#include "tables/QNLocalize.h"
#include "tests/support/LogRule.h"
#include "ui/SingleWindow.h"
#include "ui/TemplateSource.h"

namespace uigame {

// Reads the bytes unchanged; a file that cannot be opened gives an empty string, not an error.
inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A test's template source: `loader` answers every load for as long as the object lives, then the
// source installed before is back.
class FakeTemplates : public Tamble::ITemplateSource {
public:
    using Loader = std::function<void(const std::string& bundle, const std::string& name, Done done)>;
    explicit FakeTemplates(Loader loader) : loader_(std::move(loader)), scoped_(this) {}
    bool CanLoad() override { return true; }
    void Load(const std::string& bundle, const std::string& name, Done done) override {
        // The loader decides when to call done, or whether to call it at all.
        loader_(bundle, name, std::move(done));
    }

private:
    Loader loader_;
    // Declared after loader_, so it is built later and destroyed earlier: the object is installed
    // only while loader_ exists.
    Tamble::TemplateSource::Scoped scoped_;
};

// Headless engine with the UI root "/Client" (from the sample layout) and an event system.
class UiGameFixture : public ::testing::Test {
protected:
    // Built without the content package.
    testsupport::UnlistedBundles unlisted_{"icon/other", "icon/card", "ui/play_data"};
    void SetUp() override {
        engine::Engine::Instance().Reset();
        // The game's types are registered before any layout that may name them is instantiated.
        Tamble::RegisterGameTypes();
        engine::RenderSystem::Instance().SetScreenSize({1280, 720});
        client = Load("Client", nullptr);
        client->name = "Client";
        Load("EventSystem", nullptr);
        SetLanguage(Tamble::QNLocalize::zh_CN);
    }
    void TearDown() override { engine::Engine::Instance().Reset(); }

    // Instantiates content/ui/<name>.json under `parent` (the UI root when null and it exists).
    engine::GameObject* Load(const std::string& name, engine::GameObject* parent) {
        std::string text = ReadText(std::string(TAMBLE_SOURCE_DIR) + "/content/ui/" + name + ".json");
        std::string err;
        auto tpl = engine::Template::Parse(text, &err);
        // ASSERT macros need a void function, so a failure is recorded here and null returned
        // below.
        EXPECT_TRUE(tpl.has_value()) << name << ": " << err;
        if (!tpl) return nullptr;
        engine::GameObject* go = engine::Instantiate(*tpl, parent ? parent->transform() : nullptr);
        EXPECT_NE(go, nullptr) << name;
        if (!go) return nullptr;
        // The file name replaces the template's own name, so tests can find the object by it.
        go->name = name;
        return go;
    }
    template <class T>
    T* LoadWindow(const std::string& name) {
        // Null when the layout fails to load or its root has no T.
        engine::GameObject* go = Load(name, client);
        return go ? go->GetComponent<T>() : nullptr;
    }

    static void SetLanguage(Tamble::QNLocalize::Language lang) {
        Tamble::QNLocalize* loc = Tamble::QNLocalize::Instance();
        loc->m_Language = lang;
        loc->LoadInPackWordsFromText(
            ReadText(std::string(TAMBLE_SOURCE_DIR) + "/content/Localize/InPackLocalizeWords.json"));
    }

    static void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) engine::Engine::Instance().RunFrame();
    }
    // Centre of an object's rectangle in pixels.
    static glm::vec2 CenterOf(engine::GameObject* go) {
        glm::vec2 c[4];
        engine::RectTransform::Of(go)->GetScreenCorners(c);
        // Corners 0 and 2 are diagonal: (580, 300) and (700, 420) give (640, 360).
        return (c[0] + c[2]) * 0.5f;
    }
    static void Click(glm::vec2 px, int button = 0) {
        engine::ScriptedInput::MoveMouse(px);
        engine::ScriptedInput::PressMouse(button, px);
        // A frame between press and release lets the engine see them as separate events; the last
        // frame handles the release before returning.
        Frame();
        engine::ScriptedInput::ReleaseMouse(button, px);
        Frame();
    }
    static void Click(engine::GameObject* go) { Click(CenterOf(go)); }

    engine::GameObject* client = nullptr;
};

}  // namespace uigame
