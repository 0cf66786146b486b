// Opens the game window on a sample room with the dungeon HUD over it: hearts and armour, currencies, the
// held items, the stick held by a finger and a tutorial bubble at the bomb button. Writes --screenshot FILE
// of frame --frames N (default 40). The bundles come from the built package (--package-dir).
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/Game.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Template.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/window/Window.h"
#include "framework/assets/ABMgr.h"
#include "framework/gameplay/random/GameRandom.h"
#include "framework/stats/FixedStat.h"
#include "framework/stats/FluidStat.h"
#include "game/GameSetup.h"
#include "hero/HeroData.h"
#include "hero/HudLink.h"
#include "tables/ItemTableManager.h"
#include "tables/OtherTableManagers.h"
#include "tables/QNLocalize.h"
#include "tests/e2e/render/SampleScene.h"
#include "ui/hud/DungeonControlPanelUGUI.h"
#include "ui/hud/UIGuider.h"

namespace {

// The path is built from the source tree, so the layouts are read from there and not from the
// package. The open has no check of its own: a file that is missing reaches the parser as empty
// text. With a null parent the object is created without one, and null is returned when the text
// does not parse.
engine::GameObject* Load(const std::string& name, engine::GameObject* parent) {
    std::ifstream in(std::string(TAMBLE_SOURCE_DIR) + "/content/ui/" + name + ".json", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string err;
    auto tpl = engine::Template::Parse(ss.str(), &err);
    if (!tpl) {
        engine::Log::Error(name + ": " + err);
        return nullptr;
    }
    engine::GameObject* go = engine::Instantiate(*tpl, parent ? parent->transform() : nullptr);
    // The object takes the layout's name because the guide row in LoadRows spells out its target
    // as a path of object names that starts with Client and DungeonControlPanelUGUI.
    go->name = name;
    return go;
}

// A table travels as the UTF-8 byte order mark, EF BB BF, followed by the serialized message. The
// explicit length 3 makes the mark exactly those bytes.
std::string AssetBytes(const google::protobuf::Message& m) {
    return std::string("\xEF\xBB\xBF", 3) + m.SerializeAsString();
}

// Items of each slot with the sample icons, and the bomb button's bubble.
void LoadRows() {
    Table::ITEM_ARRAY items;
    auto item = [&](uint32_t id, Table::ItemType type, const char* bundle, const char* icon) {
        Table::ITEM* r = items.add_rows();
        r->set_id(id);
        r->set_item_type(type);
        r->set_card_num(7);
        r->mutable_icon_config()->set_bundle(bundle);
        r->mutable_icon_config()->set_asset(icon);
    };
    // These six ids are the ones main builds its ItemData from, so an item added to the hero there
    // should get a row here too.
    item(31000, Table::ITEM_TYPE_ACTIVE, "icon/other", "item_31000");
    item(61001, Table::ITEM_TYPE_CARD, "icon/card", "card_61001");
    item(51001, Table::ITEM_TYPE_TRINKET, "icon/other", "item_51001");
    item(41001, Table::ITEM_TYPE_PASSIVE, "icon/other", "item_41001");
    item(41002, Table::ITEM_TYPE_PASSIVE, "icon/other", "item_41002");
    item(41003, Table::ITEM_TYPE_PASSIVE, "icon/other", "item_41003");
    // The manager is given a pointer to this local string, which is valid only until LoadRows
    // returns.
    const std::string itemBytes = AssetBytes(items);
    Tamble::ItemTableManager::Instance().OnResLoaded(&itemBytes);
    Table::GUIDER_ARRAY guides;
    Table::GUIDER* g = guides.add_rows();
    g->set_id(Table::GUIDER_ID_BOMB);
    g->set_dir(4);
    g->set_target("/Client/DungeonControlPanelUGUI/Window/BottomRight/BombBut");
    g->set_content("点击放置炸弹，可以炸开墙壁");
    const std::string guideBytes = AssetBytes(guides);
    Tamble::GuiderTableManager::Instance().OnResLoaded(&guideBytes);
}

}  // namespace

int main(int argc, char** argv) {
    engine::CommandLine cl = engine::CommandLine::Parse(argc, const_cast<const char**>(argv));
    // A bad command line exits with 2 before the engine is touched, while the setup failures
    // further down exit with 1.
    if (!cl.ok) {
        std::fprintf(stderr, "%s\n%s", cl.error.c_str(), engine::CommandLine::Usage(argv[0]).c_str());
        return 2;
    }
    cl.options.logToFile = false;
    // Only a negative count is replaced, so an explicit 0 is kept.
    if (cl.options.frames < 0) cl.options.frames = 40;
    auto& eng = engine::Engine::Instance();
    // The window is installed before Init and the renderer after it. The end of main takes the
    // renderer out again before the engine shuts down.
    engine::InstallWindow();
    if (!eng.Init(cl.options)) return 1;
    engine::RenderSystem::Instance().Install();
    Tamble::RegisterGameTypes();
    Tamble::QNLocalize::Instance()->m_Language = Tamble::QNLocalize::zh_CN;
    std::string error;
    if (!sample::LoadRenderScene(std::string(TAMBLE_SOURCE_DIR) + "/content/scenes/sample_render.json",
                                 &error)) {
        engine::Log::Error(error);
        return 1;
    }
    engine::RenderSystem::Instance().overlayColor = engine::Color(0, 0, 0, 0);  // the HUD in its own colours
    // The value -1 stands for no answer yet. The callback writes to this variable by reference, so
    // it has to stay alive while the bundles are loading.
    int abCode = -1;
    framework::ABMgr::Init(
        "Android", engine::Paths::PackageDir(), engine::Paths::PersistentDir(), [&](int c) { abCode = c; },
        true, "", framework::ABMgr::AssetBundleLoadType::LoadFromCacheOrDownload,
        framework::ABMgr::ResVerSavePath::StreamingAssets, 10, 5);
    // The answer arrives through the callback, so frames are run until it comes, 100 at most. If
    // it never comes the code is still -1, and the check below ends the run with "bundles: -1".
    for (int i = 0; i < 100 && abCode == -1; ++i) eng.RunFrame();
    if (abCode != 0) {
        engine::Log::Error("bundles: " + std::to_string(abCode));
        return 1;
    }
    LoadRows();

    // Client comes first because the four panels are created as its children, while EventSystem
    // gets no parent.
    engine::GameObject* client = Load("Client", nullptr);
    if (!client || !Load("EventSystem", nullptr)) return 1;
    client->name = "Client";
    for (const char* w : {"MoveStickUGUI", "DungeonControlPanelUGUI", "UIGuider", "ItemInfo"})
        if (!Load(w, client)) return 1;

    auto game = std::make_shared<Tamble::Game>();
    Tamble::Game::SetCurrent(game);
    // The run's stream writes its seed into the HUD's label, as when a run begins.
    game->gameRandom = std::make_shared<framework::GameRandom>(0x1B207);
    auto hero = std::make_shared<Tamble::HeroData>();
    // A heart cell stands for two points: 5 hit points fill two cells and half of a third, and 3
    // armour fills one and a half, so the screenshot test looks for three red cells and then two
    // grey ones.
    hero->set_hp(std::make_unique<framework::FluidStat>(6, false));
    hero->hp()->SetCurrent(5);
    hero->set_armour(std::make_unique<framework::FluidStat>(0, true));
    hero->armour()->SetCurrent(3);
    hero->set_atk(std::make_unique<framework::FixedStat>(12));
    hero->set_crit(std::make_unique<framework::FixedStat>(10));
    hero->set_crit_damage(std::make_unique<framework::FixedStat>(150));
    hero->set_luck(std::make_unique<framework::FixedStat>(2));
    Tamble::Game::SetCurHeroData(hero);
    auto item = [](uint32_t id) { return std::make_shared<Tamble::ItemData>(id, glm::vec3(0.f)); };
    hero->set_activeItem(item(31000));
    hero->card = item(61001);
    hero->trinket = item(51001);
    // Item 41001 is in the list twice on purpose: four entries make three kinds, and the test
    // expects three cells in the grid's first row.
    hero->passiveItemList = {item(41001), item(41002), item(41001), item(41003)};

    Tamble::HudLink::ShowDungeonHud();
    Tamble::IDungeonHud* hud = Tamble::HudLink::hud();
    hud->RefreshMyHP(hero->hp(), hero->armour());
    // The counters are set once the HUD is up, and unlike the items below they get no refresh call
    // of their own here.
    hero->set_coin(7);
    hero->set_greenCrystal(3);
    hero->set_bomb(2);
    hud->RefreshLifeCount(false);
    hud->RefreshActiveItem(hero->activeItem().get());
    hud->RefreshCard(hero->card.get());
    hud->RefreshTrinket(hero->trinket.get());
    // PropBtnClick is called on the concrete panel, hence the cast. With another implementation of
    // the HUD interface the click is skipped.
    if (auto* panel = dynamic_cast<Tamble::DungeonControlPanelUGUI*>(hud))
        panel->PropBtnClick();  // stat panel open
    hud->RefreshPassiveItem();
    hud->RefreshBossInfo(3200, 5000);
    hud->bombBut()->SetActive(true);  // as the first bomb pickup does
    // The id must match the guide row from LoadRows, whose target is the bomb button activated
    // just above.
    Tamble::UIGuider::Show(Table::GUIDER_ID_BOMB);
    // A finger holds the stick up and to the right.
    engine::ScriptedInput::PressTouch(1, {230.f, 200.f});
    eng.RunFrame();
    engine::ScriptedInput::MoveTouch(1, {290.f, 250.f});
    eng.Run();
    engine::RenderSystem::Instance().Uninstall();
    eng.Shutdown();
    return 0;
}
