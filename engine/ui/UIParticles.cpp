/*
 * Draws particle systems that hang under a UI element as quads in the UI's own screen batches.
 * This takes two steps: a recursive walk turns each enabled system into a record of its matrix,
 * placement, clip and alpha, and a second call expands one record into quads. The record holds a
 * plain pointer, so the system must still exist when its quads are built. The quads land at the
 * end of the batch list, so the order of the calls decides what covers what.
 */
#include "engine/ui/UIParticles.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/ParticleSystem.h"

namespace engine {

namespace {

// Scale applies first, then rotation, then translation: with position (10,0,0), no rotation and
// scale 2, the point (1,0,0) lands at (12,0,0).
glm::mat4 LocalMatrix(const Transform* t) {
    glm::mat4 m = glm::translate(glm::mat4(1.f), t->localPosition());
    m *= glm::mat4_cast(t->localRotation());
    return glm::scale(m, t->localScale());
}

}  // namespace

void CollectUIParticles(GameObject* go, const glm::mat4& parentToElement, const UIPlacement& place,
                        const std::optional<glm::vec4>& clip, float alpha, std::vector<UIParticleDraw>& out) {
    // An inactive object cuts off its whole subtree, whereas a disabled system below is skipped
    // alone and the walk still goes on to the children.
    if (!go || !go->activeSelf()) return;
    const glm::mat4 toElement = parentToElement * LocalMatrix(go->transform());
    for (ParticleSystem* ps : go->GetComponents<ParticleSystem>()) {
        if (!ps->enabled()) continue;
        ps->uiDrawnFrame = Time::frameCount();
        out.push_back({ps, toElement, place, clip, alpha});
    }
    for (Transform* child : go->transform()->children())
        CollectUIParticles(child->gameObject(), toElement, place, clip, alpha, out);
}

void AppendUIParticleQuads(const UIParticleDraw& d, std::vector<ScreenBatch>& batches) {
    const ParticleSystem& ps = *d.system;
    if (ps.particles().empty()) return;
    // World-space particles are taken relative to the system's own position.
    glm::mat4 m = d.toElement;
    const bool world = ps.simulationSpace == ParticleSimulationSpace::World;
    const glm::mat4 worldToSystem = world ? ps.transform()->worldToLocalMatrix() : glm::mat4(1.f);
    const float axisScale = glm::length(glm::vec3(m[0]));
    // Only the last batch may be joined; adding to an earlier one would put these quads beneath
    // whatever was appended since.
    const bool same = !batches.empty() && !batches.back().texture && !batches.back().renderTexture &&
                      !batches.back().desaturate && batches.back().clipRect == d.clip;
    if (!same) {
        batches.emplace_back();
        batches.back().clipRect = d.clip;
    }
    auto& verts = batches.back().vertices;
    for (const auto& p : ps.particles()) {
        const float life = std::clamp(p.age / p.lifetime, 0.f, 1.f);
        // With size 2, endSizeMultiplier 0.5 and half the life gone, this is 0.5 * 2 * 0.75 = 0.75
        // before both scales.
        const float half = 0.5f * p.size * glm::mix(1.f, ps.endSizeMultiplier, life) * ps.scale * axisScale;
        // The end colour is a factor that fades in from 1: an endColor.a of 0 at a quarter of the
        // life leaves 0.75 of the alpha.
        Color c(p.color.r * glm::mix(1.f, ps.endColor.r, life), p.color.g * glm::mix(1.f, ps.endColor.g, life),
                p.color.b * glm::mix(1.f, ps.endColor.b, life),
                p.color.a * glm::mix(1.f, ps.endColor.a, life) * d.alpha);
        const glm::vec4 local = world ? worldToSystem * glm::vec4(p.position, 1.f) : glm::vec4(p.position, 1.f);
        const glm::vec2 center(m * local);
        // Corners are offset after the transform, so a rotated system moves its particles' centres
        // but does not turn the quads.
        const glm::vec2 corners[4] = {center + glm::vec2(-half, -half), center + glm::vec2(half, -half),
                                      center + glm::vec2(half, half), center + glm::vec2(-half, half)};
        const glm::vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; ++k) verts.push_back({PlacementToScreen(d.place, corners[k]), uvs[k], c});
    }
}

}  // namespace engine
