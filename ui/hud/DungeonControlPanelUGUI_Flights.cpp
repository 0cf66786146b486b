// Pickups flying from the room into their HUD slots.
#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/script/PatchSlot.h"
#include "engine/tween/Shortcuts.h"
#include "engine/ui/RectTransform.h"
#include "framework/avatar/Shadow.h"
#include "framework/core/Util.h"
#include "ui/UGUIEventListener.h"
#include "ui/UIUtil.h"
#include "ui/hud/DungeonControlPanelUGUI.h"
#include "ui/hud/HudParts.h"

namespace Tamble {

namespace {

// A pickup is credited exactly once, whatever happens to its visuals.
struct Credit {
    IDungeonHud::OnFlyComplete handler;
    bool scheduled = false;  // the handler waits for loading to end
    bool done = false;
};
using CreditPtr = std::shared_ptr<Credit>;

// The record is shared rather than copied, so the callbacks of one flight see the same flags and
// whichever exit is reached first settles it for the others.
CreditPtr MakeCredit(IDungeonHud::OnFlyComplete handler) {
    auto c = std::make_shared<Credit>();
    c->handler = std::move(handler);
    return c;
}

IDungeonHud::OnFlyComplete Once(const CreditPtr& c) {
    return [c] {
        if (c->done) return;
        // Set before the call, so a handler that leads back here does not run a second time.
        c->done = true;
        if (c->handler) c->handler();
    };
}

// A UI object's place in its parent as the layout sees it: its pivot from the parent's pivot.
glm::vec3 LocalPlace(engine::Transform* t) {
    return UIUtil::CalUIPosRelateToCanvas(t, true) - UIUtil::CalUIPosRelateToCanvas(t, false);
}

// A holder whose local position counts from its parent's pivot, as the flight's coordinates do.
engine::GameObject* MakeHolder(engine::Transform* parent, const std::string& name) {
    engine::GameObject* holder = engine::GameObject::Create(name, parent->gameObject()->scene());
    // Parented before the RectTransform is set up, because anchors are measured against the
    // parent's rectangle.
    holder->transform()->SetParent(parent, false);
    auto* rt = engine::RectTransform::Ensure(holder);
    const auto* prt = engine::RectTransform::Of(parent->gameObject());
    // Both anchors collapse onto the parent's pivot, which makes an anchored position of zero the
    // pivot itself. With a parent pivot of (0, 1) the holder is anchored at the top left corner; a
    // parent without a RectTransform counts as centred.
    rt->anchorMin = rt->anchorMax = prt ? prt->pivot : glm::vec2(0.5f);
    rt->anchoredPosition = glm::vec2(0.f);
    rt->sizeDelta = glm::vec2(0.f);
    // A child does not take over its parent's layer by itself, so it is copied to keep the holder
    // on the same one.
    holder->layer = parent->gameObject()->layer;
    return holder;
}

}  // namespace

float DungeonControlPanelUGUI::FlyObjSizeScaleForResolution() {
    TAMBLE_PATCH(float, "Tamble.DungeonControlPanelUGUI.FlyObjSizeScaleForResolution", this);
    if (!flyObjSizeScaleForResolutionCaculated) {
        flyObjSizeScaleForResolutionCaculated = true;
        const glm::vec2 screen(UIUtil::StartupScreenSize());
        // A height of zero would divide by zero, so the screen then counts as square.
        const float r = screen.y > 0.f ? screen.x / screen.y : 1.f;
        // Screens at least 1.778 wide for their height keep full size, and narrower ones shrink in
        // proportion. A 1024 by 768 screen has a ratio of 1.333, which gives about 0.75.
        flyObjSizeScaleForResolution = r >= 1.778f ? 1.f : r / 1.778f;
    }
    return flyObjSizeScaleForResolution;
}

bool DungeonControlPanelUGUI::FlyCommonStart(engine::GameObject* go) {
    TAMBLE_PATCH(bool, "Tamble.DungeonControlPanelUGUI.FlyCommonStart", this, go);
    if (!go) return false;
    // Detached with its world position kept, so it does not jump and no longer depends on its old
    // parent. This comes before the scaling, so that the local scale being multiplied is the scale
    // actually seen.
    go->transform()->SetParent(nullptr, true);
    go->transform()->SetLocalScale(go->transform()->localScale() * FlyObjSizeScaleForResolution());
    framework::Shadow::RemoveShadow(go);
    return true;
}

engine::Routine DungeonControlPanelUGUI::WatiForLoading(OnFlyComplete handler) {
    TAMBLE_PATCH_CO("Tamble.DungeonControlPanelUGUI.WatiForLoading", this, handler);
    // Asked again each frame. When no switch is in progress the loop is skipped and the handler
    // runs without waiting for another frame.
    while (GameStateManager::SwitchInProgress()) {
        engine::NextFrame next;
        co_await next;
    }
    if (handler) handler();
}

void DungeonControlPanelUGUI::StartFly(engine::GameObject* resGO, engine::GameObject* target,
                                       OnFlyComplete onFlyComplete, bool punch, float duration) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.StartFly", this, resGO, target, onFlyComplete, punch,
                 duration);
    // Plain flight settings: no spin, shrink to 0.95 of the size, no fade. The raw pointers become
    // Refs in the call, and either may be null, since the routine credits the pickup anyway.
    StartCoroutine(WaitForFlyToUI(resGO, target, std::move(onFlyComplete), punch, false, duration, 0.95f, false,
                                  nullptr, 0.f));
}

