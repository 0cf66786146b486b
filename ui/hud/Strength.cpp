/*
 * Keeps a strength value that is spent on request, refilled at intervals by FixedUpdate and shown
 * on a slider as a fraction of strengthMax. CanUse only tests the cost and punches the bar on
 * refusal; nothing is deducted until ReduceStrength is called.
 */
#include "ui/hud/Strength.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/script/PatchSlot.h"
#include "engine/tween/DOTween.h"
#include "engine/tween/Shortcuts.h"
#include "engine/ui/RectTransform.h"
#include "ui/SingleWindow.h"
#include "ui/hud/HudFields.h"

namespace Tamble {

void Strength::Awake() {
    TAMBLE_PATCH(void, "Tamble.Strength.Awake", this);
    if (!slider) slider = GetComponent<engine::Slider>();
    // The layout names the bar's fill; the slider sizes it.
    if (slider && !slider->fillRect)
        if (engine::GameObject* fill = FindChildDeep(gameObject(), "Fill"))
            slider->fillRect = engine::RectTransform::Of(fill);
    ShowValue();
}

bool Strength::CanUse(float val) {
    TAMBLE_PATCH(bool, "Tamble.Strength.CanUse", this, val);
    if (val <= _strengthCur) return true;
    engine::Transform* t = slider ? slider->transform() : transform();
    // Finishes a punch still running, so repeated refusals start from the rest scale and don't
    // build up.
    engine::DOComplete(t);
    engine::DOPunchScale(t, glm::vec3(0.3f), 0.6f, 10, 1.f);
    return false;
}

void Strength::ReduceStrength(float val) {
    TAMBLE_PATCH(void, "Tamble.Strength.ReduceStrength", this, val);
    // A cost above the current value empties it: 50 from 30 leaves 0.
    _strengthCur = val > _strengthCur ? 0.f : _strengthCur - val;
    // Needed because a refill can overshoot: with a maximum of 100, spending 1 from 103 gives 102,
    // cut to 100.
    if (_strengthCur > strengthMax) _strengthCur = strengthMax;
    ShowValue();
}

void Strength::ShowValue() {
    TAMBLE_PATCH(void, "Tamble.Strength.ShowValue", this);
    if (slider) slider->SetValueWithoutNotify(_strengthCur / strengthMax);
}

void Strength::FixedUpdate() {
    TAMBLE_PATCH(void, "Tamble.Strength.FixedUpdate", this);
    Step(engine::Time::deltaTime());
}

void Strength::Step(float dt) {
    TAMBLE_PATCH(void, "Tamble.Strength.Step", this, dt);
    ShowValue();
    // Single-precision sum of the fixed steps, compared as it stands: at 0.02 s the sixth step refills.
    passedTime += dt;
    if (!(passedTime > 0.1f)) return;
    // The excess over 0.1 is dropped, not carried over, so steps of 0.02 s refill every 0.12 s.
    passedTime = 0.f;
    // Not clipped: the value may end up to addVal above the maximum.
    if (_strengthCur < strengthMax) _strengthCur += addVal;
    ShowValue();
}

void Strength::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.Strength.Visit", this, v);
    // When reading finds no object, slider is left as it was and Awake can still look for one on
    // its own object.
    VisitComponentRef(v, "slider", sliderRef_, slider);
    v.Visit("addVal", addVal);
    v.Visit("strengthMax", strengthMax);
}

}  // namespace Tamble
