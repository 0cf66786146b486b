#pragma once

#include <glm/vec3.hpp>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class MeshRenderer;
class Transform;
}  // namespace engine

namespace Tamble {

// A ground warning marker: a plane from the effects bundle, sized and tinted through its renderer's
// properties, lifted into a free height slot so overlapping markers do not flicker.
class SkillRange : public engine::MonoBehaviour {
public:
    struct SkillRangeData {
        glm::vec3 startPos{0.f};
        glm::vec3 dir{0.f, 0.f, 1.f};
        bool isLocal = false;
        float length = 5.f;
        float width = 1.f;
        engine::Color color{0.435f, 0.f, 0.098f, 1.f};
        float life = 3.f;
        bool followPlayer = false;
        engine::Ref<engine::Transform> followNode;
    };

    static SkillRange* AddSkillRange(const SkillRangeData& data);
    // Height slots of live markers, in thousandths of a unit.
    static std::vector<int>& m_UsedY();

    engine::Ref<engine::GameObject> m_Plane;
    engine::Ref<engine::MeshRenderer> m_Renderer;
    SkillRangeData m_Data;
    int m_InUseY = 0;

    void Delete();

    void Start() override;
    void OnDestroy() override;

private:
    void OnPlaneLoaded(engine::GameObject* plane);
    bool slotTaken_ = false;
};

// On the marker's plane asset: shapes the drawn rectangle from the renderer's "_Length" and "_Width"
// (the plane spans one unit along its forward axis from its origin).
class SkillRangePlane : public engine::MonoBehaviour {
public:
    void LateUpdate() override;
};

}  // namespace Tamble
