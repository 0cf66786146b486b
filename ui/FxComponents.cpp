/*
 * Drives small visual effects attached to game objects: turning towards or along a direction,
 * fading and tinting models, blinking outlines and updating projected markers. Setup happens in
 * Awake or Start, which gather renderers or materials into members that Update or the tweens then
 * work from. Fades and tints write the materials' "_Color", while the outline blink goes through
 * property blocks, where two tweens share one block per renderer. The projector components compare
 * their public values with inner copies and write to the material when the difference reaches a
 * threshold. Destruction is guarded by flags and Ref tests, because callbacks and updates can come
 * after a target is gone.
 */
#include "ui/FxComponents.h"

#include <cmath>
#include <string>
#include <type_traits>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Projector.h"
#include "engine/render/Renderer.h"
#include "engine/script/PatchSlot.h"
#include "engine/tween/DOTween.h"

namespace Tamble {

namespace {

// True when at least one channel, alpha included, differs by t or more. The projector components
// pass 0.00390625, which is 1/256, so a single 8-bit colour step (1/255, about 0.0039216) already
// counts as a move.
bool ColorMoved(const engine::Color& a, const engine::Color& b, float t) {
    return std::fabs(a.r - b.r) >= t || std::fabs(a.g - b.g) >= t || std::fabs(a.b - b.b) >= t ||
           std::fabs(a.a - b.a) >= t;
}

// Shadow objects are recognised by name alone: "Shadow" anywhere in it, case-sensitive. Renaming
// such an object makes ChangeColor tint it.
bool IsShadow(engine::Renderer* r) { return r->gameObject()->name.find("Shadow") != std::string::npos; }

// A property of a renderer's property block, tweened in place from its current block value.
template <class V>
engine::TweenPtr TweenBlock(engine::Renderer* r, const std::string& prop, V to, float d) {
    // The closures outlive this call, so they hold a Ref and test it on each use instead of
    // keeping the bare pointer.
    engine::Ref<engine::Renderer> ref(r);
    auto get = [ref, prop]() -> V {
        engine::MaterialPropertyBlock b;
        if (ref) ref->GetPropertyBlock(b);
        if constexpr (std::is_same_v<V, float>)
            return b.GetFloat(prop, 0.f);
        else
            return b.GetColor(prop, engine::Color::white());
    };
    auto set = [ref, prop](const V& v) {
        if (!ref) return;
        engine::MaterialPropertyBlock b;
        // The current block is read before one property is changed. The colour and width tweens of
        // OutLineBlink run on the same renderer, and writing a fresh block would discard the other
        // tween's value.
        ref->GetPropertyBlock(b);
        if constexpr (std::is_same_v<V, float>)
            b.SetFloat(prop, v);
        else
            b.SetColor(prop, v);
        ref->SetPropertyBlock(b);
    };
    auto t = engine::DOTween::To<V>(get, set, to, d);
    t->SetTarget(r, [ref] { return static_cast<bool>(ref); });
    return t;
}

void SetBlock(engine::Renderer* r, engine::Color outline, float width) {
    engine::MaterialPropertyBlock b;
    r->GetPropertyBlock(b);
    b.SetColor("_OutlineColor", outline);
    b.SetFloat("_Outline", width);
    r->SetPropertyBlock(b);
}

}  // namespace

void billboard::Update() {
    TAMBLE_PATCH(void, "Tamble.billboard.Update", this);
    if (engine::Camera* cam = engine::Camera::main()) transform()->LookAt(cam->transform()->position());
}

void YBillboard::Start() {
    TAMBLE_PATCH(void, "Tamble.YBillboard.Start", this);
    cacheTrans = transform();
    // The camera is looked up once. Without a main camera at this moment the reference stays empty
    // and Update returns early.
    if (engine::Camera* cam = engine::Camera::main()) cacheCameraTrans = cam->transform();
}

void YBillboard::Update() {
    TAMBLE_PATCH(void, "Tamble.YBillboard.Update", this);
    if (!IsUpdate || !cacheTrans || !cacheCameraTrans) return;
    const glm::vec3 cam = cacheCameraTrans->eulerAngles();
    // It is the camera that gets rotated here, not this object. With the camera at (30, 45, 0) and
    // this object's roll at 10, the camera ends at (30, 45, 10).
    cacheCameraTrans->SetEulerAngles({cam.x, cam.y, cacheTrans->eulerAngles().z});
}

void LookAt::Update() {
    TAMBLE_PATCH(void, "Tamble.LookAt.Update", this);
    // A zero vector gives no direction to face, so the rotation is left alone.
    if (glm::dot(lookAt, lookAt) <= 0.f) return;
    // The target point is offset from the object's own position, which makes the facing depend on
    // the direction only and not on where the object stands.
    transform()->LookAt(transform()->position() + lookAt);
}

void LookAt::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.LookAt.Visit", this, v);
    v.Visit("lookAt", lookAt);
}

