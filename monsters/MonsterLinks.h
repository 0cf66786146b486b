#pragma once

#include <functional>
#include <glm/vec3.hpp>

namespace engine {
class GameObject;
}  // namespace engine
namespace framework {
class AvatarBase;
}

namespace Tamble {

// The bomb maker the monster skills light bombs through.
struct MonsterLinks {
    // BombAvatar::Create: a lit bomb at the position with the creature as its creator; `onCreate`
    // (may be empty) receives the bomb's object.
    std::function<void(glm::vec3 at, framework::AvatarBase* creator,
                       std::function<void(engine::GameObject* bomb)> onCreate)>
        createBomb;

    static MonsterLinks& Get();
};

}  // namespace Tamble
