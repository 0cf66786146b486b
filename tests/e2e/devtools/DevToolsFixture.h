#pragma once

// The game booted from the built package in-process, headless, with a temporary data folder and scripted
// pointer input; each test is its own process under ctest.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/EngineSetup.h"
#include "app/state/GameStateManager.h"
#include "app/state/StartState.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "ui/SingleWindow.h"
#include "ui/Tip.h"

namespace devtools {

namespace fs = std::filesystem;

class DevToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        package = fs::path(TAMBLE_BINARY_DIR) / "package";
        if (!fs::exists(package / "boot" / "boot_scene.json")) GTEST_SKIP() << "package not built";
        data = fs::temp_directory_path() / ("tamble_devtools_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(data);
        fs::create_directories(data);
        std::ofstream(data / "prefs.json") << R"({"PrivacyState": 1})";
    }
    void TearDown() override {
        if (booted) {
            engine::Engine::Instance().Shutdown();
            engine::Engine::Instance().Reset();
        }
        engine::Input::Reset();
        fs::remove_all(data);
    }
    void BootToTitle(bool dev) {
        engine::EngineOptions o;
        o.headless = true;
        o.logToFile = false;
        o.dataDir = data.string();
        o.packageDir = package.string();
        o.dev = dev;
        ASSERT_TRUE(engine::Engine::Instance().Init(o));
        booted = true;
        Tamble::InstallEngineModules(o);
        ASSERT_TRUE(Tamble::CreateBootScene());
        auto atTitle = [] {
            Tamble::GameStateManager* m = Tamble::GameStateManager::Instance();
            return m->CurState() == Tamble::StartState::Instance() && !m->IsLoading();
        };
        ASSERT_GT(RunUntil(atTitle, 400), 0) << "the title was not reached in 400 frames";
        Frames(20);  // the title window's opening and the fade-in
    }
    static int RunUntil(const std::function<bool()>& done, int limit) {
        for (int i = 1; i <= limit; ++i) {
            engine::Engine::Instance().RunFrame();
            if (done()) return i;
        }
        return -1;
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Instance().RunFrame();
    }
    static void Click(engine::GameObject* go) {
        ASSERT_NE(go, nullptr);
        ASSERT_TRUE(go->activeInHierarchy()) << go->name << " is not shown";
        glm::vec2 c[4];
        engine::RectTransform::Of(go)->GetScreenCorners(c);
        const glm::vec2 px = (c[0] + c[2]) * 0.5f;
        engine::ScriptedInput::MoveMouse(px);
        engine::ScriptedInput::PressMouse(0, px);
        Frames(1);
        engine::ScriptedInput::ReleaseMouse(0, px);
        Frames(1);
    }
    // A tap near the lower-left corner (a backdrop under a centred panel).
    static void ClickCorner(engine::GameObject* go) {
        ASSERT_NE(go, nullptr);
        glm::vec2 c[4];
        engine::RectTransform::Of(go)->GetScreenCorners(c);
        const glm::vec2 px = c[0] + glm::vec2(12.f, 12.f);
        engine::ScriptedInput::MoveMouse(px);
        engine::ScriptedInput::PressMouse(0, px);
        Frames(1);
        engine::ScriptedInput::ReleaseMouse(0, px);
        Frames(1);
    }
    static engine::GameObject* Under(engine::Component* root, const char* name) {
        return root ? Tamble::FindChildDeep(root->gameObject(), name) : nullptr;
    }
    static engine::GameObject* Under(engine::GameObject* root, const char* name) {
        return root ? Tamble::FindChildDeep(root, name) : nullptr;
    }
    static std::string TextOf(engine::GameObject* go) {
        engine::Text* t = go ? go->GetComponent<engine::Text>() : nullptr;
        return t ? t->text() : std::string("<no text>");
    }
    static std::string Toast() {
        Tamble::Tip* tip = Tamble::Tip::Instance();
        // The text of the last toast (an earlier toast's fade-out may already have hidden it).
        return tip && tip->Desc ? tip->Desc->text() : std::string();
    }
    // Empties the toast's text, so the next check sees only what comes after.
    static void ClearToast() {
        Tamble::Tip* tip = Tamble::Tip::Instance();
        if (tip && tip->Desc) tip->Desc->SetText("");
    }
    static std::string ReadFile(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path package, data;
    bool booted = false;
};

}  // namespace devtools