void BlendDisappear::Start() {
    TAMBLE_PATCH(void, "Tamble.BlendDisappear.Start", this);
    std::string names;
    for (engine::MeshRenderer* r : gameObject()->GetComponentsInChildren<engine::MeshRenderer>(false)) {
        mrs.emplace_back(r);
        names += (names.empty() ? "" : ", ") + r->gameObject()->name;
    }
    engine::Log::Info("BlendDisappear" + std::string("[") + names + "]");
}

void BlendDisappear::Update() {
    TAMBLE_PATCH(void, "Tamble.BlendDisappear.Update", this);
    if (!dead) return;
    // Half a unit of alpha per second: from 1 the fade reaches 0 after two seconds, whatever the
    // frame rate.
    color.a -= 0.5f * engine::Time::deltaTime();
    // The whole colour is written, not just its alpha, so the red, green and blue of this
    // component replace those of each material.
    for (auto& r : mrs)
        if (r) r->material()->SetColor("_Color", color);
    if (color.a <= 0.f) {
        dead = false;
        engine::Destroy(gameObject());
    }
}

// Removes the other ChangeColor components of this object at once, so that two of them do not pull
// the same colour towards different targets. Those on parents or children are not touched.
void ChangeColor::Awake() {
    TAMBLE_PATCH(void, "Tamble.ChangeColor.Awake", this);
    std::vector<ChangeColor*> others;
    for (ChangeColor* c : gameObject()->GetComponents<ChangeColor>())
        if (c != this) others.push_back(c);
    for (ChangeColor* c : others) engine::DestroyImmediate(c);
}

void ChangeColor::Start() {
    TAMBLE_PATCH(void, "Tamble.ChangeColor.Start", this);
    // Without a target there is nothing to do, and a zero time would be a division by zero in the
    // speeds below.
    if (!dstColor || time == 0.f) {
        // The flag makes Update return early should it still run before the removal takes effect.
        removing_ = true;
        engine::Destroy(this);
        return;
    }
    for (engine::Renderer* r : gameObject()->GetComponentsInChildren<engine::Renderer>(true)) {
        // Shadows are stored as well, which is why Update has to test for them again.
        renders.emplace_back(r);
        if (IsShadow(r)) continue;
        // The last renderer's colour decides the speeds for all of them.
        const engine::Color cur = r->material()->GetColor("_Color");
        // Speeds are signed units per second. Going from red 0.2 to 1.0 in 0.5 seconds gives 1.6,
        // and the way back gives -1.6.
        speedR = (dstColor->r - cur.r) / time;
        speedG = (dstColor->g - cur.g) / time;
        speedB = (dstColor->b - cur.b) / time;
    }
    if (speedR == 0.f) {
        removing_ = true;
        engine::Destroy(this);
    }
}

void ChangeColor::Update() {
    TAMBLE_PATCH(void, "Tamble.ChangeColor.Update", this);
    if (removing_ || !dstColor) return;
    const float dt = engine::Time::deltaTime();
    bool arrived = false;
    for (auto& ref : renders) {
        engine::Renderer* r = ref.get();
        if (!r || IsShadow(r)) continue;
        engine::Material* m = r->material();
        engine::Color c = m->GetColor("_Color");
        const float red = c.r + speedR * dt;
        // Red alone decides arrival, and the sign of its speed picks the comparison: a rising
        // value must reach the target from below, a falling one from above.
        const bool here = speedR > 0.f ? red >= dstColor->r : red <= dstColor->r;
        if (here) arrived = true;
        if (arrived) {
            // The exact target is written in place of the stepped value, which may have gone past
            // it. Alpha stays the material's own in both branches.
            m->SetColor("_Color", engine::Color(dstColor->r, dstColor->g, dstColor->b, c.a));
        } else {
            m->SetColor("_Color", engine::Color(red, c.g + speedG * dt, c.b + speedB * dt, c.a));
        }
    }
    if (arrived) {
        removing_ = true;
        engine::Destroy(this);
    }
}

