#pragma once

// A returning player booted from the built package whose title start leads home, with taps on what
// the home windows show.
#include <functional>
#include <memory>
#include <string>

#include "app/Game.h"
#include "app/state/HomeState.h"
#include "e2e/walk/WalkFixture.h"
#include "engine/core/Time.h"
#include "engine/ui/Text.h"
#include "menus/Home.h"
#include "tables/QNLocalize.h"
#include "ui/StartWindow.h"
#include "ui/Tip.h"

namespace hometest {

using namespace Tamble;

class HomeFixture : public walk::WalkFixture {
protected:
    // The date every case starts on (the award and the advertisement count go by it).
    static constexpr engine::DateTime kDay{2026, 3, 14, 12, 0, 0, 0};

    static bool AtHome() {
        return Idle() && GameStateManager::Instance()->CurState() == HomeState::Instance() &&
               Home::Instance()->IsVisible();
    }
    // Saves a record made by `setUp`, then presses the title's start: a record with no run goes home.
    void ComeHome(const std::function<void(Game&)>& setUp = nullptr) {
        BootToTitle();
        engine::Time::SetNow(kDay);
        auto record = std::make_shared<Game>();
        Game::SetCurrent(record);
        record->CheckInitChar();
        record->Init();
        if (setUp) setUp(*record);
        ASSERT_TRUE(Game::Save("HomeFixture", false));
        StartWindow::Instance()->OnClickStartGame();
        ASSERT_GT(RunUntil(AtHome, 600), 0) << "the home screen did not come up";
        Frames(2);
    }
    static Game& game() { return *Game::current(); }
    // The record as the save file holds it now.
    static std::shared_ptr<Game> Saved() { return Game::LoadSaveFile(); }

    static engine::GameObject* Child(engine::Component* window, const std::string& name) {
        return FindChildDeep(window->gameObject(), name);
    }
    static std::string TextOf(engine::Component* window, const std::string& name) {
        return TextOf(window->gameObject(), name);
    }
    static std::string TextOf(engine::GameObject* root, const std::string& name) {
        auto* t = root ? FindChildComponent<engine::Text>(root, name) : nullptr;
        return t ? t->text() : std::string("<no text " + name + ">");
    }
    // The toast's text while it shows, else empty.
    static std::string Toast() {
        Tip* tip = Tip::Instance();
        return tip->IsVisible() && tip->Desc ? tip->Desc->text() : std::string();
    }
    static void HideToast() { Tip::Instance()->Hide(); }
    // A text as the player reads it in the language of this process.
    static std::string L(const std::string& text) { return QNLocalizeEx::Localize(text); }
};

}  // namespace hometest
