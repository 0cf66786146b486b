// The home screen in a window: a returning player's title start leads home, the hero window opens with
// the great-sword hero's model on its preview, then the talent tree, the item codex, the achievements and an
// unlock notice. Writes
// --screenshot FILE (the hero window over the home screen), FILE with "_level" (the home level with the
// hero on his home spot, before the hero window), "_talent", "_codex" and
// "_achievement" and "_notice" before ".png", and prints the screen rectangles to check, one "name x0 y0 x1
// y1" line each (origin bottom left).
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "app/Game.h"
#include "app/state/HomeState.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "framework/avatar/AvatarBase.h"
#include "menus/Achievement.h"
#include "menus/CharUpgrade.h"
#include "menus/Home.h"
#include "menus/UITalent.h"
#include "menus/UnlockInformation.h"
#include "tables/ItemTableManager.h"
#include "tables/OtherTableManagers.h"
#include "tests/e2e/ShotRunner.h"
#include "ui/ItemCollection.h"

using namespace Tamble;

int main(int argc, char** argv) {
    shotrun::Runner r;
    if (const int rc = shotrun::Start(argc, argv, r)) return rc;
    auto& eng = engine::Engine::Instance();
    if (!shotrun::BootToTitle()) return 1;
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
    if (!shotrun::RunUntil(atHome, 600)) {
        std::fprintf(stderr, "the home screen did not come up\n");
        return 1;
    }
    shotrun::Frames(50);  // the fade-in
    // The home level first, the hero on his home spot: him, and the floor a step to his north-west (clear of the south door).
    if (!shotrun::Shoot(r.Named("_level"))) return 1;
    if (framework::AvatarBase* body = framework::AvatarBase::mainAvatar.get()) {
        const glm::vec3 at = body->transform()->position();
        shotrun::PrintWorldBox("levelHero", at + glm::vec3(0.f, 0.6f, 0.f), 8.f);
        shotrun::PrintWorldBox("levelFloor", at + glm::vec3(-1.5f, 0.f, 1.f), 8.f);
    }
    CharUpgrade* hero = CharUpgrade::Instance();
    hero->htbl_sel = HeroUnlockTableManager::Instance().TryGetValue(100003, false);
    Home::Instance()->ShowFight();
    if (!shotrun::RunUntil([hero] { return hero->modelGO.get() != nullptr; }, 200)) {
        std::fprintf(stderr, "the hero model did not arrive\n");
        return 1;
    }
    shotrun::Frames(20);  // the opening animation
    if (!shotrun::Shoot(r.shot)) return 1;
    shotrun::PrintRect("preview", FindChildDeep(hero->gameObject(), "pos"));
    shotrun::PrintRect("heroPanel", FindChildDeep(hero->gameObject(), "Panel"));
    hero->Hide();
    shotrun::Frames(2);
    shotrun::PrintRect("homeButtons", FindChildDeep(Home::Instance()->gameObject(), "BtnLayoutH"));
    UITalent* talent = UITalent::Instance();
    talent->Show();
    shotrun::Frames(30);
    if (!shotrun::Shoot(r.Named("_talent"))) return 1;
    shotrun::PrintRect("tree", FindChildDeep(talent->gameObject(), "Scroll"));
    if (UITalent::AttrNode* node = talent->FindNode(Table::ATTR_NODE_TYPE_ATTACK))
        shotrun::PrintRect("attackNode", FindChildDeep(node->m_NodeGo.get(), "Icon"));
    shotrun::PrintRect("detail", FindChildDeep(talent->gameObject(), "Right"));
    talent->Hide();
    shotrun::Frames(2);
    ItemCollection* codex = ItemCollection::Instance();
    codex->Show();
    auto codexReady = [codex] {
        return codex->RightBG && codex->RightBG->activeSelf() && FindChildDeep(codex->Tabs.get(), "Tab1004");
    };
    if (!shotrun::RunUntil(codexReady, 200)) {
        std::fprintf(stderr, "the codex did not select its first item\n");
        return 1;
    }
    shotrun::Frames(30);
    if (!shotrun::Shoot(r.Named("_codex"))) return 1;
    shotrun::PrintRect("codexGrid", FindChildDeep(codex->gameObject(), "Grid"));
    shotrun::PrintRect("codexTabs", codex->Tabs.get());
    shotrun::PrintRect("codexDetail", codex->RightBG.get());
    shotrun::PrintRect("codexPicture", codex->SelectItemImg ? codex->SelectItemImg->gameObject() : nullptr);
    codex->Hide();
    shotrun::Frames(2);
    Achievement* achievements = Achievement::Instance();
    achievements->Show();
    shotrun::Frames(30);
    if (!shotrun::Shoot(r.Named("_achievement"))) return 1;
    shotrun::PrintRect("achievementList", FindChildDeep(achievements->gameObject(), "Scroll"));
    shotrun::PrintRect("achievementBar", achievements->Slider ? achievements->Slider->gameObject() : nullptr);
    achievements->Hide();
    shotrun::Frames(2);
    // An achievement won in the run waits for its notice.
    // (The title's start loaded the saved record: the current one is another object.)
    Game::current()->achievementData->curUnlockAchievementId = {7};
    Game::current()->achievementData->orgionUnlockAchievementCount = 6;
    UnlockInformation* notice = UnlockInformation::Instance();
    notice->Show();
    shotrun::Frames(30);
    if (!shotrun::Shoot(r.Named("_notice"))) return 1;
    shotrun::PrintRect("noticeIcon", notice->UnlockIcon ? notice->UnlockIcon->gameObject() : nullptr);
    shotrun::PrintRect("noticeName", notice->UnlockName ? notice->UnlockName->gameObject() : nullptr);
    eng.Shutdown();
    return 0;
}
