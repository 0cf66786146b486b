// The home screen in a window: a returning player's title start leads home, the hero window opens with
// the great-sword hero's model on its preview, then the talent tree, the item codex, the achievements and an
// unlock notice. Writes
// --screenshot FILE (the hero window over the home screen), FILE with "_talent", "_codex" and
// "_achievement" and "_notice" before ".png", and prints the screen rectangles to check, one "name x0 y0 x1
// y1" line each (origin bottom left).
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "app/EngineSetup.h"
#include "app/Game.h"
#include "app/state/GameStateManager.h"
#include "app/state/HomeState.h"
#include "app/state/StartState.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Paths.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/RectTransform.h"
#include "menus/Achievement.h"
#include "menus/CharUpgrade.h"
#include "menus/Home.h"
#include "menus/UITalent.h"
#include "menus/UnlockInformation.h"
#include "tables/ItemTableManager.h"
#include "tables/OtherTableManagers.h"
#include "ui/ItemCollection.h"
#include "ui/StartWindow.h"

namespace {

using namespace Tamble;

template <class F>
bool RunUntil(F done, int limit) {
    for (int i = 0; i < limit; ++i) {
        engine::Engine::Instance().RunFrame();
        if (done()) return true;
    }
    return false;
}

void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::Instance().RunFrame();
}

void PrintRect(const char* name, engine::GameObject* go) {
    if (!go) return;
    glm::vec2 c[4];
    engine::RectTransform::Of(go)->GetScreenCorners(c);
    std::printf("%s %.0f %.0f %.0f %.0f\n", name, c[0].x, c[0].y, c[2].x, c[2].y);
}

bool Shoot(const std::string& path) {
    auto& render = engine::RenderSystem::Instance();
    // The picture is read back inside the next frame's drawing, before the buffers swap.
    render.RequestScreenshot(path, render.framesRendered() + 1);
    for (int i = 0; i < 4 && render.screenshotState() != engine::RenderSystem::ScreenshotState::Written; ++i)
        Frames(1);
    return render.screenshotState() == engine::RenderSystem::ScreenshotState::Written;
}

}  // namespace

