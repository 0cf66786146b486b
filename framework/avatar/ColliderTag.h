#pragma once

#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"

namespace framework {

// Marks a collider; the class list holds the enabled ones, each once.
class ColliderTag : public engine::MonoBehaviour {
public:
    static std::vector<engine::Ref<ColliderTag>> tags;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace framework
