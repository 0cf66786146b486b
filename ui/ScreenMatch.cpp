/*
 * Fits interface panels to the device's safe area by moving their left and right offsets. Each
 * component reads SafeAreaInput::Current in Awake and passes it to its static Match, which works
 * from its arguments alone. The two Match functions apply the same insets with opposite signs, so
 * a full-width child regains what its panel gave up.
 */
#include "ui/ScreenMatch.h"

#include "app/GameApp.h"
#include "app/services/SDKMgr.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/RectTransform.h"

namespace Tamble {

namespace {
// Interface units per screen pixel, and the two insets in pixels.
struct Insets {
    float scale, left, right;
};
// A rect 720 units high on a screen 1440 pixels high gives scale 0.5. A safe area starting at x
// 100 and 2700 wide on a 3000-pixel screen gives insets 100 and 200. A screen height of 0 gives
// scale 0 instead of a division by zero.
Insets InsetsOf(const engine::RectTransform& rt, const SafeAreaInput& in) {
    const float scale = in.screenHeight > 0 ? rt.rect().height / static_cast<float>(in.screenHeight) : 0.f;
    return {scale, in.safe.x, static_cast<float>(in.screenWidth) - (in.safe.width + in.safe.x)};
}
}  // namespace

SafeAreaInput SafeAreaInput::Current() {
    TAMBLE_PATCH(SafeAreaInput, "Tamble.SafeAreaInput.Current");
    SafeAreaInput in;
    // Never creates the manager: without one there is no bridge and nothing to adapt.
    engine::GameObject* go = engine::GameObject::Find("SDKMgr");
    if (SDKMgr* mgr = go ? go->GetComponent<SDKMgr>() : nullptr) {
        in.safe = mgr->QNSDK_GetSafeArea();
        in.needMatch = mgr->QNSDK_NeedMatchScreen();
    }
    if (GameApp* app = SDKMgr::App()) {
        in.screenWidth = app->GameScreenWidth();
        in.screenHeight = app->GameScreenHeight();
    }
    return in;
}

void ScreenMatch::Match(engine::RectTransform& rt, const SafeAreaInput& in, bool forceNoMatch) {
    TAMBLE_PATCH(void, "Tamble.ScreenMatch.Match", rt, in, forceNoMatch);
    if (forceNoMatch || !in.needMatch) return;
    const Insets i = InsetsOf(rt, in);
    // Insets of 100 and 200 pixels at scale 0.5 become offsets 50 and -100; the right one is
    // negative because inwards is towards smaller x. The vertical offsets are overwritten with 0.
    rt.SetOffsetMin({i.left * i.scale, 0.f});
    rt.SetOffsetMax({-(i.right * i.scale), 0.f});
}

void ScreenMatch::Awake() {
    TAMBLE_PATCH(void, "Tamble.ScreenMatch.Awake", this);
    Match(*engine::RectTransform::Ensure(gameObject()), SafeAreaInput::Current(), forceNoMatch);
}

void ScreenMatch::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.ScreenMatch.Visit", this, v);
    v.Visit("forceNoMatch", forceNoMatch);
}

void ScreenMatchChildFull::Match(engine::RectTransform& rt, const SafeAreaInput& in) {
    TAMBLE_PATCH(void, "Tamble.ScreenMatchChildFull.Match", rt, in);
    if (!in.needMatch) return;
    // Exactly 1: only a child stretched to its panel's right edge is widened.
    if (rt.anchorMax.x != 1.f) return;
    const Insets i = InsetsOf(rt, in);
    // Widening starts from the child's own offsets, so its margins and vertical placement survive:
    // 0 and 0 become -50 and 100 with the same insets.
    const glm::vec2 mn = rt.offsetMin(), mx = rt.offsetMax();
    rt.SetOffsetMin({mn.x - i.left * i.scale, mn.y});
    rt.SetOffsetMax({mx.x + i.right * i.scale, mx.y});
}

void ScreenMatchChildFull::Awake() {
    TAMBLE_PATCH(void, "Tamble.ScreenMatchChildFull.Awake", this);
    Match(*engine::RectTransform::Ensure(gameObject()), SafeAreaInput::Current());
}

}  // namespace Tamble
