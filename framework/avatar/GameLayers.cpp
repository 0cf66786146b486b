#include "framework/avatar/GameLayers.h"

#include "engine/core/Layers.h"
#include "engine/physics/Physics.h"

namespace framework {

void GameLayers::Register() {
    // Fixed numbers, so that level files may name layers by number too.
    const char* names[] = {kAvatar, kAvatarFly, kAvatarBig, kObstacle, kFloor,
                           kGate,   kBomb,      kSceneItem, kTrap,     kHitBox, kBreakable};
    int layer = 8;
    for (const char* n : names) {
        if (engine::Layers::NameToLayer(n) < 0) engine::Layers::Set(layer, n);
        ++layer;
    }
    engine::Physics::IgnoreLayerCollision(engine::Layers::NameToLayer(kAvatarFly),
                                          engine::Layers::NameToLayer(kObstacle));
    // Hit volumes look for creatures; the floor under them is no touch (a rolling ball would burst on it).
    engine::Physics::IgnoreLayerCollision(engine::Layers::NameToLayer(kHitBox),
                                          engine::Layers::NameToLayer(kFloor));
}

}  // namespace framework
