// The game in a window: a new player's first room, the hero's death and its revive dialog, then the
// run result after giving up. Writes <base>_revive.png and <base>_result.png for --screenshot <base>.png
// and prints the screen rectangles of what each shows, one "shot name x0 y0 x1 y1" line each (pixels,
// origin bottom left).
#include <cstdio>
#include <string>

#include "app/Game.h"
#include "engine/core/GameObject.h"
#include "hero/HeroData.h"
#include "menus/UIPlayData.h"
#include "tests/e2e/ShotRunner.h"
#include "ui/RebornConfirm.h"

using namespace Tamble;

int main(int argc, char** argv) {
    shotrun::Runner r;
    if (const int rc = shotrun::Start(argc, argv, r)) return rc;
    auto& eng = engine::Engine::Instance();
    if (!shotrun::BootToTitle() || !shotrun::StartFirstRun()) return 1;
    shotrun::Frames(60);
    PlayDataStatistics& stats = *Game::current()->playDataStatistics;
    stats.gameTime = 4530;
    stats.cleanSpecialRoomCnt = 3;
    stats.cleanRoomCnt = 25;
    stats.openChestCnt = 4;
    stats.killEnemyCnt = 180;
    HeroData* hero = Game::curHeroData();
    hero->armour()->SetCurrent(0);
    hero->hp()->SetCurrent(0);
    RebornConfirm* reborn = RebornConfirm::Instance();
    if (!shotrun::RunUntil([reborn] { return reborn->IsVisible(); }, 200)) {
        std::fprintf(stderr, "no revive dialog\n");
        return 1;
    }
    shotrun::Frames(12);  // the opening animation
    if (!shotrun::Shoot(r.Named("_revive"))) return 1;
    shotrun::PrintRect("revive panel", FindChildDeep(reborn->gameObject(), "Panel"));
    shotrun::PrintRect("revive price", FindChildDeep(reborn->gameObject(), "m_RebornGold"));
    shotrun::PrintRect("revive gold", FindChildDeep(reborn->gameObject(), "Gold"));
    shotrun::PrintRect("revive ads", FindChildDeep(reborn->gameObject(), "Ads"));
    shotrun::PrintRect("revive cancel", FindChildDeep(reborn->gameObject(), "Cancel"));

    reborn->OnCancel();
    UIPlayData* result = UIPlayData::Instance();
    if (!result->IsVisible()) {
        std::fprintf(stderr, "no result window\n");
        return 1;
    }
    shotrun::Frames(80);  // the score tweens
    if (!shotrun::Shoot(r.Named("_result"))) return 1;
    shotrun::PrintRect("result panel", FindChildDeep(result->gameObject(), "Panel"));
    shotrun::PrintRect("result title", FindChildDeep(result->gameObject(), "title"));
    shotrun::PrintRect("result total", FindChildDeep(result->gameObject(), "totalScoreVal"));
    shotrun::PrintRect("result kills", FindChildDeep(result->gameObject(), "killEnemyCntScore"));
    shotrun::PrintRect("result picture", FindChildDeep(result->gameObject(), "stateImage"));
    shotrun::PrintRect("result close", FindChildDeep(result->gameObject(), "Close"));
    std::printf("title %s\ntotal %s\n", result->title->text().c_str(), result->totalScoreVal->text().c_str());
    eng.Shutdown();
    return 0;
}