engine::Routine DungeonControlPanelUGUI::WaitForFlyToUI(engine::Ref<engine::GameObject> go,
                                                        engine::Ref<engine::GameObject> target,
                                                        OnFlyComplete onFlyComplete, bool targetPunchScale,
                                                        bool rotateOnFlying, float duration, float scale, bool fadeOut,
                                                        OnFlyComplete onFadeOutComplete, float fadeOutTime) {
    TAMBLE_PATCH_CO("Tamble.DungeonControlPanelUGUI.WaitForFlyToUI", this, go, target, onFlyComplete,
                    targetPunchScale, rotateOnFlying, duration, scale, fadeOut, onFadeOutComplete,
                    fadeOutTime);
    const CreditPtr credit = MakeCredit(std::move(onFlyComplete));
    // The callbacks below can run after this routine or the HUD is gone, so they hold a checked
    // reference instead of this.
    engine::Ref<DungeonControlPanelUGUI> self(this);
    // Whatever is missing from here on, the pickup still counts once loading is over.
    auto creditOnly = [self, credit] {
        // Several exits call this for one flight, and the flag lets only the first start a wait.
        // The wait is a coroutine of the HUD, so nothing is started once the HUD is destroyed.
        if (credit->scheduled || !self) return;
        credit->scheduled = true;
        self->StartCoroutine(self->WatiForLoading(Once(credit)));
    };
    if (!FlyCommonStart(go.get())) {
        creditOnly();
        co_return;
    }
    // Lifts the pickup by 1.5 units for exactly as long as the hover below lasts. SetUpdate(true)
    // makes the tween ignore the time scale.
    auto rise = engine::DOMove(go->transform(), go->transform()->position() + glm::vec3(0.f, 1.5f, 0.f), wait);
    rise->SetUpdate(true);
    engine::WaitForSeconds hover{wait};
    co_await hover;
    engine::RectTransform* hudRect = engine::RectTransform::Of(gameObject());
    // Everything is tested again because the objects may have been destroyed during the hover. The
    // target's parent is needed to hold the flight. A pickup that is still there has already left
    // its old parent, so it is destroyed here.
    if (!go || !target || !target->transform()->parent() || !hudRect) {
        if (go) engine::Destroy(go.get());
        creditOnly();
        co_return;
    }
    // The rise must be stopped before the pickup moves into the UI, or a last update could still
    // write its world position and pull it off the holder.
    engine::DOKill(go->transform());
    // Without a main camera the flight starts from the middle of the screen, since 0.5 and 0.5
    // come out as zero below.
    glm::vec3 v(0.5f, 0.5f, 0.f);
    if (engine::Camera* cam = engine::Camera::main()) v = cam->WorldToViewportPoint(go->transform()->position());
    const glm::vec2 S = hudRect->rect().size();
    // Turns viewport coordinates, which run from 0 to 1, into HUD units counted from the centre.
    // On a 1280 by 720 HUD the point (0.75, 0.25) becomes (960 - 640, 180 - 360), which is (320,
    // -180).
    const glm::vec3 p(v.x * S.x - S.x * 0.5f, v.y * S.y - S.y * 0.5f, 0.f);

    engine::Transform* P = target->transform()->parent();
    // The move runs on the holder while spin and scale run on the pickup inside it, so the tweens
    // do not write to the same transform. Destroying the holder takes the pickup with it.
    engine::GameObject* holderGo = MakeHolder(P, "FlyHolder");
    engine::Ref<engine::GameObject> holder(holderGo);
    holderGo->transform()->SetLocalPosition(p);
    // The world position is deliberately not kept: the pickup keeps its local scale and takes its
    // place from the holder.
    go->transform()->SetParent(holderGo->transform(), false);
    go->transform()->SetLocalPosition(glm::vec3(0.f));
    go->transform()->SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
    // The target is drawn above the holder.
    target->transform()->SetAsLastSibling();

    const glm::vec3 dest = LocalPlace(target->transform()) + glm::vec3(0.f, 0.f, 12.f);
    auto seq = engine::DOTween::Sequence();
    seq->SetUpdate(true);
    if (targetPunchScale) {
        // The punch plays on a copy, so the target's own scale is left alone. The copy stays
        // hidden until landing; if it cannot be made, the punch is left out and the rest of the
        // sequence still runs.
        engine::GameObject* copyGo = UIUtil::AddChild(P->gameObject(), target.get());
        engine::Ref<engine::GameObject> copy(copyGo);
        if (copyGo) {
            copyGo->SetActive(false);
            copyGo->transform()->SetLocalPosition(target->transform()->localPosition());
        }
        auto move = engine::DOLocalMove(holderGo->transform(), dest, duration);
        move->SetEase(engine::Ease::InCubic);
        seq->Append(move);
        // Landing swaps the target for its copy in one step and removes the pickup. The references
        // are tested because each object may have been destroyed during the flight.
        seq->AppendCallback([target, copy, holder] {
            if (target) target->SetActive(false);
            if (copy) copy->SetActive(true);
            if (holder) engine::Destroy(holder.get());
        });
        // Inserted at time 0, so it runs alongside the move. The angle is added about the world
        // axis: 432 degrees is 1.2 turns, and without rotateOnFlying the tween adds nothing.
        auto spin = engine::DORotate(go->transform(), rotateOnFlying ? glm::vec3(0.f, 432.f, 0.f) : glm::vec3(0.f),
                                     duration, engine::RotateMode::WorldAxisAdd);
        spin->SetEase(engine::Ease::Linear);
        seq->Insert(0.f, spin);
        if (copyGo) seq->Append(engine::DOPunchScale(copyGo->transform(), glm::vec3(0.3f), 0.4f, 14, 1.f));
        // The credit waits for the punch to end. With a flight of 0.7 and a punch of 0.4 that is
        // 1.1 seconds after the hover, and later still if the game is loading. The real target
        // comes back at the same moment.
        seq->AppendCallback([creditOnly, copy, target] {
            creditOnly();
            if (copy) engine::Destroy(copy.get());
            if (target) target->SetActive(true);
        });
    } else {
        auto move = engine::DOLocalMove(holderGo->transform(), dest, duration);
        move->SetEase(engine::Ease::InOutCubic);
        // Without a punch the credit is given on arrival, before any fade, so a long fade does not
        // delay the item.
        move->OnComplete([creditOnly, holder, fadeOut, fadeOutTime, onFadeOutComplete] {
            creditOnly();
            if (!holder) return;
            if (!fadeOut) {
                engine::Destroy(holder.get());
                return;
            }
            engine::TweenPtr fade;
            if (auto* img = holder->GetComponentInChildren<engine::Image>(true))
                fade = engine::DOFade(img, 0.f, fadeOutTime);
            else if (auto* sr = holder->GetComponentInChildren<engine::SpriteRenderer>(true))
                fade = engine::DOFade(sr, 0.f, fadeOutTime);
            // Shared by the fade's end and by the case with nothing to fade, so onFadeOutComplete
            // runs after the holder is gone in both. It is reached only when the flight arrived
            // with fadeOut set.
            auto finish = [holder, onFadeOutComplete] {
                if (holder) engine::Destroy(holder.get());
                if (onFadeOutComplete) onFadeOutComplete();
            };
            if (!fade) {
                finish();
                return;
            }
            // The fade is not part of the sequence, so it needs its own setting to ignore the time
            // scale, and the routine does not wait for it.
            fade->SetUpdate(true);
            fade->OnComplete(finish);
        });
        seq->Append(move);
        const glm::vec3 s = go->transform()->localScale() * scale;
        // The duration is read after the move was appended, so it equals the move's. With a wait
        // of 0.3 and a flight of 0.7 the shrink runs from 0.3 to 1.0 and outlasts the move, which
        // matters only when the pickup stays to fade.
        seq->Insert(wait, engine::DOScale(go->transform(), s, seq->Duration()));
    }
    // A sequence that stopped on the way (its objects destroyed) must not lose the pickup.
    engine::WaitWhile flying{[seq] { return seq->IsActive(); }};
    co_await flying;
    creditOnly();
}

