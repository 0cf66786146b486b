#pragma once

#include <glm/vec3.hpp>
#include <optional>
#include <string>

#include "engine/core/Transform.h"

namespace framework {

class SceneObjectExtension {
public:
    // Both throw std::invalid_argument for a null transform, before anything is read.
    static void SetPosition(engine::Transform* transform, const glm::vec3& position);
    // Replaces only the coordinates that are given; the others keep their current world value.
    static void SetPosition(engine::Transform* transform, std::optional<float> x, std::optional<float> y,
                            std::optional<float> z);
};

// Sums and text tests over collections.
class CollectionExtension {
public:
    // 0 plus func of every value, in the map's order, in single precision.
    template <class Map, class F>
    static float Sum(const Map& dic, F&& func) {
        float total = 0.f;
        for (const auto& [key, value] : dic) total += static_cast<float>(func(value));
        return total;
    }
    static bool isNullOrEmpty(const std::string* s) { return !s || s->empty(); }
    static bool isNullOrEmpty(const std::string& s) { return s.empty(); }
};

}  // namespace framework
