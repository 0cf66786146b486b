#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <string>

namespace Tamble {

// The saved record of one unbroken breakable prop of a room.
class ItemBreakableData {
public:
    std::optional<std::string> id;  // position key; absent until recorded
    glm::vec3 pos{0.0f};
    glm::vec3 scale{0.0f};
    int32_t randIndex = 0;

    float PosX() const { return pos.x; }
    float PosY() const { return pos.y; }
    float PosZ() const { return pos.z; }
    float scaleX() const { return scale.x; }
    float scaleY() const { return scale.y; }
    float scaleZ() const { return scale.z; }
    void set_PosX(float v) { pos.x = v; }
    void set_PosY(float v) { pos.y = v; }
    void set_PosZ(float v) { pos.z = v; }
    void set_scaleX(float v) { scale.x = v; }
    void set_scaleY(float v) { scale.y = v; }
    void set_scaleZ(float v) { scale.z = v; }
};

}  // namespace Tamble
