#pragma once

#include "monsters/MonsterBombs.h"

namespace Tamble {

// The monster skills' bombs as the room's bomb avatar.
class MonsterBombsLink : public IMonsterBombs {
public:
    void Light(glm::vec3 at, framework::AvatarBase* creator, OnCreate onCreate) override;
};

}  // namespace Tamble
