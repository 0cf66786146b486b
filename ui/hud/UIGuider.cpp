/*
 * Shows tutorial bubbles beside named UI objects and tracks, one bit per step, which have been
 * shown. A trigger enters through the static Show, goes through HudLink to the installed guide and
 * ends in TryShowGuider, which builds a bubble from the table row or wakes a hidden one. The
 * done-bit is set on showing, not on learning, so the clearing calls decide whether it stays.
 * m_LiveGuiders holds the bubbles built so far, and leaving a game state empties it.
 */
#include "ui/hud/UIGuider.h"

#include "app/Game.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/script/PatchSlot.h"
#include "engine/tween/Shortcuts.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/core/Util.h"
#include "tables/OtherTableManagers.h"
#include "tables/QNLocalize.h"
#include "ui/SingleWindow.h"
#include "ui/UIUtil.h"
#include "ui/hud/HudParts.h"

namespace Tamble {

namespace {

// The id is taken modulo 64 to pick the bit: id 5 gives 1 << 5 = 32, and id 67 gives bit 3.
int64_t Bit(Table::GuiderID id) {
    return int64_t{1} << (static_cast<int>(id) % 64);
}

// A UI object's place in its parent as the layout sees it: its pivot from the parent's pivot.
glm::vec3 LocalPlace(engine::Transform* t) {
    return UIUtil::CalUIPosRelateToCanvas(t, true) - UIUtil::CalUIPosRelateToCanvas(t, false);
}

// Placement for one arrow direction: the pivot shared by text and box, the bubble's shift from the
// target, and the box's position inside the bubble.
struct DirLayout {
    glm::vec2 pivot;
    glm::vec3 shift;
    glm::vec3 box;
};

}  // namespace

void UIGuider::Awake() {
    TAMBLE_PATCH(void, "Tamble.UIGuider.Awake", this);
    SingletonMono<UIGuider>::Awake();
    HudLink::Install(static_cast<IGuider*>(this), this);
}

// The handler captures this, so OnDestroy has to remove it by the same owner or a later state exit
// would call into a destroyed guide.
void UIGuider::Start() {
    TAMBLE_PATCH(void, "Tamble.UIGuider.Start", this);
    if (GameStateManager* m = HudStateManager())
        m->onStateExit.Add({this, "OnStateExit"}, [this](IGameState*) { ClearGuider(); });
}

void UIGuider::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.UIGuider.OnDestroy", this);
    if (GameStateManager* m = HudStateManager()) m->onStateExit.RemoveOwner(this);
}

// With no current game the answer is false, and the two setters below do nothing.
bool UIGuider::IsGuiderDone(Table::GuiderID id) {
    TAMBLE_PATCH(bool, "Tamble.UIGuider.IsGuiderDone", id);
    const auto& game = Game::current();
    return game && (game->guiderState & Bit(id)) != 0;
}

void UIGuider::SetGuiderDone(Table::GuiderID id) {
    TAMBLE_PATCH(void, "Tamble.UIGuider.SetGuiderDone", id);
    if (const auto& game = Game::current()) game->guiderState |= Bit(id);
}

void UIGuider::SetGuiderNotDone(Table::GuiderID id) {
    TAMBLE_PATCH(void, "Tamble.UIGuider.SetGuiderNotDone", id);
    if (const auto& game = Game::current()) game->guiderState &= ~Bit(id);
}

