#include "dungeon/Room.h"

#include "app/Game.h"
#include "dungeon/Chapter.h"
#include "engine/core/Time.h"

namespace Tamble {

Room::Room(Vec p, int32_t id, const std::shared_ptr<Chapter>& owner) : pos(p), roomID(id), chapter(owner) {
    if (owner) difficulty = owner->difficulty();
}

void Room::OnExit() {
    if (enterTime == 0.0f) return;  // left before its load finished
    const auto& game = Game::current();
    if (game && game->playDataStatistics)
        game->playDataStatistics->gameTime += static_cast<int64_t>(engine::Time::time() - enterTime);
    enterTime = 0.0f;
}

}  // namespace Tamble
