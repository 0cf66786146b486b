/*
 * Runs the stock widgets: pointer, selection and canvas group callbacks update a few flags, one
 * state is derived from them, and the target graphic fades to that state's colour. Buttons,
 * toggles and sliders add an action or value on top and report a change first through their typed
 * event, then through handlers looked up by name on the object and its parents. Since such a
 * handler may destroy the widget, a Ref to it is checked between the two. Toggles of a group share
 * its list, through which switching one on switches the others off.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

// Walks from the object up through its parents and stops at the first component that has the
// operation, so the nearest handler wins. The result of that call is returned as it is; a false
// from it does not continue the search further up.
bool PersistentCalls::CallByName(GameObject* from, const std::string& name, const OperationArg& arg) {
    auto& reg = ComponentRegistry::Instance();
    for (GameObject* o = from; o; o = o->parentObject())
        for (auto& c : o->components())
            if (!c->IsDestroying() && reg.HasOperation(*c, name)) return reg.Call(*c, name, arg);
    return false;
}

void PersistentCalls::Invoke(GameObject* from, const OperationArg& arg) const {
    // A handler may destroy the object the calls start from, so it is checked again before each
    // name and once more for the log text.
    Ref<GameObject> keep(from);
    for (const std::string& n : names) {
        if (!keep) return;
        if (!CallByName(keep.get(), n, arg))
            Log::Error("UI: no handler '" + n + "' above " + (keep ? keep->path() : std::string("?")));
    }
}

// ---- Selectable ----

void Selectable::Awake() {
    RectTransform::Ensure(gameObject());
    // A graphic assigned before Awake is kept; otherwise the one on the same object takes the
    // tint.
    if (!targetGraphic) targetGraphic = gameObject()->GetComponent<Graphic>();
}

void Selectable::SetInteractable(bool v) {
    if (v == interactable_) return;
    interactable_ = v;
    EventSystem* es = EventSystem::current();
    // A widget that stops being interactable gives up the selection, so submit events do not keep
    // going to it.
    if (!v && es && es->currentSelectedGameObject() == gameObject()) es->SetSelectedGameObject(nullptr);
    Refresh(false);
}

// The order of the tests is the priority. A press shows only while the pointer is still inside:
// dragging off a held button gives Highlighted if it is selected, otherwise Normal, and coming
// back gives Pressed again.
Selectable::SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (isPointerDown_ && isPointerInside_) return SelectionState::Pressed;
    if (hasSelection_ || isPointerInside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::Refresh(bool instant) {
    if (!gameObject()->activeInHierarchy()) return;
    Color c;
    switch (currentSelectionState()) {
        case SelectionState::Normal:
            c = colors.normalColor;
            break;
        case SelectionState::Highlighted:
            c = colors.highlightedColor;
            break;
        case SelectionState::Pressed:
            c = colors.pressedColor;
            break;
        case SelectionState::Disabled:
            c = colors.disabledColor;
            break;
    }
    // Alpha is scaled along with the colour: a multiplier of 2 turns an alpha of 0.25 into 0.5.
    c = Color(c.r * colors.colorMultiplier, c.g * colors.colorMultiplier, c.b * colors.colorMultiplier,
              c.a * colors.colorMultiplier);
    if (targetGraphic) targetGraphic->CrossFadeColor(c, instant ? 0.f : colors.fadeDuration, true, true);
}

void Selectable::OnEnable() {
    // Canvas groups may have changed while the widget was disabled, so their state is read again
    // before the colour is set without a fade.
    OnCanvasGroupChanged();
    Refresh(true);
}

void Selectable::OnDisable() {
    // Enter, exit and release events may not arrive while disabled, so the flags are cleared here;
    // a stale one would show a wrong state on the next enable.
    isPointerInside_ = isPointerDown_ = hasSelection_ = false;
    if (targetGraphic) targetGraphic->CrossFadeColor(Color::white(), 0.f, true, true);
}

void Selectable::OnCanvasGroupChanged() {
    bool allow = GroupStateOf(gameObject()).interactable;
    // Groups can change without altering the combined answer for this widget; only a real change
    // starts a fade.
    if (allow != groupsAllowInteraction_) {
        groupsAllowInteraction_ = allow;
        Refresh(false);
    }
}

void Selectable::OnPointerDown(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    // The press is recorded below even when the widget is not interactable; the state stays
    // Disabled, but turns to Pressed if the widget becomes interactable while still held.
    if (IsInteractable() && e.eventSystem) e.eventSystem->SetSelectedGameObject(gameObject(), e);
    isPointerDown_ = true;
    Refresh(false);
}

void Selectable::OnPointerUp(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    isPointerDown_ = false;
    Refresh(false);
}

void Selectable::OnPointerEnter(PointerEventData&) {
    isPointerInside_ = true;
    Refresh(false);
}

void Selectable::OnPointerExit(PointerEventData&) {
    isPointerInside_ = false;
    Refresh(false);
}

void Selectable::OnSelect(BaseEventData&) {
    hasSelection_ = true;
    Refresh(false);
}

void Selectable::OnDeselect(BaseEventData&) {
    hasSelection_ = false;
    Refresh(false);
}

void Selectable::Select() {
    EventSystem* es = EventSystem::current();
    // A selection change must not be started from inside another one, so the call does nothing
    // while the event system is selecting.
    if (!es || es->alreadySelecting()) return;
    es->SetSelectedGameObject(gameObject());
}

void Selectable::Visit(FieldVisitor& v) {
    bool inter = interactable_;
    v.Visit("interactable", inter);
    if (v.reading()) interactable_ = inter;
    v.Visit("normalColor", colors.normalColor);
    v.Visit("highlightedColor", colors.highlightedColor);
    v.Visit("pressedColor", colors.pressedColor);
    v.Visit("disabledColor", colors.disabledColor);
    v.Visit("colorMultiplier", colors.colorMultiplier);
    v.Visit("fadeDuration", colors.fadeDuration);
}

// ---- Button ----

void Button::Press() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    // An onClick listener may destroy this button; the named calls then have to be skipped because
    // they need its object.
    Ref<Button> self(this);
    onClick.Invoke();
    if (self) onClickCalls.Invoke(gameObject());
}

void Button::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    Press();
}

void Button::OnSubmit(BaseEventData&) {
    Press();
}

void Button::Visit(FieldVisitor& v) {
    Selectable::Visit(v);
    v.Visit("onClick", onClickCalls.names);
}

// ---- Toggle ----

void ToggleGroup::RegisterToggle(Toggle* t) {
    // Registering twice leaves one entry, which matters because Toggle::Set counts the active
    // toggles.
    for (auto& r : toggles_)
        if (r.get() == t) return;
    toggles_.push_back(Ref<Toggle>(t));
}

void ToggleGroup::UnregisterToggle(Toggle* t) {
    // Entries whose toggle is already gone are swept out in the same pass.
    toggles_.erase(std::remove_if(toggles_.begin(), toggles_.end(),
                                  [t](const Ref<Toggle>& r) { return !r || r.get() == t; }),
                   toggles_.end());
}

void ToggleGroup::NotifyToggleOn(Toggle* t) {
    // Switching a toggle off runs its handlers, which may register or unregister toggles, so the
    // loop works on a copy.
    auto copy = toggles_;
    for (auto& r : copy)
        if (r && r.get() != t) r->SetIsOn(false);
}

bool ToggleGroup::AnyTogglesOn() const {
    for (auto& r : toggles_)
        if (r && r->isOn()) return true;
    return false;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (auto& r : toggles_)
        if (r && r->isOn()) out.push_back(r.get());
    return out;
}

void ToggleGroup::SetAllTogglesOff() {
    bool keep = allowSwitchOff;
    // Toggle::Set refuses to switch off the last active toggle unless this flag is set, so it is
    // raised for the loop and put back afterwards.
    allowSwitchOff = true;
    auto copy = toggles_;
    for (auto& r : copy)
        if (r) r->SetIsOn(false);
    allowSwitchOff = keep;
}

void ToggleGroup::Visit(FieldVisitor& v) {
    v.Visit("allowSwitchOff", allowSwitchOff);
}

void Toggle::SetGroup(ToggleGroup* g) {
    if (group_) group_->UnregisterToggle(this);
    group_ = g;
    if (g) {
        // Registration comes first so that the group already counts this toggle when the others
        // are told to go off; otherwise the last of them would refuse.
        g->RegisterToggle(this);
        if (isOn_) g->NotifyToggleOn(this);
    }
}

void Toggle::Start() {
    // The path is resolved from the root in Start rather than on reading; a group already set by
    // code takes precedence.
    if (!group_ && !groupPath_.empty())
        if (Transform* t = transform()->root()->Find(groupPath_))
            SetGroup(t->gameObject()->GetComponent<ToggleGroup>());
    ShowGraphic();
}

void Toggle::OnDestroy() {
    if (group_) group_->UnregisterToggle(this);
}

void Toggle::Set(bool v, bool notify) {
    if (isOn_ == v) return;
    // The last toggle on in a group stays on unless the group allows none.
    if (!v && group_ && !group_->allowSwitchOff && group_->ActiveToggles().size() == 1 &&
        group_->ActiveToggles().front() == this)
        return;
    // The state changes before the group is told: the old toggle is then one of two active ones
    // and may go off. The others go off through SetIsOn, so they notify even if this change is
    // silent.
    isOn_ = v;
    if (group_ && v) group_->NotifyToggleOn(this);
    ShowGraphic();
    if (notify) {
        Ref<Toggle> self(this);
        onValueChanged.Invoke(isOn_);
        if (self) onValueChangedCalls.Invoke(gameObject(), OperationArg(isOn_ ? 1 : 0));
    }
}

void Toggle::ShowGraphic() {
    if (graphic) graphic->SetCanvasRendererColor(Color(1, 1, 1, isOn_ ? 1.f : 0.f));
}

void Toggle::InternalToggle() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    SetIsOn(!isOn_);
}

void Toggle::OnPointerClick(PointerEventData& e) {
    if (e.button == PointerEventData::InputButton::Left) InternalToggle();
}

void Toggle::OnSubmit(BaseEventData&) {
    InternalToggle();
}

void Toggle::Visit(FieldVisitor& v) {
    Selectable::Visit(v);
    v.Visit("isOn", isOn_);
    v.Visit("onValueChanged", onValueChangedCalls.names);
    v.Visit("group", groupPath_);
    // The component is stored as a reference to its object: filled from the graphic before
    // writing, and turned back into the object's Graphic after reading.
    if (!v.reading()) graphicRef_.object = graphic ? graphic->gameObject() : nullptr;
    v.Visit("graphic", graphicRef_);
    if (v.reading() && graphicRef_.object) graphic = graphicRef_.object->GetComponent<Graphic>();
}

// ---- Slider ----

float Slider::normalizedValue() const {
    // Equal limits would divide by zero. Swapped limits work: with minValue 10, maxValue 0 and a
    // value of 2 the result is -8 / -10 = 0.8.
    if (maxValue == minValue) return 0.f;
    return std::clamp((value_ - minValue) / (maxValue - minValue), 0.f, 1.f);
}

void Slider::Set(float v, bool notify) {
    // std::clamp needs its bounds in order, while minValue may be the larger one.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    // The visuals are redone even for an unchanged value, because the limits or the direction may
    // have changed since.
    if (v == value_) {
        UpdateVisuals();
        return;
    }
    value_ = v;
    UpdateVisuals();
    if (notify) {
        Ref<Slider> self(this);
        onValueChanged.Invoke(value_);
        if (self) onValueChangedCalls.Invoke(gameObject(), OperationArg(value_));
    }
}

void Slider::UpdateVisuals() {
    // The value is shown through anchors, as fractions of the parent. At 0.25 the fill spans 0 to
    // 0.25 along the axis, or 0.75 to 1 when reversed, and the handle's two anchors meet at 0.25
    // or 0.75.
    float n = normalizedValue();
    bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    int axis = direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
    if (fillRect) {
        glm::vec2 mn(0.f), mx(1.f);
        if (reverse)
            mn[axis] = 1.f - n;
        else
            mx[axis] = n;
        fillRect->anchorMin = mn;
        fillRect->anchorMax = mx;
    }
    if (handleRect) {
        glm::vec2 mn(0.f), mx(1.f);
        mn[axis] = mx[axis] = reverse ? 1.f - n : n;
        handleRect->anchorMin = mn;
        handleRect->anchorMax = mx;
    }
}

void Slider::UpdateDrag(const PointerEventData& e) {
    // The fill's anchors are fractions of its parent, so the pointer is measured in that same
    // rectangle; without a fill the slider's own rectangle is used.
    RectTransform* area = fillRect && fillRect->transform()->parent()
                              ? RectTransform::Of(fillRect->transform()->parent()->gameObject())
                              : RectTransform::Of(gameObject());
    if (!area) return;
    glm::vec2 local;
    if (!area->ScreenPointToLocal(e.position, local)) return;
    Rect r = area->rect();
    int axis = direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
    float len = r.size()[axis];
    if (len <= 0.f) return;
    // For an area starting at -50 and 200 long, a pointer at 0 gives 50 / 200 = 0.25, or 0.75 in
    // the reversed directions. Positions beyond the ends stick to 0 or 1.
    float t = std::clamp((local[axis] - r.min()[axis]) / len, 0.f, 1.f);
    if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) t = 1.f - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !IsInteractable()) return;
    // The base class handles selection and the pressed tint; the value then jumps to the pressed
    // point without waiting for a drag.
    Selectable::OnPointerDown(e);
    UpdateDrag(e);
}

void Slider::OnDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !IsInteractable()) return;
    UpdateDrag(e);
}

void Slider::Visit(FieldVisitor& v) {
    Selectable::Visit(v);
    int d = static_cast<int>(direction);
    v.Visit("direction", d);
    // An out-of-range number from a layout is brought to the nearest valid direction before the
    // cast.
    direction = static_cast<Direction>(std::clamp(d, 0, 3));
    v.Visit("minValue", minValue);
    v.Visit("maxValue", maxValue);
    v.Visit("wholeNumbers", wholeNumbers);
    v.Visit("value", value_);
    v.Visit("onValueChanged", onValueChangedCalls.names);
}

}  // namespace engine
