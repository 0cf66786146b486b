/*
 * Adapts BombAvatar::Create to the monster skills' callback: the caller receives the bomb's game
 * object and is not called for a null bomb.
 */
#include "dungeon/MonsterBombsLink.h"

#include "dungeon/BombAvatar.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

void MonsterBombsLink::Light(glm::vec3 at, framework::AvatarBase* creator, OnCreate onCreate) {
    TAMBLE_PATCH(void, "Tamble.MonsterBombsLink.Light", this, at, creator, onCreate);
    BombAvatar::Create(at, creator, [onCreate = std::move(onCreate)](BombAvatar* bomb) {
        if (onCreate && bomb) onCreate(bomb->gameObject());
    });
}

}  // namespace Tamble
