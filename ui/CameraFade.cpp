/*
 * Keeps one overlay colour and hands it to the renderer, which is shared state outside this
 * component. StartFade stores a target and a change per second, and Update moves the current
 * colour by that change until it lands, then raises onFadeEnd. Colour changes go through
 * SetTexture, which updates the one-pixel texture and calls Draw to publish the colour.
 */
#include "ui/CameraFade.h"

#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/render/RenderSystem.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

void CameraFade::Awake() {
    TAMBLE_PATCH(void, "Tamble.CameraFade.Awake", this);
    m_FadeTexture = std::make_shared<engine::Texture>(1, 1, m_CurrentScreenOverlayColor);
    SetTexture(m_CurrentScreenOverlayColor);
}

void CameraFade::SetTexture(engine::Color c) {
    TAMBLE_PATCH(void, "Tamble.CameraFade.SetTexture", this, c);
    // The texture exists only from Awake on; a colour set earlier is kept in the field, and Awake
    // builds the texture from it.
    if (m_FadeTexture) m_FadeTexture->SetPixel(0, 0, c);
    Draw();
}

void CameraFade::Draw() {
    TAMBLE_PATCH(void, "Tamble.CameraFade.Draw", this);
    engine::RenderSystem::Instance().overlayColor =
        m_CurrentScreenOverlayColor.a > 0.f ? m_CurrentScreenOverlayColor : engine::Color::clear();
}

void CameraFade::SetScreenOverlayColor(engine::Color color) {
    TAMBLE_PATCH(void, "Tamble.CameraFade.SetScreenOverlayColor", this, color);
    m_CurrentScreenOverlayColor = color;
    SetTexture(color);
}

void CameraFade::StartFade(engine::Color target, float fadeDuration) {
    TAMBLE_PATCH(void, "Tamble.CameraFade.StartFade", this, target, fadeDuration);
    // Sets the colour at once and keeps the divisions below away from zero. This branch doesn't
    // set isFading, on which onFadeEnd depends.
    if (fadeDuration <= 0.f) {
        SetScreenOverlayColor(target);
        return;
    }
    isFading = true;
    m_TargetScreenOverlayColor = target;
    const engine::Color& c = m_CurrentScreenOverlayColor;
    // Change per second: alpha from 0 to 1 in 2 seconds gives 0.5.
    m_DeltaColor = engine::Color((target.r - c.r) / fadeDuration, (target.g - c.g) / fadeDuration,
                                 (target.b - c.b) / fadeDuration, (target.a - c.a) / fadeDuration);
}

// Colours compare as equal when every channel is within the platform's tolerance.
static bool SameColor(const engine::Color& a, const engine::Color& b) {
    float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
    return dr * dr + dg * dg + db * db + da * da < 9.99999944e-11f;
}

void CameraFade::Update() {
    TAMBLE_PATCH(void, "Tamble.CameraFade.Update", this);
    engine::Color& cur = m_CurrentScreenOverlayColor;
    if (!SameColor(cur, m_TargetScreenOverlayColor)) {
        float dt = engine::Time::deltaTime();
        // Arrival is judged by alpha alone. The small allowance lets the last step of a fade land on the
        // target instead of stopping a rounding error short of it.
        if (std::abs(cur.a - m_TargetScreenOverlayColor.a) < std::abs(m_DeltaColor.a) * dt + 1e-6f) {
            // At 0.5 alpha per second and a 0.02 s frame, the fade lands once less than about 0.01
            // is left. Colours of equal alpha land on the first Update, whatever the duration.
            cur = m_TargetScreenOverlayColor;
            m_DeltaColor = engine::Color(0, 0, 0, 0);
        } else {
            cur = engine::Color(cur.r + m_DeltaColor.r * dt, cur.g + m_DeltaColor.g * dt,
                                cur.b + m_DeltaColor.b * dt, cur.a + m_DeltaColor.a * dt);
        }
        SetTexture(cur);
    } else if (isFading) {
        // Runs one Update after the landing. The flag is cleared before the event, so a handler
        // can start the next fade without having its flag wiped.
        isFading = false;
        onFadeEnd.Invoke();
    }
    Draw();
}

void CameraFade::OnDisable() {
    TAMBLE_PATCH(void, "Tamble.CameraFade.OnDisable", this);
    // The overlay belongs to the renderer and would stay on screen after this component stops
    // drawing. The colour fields are kept, so Update shows them again once it is enabled.
    engine::RenderSystem::Instance().overlayColor = engine::Color::clear();
}

}  // namespace Tamble
