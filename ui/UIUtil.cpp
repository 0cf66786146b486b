/*
 * Helpers for UI elements: playing effects under them, adding children, and converting positions
 * between world, screen and canvas. An effect lives in a holder object listed by a controller on
 * the element; PlayFX creates or reuses the holder, loads the template, and fills the holder when
 * the load answers, while StopFX destroys the listed holders. The position methods share one
 * convention, canvas coordinates with the origin in the middle, and go through PosScreen2Canvas
 * one way and PosCanvas2Screen the other.
 */
#include "ui/UIUtil.h"

#include <algorithm>

#include "app/GameApp.h"
#include "engine/assets/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/PackagedResources.h"
#include "engine/render/Renderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "framework/avatar/AvatarResourceBase.h"
#include "framework/avatar/EffectTimers.h"
#include "framework/core/Util.h"
#include "ui/TemplateSource.h"

namespace Tamble {

namespace {

// A UI object's position in its parent's space as the layout sees it: its pivot relative to the
// parent's pivot (anchors included); a plain object's local position.
glm::vec2 LocalPos(engine::Transform* t) {
    engine::Transform* parent = t->parent();
    auto* rt = engine::RectTransform::Of(t->gameObject());
    auto* prt = parent ? engine::RectTransform::Of(parent->gameObject()) : nullptr;
    // Without a rect on both the object and its parent there are no anchors to resolve, so the
    // plain local position serves.
    if (!rt || !prt) return glm::vec2(t->localPosition());
    engine::UIPlacement pp = prt->Place();
    engine::UIPlacement cp = engine::PlaceChild(pp, *rt);
    // Takes the child's origin into the common target space and back through the inverse of the
    // parent's placement, which leaves it in the parent's own space.
    glm::vec4 p = glm::inverse(pp.toTarget) * cp.toTarget * glm::vec4(0.f, 0.f, 0.f, 1.f);
    return {p.x, p.y};
}

glm::vec2 CanvasSizeOf(engine::Canvas* canvas) {
    if (auto* rt = engine::RectTransform::Of(canvas->gameObject())) return rt->rect().size();
    return canvas->canvasSize();
}

}  // namespace

void UIFXListener::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.UIFXListener.OnDestroy", this);
    // The end of an effect is reported by destruction, so the callback fires whether the timer ran
    // out or something else removed the object.
    if (onFXEnd) onFXEnd();
}

void UIFX::BindAnimator(UIFXListener::OnFXEnd onEnd) {
    TAMBLE_PATCH(void, "Tamble.UIFX.BindAnimator", this, onEnd);
    auto* timer = gameObject()->GetComponentInChildren<framework::DestroyTimer>(true);
    // Without a destroy timer in the effect no listener is added, so onEnd does not fire for it.
    if (!timer) return;
    timer->gameObject()->AddComponent<UIFXListener>()->onFXEnd = std::move(onEnd);
}

void UIFXController::OnResourceLoaded() {
    TAMBLE_PATCH(void, "Tamble.UIFXController.OnResourceLoaded", this);
    auto* canvas = gameObject()->GetComponentInParent<engine::Canvas>();
    if (!canvas) return;
    // The order follows the canvas: with the canvas at 10 the effect's renderers get 11. The false
    // argument leaves inactive objects out of the search.
    for (engine::Renderer* r : gameObject()->GetComponentsInChildren<engine::Renderer>(false))
        r->sortingOrder = canvas->sortingOrder + 1;
}

