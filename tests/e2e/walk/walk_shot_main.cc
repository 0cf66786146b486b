// The game in a window: a new player's first room with one neighbour still locked, so the picture
// holds the hero, open doors, a closed door and a rune door. Writes --screenshot FILE once the room
// has faded in and prints the screen points of what it shows, one "name x y" line each.
#include <string>

#include "app/Game.h"
#include "dungeon/Chapter.h"
#include "dungeon/Gate.h"
#include "dungeon/Room.h"
#include "engine/core/Transform.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/scene/Level.h"
#include "tests/e2e/ShotRunner.h"

using namespace Tamble;

int main(int argc, char** argv) {
    shotrun::Runner r;
    if (const int rc = shotrun::Start(argc, argv, r)) return rc;
    auto& eng = engine::Engine::Instance();
    if (!shotrun::BootToTitle()) return 1;
    // The room west of the start room stays locked in this picture: its door shows closed.
    bool westRoom = false;
    const bool loaded = shotrun::StartFirstRun([&westRoom] {
        Chapter* chapter = Game::current() ? Game::current()->curChapter() : nullptr;
        if (!chapter || !(*chapter->roomArray)[Vec(2, 2)]) return;
        (*chapter->roomArray)[Vec(2, 2)]->locked = westRoom = true;
    });
    if (!loaded || !westRoom) return 1;
    shotrun::Frames(60);  // the fade-in and the camera settle
    shotrun::RequestShot(r.shot);
    shotrun::Frames(1);
    framework::Level* level = framework::Level::Instance.get();
    framework::AvatarBase* hero = framework::AvatarBase::mainAvatar.get();
    if (!level || !hero || level->gateList.size() != 4) return 1;
    shotrun::PrintPoint("hero", hero->transform()->position() + glm::vec3(0.f, 1.f, 0.f));
    const char* names[4] = {"rune", "open", "none", "closed"};  // N treasure, E normal, S nothing, W locked
    for (int i = 0; i < 4; ++i)
        if (level->gateList[i])
            shotrun::PrintPoint(names[i],
                                level->gateList[i]->transform()->position() + glm::vec3(0.f, 1.1f, 0.f));
    shotrun::PrintPoint("floor", level->centerPos() + glm::vec3(2.f, 0.f, 2.f));
    const bool ok = shotrun::ShotWritten();
    eng.Shutdown();
    return ok ? 0 : 1;
}