// Returns true when a bubble was built or woken. A step whose bit is set gives false even while
// its bubble is on screen. The failure exits come before SetGuiderDone, so a step whose target
// isn't found can be tried again at a later trigger.
bool UIGuider::TryShowGuider(Table::GuiderID id) {
    TAMBLE_PATCH(bool, "Tamble.UIGuider.TryShowGuider", this, id);
    if (IsGuiderDone(id)) return false;
    const Table::GUIDER* row = GuiderTableManager::Instance().TryGetValue(id, false);
    if (!row) return false;
    for (auto it = m_LiveGuiders.begin(); it != m_LiveGuiders.end(); ++it) {
        if (it->id != id) continue;
        if (it->go) {
            it->go->SetActive(true);
            it->normalLive = true;
            SetGuiderDone(id);
            return true;
        }
        // The bubble object is gone but its entry remains, so drop the entry and build anew. The
        // erase invalidates the iterator, hence the break.
        m_LiveGuiders.erase(it);
        break;
    }
    if (row->target().empty() || !m_Template) return false;
    engine::GameObject* target = engine::GameObject::Find(row->target());
    if (!target) return false;

    // Climbs attach_parent levels, summing each level's place in its parent. With 2, the offset is
    // the target's place plus its parent's place, and the anchor is the grandparent.
    glm::vec3 offset(0.f);
    engine::Transform* anchor = target->transform();
    for (int i = 0; i < row->attach_parent(); ++i) {
        if (!anchor->parent()) break;  // deeper than the tree: the topmost ancestor
        offset += LocalPlace(anchor);
        anchor = anchor->parent();
    }

    framework::Util::CloneGoData data;
    data.original = m_Template.get();
    data.parant = transform();
    data.name = Table::GuiderID_Name(id);
    data.active = true;
    engine::GameObject* bubble = framework::Util::CloneGo(data);
    if (!bubble) return false;

    engine::GameObject* textGo = FindChildDeep(bubble, "Text");
    engine::Text* text = textGo ? textGo->GetComponent<engine::Text>() : nullptr;
    engine::GameObject* boxGo = FindChildDeep(bubble, "Image");
    if (text) {
        text->SetText(QNLocalizeEx::Localize(row->content()));
        // The text's size is read further down for the box, so the layout must be brought up to
        // date with the new string now.
        engine::LayoutRebuilder::ForceRebuildLayoutImmediate(engine::RectTransform::Of(textGo));
    }

    bubble->transform()->SetParent(anchor, true);
    bubble->transform()->SetLocalScale(glm::vec3(1.f));
    bubble->transform()->SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
    bubble->transform()->SetAsLastSibling();
    if (auto* rt = engine::RectTransform::Of(bubble)) {
        // Its local position then counts from the anchor's pivot.
        const auto* art = engine::RectTransform::Of(anchor->gameObject());
        const glm::vec2 p = art ? art->pivot : glm::vec2(0.5f);
        // With both anchors on the parent's pivot, an anchored position of zero coincides with a
        // local position of zero.
        rt->anchorMin = rt->anchorMax = p;
        rt->anchoredPosition = glm::vec2(0.f);
    }
    if (textGo)
        if (auto* fitter = textGo->GetComponent<engine::ContentSizeFitter>()) fitter->SetEnabled(false);

    const int dir = row->dir();
    if (engine::GameObject* arrow = FindChildDeep(bubble, "arrow" + std::to_string(dir))) arrow->SetActive(true);
    static const DirLayout kDirs[] = {
        {{0.5f, 0.f}, {0.f, 32.f, 0.f}, {0.f, -10.f, 0.f}},
        {{0.f, 0.5f}, {37.f, 0.f, 0.f}, {-15.f, 0.f, 0.f}},
        {{0.5f, 1.f}, {0.f, -32.f, 0.f}, {0.f, 10.f, 0.f}},
        {{1.f, 0.5f}, {-37.f, 0.f, 0.f}, {15.f, 0.f, 0.f}},
    };
    glm::vec3 shift(0.f), boxPos(0.f);
    auto* textRt = textGo ? engine::RectTransform::Of(textGo) : nullptr;
    auto* boxRt = boxGo ? engine::RectTransform::Of(boxGo) : nullptr;
    // Row directions count from 1. Direction 1 puts the pivot at the bottom centre and lifts the
    // bubble by 32; a value outside 1 to 4 keeps the template's pivots and adds no shift.
    if (dir >= 1 && dir <= 4) {
        const DirLayout& d = kDirs[dir - 1];
        if (textRt) textRt->pivot = d.pivot;
        if (boxRt) boxRt->pivot = d.pivot;
        shift = d.shift;
        boxPos = d.box;
    }
    if (textGo) textGo->transform()->SetLocalPosition(glm::vec3(0.f));
    if (boxGo) boxGo->transform()->SetLocalPosition(boxPos);
    const glm::vec3 rowOffset(row->offset().x(), row->offset().y(), row->offset().z());
    // For direction 1, an offset of (100, 50, 0) and a row offset of (0, 5, 0) give (100, 87, 0).
    bubble->transform()->SetLocalPosition(offset + shift + rowOffset);
    // The box gets the text's size plus a margin: 200 by 40 becomes 230 by 60.
    if (textRt && boxRt) boxRt->sizeDelta = textRt->rect().size() + glm::vec2(30.f, 20.f);

    // Swings between scale 1 and 1.05, half a second each way, with -1 meaning endless loops.
    auto pulse = engine::DOScale(bubble->transform(), 1.05f, 0.5f);
    pulse->SetLoops(-1, engine::LoopType::Yoyo);

    m_LiveGuiders.push_back({id, bubble, true});
    SetGuiderDone(id);
    return true;
}

