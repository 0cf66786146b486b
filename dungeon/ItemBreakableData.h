/*
 * Holds what a room needs to know about a prop that still stands. Room makes the record on the
 * first entry, looks it up by id on later visits and erases it when the prop explodes, so a prop
 * without a record is taken as broken. The axis accessors work directly on pos and scale and keep
 * no copy of their own.
 */
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <string>

#include "engine/script/PatchSlot.h"

namespace Tamble {

// The saved record of one unbroken breakable prop of a room.
class ItemBreakableData {
public:
    std::optional<std::string> id;  // position key; absent until recorded
    glm::vec3 pos{0.0f};
    glm::vec3 scale{0.0f};
    // Picks the prop's own random stream. Room numbers the recorded props from 0 on the first
    // entry, so the third gets 2, and uses the same number when the prop breaks.
    int32_t randIndex = 0;

    float PosX() const {
        TAMBLE_PATCH(float, "Tamble.ItemBreakableData.PosX", this);
        return pos.x;
    }
    float PosY() const {
        TAMBLE_PATCH(float, "Tamble.ItemBreakableData.PosY", this);
        return pos.y;
    }
    float PosZ() const {
        TAMBLE_PATCH(float, "Tamble.ItemBreakableData.PosZ", this);
        return pos.z;
    }
    float scaleX() const {
        TAMBLE_PATCH(float, "Tamble.ItemBreakableData.scaleX", this);
        return scale.x;
    }
    float scaleY() const {
        TAMBLE_PATCH(float, "Tamble.ItemBreakableData.scaleY", this);
        return scale.y;
    }
    float scaleZ() const {
        TAMBLE_PATCH(float, "Tamble.ItemBreakableData.scaleZ", this);
        return scale.z;
    }
    void set_PosX(float v) {
        TAMBLE_PATCH(void, "Tamble.ItemBreakableData.set_PosX", this, v);
        pos.x = v;
    }
    void set_PosY(float v) {
        TAMBLE_PATCH(void, "Tamble.ItemBreakableData.set_PosY", this, v);
        pos.y = v;
    }
    void set_PosZ(float v) {
        TAMBLE_PATCH(void, "Tamble.ItemBreakableData.set_PosZ", this, v);
        pos.z = v;
    }
    void set_scaleX(float v) {
        TAMBLE_PATCH(void, "Tamble.ItemBreakableData.set_scaleX", this, v);
        scale.x = v;
    }
    void set_scaleY(float v) {
        TAMBLE_PATCH(void, "Tamble.ItemBreakableData.set_scaleY", this, v);
        scale.y = v;
    }
    void set_scaleZ(float v) {
        TAMBLE_PATCH(void, "Tamble.ItemBreakableData.set_scaleZ", this, v);
        scale.z = v;
    }
};

}  // namespace Tamble
