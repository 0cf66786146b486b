// A new player's first minutes, in-process on the built package: the opening story, the tutorial
// bubbles and the stat labels of the HUD, the desktop keys of its buttons, Escape, the revive's shield
// and the walk into the first monster room.
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/Game.h"
#include "dungeon/Room.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/stats/FluidStat.h"
#include "hero/HeroData.h"
#include "hero/HudLink.h"
#include "items/ItemData.h"
#include "menus/UISetting.h"
#include "tables/OtherTableManagers.h"
#include "tests/e2e/walk/WalkFixture.h"
#include "ui/ConfirmTip.h"
#include "ui/Pause.h"
#include "ui/RebornConfirm.h"
#include "ui/SingleWindow.h"
#include "ui/StartWindow.h"
#include "ui/UIStory.h"
#include "ui/hud/DungeonControlPanelUGUI.h"
#include "ui/hud/UIGuider.h"

namespace walk {
namespace {

framework::AvatarBase* Hero() {
    return framework::AvatarBase::mainAvatar.get();
}

// An object by its scene path, inactive ones included below the root.
engine::GameObject* AtPath(const std::string& path) {
    const size_t second = path.find('/', 1);
    engine::GameObject* go = engine::GameObject::Find(path.substr(0, second));
    for (size_t at = second; go && at != std::string::npos;) {
        const size_t next = path.find('/', at + 1);
        const std::string name =
            path.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        engine::GameObject* child = nullptr;
        for (size_t i = 0; i < go->transform()->childCount() && !child; ++i)
            if (go->transform()->GetChild(i)->gameObject()->name == name)
                child = go->transform()->GetChild(i)->gameObject();
        go = child;
        at = next;
    }
    return go;
}

class FirstMinutes : public WalkFixture {
protected:
    void TearDown() override {
        WalkFixture::TearDown();
        if (!savedLang.empty()) setenv("LANG", savedLang.c_str(), 1);
    }
    // The language the device reports; read when the game boots.
    void ChooseLanguage(const char* locale) {
        if (const char* v = std::getenv("LANG")) savedLang = v;
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANG", locale, 1);
    }
    void InFirstRoom() {
        ASSERT_NO_FATAL_FAILURE(BootToTitle());
        ASSERT_NO_FATAL_FAILURE(StartFirstRun());
        Frames(40);  // the hero's model and weapon, the HUD's first refreshes
        hud = DungeonControlPanelUGUI::Instance();
        ASSERT_TRUE(hud && hud->IsVisible());
    }
    static void Key(engine::KeyCode key, int heldFrames = 2) {
        engine::ScriptedInput::PressKey(key);
        Frames(heldFrames);
        engine::ScriptedInput::ReleaseKey(key);
        Frames(1);
    }
    DungeonControlPanelUGUI* hud = nullptr;
    std::string savedLang;
};

TEST_F(FirstMinutes, TheStoryHidesTheTitleWhileItPlays) {
    ASSERT_NO_FATAL_FAILURE(BootToTitle());
    Frames(20);
    StartWindow* title = StartWindow::Instance();
    engine::GameObject* start = FindChildDeep(title->gameObject(), "StartBtn");
    Tap(start);
    ASSERT_TRUE(UIStory::Instance()->IsVisible());
    EXPECT_FALSE(title->IsVisible()) << "the title's buttons stay over the story";
    EXPECT_FALSE(start->activeInHierarchy());
    Frames(400);
    EXPECT_FALSE(title->IsVisible()) << "nor do they come back while it plays";
    ASSERT_GT(RunUntil(InDungeon, 1200), 0) << "the story's end starts the first run";
    EXPECT_FALSE(title->IsVisible());
}

// The first monster room, entered by its west door with the right key held, lets the hero walk in:
// nothing stands right in front of a door (the doors stay shut until the room's monsters are dead).
TEST_F(FirstMinutes, TheFirstMonsterRoomLetsTheHeroWalkInFromTheDoor) {
    ASSERT_NO_FATAL_FAILURE(InFirstRoom());
    engine::ScriptedInput::PressKey(engine::KeyCode::RightArrow);
    ASSERT_GT(RunUntil([] { return Game::current()->curPos == Vec(4, 2) && InDungeon(); }, 600), 0);
    ASSERT_FALSE(Game::current()->curRoom()->passed) << "a room with monsters";
    const float entry = Hero()->transform()->position().x;
    Frames(40);
    engine::ScriptedInput::ReleaseKey(engine::KeyCode::RightArrow);
    EXPECT_GT(Hero()->transform()->position().x, entry + 2.5f)
        << "the hero stands against a block at the door";
}

// The run's screens in each language the device may report.
class InLanguage : public FirstMinutes, public ::testing::WithParamInterface<const char*> {};

// Each bubble of a control of the run lies inside the 1280 x 720 screen.
TEST_P(InLanguage, EveryHudBubbleFitsOnTheScreen) {
    ChooseLanguage(GetParam());
    ASSERT_NO_FATAL_FAILURE(InFirstRoom());
    UIGuider* guide = UIGuider::Instance();
    ASSERT_TRUE(guide);
    int shown = 0;
    for (const auto& [id, row] : GuiderTableManager::Instance().GetDictionary()) {
        // The run's bubbles: the HUD's and the minimap's (the home screen's show at home).
        if (row->target().rfind("/Client/DungeonControlPanelUGUI/", 0) != 0 &&
            row->target().rfind("/Client/Map/", 0) != 0)
            continue;
        engine::GameObject* target = AtPath(row->target());
        ASSERT_NE(target, nullptr) << row->target();
        // The control shows as when its item is held.
        for (engine::Transform* t = target->transform(); t; t = t->parent()) t->gameObject()->SetActive(true);
        UIGuider::SetGuiderNotDone(id);
        ASSERT_TRUE(guide->TryShowGuider(id)) << Table::GuiderID_Name(id);
        ++shown;
        Frames(1);
        engine::GameObject* bubble = guide->m_LiveGuiders.back().go.get();
        ASSERT_TRUE(bubble);
        for (const char* part : {"Image", "Text"}) {
            glm::vec2 c[4];
            engine::RectTransform::Of(FindChildDeep(bubble, part))->GetScreenCorners(c);
            // The breathing scale tween reaches 1.05: the bubble fits with that margin.
            const glm::vec2 mid = (c[0] + c[2]) * 0.5f, half = (c[2] - c[0]) * 0.5f * 1.05f;
            EXPECT_GE(mid.x - half.x, 0.f)
                << Table::GuiderID_Name(id) << " " << part << " leaves the left edge";
            EXPECT_LE(mid.x + half.x, 1280.f)
                << Table::GuiderID_Name(id) << " " << part << " leaves the right edge";
            EXPECT_GE(mid.y - half.y, 0.f) << Table::GuiderID_Name(id) << " " << part << " leaves the bottom";
            EXPECT_LE(mid.y + half.y, 720.f) << Table::GuiderID_Name(id) << " " << part << " leaves the top";
        }
        guide->TryClearGuiderByID(id, false);
    }
    EXPECT_GE(shown, 11) << "the HUD's and the minimap's bubbles";
}

// U, I, O and H press the buttons the hero controller does not read, as a finger on them would.
TEST_F(FirstMinutes, DesktopKeysPressTheOtherHudButtons) {
    ASSERT_NO_FATAL_FAILURE(InFirstRoom());
    HeroData* hero = Game::curHeroData();
    ASSERT_TRUE(hero && Hero());
    struct Case {
        const char* name;
        engine::KeyCode key;
        std::function<void()> arrange;
        std::function<bool()> used;
    };
    std::shared_ptr<ItemData> active, card;
    const Case cases[] = {
        {"weapon skill", engine::KeyCode::U, [] {},
         [this] { return hud->weaponSkillButton && hud->weaponSkillButton->CoolingDown(); }},
        {"active item", engine::KeyCode::I,
         [&] {
             active = std::make_shared<ItemData>(41001, glm::vec3(0.f));  // a heart for a full charge
             hero->set_activeItem(active);
             active->energy->SetCurrent(active->energy->Max());
             hero->hp()->SetCurrent(hero->hp()->Base() - 4);
         },
         [&] { return active->energy->Current() == 0; }},
        {"card", engine::KeyCode::O,
         [&] {
             card = std::make_shared<ItemData>(61003, glm::vec3(0.f));  // doubles the coins
             hero->set_card(card);
             hero->set_coin(7);
         },
         [&] { return hero->coin() == 14; }},
        {"bomb", engine::KeyCode::H,
         [&] {
             hero->set_bomb(1);
             hud->bombButObj->SetActive(true);  // shown once a bomb is held
         },
         [&] { return hero->bomb == 0; }},
    };
    for (const Case& c : cases) {
        c.arrange();
        Frames(2);
        ASSERT_FALSE(c.used()) << c.name;
        // Without control (a dialog, a story) the key does nothing.
        hud->SetCanControl(false);
        Key(c.key);
        Frames(3);
        EXPECT_FALSE(c.used()) << c.name << " without control";
        hud->SetCanControl(true);
        Key(c.key);
        Frames(3);
        EXPECT_TRUE(c.used()) << c.name << " with " << static_cast<char>(c.key);
        ASSERT_GT(
            RunUntil([] { return Hero()->PsmNoAdd()->CurStateType() == framework::PlayerState::Idle; }, 200),
            0);
    }
}

// A revive casts the revive skill, which shields the hero from hits for the protection buff's time, so
// that the monsters around the spot of death cannot kill it again at once.
TEST_F(FirstMinutes, TheReviveSkillShieldsTheHeroForAWhile) {
    ASSERT_NO_FATAL_FAILURE(InFirstRoom());
    HeroData* hero = Game::curHeroData();
    RebornConfirm* reborn = RebornConfirm::Instance();
    ASSERT_TRUE(hero && Hero() && reborn);
    const auto* shield = BuffTableManager::Instance().TryGetValue(100003);
    ASSERT_TRUE(shield);
    EXPECT_FALSE(Hero()->godFront() || Hero()->godBack());
    Game::current()->set_gold(200);
    hero->armour()->SetCurrent(0);
    hero->hp()->SetCurrent(0);
    ASSERT_GT(RunUntil([reborn] { return reborn->IsVisible(); }, 150), 0);
    Frames(8);
    Key(engine::KeyCode::Escape);
    ASSERT_TRUE(reborn->IsVisible()) << "Escape does not give the run up";
    EXPECT_FALSE(Pause::Instance()->IsVisible()) << "nor pauses under the question";
    Tap(FindChildDeep(reborn->gameObject(), "Gold"));
    ASSERT_FALSE(hero->dead);
    const int shielded = RunUntil([] { return Hero()->godFront() && Hero()->godBack(); }, 10);
    ASSERT_GT(shielded, 0) << "the revive skill raised no protection";
    EXPECT_TRUE(hero->hasBuffByType(Table::BUFF_TYPE_PROTECT));
    // Stood up: once the revive's own second is over, the hero runs off under its shield.
    ASSERT_GT(
        RunUntil([] { return Hero()->PsmNoAdd()->CurStateType() != framework::PlayerState::Skill; }, 60), 0);
    const float x = Hero()->transform()->position().x;
    engine::ScriptedInput::PressKey(engine::KeyCode::RightArrow);
    Frames(20);
    engine::ScriptedInput::ReleaseKey(engine::KeyCode::RightArrow);
    EXPECT_GT(Hero()->transform()->position().x, x + 0.5f) << "the revived hero cannot move";
    // Protected for the buff row's duration, and not for good.
    const int frames = static_cast<int>(shield->duration() * 40.f);
    Frames(frames - 80);
    EXPECT_TRUE(Hero()->godFront() && Hero()->godBack()) << "the shield ended early";
    ASSERT_GT(RunUntil([] { return !Hero()->godFront() && !Hero()->godBack(); }, 40), 0)
        << "the shield never ends";
    EXPECT_FALSE(hero->hasBuffByType(Table::BUFF_TYPE_PROTECT));
}

// Escape is the back key: it closes the window on top, one at a time; in a room with none it pauses.
TEST_F(FirstMinutes, EscapeClosesTheTopWindowAndPausesARoom) {
    ASSERT_NO_FATAL_FAILURE(BootToTitle());
    Frames(20);
    // The title's settings: a close button of its own, and Escape.
    UISetting* settings = UISetting::Instance();
    ASSERT_TRUE(settings);
    for (bool byKey : {false, true}) {
        Tap(FindChildDeep(StartWindow::Instance()->gameObject(), "SettingBtn"));
        Frames(10);
        ASSERT_TRUE(settings->IsVisible());
        if (byKey) {
            Key(engine::KeyCode::Escape);
        } else {
            engine::GameObject* close = FindChildDeep(settings->gameObject(), "CloseBtn");
            ASSERT_TRUE(close) << "the settings window has no close button";
            Tap(close);
        }
        EXPECT_FALSE(settings->IsVisible()) << (byKey ? "Escape" : "its close button");
        EXPECT_TRUE(StartWindow::Instance()->IsVisible()) << "only the top window closes";
    }
    Key(engine::KeyCode::Escape);
    EXPECT_TRUE(StartWindow::Instance()->IsVisible()) << "the title is no window to close";

    ASSERT_NO_FATAL_FAILURE(StartFirstRun());
    Frames(40);
    Pause* pause = Pause::Instance();
    ConfirmTip* confirm = ConfirmTip::Instance();
    ASSERT_TRUE(pause && confirm);
    Key(engine::KeyCode::Escape);
    Frames(10);
    ASSERT_TRUE(pause->IsVisible()) << "Escape in a room pauses";
    Tap(FindChildDeep(pause->gameObject(), "Reset"));  // asks whether to give the run up
    Frames(10);
    ASSERT_TRUE(confirm->IsVisible());
    Key(engine::KeyCode::Escape);
    Frames(10);
    EXPECT_FALSE(confirm->IsVisible()) << "the question on top closes first, as its cancel";
    EXPECT_TRUE(pause->IsVisible());
    EXPECT_TRUE(Game::current() && !Game::curHeroData()->dead) << "the run goes on";
    Key(engine::KeyCode::Escape);
    Frames(10);
    EXPECT_FALSE(pause->IsVisible()) << "then the pause window, as its continue";
    EXPECT_TRUE(InDungeon());
}

// The stat read-out names its four numbers in the player's language.
TEST_P(InLanguage, TheStatReadOutIsLabelled) {
    ChooseLanguage(GetParam());
    ASSERT_NO_FATAL_FAILURE(InFirstRoom());
    const bool english = std::string(GetParam()) == "C.UTF-8";
    struct Stat {
        const char *name, *zh, *en;
    };
    const Stat stats[] = {{"atk", "攻击", "Attack"},
                          {"crit", "暴击", "Critical"},
                          {"crit_damage", "暴伤", "Crit DMG"},
                          {"luck", "幸运", "Luck"}};
    for (const auto& [name, zh, en] : stats) {
        engine::GameObject* value = FindChildDeep(hud->ItemGridParent.get(), name);
        ASSERT_TRUE(value) << name;
        engine::GameObject* label = FindChildDeep(value, "Label");
        ASSERT_TRUE(label) << name << " has no label";
        auto* text = label->GetComponent<engine::Text>();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text(), english ? en : zh) << name;
        // The label and the number do not overlap.
        glm::vec2 l[4], v[4];
        engine::RectTransform::Of(label)->GetScreenCorners(l);
        engine::RectTransform::Of(value)->GetScreenCorners(v);
        EXPECT_GE(l[0].y, v[2].y - 0.5f) << name << " label over its number";
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, InLanguage, ::testing::Values("zh_CN.UTF-8", "C.UTF-8"),
                         [](const auto& info) { return info.index == 0 ? "Chinese" : "English"; });

}  // namespace
}  // namespace walk
