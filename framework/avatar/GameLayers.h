#pragma once

namespace framework {

// The game's physics layers. Register() names them (idempotent) and sets the collision matrix:
// flying creatures pass over obstacles that stop walking ones.
struct GameLayers {
    static constexpr const char* kAvatar = "Avatar";
    static constexpr const char* kAvatarFly = "AvatarFly";
    static constexpr const char* kAvatarBig = "AvatarBig";
    static constexpr const char* kObstacle = "Obstacle";
    static constexpr const char* kFloor = "Floor";
    static constexpr const char* kGate = "Gate";
    static constexpr const char* kBomb = "Bomb";
    static constexpr const char* kSceneItem = "SceneItem";
    static constexpr const char* kTrap = "Trap";
    static constexpr const char* kHitBox = "HitBox";
    // The fragments of a broken prop.
    static constexpr const char* kBreakable = "Breakable";
    static void Register();
};

}  // namespace framework
