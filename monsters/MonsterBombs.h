#pragma once

#include <functional>
#include <glm/vec3.hpp>

#include "framework/core/InterfaceSlot.h"

namespace engine {
class GameObject;
}  // namespace engine
namespace framework {
class AvatarBase;
}

namespace Tamble {

// The bombs the monster skills light: the room's bomb avatar, which the dungeon folder owns.
class IMonsterBombs {
public:
    using OnCreate = std::function<void(engine::GameObject* bomb)>;
    virtual ~IMonsterBombs() = default;
    // A lit bomb at `at` with the creature as its creator; `onCreate` (may be empty) receives its object.
    virtual void Light(glm::vec3 at, framework::AvatarBase* creator, OnCreate onCreate) = 0;
};

// Without the room's bombs: nothing is lit.
class NullMonsterBombs : public IMonsterBombs {
public:
    void Light(glm::vec3 at, framework::AvatarBase* creator, OnCreate onCreate) override;
};

using MonsterBombs = framework::InterfaceSlot<IMonsterBombs, NullMonsterBombs>;

}  // namespace Tamble