engine::Routine DungeonControlPanelUGUI::WaitForFlyToUI_Gold(engine::Ref<engine::GameObject> go,
                                                             engine::Ref<engine::GameObject> target,
                                                             OnFlyComplete onFlyComplete) {
    TAMBLE_PATCH_CO("Tamble.DungeonControlPanelUGUI.WaitForFlyToUI_Gold", this, go, target, onFlyComplete);
    const CreditPtr credit = MakeCredit(std::move(onFlyComplete));
    engine::Ref<DungeonControlPanelUGUI> self(this);
    // Each way out of this routine calls this once and then returns, which keeps m_GoldCnt
    // balanced with the increase in PickUpGold. Credit and count both wait for loading to end.
    auto land = [self, credit] {
        if (!self) return;
        auto landed = [self, credit] {
            Once(credit)();
            // Tested again because the handler that just ran is outside code and may have brought
            // the HUD down.
            if (!self) return;
            --self->m_GoldCnt;
            if (self->m_GoldCnt <= 0) self->StartCoroutine(self->IE_DelayHideGoldNode());
        };
        self->StartCoroutine(self->WatiForLoading(landed));
    };
    if (!FlyCommonStart(go.get())) {
        land();
        co_return;
    }
    // The rise takes 0.2 seconds and the hover 0.3 by default, so the gold rests at the top for
    // about 0.1 before it flies.
    auto rise = engine::DOMove(go->transform(), go->transform()->position() + glm::vec3(0.f, 1.f, 0.f), 0.2f);
    rise->SetUpdate(true);
    engine::WaitForSeconds hover{wait};
    co_await hover;
    if (!go || !target) {
        if (go) engine::Destroy(go.get());
        land();
        co_return;
    }
    engine::DOKill(go->transform());
    // Hung directly under the HUD with its world position kept, so that its local position can be
    // blended with the target's canvas position.
    go->transform()->SetParent(transform(), true);
    go->transform()->SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
    const float flyTime = 0.5f;
    const float start = engine::Time::time();
    while (true) {
        if (!go || !target) {
            land();
            co_return;
        }
        // Read again on each pass, so the gold follows a target that moves during the flight.
        const glm::vec3 t = UIUtil::CalUIPosRelateToCanvas(target->transform(), false);
        const float k = (engine::Time::time() - start) / flyTime;
        // Blends from the current place rather than from the start, so the gold speeds up as it
        // nears the target. Halfway through, k is 0.5 and the remaining distance is halved in that
        // single pass. On the last pass k is just above 1, and mix does not clamp it, but the gold
        // is destroyed in the same pass.
        go->transform()->SetLocalPosition(glm::mix(go->transform()->localPosition(), t, k));
        if (engine::Time::time() - start > flyTime) {
            go->transform()->SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
            engine::Destroy(go.get());
            land();
            co_return;
        }
        // Multiplying on the right turns the gold about its own y axis, 10 degrees per pass.
        go->transform()->SetLocalRotation(go->transform()->localRotation() *
                                          glm::angleAxis(glm::radians(10.f), glm::vec3(0.f, 1.f, 0.f)));
        engine::EndOfFrame frameEnd;
        co_await frameEnd;
    }
}

