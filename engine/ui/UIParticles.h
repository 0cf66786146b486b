#pragma once

#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/RenderSystem.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class GameObject;
class ParticleSystem;

// A particle system below a UI element of a screen-space canvas: drawn with the UI, just above the
// graphics of the canvas's child (the window) that holds it, instead of by the cameras.
struct UIParticleDraw {
    ParticleSystem* system = nullptr;
    glm::mat4 toElement{1.f};  // the system's space to the UI element's local space
    UIPlacement place;         // the UI element the effect hangs under
    std::optional<glm::vec4> clip;
    float alpha = 1.f;
};

// Every enabled particle system on `go` (an object without a RectTransform) and below it; marks them
// as drawn by the UI this frame.
void CollectUIParticles(GameObject* go, const glm::mat4& parentToElement, const UIPlacement& place,
                        const std::optional<glm::vec4>& clip, float alpha, std::vector<UIParticleDraw>& out);
// The system's live particles as screen quads (white, tinted by each particle's colour).
void AppendUIParticleQuads(const UIParticleDraw& draw, std::vector<ScreenBatch>& batches);

}  // namespace engine