void ChangeColor::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.ChangeColor.Visit", this, v);
    // A template without a target leaves none: a negative colour stands for "no target" on the way.
    const engine::Color unset(-1.f, -1.f, -1.f, -1.f);
    engine::Color target = dstColor.value_or(unset);
    v.Visit("dstColor", target);
    if (v.reading()) {
        // Alpha is not tested, and zero is accepted, so black is a valid target while one negative
        // red, green or blue clears it.
        if (target.r >= 0.f && target.g >= 0.f && target.b >= 0.f)
            dstColor = target;
        else
            dstColor.reset();
    }
    v.Visit("time", time);
}

// Accepts null, so callers can hand over r.get() without a test of their own.
bool OutLineBlink::IsOutlined(engine::Renderer* r) {
    TAMBLE_PATCH(bool, "Tamble.OutLineBlink.IsOutlined", r);
    return r && r->sharedMaterial() && r->sharedMaterial()->shader() &&
           r->sharedMaterial()->shader()->name == "Outlined/Diffuse";
}

void OutLineBlink::Awake() {
    TAMBLE_PATCH(void, "Tamble.OutLineBlink.Awake", this);
    for (engine::Renderer* r : gameObject()->GetComponentsInChildren<engine::Renderer>(true)) rList.emplace_back(r);
    // Gives the block its starting yellow and 0.03 width before the tweens are made, since
    // TweenBlock reads its start values from the block.
    for (auto& r : rList)
        if (IsOutlined(r.get())) SetBlock(r.get(), engine::Color(1.f, 0.92f, 0.016f, 1.f), 0.03f);
    for (auto& r : rList) {
        if (!IsOutlined(r.get())) continue;
        auto c = TweenBlock(r.get(), "_OutlineColor", engine::Color(1.f, 0.f, 0.f, 1.f), 0.15f);
        // Minus one loops without end and Yoyo reverses each pass: 0.15 seconds to red and 0.15
        // back, a full blink every 0.3 seconds. The width swings between 0.03 and 0.05 in the same
        // time.
        c->SetAutoKill(false).SetLoops(-1, engine::LoopType::Yoyo);
        auto w = TweenBlock(r.get(), "_Outline", 0.05f, 0.15f);
        w->SetAutoKill(false).SetLoops(-1, engine::LoopType::Yoyo);
        tweenerList.push_back(c);
        tweenerList.push_back(w);
    }
}

void OutLineBlink::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.OutLineBlink.OnDestroy", this);
    for (auto& r : rList)
        if (IsOutlined(r.get())) SetBlock(r.get(), engine::Color(0.f, 0.f, 0.f, 1.f), 0.03f);
    // The tweens loop endlessly and do not kill themselves, so the list is kept to end them
    // together with the component.
    for (auto& t : tweenerList)
        if (t) t->Kill(true);
    tweenerList.clear();
}

void ProjectorsControl::Awake() {
    TAMBLE_PATCH(void, "Tamble.ProjectorsControl.Awake", this);
    if (!projector) projector = gameObject()->GetComponent<engine::Projector>();
    if (!projector || !projector->sharedMaterial()) return;
    const engine::Material& shared = *projector->sharedMaterial();
    // The projector gets its own copy of the material, so changes made here do not show on other
    // users of the shared one. The inner values start from what that copy holds.
    projectorMat = std::make_shared<engine::Material>(engine::Shader::Find(shared.shader()->name));
    projectorMat->CopyPropertiesFrom(shared);
    projector->SetSharedMaterial(projectorMat);
    innerColor = projectorMat->GetColor("_Color");
    innerArg = projectorMat->GetVector("_Args");
    innerTexture = projectorMat->GetTexture("_ShadowTex");
}