engine::Routine DungeonControlPanelUGUI::IE_DelayHideGoldNode() {
    TAMBLE_PATCH_CO("Tamble.DungeonControlPanelUGUI.IE_DelayHideGoldNode", this);
    engine::WaitForSeconds delay{0.5f};
    co_await delay;
    // The count is tested again after the delay, because new gold may have been picked up in that
    // half second and still needs the node.
    if (m_GoldNode && m_GoldNode->gameObject()->activeSelf() && m_GoldCnt <= 0) m_GoldNode->gameObject()->SetActive(false);
}

void DungeonControlPanelUGUI::UpdateGoldNode() {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.UpdateGoldNode", this);
    // Nothing is projected while the node is hidden. PickUpGold switches it on and the delayed
    // hide switches it off.
    if (!m_GoldNode || !m_GoldNode->gameObject()->activeSelf()) return;
    framework::AvatarBase* hero = HudHero();
    if (!hero) return;
    m_GoldNode->SetLocalPosition(UIUtil::PosWorld2Canvas(hero->transform()->position() + glm::vec3(0.f, 2.3f, 0.f),
                                                         m_Canvas.get(), m_GoldNode.get()));
}

// Coins, crystals and bombs ask for the punch, so their handlers run after it ends and not on
// touchdown.
void DungeonControlPanelUGUI::PickUpCoin(engine::GameObject* resGO, OnFlyComplete onFlyComplete) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.PickUpCoin", this, resGO, onFlyComplete);
    StartFly(resGO, flyTarget_Coin.get(), std::move(onFlyComplete), true, 0.7f);
}
void DungeonControlPanelUGUI::PickCrystalGreen(engine::GameObject* resGO, OnFlyComplete onFlyComplete) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.PickCrystalGreen", this, resGO, onFlyComplete);
    StartFly(resGO, flyTarget_CrystalGreen.get(), std::move(onFlyComplete), true, 0.7f);
}
void DungeonControlPanelUGUI::PickBomb(engine::GameObject* resGO, OnFlyComplete onFlyComplete) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.PickBomb", this, resGO, onFlyComplete);
    StartFly(resGO, flyTarget_Bomb.get(), std::move(onFlyComplete), true, 0.7f);
}
// From the heart on, the pickups fly without the punch and are credited as soon as they arrive.
void DungeonControlPanelUGUI::PickUpHeart(engine::GameObject* resGO, OnFlyComplete onFlyComplete) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.PickUpHeart", this, resGO, onFlyComplete);
    StartFly(resGO, flyTarget_Heart.get(), std::move(onFlyComplete), false, 0.7f);
}
void DungeonControlPanelUGUI::PickUpActiveItem(engine::GameObject* resGO, OnFlyComplete onFlyComplete) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.PickUpActiveItem", this, resGO, onFlyComplete);
    StartFly(resGO, flyTarget_ActiveItem.get(), std::move(onFlyComplete), false, 0.7f);
}
void DungeonControlPanelUGUI::PickUpTrinketItem(engine::GameObject* resGO, OnFlyComplete onFlyComplete) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.PickUpTrinketItem", this, resGO, onFlyComplete);
    StartFly(resGO, flyTarget_TrinketItem.get(), std::move(onFlyComplete), false, 0.7f);
}
void DungeonControlPanelUGUI::PickUpCard(engine::GameObject* resGO, OnFlyComplete onFlyComplete) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.PickUpCard", this, resGO, onFlyComplete);
    StartFly(resGO, flyTarget_ItemCard.get(), std::move(onFlyComplete), false, 0.7f);
}
void DungeonControlPanelUGUI::PickUpWeapon(engine::GameObject* resGO, OnFlyComplete onFlyComplete) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.PickUpWeapon", this, resGO, onFlyComplete);
    StartFly(resGO, flyTarget_Weapon.get(), std::move(onFlyComplete), false, 0.7f);
}

