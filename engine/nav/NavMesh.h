#pragma once

// Navigation mesh data and queries (Detour), baked from plain triangle geometry (Recast).

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/nav/NavBake.h"

class dtNavMesh;
class dtNavMeshQuery;

namespace engine {

// Walkable floor triangles plus obstacles that cut the floor, in world space.
struct NavGeometry {
    std::vector<glm::vec3> floorVerts;
    std::vector<int> floorTris;  // three indices per triangle
    // Each obstacle is the set of points of its solid; its footprint is their convex hull on x/z,
    // between the lowest and highest point.
    std::vector<std::vector<glm::vec3>> obstacles;
};

enum class NavMeshPathStatus { PathComplete, PathPartial, PathInvalid };

class NavMeshPath {
public:
    std::vector<glm::vec3> corners;
    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;

    void ClearCorners() {
        corners.clear();
        status = NavMeshPathStatus::PathInvalid;
    }
    // Length of the polyline through the corners.
    float Length() const;
};

struct NavMeshHit {
    glm::vec3 position{0.0f};
    float distance = 0.0f;
    int mask = 0;
    bool hit = false;
};

// One loaded mesh with its query object. Built from baked bytes, which are checked before Detour sees them.
class NavMeshData {
public:
    ~NavMeshData();
    NavMeshData(const NavMeshData&) = delete;
    NavMeshData& operator=(const NavMeshData&) = delete;

    static std::shared_ptr<NavMeshData> FromBytes(std::span<const std::uint8_t> bytes,
                                                  std::string* error = nullptr);

    int polygonCount() const { return polyCount_; }
    glm::vec3 boundsMin() const { return bmin_; }
    glm::vec3 boundsMax() const { return bmax_; }

    bool SamplePosition(const glm::vec3& source, NavMeshHit& hit, float maxDistance, int areaMask) const;
    bool CalculatePath(const glm::vec3& from, const glm::vec3& to, int areaMask, NavMeshPath& path) const;

private:
    NavMeshData() = default;
    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    int polyCount_ = 0;
    glm::vec3 bmin_{0.0f}, bmax_{0.0f};
};

// Bakes plain geometry into navigation-mesh bytes (the form stored in bundles).
bool BakeNavMesh(const NavGeometry& geometry, std::vector<std::uint8_t>& out, std::string* error = nullptr,
                 const NavBakeSettings& settings = {});

// The current mesh of the loaded level, reached the way game code expects.
class NavMesh {
public:
    static constexpr int AllAreas = -1;
    static constexpr int kWalkableArea = 0;

    // "Walkable" is area 0; any other name is unknown (-1).
    static int GetAreaFromName(std::string_view name);

    // Nearest point of the mesh within maxDistance of source, on a polygon whose area is in areaMask.
    // A negative or infinite maxDistance searches without a limit.
    static bool SamplePosition(const glm::vec3& source, NavMeshHit& hit, float maxDistance, int areaMask);
    // Path between the mesh points nearest to from and to; false (and an invalid path) without a mesh or
    // when either end is off the mesh.
    static bool CalculatePath(const glm::vec3& from, const glm::vec3& to, int areaMask, NavMeshPath& path);

    static void SetCurrent(std::shared_ptr<NavMeshData> data, std::string levelName = {});
    static const std::shared_ptr<NavMeshData>& Current();
    static const std::string& CurrentLevel();
    static void Clear();
};

}  // namespace engine