engine::GameObject* UIUtil::PlayFX(engine::GameObject* go, const std::string& name, EFX_PLAYMODE mode,
                                   UIFXListener::OnFXEnd onEnd) {
    TAMBLE_PATCH(engine::GameObject*, "Tamble.UIUtil.PlayFX", go, name, mode, onEnd);
    if (!go) return nullptr;
    auto* controller = go->GetComponent<UIFXController>();
    engine::GameObject* holder = nullptr;
    if (!controller) {
        controller = go->AddComponent<UIFXController>();
        controller->mode = mode;
        controller->fxName = name;
    } else {
        // Destroyed holders leave empty references behind. They are removed first, so that a loop
        // whose holder is gone can start again instead of counting as running.
        std::erase_if(controller->fxList, [](const engine::Ref<engine::GameObject>& h) { return !h; });
        if (!controller->fxList.empty()) {
            switch (controller->mode) {  // the first request's mode decides
                case LOOP:
                    // A loop already has a holder, so the request is ignored and the caller gets
                    // null.
                    return nullptr;
                case ONCE_EXCLUSIVE:
                    // StopFX empties the list and holder stays null, so a fresh one is created
                    // below.
                    StopFX(go);
                    break;
                case ONCE_NONEXCLUSIVE:
                    // A holder with no children has no effect object under it and is reused, which
                    // keeps repeated plays from piling up holders.
                    for (auto& h : controller->fxList)
                        if (h && h->transform()->childCount() == 0) {
                            holder = h.get();
                            break;
                        }
                    break;
            }
        }
    }
    if (!holder) {
        holder = engine::GameObject::Create("UIFxGO", go->scene());
        holder->transform()->SetParent(go->transform(), false);
        holder->transform()->SetLocalPosition({0.f, 0.f, -15.f});
        // The enlargement sits on the holder, so the effect itself can be reset to scale 1 once it
        // is loaded.
        holder->transform()->SetLocalScale({107.f, 107.f, 107.f});
        holder->AddComponent<UIFX>();
        controller->fxList.emplace_back(holder);
    }
    // The element may be destroyed before the load answers; these references then test false,
    // where raw pointers would dangle.
    engine::Ref<engine::GameObject> holderRef(holder);
    engine::Ref<UIFXController> controllerRef(controller);
    // A missing template never calls back: the holder stays empty in the list.
    TemplateSource::Load(
        kFxBundle, name, [holderRef, controllerRef, onEnd](std::shared_ptr<const engine::Template> tpl) {
            if (!holderRef || !tpl) return;
            engine::GameObject* fx = engine::Instantiate(*tpl, holderRef->transform());
            if (!fx) return;
            framework::Util::RefreshShaderForEditor(fx);
            fx->transform()->SetLocalPosition(glm::vec3(0.f));
            fx->transform()->SetLocalScale(glm::vec3(1.f));
            // Layer and sorting order are set after Instantiate, because both walk the children
            // that exist at that moment.
            framework::Util::SetLayerRecursively(holderRef.get(), "UI");
            if (controllerRef) controllerRef->OnResourceLoaded();
            if (onEnd) {
                if (auto* uifx = holderRef->GetComponent<UIFX>())
                    uifx->BindAnimator(onEnd);
                else
                    engine::Log::Error("fx 为空！！！");
            }
        });
    // The holder may still be empty here, since the effect is added when the load answers.
    return holder;
}

void UIUtil::PlayFX(engine::Component* comp, const std::string& name, EFX_PLAYMODE mode) {
    TAMBLE_PATCH(void, "Tamble.UIUtil.PlayFX", comp, name, mode);
    if (comp) PlayFX(comp->gameObject(), name, mode, nullptr);
}

void UIUtil::StopFX(engine::GameObject* go) {
    TAMBLE_PATCH(void, "Tamble.UIUtil.StopFX", go);
    if (!go) return;
    auto* controller = go->GetComponent<UIFXController>();
    if (!controller) return;
    for (auto& h : controller->fxList)
        if (h) engine::Destroy(h.get());
    // Destroying the objects does not shorten the vector, so the entries are cleared separately.
    controller->fxList.clear();
}

engine::GameObject* UIUtil::AddChild(engine::GameObject* parent, const engine::Template* tpl) {
    TAMBLE_PATCH(engine::GameObject*, "Tamble.UIUtil.AddChild", parent, tpl);
    if (!parent || !tpl) return nullptr;
    engine::GameObject* go = engine::Instantiate(*tpl, parent->transform());
    if (!go) return nullptr;
    go->transform()->SetLocalPosition(glm::vec3(0.f));
    // glm's quaternion constructor takes w first, so this is the identity rotation.
    go->transform()->SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
    go->transform()->SetLocalScale(glm::vec3(1.f));
    go->layer = parent->layer;
    go->SetActive(true);
    return go;
}

engine::GameObject* UIUtil::AddChild(engine::GameObject* parent, const engine::GameObject* original) {
    TAMBLE_PATCH(engine::GameObject*, "Tamble.UIUtil.AddChild", parent, original);
    if (!parent || !original) return nullptr;
    // The template is a temporary snapshot of the original and only has to outlive the nested
    // call.
    engine::Template tpl = engine::Template::FromObject(original);
    return AddChild(parent, &tpl);
}

glm::vec3 UIUtil::CalUIPosRelateToCanvas(engine::Transform* child, bool includeSelf,
                                         const std::string& checkCanvasName) {
    TAMBLE_PATCH(glm::vec3, "Tamble.UIUtil.CalUIPosRelateToCanvas", child, includeSelf, checkCanvasName);
    if (!child) return glm::vec3(0.f);
    // Adds positions only, so rotation or scale of the objects in between is not applied. For a
    // child at (10, 5) in a panel at (100, 0) under the canvas, the result is (110, 5) with
    // includeSelf and (100, 0) without. If no ancestor matches, the walk runs to the root.
    glm::vec2 sum(0.f);
    if (includeSelf) sum += LocalPos(child);
    for (engine::Transform* p = child->parent(); p; p = p->parent()) {
        if (p->gameObject()->GetComponent<engine::Canvas>() &&
            (checkCanvasName.empty() || p->gameObject()->name == checkCanvasName))
            break;
        sum += LocalPos(p);
    }
    return {sum.x, sum.y, 0.f};
}