// Uses the credit handler to start the effect, so the slot lights up when the flight lands after
// 1.5 seconds. A null fx still plays it, once any loading is over.
void DungeonControlPanelUGUI::ActiveItemRecharge(engine::GameObject* fx) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.ActiveItemRecharge", this, fx);
    engine::Ref<DungeonControlPanelUGUI> self(this);
    StartFly(fx, flyTarget_ActiveItem.get(), [self] {
        if (self) self->PlayActiveItemRechargeFX();
    }, false, 1.5f);
}

void DungeonControlPanelUGUI::PickUpGold(engine::GameObject* resGO, OnFlyComplete onFlyComplete) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.PickUpGold", this, resGO, onFlyComplete);
    // Counted before the flight starts, even for a null object, because every landing takes one
    // away. The node is switched on here so the gold has a visible place to fly to.
    ++m_GoldCnt;
    if (m_GoldCnt > 0 && m_GoldNode && !m_GoldNode->gameObject()->activeSelf()) m_GoldNode->gameObject()->SetActive(true);
    StartCoroutine(WaitForFlyToUI_Gold(resGO, flyTarget_Gold.get(), std::move(onFlyComplete)));
}

void DungeonControlPanelUGUI::PickUpPassiveItem(const std::shared_ptr<PassiveListItem>& cell, ItemData* data,
                                                engine::GameObject* resGO, OnFlyComplete onFlyComplete) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.PickUpPassiveItem", this, cell, data, resGO,
                 onFlyComplete);
    if (!cell || !cell->go || !FlyObjs || !ItemTemplate) {
        // No cell to land on: the item is still credited.
        StartFly(resGO, nullptr, std::move(onFlyComplete), false, 0.7f);
        return;
    }
    // Both places are read in canvas coordinates, because the cell and FlyObjs have different
    // parents and their local positions cannot be compared.
    const glm::vec3 c = UIUtil::CalUIPosRelateToCanvas(cell->go->transform(), true);
    const glm::vec3 f = UIUtil::CalUIPosRelateToCanvas(FlyObjs->transform(), true);
    engine::GameObject* clone = UIUtil::AddChild(FlyObjs.get(), ItemTemplate.get());
    if (!clone) {
        StartFly(resGO, nullptr, std::move(onFlyComplete), false, 0.7f);
        return;
    }
    clone->SetActive(true);
    clone->name = std::to_string(cell->id);
    if (auto* rt = engine::RectTransform::Of(clone)) {
        const auto* frt = engine::RectTransform::Of(FlyObjs.get());
        rt->anchorMin = rt->anchorMax = frt ? frt->pivot : glm::vec2(0.5f);
        rt->anchoredPosition = glm::vec2(0.f);
    }
    // The clone is anchored at the pivot of FlyObjs, so the difference is its local place over the
    // cell. A cell at (100, 50) with FlyObjs at (20, 10) gives (80, 40).
    clone->transform()->SetLocalPosition(c - f);
    // Lets a touch on the clone show the item's tip while it lies over the cell. Its icon is not
    // loaded, since the pickup itself is seen there.
    SetPassiveItem(data, clone, true);
    engine::Ref<engine::GameObject> cloneRef(clone);
    engine::Ref<DungeonControlPanelUGUI> self(this);
    auto onFaded = [self, cloneRef] {
        if (!self || !cloneRef) return;
        if (auto* l = cloneRef->GetComponent<UGUIEventListener>()) {
            l->onDown.RemoveOwner(self.get());
            l->onUp.RemoveOwner(self.get());
        }
        // Cancels a tip whose finger is still down, as no release will reach the clone any more.
        // It must come before Destroy because the tip's handle is stored on the clone.
        self->OnUpItem(cloneRef.get());
        engine::Destroy(cloneRef.get());
    };
    // The clone is the flight's target, and the landed pickup fades for 20 seconds over the cell.
    // The item is credited on arrival and does not wait for that fade.
    StartCoroutine(WaitForFlyToUI(resGO, clone, std::move(onFlyComplete), false, false, 0.7f, 0.95f, true, onFaded,
                                  20.f));
}

}  // namespace Tamble
