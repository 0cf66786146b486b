/*
 * Rebuilds a line renderer's points in each late update, running from this object to a point above
 * the target, with the inner points shifted vertically.
 */
#include "framework/avatar/LightningBolt.h"

#include <cmath>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"

namespace framework {

void LightningBolt::Visit(engine::FieldVisitor& v) {
    v.Visit("segments", segments);
    v.Visit("jitter", jitter);
    v.Visit("height", height);
}

void LightningBolt::LateUpdate() {
    auto* line = GetComponent<engine::LineRenderer>();
    if (!line) line = gameObject()->AddComponent<engine::LineRenderer>();
    if (!endObject) {
        // Zero points clear the line, so a bolt drawn earlier does not stay visible once the
        // target is gone.
        line->SetPositionCount(0);
        return;
    }
    const glm::vec3 from = transform()->position();
    const glm::vec3 to = endObject->transform()->position() + glm::vec3(0.f, height, 0.f);
    const int n = segments < 1 ? 1 : segments;
    line->SetPositionCount(n + 1);
    // A flicker from the frame count, not the engine's random: replays stay identical.
    const float phase = static_cast<float>(engine::Time::frameCount() % 7);
    for (int i = 0; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        glm::vec3 p = from + (to - from) * t;
        // Both ends stay unshifted so the bolt remains attached. With jitter 0.2 on frame 9, phase
        // is 2 and point 1 moves by 0.2 * sin(4.3), about -0.18.
        if (i > 0 && i < n) p.y += jitter * std::sin(phase + static_cast<float>(i) * 2.3f);
        line->SetPosition(i, p);
    }
}

}  // namespace framework