glm::vec3 UIUtil::PosWorld2Canvas(glm::vec3 pos, engine::Canvas* canvas, engine::Transform* tf,
                                  const std::string& checkCanvasName) {
    TAMBLE_PATCH(glm::vec3, "Tamble.UIUtil.PosWorld2Canvas", pos, canvas, tf, checkCanvasName);
    if (!canvas) return glm::vec3(0.f);
    engine::Camera* cam = engine::Camera::main();
    // With no main camera the position is taken to be in screen space already.
    glm::vec3 screen = cam ? cam->WorldToScreenPoint(pos) : pos;
    return PosScreen2Canvas(canvas, screen, tf, checkCanvasName);
}

glm::vec3 UIUtil::PosScreen2Canvas(engine::Canvas* canvas, glm::vec3 pos, engine::Transform* tf,
                                   const std::string& checkCanvasName) {
    TAMBLE_PATCH(glm::vec3, "Tamble.UIUtil.PosScreen2Canvas", canvas, pos, tf, checkCanvasName);
    if (!canvas) return glm::vec3(0.f);
    const glm::ivec2 recorded = StartupScreenSize();
    // The lower bound of 1 keeps the divisions below from dividing by zero.
    const glm::vec2 screen(std::max(1, recorded.x), std::max(1, recorded.y));
    const glm::vec2 s = CanvasSizeOf(canvas);
    // Scales to canvas size and moves the origin from the corner to the middle. On a 1280x720
    // screen with a 640x360 canvas, (960, 180) becomes (160, -90).
    glm::vec3 p(pos.x / screen.x * s.x - s.x / 2.f, pos.y / screen.y * s.y - s.y / 2.f, 0.f);
    // Subtracting the offsets of tf's parents, but not its own, gives a position in its parent's
    // space. If the parents add up to (100, 0), the example above becomes (60, -90).
    if (tf) p -= CalUIPosRelateToCanvas(tf, false, checkCanvasName);
    return p;
}

glm::vec3 UIUtil::PosCanvas2Screen(engine::Canvas* canvas, engine::Transform* tf,
                                   const std::string& checkCanvasName) {
    TAMBLE_PATCH(glm::vec3, "Tamble.UIUtil.PosCanvas2Screen", canvas, tf, checkCanvasName);
    if (!canvas || !tf) return glm::vec3(0.f);
    // Here tf's own position is included, since the point wanted is tf itself.
    return PosCanvas2Screen(canvas, CalUIPosRelateToCanvas(tf, true, checkCanvasName));
}

glm::vec3 UIUtil::PosCanvas2Screen(engine::Canvas* canvas, glm::vec3 pos) {
    TAMBLE_PATCH(glm::vec3, "Tamble.UIUtil.PosCanvas2Screen", canvas, pos);
    if (!canvas) return glm::vec3(0.f);
    const glm::vec2 s = CanvasSizeOf(canvas);
    // This direction reads the live screen size.
    const glm::vec2 screen(engine::RenderSystem::Instance().screenSize());
    // The reverse mapping: on the same canvas and a live 1280x720 screen, (160, -90) gives (960,
    // 180). A round trip matches only while the live size equals the recorded one.
    return {(pos.x + s.x / 2.f) / s.x * screen.x, (pos.y + s.y / 2.f) / s.y * screen.y, 0.f};
}

glm::vec3 UIUtil::PosMouse2Canvas(engine::Canvas* canvas, engine::Transform* tf,
                                  const std::string& checkCanvasName) {
    TAMBLE_PATCH(glm::vec3, "Tamble.UIUtil.PosMouse2Canvas", canvas, tf, checkCanvasName);
    return PosScreen2Canvas(canvas, GetClickPos(), tf, checkCanvasName);
}

glm::vec3 UIUtil::GetClickPos() {
    TAMBLE_PATCH(glm::vec3, "Tamble.UIUtil.GetClickPos");
    if (isMobilePlayer && engine::Input::touchCount() > 0) {
        const glm::vec2 p = engine::Input::GetTouch(0).position;
        return {p.x, p.y, 0.f};
    }
    // Also reached on a phone when no finger is down.
    const glm::vec2 m = engine::Input::mousePosition();
    return {m.x, m.y, 0.f};
}

std::shared_ptr<engine::Material> UIUtil::GrayMat() {
    TAMBLE_PATCH(std::shared_ptr<engine::Material>, "Tamble.UIUtil.GrayMat");
    // Loaded on first use and then shared, so a change to the material shows on everything that
    // uses it. A load that gave null is tried again on the next call.
    if (!m_GrayMat) m_GrayMat = engine::LoadPackagedMaterial(kGrayMatPath);
    return m_GrayMat;
}

glm::ivec2 UIUtil::StartupScreenSize() {
    TAMBLE_PATCH(glm::ivec2, "Tamble.UIUtil.StartupScreenSize");
    // Never makes a boot object: the one the first scene holds, if any.
    GameApp* app = GameApp::Existing();
    if (!app) return engine::RenderSystem::Instance().screenSize();
    return {app->GameScreenWidth(), app->GameScreenHeight()};
}

void UIUtil::PlayClick() {
    TAMBLE_PATCH(void, "Tamble.UIUtil.PlayClick");
    framework::AvatarResourceBase::SoundEffectBegin(kClickSound);
}

}  // namespace Tamble