void ProjectorsControl::Update() {
    TAMBLE_PATCH(void, "Tamble.ProjectorsControl.Update", this);
    if (!enableAnim || !projectorMat) return;
    if (ColorMoved(color, innerColor, colorT)) {
        projectorMat->SetColor("_Color", color);
        innerColor = color;
    }
    // The comparison is with the last written value, not last frame's, so slow drift adds up. With
    // an accuracy of 0.01 and 1.0 written, 1.005 is held back and 1.012 goes through. Both numbers
    // share one vector, whose z and w are carried over.
    if (std::fabs(falloff - innerArg.x) >= argAccuracy || std::fabs(amplify - innerArg.y) > argAccuracy) {
        innerArg = {falloff, amplify, innerArg.z, innerArg.w};
        projectorMat->SetVector("_Args", innerArg);
    }
    // A null texture leaves the material's present one in place.
    if (texture && texture != innerTexture) {
        projectorMat->SetTexture("_ShadowTex", texture);
        innerTexture = texture;
    }
}

void ProjectorsControl::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.ProjectorsControl.Visit", this, v);
    v.Visit("enableAnim", enableAnim);
    v.Visit("color", color);
    v.Visit("falloff", falloff);
    v.Visit("amplify", amplify);
    v.Visit("argAccuracy", argAccuracy);
}

void ShapeProjectorsControl::Awake() {
    TAMBLE_PATCH(void, "Tamble.ShapeProjectorsControl.Awake", this);
    if (!projector) projector = gameObject()->GetComponent<engine::Projector>();
    if (!projector || !projector->sharedMaterial()) return;
    // No copy is made here, unlike in ProjectorsControl: writes go to the shared material and show
    // wherever else it is used.
    projectorMat = projector->sharedMaterial();
    innerTintColor = projectorMat->GetColor("_TintColor");
    innerOutlineColor = projectorMat->GetColor("_OutlineColor");
    innerArg = projectorMat->GetVector("_Arg");
    // The angle is optional in the shader, so it is read and written only if the material has the
    // property.
    hasAngle = projectorMat->HasProperty("_Angle");
    if (hasAngle) innerAngle = projectorMat->GetFloat("_Angle");
}

void ShapeProjectorsControl::Update() {
    TAMBLE_PATCH(void, "Tamble.ShapeProjectorsControl.Update", this);
    if (!enableAnim || !projectorMat) return;
    if (ColorMoved(tintColor, innerTintColor, colorT)) {
        projectorMat->SetColor("_TintColor", tintColor);
        innerTintColor = tintColor;
    }
    if (ColorMoved(outlineColor, innerOutlineColor, colorT)) {
        projectorMat->SetColor("_OutlineColor", outlineColor);
        innerOutlineColor = outlineColor;
    }
    if (std::fabs(colorTransition - innerArg.x) >= argAccuracy || std::fabs(colorScale - innerArg.y) > argAccuracy ||
        std::fabs(outlineWidth - innerArg.z) > argAccuracy || std::fabs(outlineScale - innerArg.w) > argAccuracy) {
        // The order is fixed by the comparisons above: x transition, y colour scale, z outline
        // width, w outline scale. A change in one sends all four.
        innerArg = {colorTransition, colorScale, outlineWidth, outlineScale};
        projectorMat->SetVector("_Arg", innerArg);
    }
    // The angle is compared with the value read at creation, which is never updated.
    if (hasAngle && std::fabs(angle - innerAngle) >= argAccuracy) projectorMat->SetFloat("_Angle", angle);
}

void ShapeProjectorsControl::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.ShapeProjectorsControl.Visit", this, v);
    v.Visit("enableAnim", enableAnim);
    v.Visit("tintColor", tintColor);
    v.Visit("outlineColor", outlineColor);
    v.Visit("colorTransition", colorTransition);
    v.Visit("colorScale", colorScale);
    v.Visit("outlineWidth", outlineWidth);
    v.Visit("outlineScale", outlineScale);
    // Visited even for a material without "_Angle", where Update leaves the value unused.
    v.Visit("angle", angle);
    v.Visit("argAccuracy", argAccuracy);
}

}  // namespace Tamble
