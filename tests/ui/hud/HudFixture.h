// The shipped HUD, stick, guide and tooltip layouts on a headless engine, with a run record and a small hero
// creature, driven by scripted pointer input frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Game.h"
#include "engine/core/Engine.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/tween/DOTween.h"
#include "engine/ui/RectTransform.h"
#include "framework/stats/FixedStat.h"
#include "framework/stats/FluidStat.h"
#include "game/GameSetup.h"
#include "hero/HeroControllerBase.h"
#include "hero/HeroData.h"
#include "hero/HeroHooks.h"
#include "hero/HudLink.h"
#include "tables/ItemTableManager.h"
#include "tables/OtherTableManagers.h"
#include "tables/QNLocalize.h"
#include "tables/TblLoader.h"
#include "tests/framework/avatar/CreatureFixture.h"
#include "tests/support/LogRule.h"
#include "tests/tables/TableTestSupport.h"
#include "ui/ItemInfo.h"
#include "ui/hud/DungeonControlPanelUGUI.h"
#include "ui/hud/MoveStickUGUI.h"
#include "ui/hud/UIGuider.h"

namespace hudtest {

// Opens in binary so the bytes come through unchanged. A file that cannot be opened gives an empty
// string, not an error.
inline std::string ReadContent(const std::string& rel) {
    std::ifstream in(std::string(TAMBLE_SOURCE_DIR) + "/content/" + rel, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Test rows: weapons of the three classes and with a passive or a recharging effect, items of each slot.
enum : uint32_t {
    kSword = 990001,
    kStaff = 990002,
    kGreatSword = 990003,
    kPassiveEffectWeapon = 990004,
    kRechargeWeapon = 990005,  // a 10 s recharge
    kActive = 980001,
    kCard = 980002,
    kTrinket = 980003,
    kPassiveA = 980004,
    kPassiveB = 980005,
    kAttack15 = 990006,  // weapons whose first property is attack 15, attack 12, defence 1, critical chance
    kAttack12 = 990007,
    kDefence1 = 990008,
    kCritWeapon = 990009,
    // Its number is kPassiveA plus 1,000,000: 980004 becomes 1980004.
    kFragment = 1980004,  // a passive item's fragment, 5 needed
};

// Loads the rows once per process (a table is handled once), and again after a booted game's test in the
// same process has put the package's tables in their place.
inline void LoadTestRows() {
    // One row stands for both tables, since items and guides are loaded together below.
    if (Tamble::ItemTableManager::Instance().TryGetValue(kSword, false)) return;
    Tamble::TblLoader::Instance().DropManagers();
    Table::ITEM_ARRAY items;
    // Appends one item row. The recharge is in tenths of a second, so 100 is the 10 s that the
    // cooldown test expects.
    auto item = [&](uint32_t id, Table::ItemType type, const char* effect, int recharge, const char* prof) {
        Table::ITEM* r = items.add_rows();
        r->set_id(id);
        r->set_item_type(type);
        r->set_name("测试道具");
        r->set_effect_func(effect);
        r->set_recharge(recharge);
        r->set_profession(prof);
        r->set_card_num(3);
    };
    item(kSword, Table::ITEM_TYPE_WEAPON, "", 0, "zhujue_jian");
    item(kStaff, Table::ITEM_TYPE_WEAPON, "", 0, "zhujue_fazhang");
    item(kGreatSword, Table::ITEM_TYPE_WEAPON, "", 0, "zhujue_dajian");
    // Both effect weapons share one effect name; the recharge, -1 or 100, makes the first passive
    // and the second recharging.
    item(kPassiveEffectWeapon, Table::ITEM_TYPE_WEAPON, "HUD_TEST_WEAPON", -1, "zhujue_jian");
    item(kRechargeWeapon, Table::ITEM_TYPE_WEAPON, "HUD_TEST_WEAPON", 100, "zhujue_jian");
    item(kActive, Table::ITEM_TYPE_ACTIVE, "HUD_TEST_USE", 0, "");
    item(kCard, Table::ITEM_TYPE_CARD, "HUD_TEST_USE", 0, "");
    item(kTrinket, Table::ITEM_TYPE_TRINKET, "", 0, "");
    item(kPassiveA, Table::ITEM_TYPE_PASSIVE, "", 0, "");
    item(kPassiveB, Table::ITEM_TYPE_PASSIVE, "", 0, "");
    auto weapon = [&](uint32_t id, const char* propName, int value) {
        item(id, Table::ITEM_TYPE_WEAPON, "", 0, "zhujue_jian");
        // The call above has just appended a row, so the last one is the weapon to extend. The
        // pointer is used before another row is added.
        Table::ItemPropInfo* p = items.mutable_rows(items.rows_size() - 1)->add_prop_info_list();
        p->set_prop_name(propName);
        p->set_prop(value);
    };
    weapon(kAttack15, "GJ", 15);
    weapon(kAttack12, "GJ", 12);
    weapon(kDefence1, "FY", 1);
    weapon(kCritWeapon, "BJ", 5);
    item(kFragment, Table::ITEM_TYPE_PASSIVE_SLICE, "", 0, "");
    items.mutable_rows(items.rows_size() - 1)->set_unlock_slice_count(5);
    const std::string itemBytes = tabletest::AssetBytes(items);
    Tamble::ItemTableManager::Instance().OnResLoaded(&itemBytes);

    Table::GUIDER_ARRAY guides;
    auto guide = [&](Table::GuiderID id, const char* target, int dir, int attach) {
        Table::GUIDER* g = guides.add_rows();
        g->set_id(id);
        g->set_target(target);
        g->set_dir(dir);
        g->set_attach_parent(attach);
        g->set_content("点击放置炸弹");
        g->mutable_offset()->set_y(4.f);
    };
    // The paths start at the root object Client and depend on the names that Load gives the
    // layouts, so renaming either breaks the guides.
    guide(Table::GUIDER_ID_BOMB, "/Client/DungeonControlPanelUGUI/Window/BottomRight/BombBut", 2, 0);
    guide(Table::GUIDER_ID_CARD, "/Client/DungeonControlPanelUGUI/Window/BottomRight/Card", 3, 50);
    guide(Table::GUIDER_ID_TRINKET, "", 1, 0);
    guide(Table::GUIDER_ID_WEAPON_ACTIVE_SKILL,
          "/Client/DungeonControlPanelUGUI/Window/BottomRight/WeaponSkillBtn", 1, 0);
    guide(Table::GUIDER_ID_WEAPON_PASSIVE_SKILL,
          "/Client/DungeonControlPanelUGUI/Window/BottomRight/PassiveWeapon", 3, 0);
    const std::string guideBytes = tabletest::AssetBytes(guides);
    Tamble::GuiderTableManager::Instance().OnResLoaded(&guideBytes);
}

// The hero's controller, noting the keys it is handed before it acts on them.
class KeyRecorder : public Tamble::HeroControllerBase {
public:
    // Static because the component is made by AddComponent, without arguments. The list belongs to
    // the running fixture; null switches recording off.
    static inline std::vector<std::string>* log = nullptr;

protected:
    void OnKeyDown(engine::KeyCode key) override {
        // Noted before the base class acts, so the entries keep the order in which the keys
        // arrived even if handling one leads to another.
        if (log) log->push_back("down " + std::to_string(static_cast<int>(key)));
        HeroControllerBase::OnKeyDown(key);
    }
    void OnKeyUp(engine::KeyCode key) override {
        if (log) log->push_back("up " + std::to_string(static_cast<int>(key)));
        HeroControllerBase::OnKeyUp(key);
    }
};

// Builds a fresh HUD, game and hero for each test. SetUp goes from engine to tables, layouts and
// run data, and the helpers then move time with Frames. The pointer helpers work in screen pixels,
// so CenterOf can give Press, Drag and Release their positions. No hero creature exists until a
// test calls MakeHero.
class HudFixture : public creature_test::CreatureTest {
protected:
    // Built without the content package.
    testsupport::UnlistedBundles hudUnlisted_{"other", "icon/other"};
    void SetUp() override {
        CreatureTest::SetUp();
        LoadTestRows();
        engine::Time::SetFixedDeltaTime(0.02f);
        // Registered before the first layout is loaded, since the layouts bring the game's own
        // components and the lines below fetch them at once.
        Tamble::RegisterGameTypes();
        engine::RenderSystem::Instance().SetScreenSize({1280, 720});
        // Client comes first, as the parent of the windows loaded after it, and the event system
        // stands beside it as a second root.
        client = Load("Client", nullptr);
        Load("EventSystem", nullptr);
        Tamble::QNLocalize::Instance()->m_Language = Tamble::QNLocalize::zh_CN;
        stickWin = Load("MoveStickUGUI", client)->GetComponent<Tamble::MoveStickUGUI>();
        hud = Load("DungeonControlPanelUGUI", client)->GetComponent<Tamble::DungeonControlPanelUGUI>();
        guider = Load("UIGuider", client)->GetComponent<Tamble::UIGuider>();
        info = Load("ItemInfo", client)->GetComponent<Tamble::ItemInfo>();

        game = std::make_shared<Tamble::Game>();
        // Made current before the hero is handed over; TearDown undoes the two in reverse order.
        Tamble::Game::SetCurrent(game);
        hero = std::make_shared<Tamble::HeroData>();
        hero->set_hp(std::make_unique<framework::FluidStat>(6, false));
        hero->set_armour(std::make_unique<framework::FluidStat>(0, true));
        hero->set_atk(std::make_unique<framework::FixedStat>(10));
        hero->set_def(std::make_unique<framework::FixedStat>(0));
        hero->set_crit(std::make_unique<framework::FixedStat>(10));
        hero->set_crit_damage(std::make_unique<framework::FixedStat>(150));
        hero->set_luck(std::make_unique<framework::FixedStat>(0));
        Tamble::Game::SetCurHeroData(hero);

        KeyRecorder::log = &keys;
        Frames(1);
    }
    void TearDown() override {
        // The list is a member and dies with the fixture, so the static pointer must not outlast
        // it.
        KeyRecorder::log = nullptr;
        Tamble::Game::SetCurHeroData(nullptr);
        Tamble::Game::SetCurrent(nullptr);
        // Tweens are static state; one left over would run on into the next test and could act on
        // objects of this one.
        engine::DOTween::Clear();
        CreatureTest::TearDown();
    }

    engine::GameObject* Load(const std::string& name, engine::GameObject* parent) {
        std::string err;
        auto tpl = engine::Template::Parse(ReadContent("ui/" + name + ".json"), &err);
        EXPECT_TRUE(tpl.has_value()) << name << ": " << err;
        if (!tpl) return nullptr;
        engine::GameObject* go = engine::Instantiate(*tpl, parent ? parent->transform() : nullptr);
        go->name = name;
        return go;
    }

    // The hero's creature, named as the game names it.
    framework::AvatarBase* MakeHero() {
        framework::AvatarBase* a = MakeCreature("MainPlayer");
        // The recorder takes the place of the plain controller, so keys sent to this creature land
        // in the keys list.
        a->gameObject()->AddComponent<KeyRecorder>();
        Frames(2);
        return a;
    }
    // Holds the weapon of that test row.
    void HoldWeapon(uint32_t id) {
        hero->weaponData = std::make_shared<Tamble::ItemData>(id, glm::vec3(0.f));
    }
    static std::shared_ptr<Tamble::ItemData> Item(uint32_t id) {
        // A new object on each call: two items of one id are separate objects of the same kind, as
        // the passive item test needs.
        return std::make_shared<Tamble::ItemData>(id, glm::vec3(0.f));
    }

    static glm::vec2 CenterOf(engine::GameObject* go) {
        glm::vec2 c[4];
        engine::RectTransform::Of(go)->GetScreenCorners(c);
        // Corners 0 and 2 lie diagonally opposite, so their mean is the centre: (100, 50) and
        // (200, 90) give (150, 70).
        return (c[0] + c[2]) * 0.5f;
    }
    engine::GameObject* Part(const std::string& name) const {
        return Tamble::FindChildDeep(hud->gameObject(), name);
    }
    // A gesture is Press, then any number of Drag calls, then Release. Each step runs one frame so
    // that the UI handles it before the next one; the button stays down in between.
    static void Press(glm::vec2 px) {
        engine::ScriptedInput::MoveMouse(px);
        engine::ScriptedInput::PressMouse(0, px);
        Frames(1);
    }
    static void Drag(glm::vec2 px) {
        engine::ScriptedInput::MoveMouse(px);
        Frames(1);
    }
    static void Release(glm::vec2 px) {
        engine::ScriptedInput::ReleaseMouse(0, px);
        Frames(1);
    }

    // Plain pointers to objects in the engine's scene, filled by SetUp; the fixture does not own
    // them. The game and the hero further down are shared with Game, which TearDown makes let go.
    engine::GameObject* client = nullptr;
    Tamble::MoveStickUGUI* stickWin = nullptr;
    Tamble::DungeonControlPanelUGUI* hud = nullptr;
    Tamble::UIGuider* guider = nullptr;
    Tamble::ItemInfo* info = nullptr;
    std::shared_ptr<Tamble::Game> game;
    std::shared_ptr<Tamble::HeroData> hero;
    std::vector<std::string> keys;
};

}  // namespace hudtest