// With setNotDone the bubble is hidden and its entry kept for TryShowGuider to wake; otherwise it
// is destroyed and the done-bit stays set. Without a live entry for the id, nothing changes, the
// bit included.
void UIGuider::TryClearGuiderByID(Table::GuiderID id, bool setNotDone) {
    TAMBLE_PATCH(void, "Tamble.UIGuider.TryClearGuiderByID", this, id, setNotDone);
    for (auto it = m_LiveGuiders.begin(); it != m_LiveGuiders.end(); ++it) {
        if (it->id != id) continue;
        if (setNotDone) {
            if (it->go) it->go->SetActive(false);
            it->normalLive = false;
            SetGuiderNotDone(id);
        } else {
            if (it->go) engine::Destroy(it->go.get());
            m_LiveGuiders.erase(it);
        }
        return;
    }
}

// Entries hidden earlier have normalLive false, so their bits are left as they are.
void UIGuider::ClearGuider() {
    TAMBLE_PATCH(void, "Tamble.UIGuider.ClearGuider", this);
    if (m_LiveGuiders.empty()) return;
    for (auto& g : m_LiveGuiders) {
        if (g.go) engine::Destroy(g.go.get());
        // A bubble still up when the state changed is shown again at its next trigger.
        if (g.normalLive) SetGuiderNotDone(g.id);
    }
    m_LiveGuiders.clear();
}

// The cast to int32_t selects the IGuider overload, which casts back to the enum. Without an
// installed guide the result is false.
bool UIGuider::Show(Table::GuiderID id) {
    TAMBLE_PATCH(bool, "Tamble.UIGuider.Show", id);
    IGuider* g = HudLink::guider();
    return g && g->TryShowGuider(static_cast<int32_t>(id));
}

void UIGuider::ClearLearned(Table::GuiderID id) {
    TAMBLE_PATCH(void, "Tamble.UIGuider.ClearLearned", id);
    if (IGuider* g = HudLink::guider()) g->TryClearGuiderByID(static_cast<int32_t>(id), false);
}

void UIGuider::ClearPending(Table::GuiderID id) {
    TAMBLE_PATCH(void, "Tamble.UIGuider.ClearPending", id);
    if (IGuider* g = HudLink::guider()) g->TryClearGuiderByID(static_cast<int32_t>(id), true);
}

// Writing copies m_Template into the reference before it is visited; reading copies it back
// afterwards, and a reference without an object leaves m_Template unchanged.
void UIGuider::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.UIGuider.Visit", this, v);
    if (!v.reading()) templateRef_.object = m_Template;
    v.Visit("m_Template", templateRef_);
    if (v.reading() && templateRef_.object) m_Template = templateRef_.object;
}

}  // namespace Tamble
