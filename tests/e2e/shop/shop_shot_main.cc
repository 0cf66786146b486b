// The game in a window: the first run's chapter 1 shop with its goods and price tags, or with
// --gamble the second seed's gamble room with its machines. Writes
// --screenshot FILE once the room has faded in and prints, one "name x0 y0 x1 y1" line each, the screen
// rectangles of the price tags and the HUD's buttons (or of the machines) and of a patch of bare floor.
#include <cstdio>
#include <string>

#include "app/Game.h"
#include "dungeon/Chapter.h"
#include "dungeon/Room.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Selectable.h"
#include "framework/gameplay/random/GameRandom.h"
#include "framework/scene/Level.h"
#include "items/ItemBase.h"
#include "items/ItemData.h"
#include "items/ItemMachine.h"
#include "tests/e2e/FloorRooms.h"
#include "tests/e2e/ShotRunner.h"
#include "ui/PayInfo.h"
#include "ui/hud/DungeonControlPanelUGUI.h"

using namespace Tamble;

int main(int argc, char** argv) {
    // "--gamble" (first) shoots the second seed's gamble room of chapter index 7 instead of the shop.
    const bool gamble = argc > 1 && std::string(argv[1]) == "--gamble";
    if (gamble) {
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    shotrun::Runner r;
    if (const int rc = shotrun::Start(argc, argv, r, "[--gamble] --data-dir DIR --screenshot FILE"))
        return rc;
    auto& eng = engine::Engine::Instance();
    if (!shotrun::BootToTitle() || !shotrun::StartFirstRun()) return 1;
    Game* game = Game::current().get();
    if (gamble) game->gameRandom = std::make_shared<framework::GameRandom>(222222);
    game->ChangeToNewChapter(gamble ? 7 : 1);
    if (!shotrun::RunUntil(shotrun::InDungeon, 600)) return 1;
    const Room::SceneType kind = gamble ? Room::SCENE_TYPE_ROLLING : Room::SCENE_TYPE_SHOP;
    if (!e2e::FirstRoomOfKind(kind)) {
        std::fprintf(stderr, "the chapter has no room of kind %d\n", static_cast<int>(kind));
        return 1;
    }
    const std::shared_ptr<Room> room = gameboot::EnterRoomOfKind(kind, 600, shotrun::kWallSeconds);
    if (!room) return 1;
    shotrun::Frames(60);  // the fade-in and the camera settle
    shotrun::RequestShot(r.shot);
    shotrun::Frames(1);
    if (gamble) {
        // Each machine's cabinet, a little above the floor.
        for (const auto& record : room->itemDataList) {
            if (dynamic_cast<ItemMachine*>(ItemBase::Of(record.get())))
                shotrun::PrintWorldBox("machine", record->pos + glm::vec3(0.f, 0.6f, 0.f), 4.f);
        }
    } else {
        PayInfo* tags = PayInfo::Instance();
        if (!tags || !tags->IsVisible() || tags->itemPriceDic.empty()) {
            std::fprintf(stderr, "no price tags shown\n");
            return 1;
        }
        for (const auto& tag : tags->itemPriceDic) shotrun::PrintRect("tag", tag.go.get());
        // The HUD's buttons are drawn over the room: a tag under one cannot be seen.
        if (DungeonControlPanelUGUI* hud = DungeonControlPanelUGUI::Instance()) {
            for (engine::Button* b : hud->gameObject()->GetComponentsInChildren<engine::Button>(false))
                shotrun::PrintRect("button", b->gameObject());
        }
    }
    // Bare floor between the two rows of goods, off the centre where an offer may lie (in the gamble
    // room, between the machine row and the far wall).
    shotrun::PrintWorldBox("floor", framework::Level::Instance->centerPos() + glm::vec3(1.5f, 0.f, 1.2f),
                           4.f);
    const bool ok = shotrun::ShotWritten();
    eng.Shutdown();
    return ok ? 0 : 1;
}
