#pragma once

// The game booted to its title from the built package, with or without the developer mode, and taps
// on what the developer windows show; each test is its own process under ctest.
#include <filesystem>
#include <fstream>
#include <string>

#include "app/save/SaveFile.h"
#include "e2e/walk/WalkFixture.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "ui/SingleWindow.h"
#include "ui/Tip.h"

namespace devtools {

namespace fs = std::filesystem;

class DevToolsTest : public walk::WalkFixture {
protected:
    void BootToTitle(bool dev) {
        ASSERT_NO_FATAL_FAILURE(walk::WalkFixture::BootToTitle(dev));
        Frames(20);  // the title window's opening and the fade-in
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
    // Saves are written in the background: the file is read once they are on disk.
    static std::string ReadFile(const fs::path& p) {
        Tamble::save::FinishSaveWrites();
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

}  // namespace devtools
