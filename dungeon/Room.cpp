#include "dungeon/Room.h"

#include "dungeon/Chapter.h"

namespace Tamble {

Room::Room(Vec p, int32_t id, const std::shared_ptr<Chapter>& owner) : pos(p), roomID(id), chapter(owner) {
    if (owner) difficulty = owner->difficulty();
}

}  // namespace Tamble