int main(int argc, char** argv) {
    engine::CommandLine cl = engine::CommandLine::Parse(argc, const_cast<const char**>(argv));
    if (!cl.ok || cl.options.screenshot.empty()) {
        std::fprintf(stderr, "usage: %s --data-dir DIR --screenshot FILE.png\n", argv[0]);
        return 2;
    }
    const std::string homeShot = cl.options.screenshot;
    auto shotNamed = [&homeShot](const char* suffix) {
        std::string path = homeShot;
        path.insert(path.size() - (path.size() > 4 ? 4 : 0), suffix);
        return path;
    };
    const std::string talentShot = shotNamed("_talent"), codexShot = shotNamed("_codex"),
                      achievementShot = shotNamed("_achievement"), noticeShot = shotNamed("_notice");
    cl.options.screenshot.clear();
    cl.options.logToFile = false;
    if (cl.options.packageDir.empty()) cl.options.packageDir = std::string(TAMBLE_BINARY_DIR) + "/package";
    if (!cl.options.dataDir.empty()) engine::Paths::SetPersistentDir(cl.options.dataDir);
    auto& eng = engine::Engine::Instance();
    if (!eng.Init(cl.options)) return 1;
    InstallEngineModules(cl.options);
    auto atTitle = [] {
        GameStateManager* m = GameStateManager::Instance();
        return !m->IsLoading() && m->CurState() == StartState::Instance();
    };
    if (!CreateBootScene() || !RunUntil(atTitle, 600)) {
        std::fprintf(stderr, "the title was not reached\n");
        return 1;
    }
    // A returning player with gold and the great-sword hero, no run in progress.
    auto record = std::make_shared<Game>();
    Game::SetCurrent(record);
    record->CheckInitChar();
    record->Init();
    record->set_gold(2680);
    record->charLevelDataList.push_back(std::make_shared<CharLevelData>(100003));
    record->charLevelDataList.back()->level = 2;
    record->attrNodeDataList.push_back(
        std::make_shared<AttrNodeData>(int32_t(Table::ATTR_NODE_TYPE_ATTACK), 2));
    // Fragments: the iron sword half collected, the oak staff complete.
    for (auto [item, count] : {std::pair{21014u, 2}, std::pair{22013u, 3}}) {
        auto slice = std::make_shared<ItemSliceData>();
        slice->id = item + ItemTableManager::sliceItemIDAdd;
        slice->count = count;
        record->achievementData->itemSliceDataList.push_back(slice);
    }
    // Seven achievements unlocked, the first award claimed, a kill count under way.
    record->achievementData->UnlockAchievementId = {1, 2, 3, 4, 5, 6, 7};
    record->achievementData->AchievementAward = {3};
    record->achievementData->Achievement[0] = 212;
    if (!Game::Save("HomeShot", false)) return 1;
    StartWindow::Instance()->OnClickStartGame();
    auto atHome = [] {
        GameStateManager* m = GameStateManager::Instance();
        return !m->IsLoading() && m->CurState() == HomeState::Instance() && Home::Instance()->IsVisible();
    };
    if (!RunUntil(atHome, 600)) {
        std::fprintf(stderr, "the home screen did not come up\n");
        return 1;
    }
    Frames(50);  // the fade-in
    CharUpgrade* hero = CharUpgrade::Instance();
    hero->htbl_sel = HeroUnlockTableManager::Instance().TryGetValue(100003, false);
    Home::Instance()->ShowFight();
    if (!RunUntil([hero] { return hero->modelGO.get() != nullptr; }, 200)) {
        std::fprintf(stderr, "the hero model did not arrive\n");
        return 1;
    }
    Frames(20);  // the opening animation
    if (!Shoot(homeShot)) return 1;
    PrintRect("preview", FindChildDeep(hero->gameObject(), "pos"));
    PrintRect("heroPanel", FindChildDeep(hero->gameObject(), "Panel"));
    hero->Hide();
    Frames(2);
    PrintRect("homeButtons", FindChildDeep(Home::Instance()->gameObject(), "BtnLayoutH"));
    UITalent* talent = UITalent::Instance();
    talent->Show();
    Frames(30);
    if (!Shoot(talentShot)) return 1;
    PrintRect("tree", FindChildDeep(talent->gameObject(), "Scroll"));
    if (UITalent::AttrNode* node = talent->FindNode(Table::ATTR_NODE_TYPE_ATTACK))
        PrintRect("attackNode", FindChildDeep(node->m_NodeGo.get(), "Icon"));
    PrintRect("detail", FindChildDeep(talent->gameObject(), "Right"));
    talent->Hide();
    Frames(2);
    ItemCollection* codex = ItemCollection::Instance();
    codex->Show();
    auto codexReady = [codex] {
        return codex->RightBG && codex->RightBG->activeSelf() && FindChildDeep(codex->Tabs.get(), "Tab1004");
    };
    if (!RunUntil(codexReady, 200)) {
        std::fprintf(stderr, "the codex did not select its first item\n");
        return 1;
    }
    Frames(30);
    if (!Shoot(codexShot)) return 1;
    PrintRect("codexGrid", FindChildDeep(codex->gameObject(), "Grid"));
    PrintRect("codexTabs", codex->Tabs.get());
    PrintRect("codexDetail", codex->RightBG.get());
    PrintRect("codexPicture", codex->SelectItemImg ? codex->SelectItemImg->gameObject() : nullptr);
    codex->Hide();
    Frames(2);
    Achievement* achievements = Achievement::Instance();
    achievements->Show();
    Frames(30);
    if (!Shoot(achievementShot)) return 1;
    PrintRect("achievementList", FindChildDeep(achievements->gameObject(), "Scroll"));
    PrintRect("achievementBar", achievements->Slider ? achievements->Slider->gameObject() : nullptr);
    achievements->Hide();
    Frames(2);
    // An achievement won in the run waits for its notice.
    // (The title's start loaded the saved record: the current one is another object.)
    Game::current()->achievementData->curUnlockAchievementId = {7};
    Game::current()->achievementData->orgionUnlockAchievementCount = 6;
    UnlockInformation* notice = UnlockInformation::Instance();
    notice->Show();
    Frames(30);
    if (!Shoot(noticeShot)) return 1;
    PrintRect("noticeIcon", notice->UnlockIcon ? notice->UnlockIcon->gameObject() : nullptr);
    PrintRect("noticeName", notice->UnlockName ? notice->UnlockName->gameObject() : nullptr);
    eng.Shutdown();
    return 0;
}
