#pragma once

// Navigation meshes of level scenes: baked by the content builder, loaded with the level.
//
// Bundle entry: asset name NavMeshAssetName(level) == "<level>.navmesh", type "navmesh"
// (kNavMeshAssetType); the bytes are exactly what BakeLevelNavMesh produced.
//
// Object poses come from each object's "Transform" component (localPosition, localRotation as [x, y, z, w]
// or Euler degrees, localScale), or from a "transform" object (position, rotation, scale).
// Which objects of a level scene count (only active objects, inactive parents hide children):
//  - Walkable floor: a non-trigger "BoxCollider" on an object whose layer is "Floor" or "Ground"
//    (layer given by name, or by number resolved through engine::Layers). The top face of the box,
//    with the object's world transform applied, is the walking surface.
//  - Obstacles: every other non-trigger "BoxCollider", "SphereCollider" or "CapsuleCollider", unless
//    its object also has a non-kinematic "Rigidbody" (things that move are not baked); and every
//    "NavMeshObstacle" component (fields "center", "size": a box in the object's local space),
//    trigger or not. Obstacles cut the floor under them, widened by the agent radius.
//  - Everything else (triggers, renderers, lights) is ignored.
// The whole walkable surface is area "Walkable" (area index 0, mask bit 1).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

inline constexpr const char* kNavMeshAssetType = "navmesh";

inline std::string NavMeshAssetName(std::string_view levelName) {
    return std::string(levelName) + ".navmesh";
}

// Voxel and agent settings of a bake; the defaults suit the game's creatures.
struct NavBakeSettings {
    float cellSize = 0.1f;
    float cellHeight = 0.05f;
    float agentRadius = 0.3f;
    float agentHeight = 1.8f;
    float agentMaxClimb = 0.3f;
    float agentMaxSlope = 45.0f;
};

// Bakes the navigation mesh of one level scene (the scene's JSON text: {"name", "roots": [...]}).
// Returns false with a reason in *error for malformed JSON or a scene without walkable floor; a scene
// whose floor is wholly covered by obstacles still bakes (an empty mesh that answers no query).
bool BakeLevelNavMesh(std::string_view sceneJson, std::vector<std::uint8_t>& out,
                      std::string* error = nullptr, const NavBakeSettings& settings = {});

// Loader side, called when a level scene loads: checks the bytes and makes the mesh current for every
// query and agent. A bad blob is refused (false, reason in *error) and the current mesh is kept.
bool LoadLevelNavMesh(std::string_view levelName, std::span<const std::uint8_t> bytes,
                      std::string* error = nullptr);

// Called when a level scene unloads: drops the current mesh if it came from that level.
void UnloadLevelNavMesh(std::string_view levelName);

}  // namespace engine
