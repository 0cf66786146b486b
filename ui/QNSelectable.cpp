/*
 * Turns pointer, selection and canvas-group events into a visual state and fades the target
 * graphics to that state's colour. The event handlers of QNSelectable set three flags,
 * EvaluateAndTransitionToSelectionState derives the stored state from them, and
 * InternalEvaluateAndTransitionToSelectionState puts Disabled over it when needed before
 * DoStateTransition picks the colour. QNButton adds clicking and submitting on top, both through
 * Press. ButtonPress and ButtonLongPress stand apart from this state and only forward pointer
 * events to their listeners.
 */
#include "ui/QNSelectable.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/script/PatchSlot.h"
#include "ui/UIUtil.h"

namespace Tamble {

// Compares the four channels exactly, without a tolerance, so even a tiny difference counts as a
// change.
bool QNSetPropertyUtility::SetColor(engine::Color& current, const engine::Color& value) {
    TAMBLE_PATCH(bool, "Tamble.QNSetPropertyUtility.SetColor", current, value);
    if (current.r == value.r && current.g == value.g && current.b == value.b && current.a == value.a)
        return false;
    current = value;
    return true;
}

// Maps 0..255 channels to 0..1; an alpha of 128 becomes about 0.502.
static engine::Color Rgba8(int r, int g, int b, int a) {
    return engine::Color(r / 255.f, g / 255.f, b / 255.f, a / 255.f);
}

engine::ColorBlock QNSelectable::qnDefaultColorBlock() {
    TAMBLE_PATCH(engine::ColorBlock, "Tamble.QNSelectable.qnDefaultColorBlock");
    engine::ColorBlock c;
    c.normalColor = Rgba8(255, 255, 255, 255);
    c.highlightedColor = Rgba8(245, 245, 245, 255);
    c.pressedColor = Rgba8(131, 131, 131, 255);
    c.disabledColor = Rgba8(200, 200, 200, 128);
    c.colorMultiplier = 1.f;
    c.fadeDuration = 0.1f;
    return c;
}

void QNSelectable::Awake() {
    TAMBLE_PATCH(void, "Tamble.QNSelectable.Awake", this);
    engine::RectTransform::Ensure(gameObject());
    // Adds the configured targets to those already in the list. An empty path means the widget
    // itself; a path that finds no object, or an object without a Graphic, is skipped.
    for (const std::string& path : m_TargetGraphicPaths) {
        engine::Transform* t = path.empty() ? transform() : transform()->Find(path);
        if (engine::Graphic* g = t ? t->gameObject()->GetComponent<engine::Graphic>() : nullptr)
            m_TargetGraphic.emplace_back(g);
    }
    // Stays true for an empty list and for one holding only null references. In that case, if the
    // effect is wanted, the list is rebuilt from the graphics found by GetComponentsInChildren.
    bool empty = true;
    for (auto& g : m_TargetGraphic) empty = empty && !g;
    if (m_NeedInteractEffect && empty) {
        m_TargetGraphic.clear();
        for (engine::Graphic* g : gameObject()->GetComponentsInChildren<engine::Graphic>(true))
            m_TargetGraphic.emplace_back(g);
    }
}

void QNSelectable::SetInteractable(bool value) {
    TAMBLE_PATCH(void, "Tamble.QNSelectable.SetInteractable", this, value);
    if (value == m_Interactable) return;
    // Set before the selection is cleared, so an OnDeselect raised by that step already finds the
    // widget not interactable and stops at the check in EvaluateAndTransitionToSelectionState. The
    // last line then shows the new state.
    m_Interactable = value;
    engine::EventSystem* es = engine::EventSystem::current();
    if (!value && es && es->currentSelectedGameObject() == gameObject()) es->SetSelectedGameObject(nullptr);
    InternalEvaluateAndTransitionToSelectionState(false);
}

// Walks from the widget up through its parents. A group that is not interactable blocks the widget
// and ends the walk; one with ignoreParentGroups ends it after its own object, so a blocking group
// higher up no longer counts. The inner loop still checks the other groups on the same object.
// Colours are touched only when the result changes.
void QNSelectable::OnCanvasGroupChanged() {
    TAMBLE_PATCH(void, "Tamble.QNSelectable.OnCanvasGroupChanged", this);
    bool allow = true;
    for (engine::Transform* t = transform(); t; t = t->parent()) {
        bool stop = false;
        for (engine::CanvasGroup* g : t->gameObject()->GetComponents<engine::CanvasGroup>()) {
            if (!g->interactable()) {
                allow = false;
                stop = true;
            }
            if (g->ignoreParentGroups) stop = true;
        }
        if (stop) break;
    }
    if (allow != m_GroupsAllowInteraction) {
        m_GroupsAllowInteraction = allow;
        InternalEvaluateAndTransitionToSelectionState(false);
    }
}

bool QNSelectable::IsPressed() const {
    TAMBLE_PATCH(bool, "Tamble.QNSelectable.IsPressed", this);
    return IsActive() && isPointerInside && isPointerDown;
}

// Pressed wins over highlighted, so a pressed widget returns false here. Otherwise being selected
// is enough, and the kind of event decides how the pointer counts.
bool QNSelectable::IsHighlighted(const engine::BaseEventData& e) const {
    TAMBLE_PATCH(bool, "Tamble.QNSelectable.IsHighlighted", this, e);
    if (!IsActive() || IsPressed()) return false;
    bool selected = hasSelection;
    if (auto* p = dynamic_cast<const engine::PointerEventData*>(&e)) {
        engine::GameObject* pressed = p->pointerPress();
        // Three pointer cases count: the press began here and was dragged outside while held; the
        // pointer is inside, not held, and the press belongs to this widget; or it is inside with
        // no press at all. Hovering while another object is pressed therefore does not highlight
        // this one.
        selected = selected || (isPointerDown && !isPointerInside && pressed == gameObject()) ||
                   (!isPointerDown && isPointerInside && pressed == gameObject()) ||
                   (!isPointerDown && isPointerInside && pressed == nullptr);
    } else {
        // Events without pointer data, such as selection changes, cannot tell whose press it is,
        // so being inside is enough.
        selected = selected || isPointerInside;
    }
    return selected;
}

void QNSelectable::UpdateSelectionState(const engine::BaseEventData& e) {
    TAMBLE_PATCH(void, "Tamble.QNSelectable.UpdateSelectionState", this, e);
    if (IsPressed())
        m_CurrentSelectionState = SelectionState::Pressed;
    else if (IsHighlighted(e))
        m_CurrentSelectionState = SelectionState::Highlighted;
    else
        m_CurrentSelectionState = SelectionState::Normal;
}

void QNSelectable::EvaluateAndTransitionToSelectionState(const engine::BaseEventData& e) {
    TAMBLE_PATCH(void, "Tamble.QNSelectable.EvaluateAndTransitionToSelectionState", this, e);
    // The handlers set their flags before this check, so the flags stay current even while the
    // stored state is left alone.
    if (!IsActive() || !IsInteractable()) return;
    UpdateSelectionState(e);
    InternalEvaluateAndTransitionToSelectionState(false);
}

void QNSelectable::InternalEvaluateAndTransitionToSelectionState(bool instant) {
    TAMBLE_PATCH(void, "Tamble.QNSelectable.InternalEvaluateAndTransitionToSelectionState", this, instant);
    // Disabled is only shown, never written to m_CurrentSelectionState. When interaction returns,
    // the stored state is there to be shown again.
    SelectionState shown = m_CurrentSelectionState;
    if (IsActive() && !IsInteractable()) shown = SelectionState::Disabled;
    DoStateTransition(shown, instant);
}

void QNSelectable::DoStateTransition(SelectionState state, bool instant) {
    TAMBLE_PATCH(void, "Tamble.QNSelectable.DoStateTransition", this, state, instant);
    engine::Color c;
    switch (state) {
        case SelectionState::Normal:
            c = m_Colors.normalColor;
            break;
        case SelectionState::Highlighted:
            c = m_Colors.highlightedColor;
            break;
        case SelectionState::Pressed:
            c = m_Colors.pressedColor;
            break;
        case SelectionState::Disabled:
            c = m_Colors.disabledColor;
            break;
        default:
            c = engine::Color::black();
            break;
    }
    // No fade is started on an object that is inactive in the hierarchy.
    if (!gameObject()->activeInHierarchy()) return;
    // The multiplier scales alpha as well as the colour: at 0.5, opaque white becomes 0.5 in all
    // four channels.
    float m = m_Colors.colorMultiplier;
    StartColorTween(engine::Color(c.r * m, c.g * m, c.b * m, c.a * m), instant);
}

void QNSelectable::StartColorTween(engine::Color target, bool instant) {
    TAMBLE_PATCH(void, "Tamble.QNSelectable.StartColorTween", this, target, instant);
    // The single gate for the interaction effect: with it off, states are still tracked but no
    // graphic is tinted.
    if (!m_NeedInteractEffect || m_TargetGraphic.empty()) return;
    for (auto& g : m_TargetGraphic)
        if (g) g->CrossFadeColor(target, instant ? 0.f : m_Colors.fadeDuration, true, true);
}

void QNSelectable::OnPointerDown(engine::PointerEventData& e) {
    TAMBLE_PATCH(void, "Tamble.QNSelectable.OnPointerDown", this, e);
    // Other buttons are ignored here and in OnPointerUp, so releasing the right button does not
    // end a press held with the left.
    if (e.button != engine::PointerEventData::InputButton::Left) return;
    engine::EventSystem* es = engine::EventSystem::current();
    // Selecting comes before isPointerDown is set, so the evaluation at the end sees both and can
    // settle on Pressed.
    if (IsInteractable() && es) es->SetSelectedGameObject(gameObject(), e);
    isPointerDown = true;
    EvaluateAndTransitionToSelectionState(e);
}

void QNSelectable::OnPointerUp(engine::PointerEventData& e) {
    TAMBLE_PATCH(void, "Tamble.QNSelectable.OnPointerUp", this, e);
    if (e.button != engine::PointerEventData::InputButton::Left) return;
    isPointerDown = false;
    EvaluateAndTransitionToSelectionState(e);
}

void QNSelectable::OnPointerEnter(engine::PointerEventData& e) {
    TAMBLE_PATCH(void, "Tamble.QNSelectable.OnPointerEnter", this, e);
    isPointerInside = true;
    EvaluateAndTransitionToSelectionState(e);
}

void QNSelectable::OnPointerExit(engine::PointerEventData& e) {
    TAMBLE_PATCH(void, "Tamble.QNSelectable.OnPointerExit", this, e);
    isPointerInside = false;
    EvaluateAndTransitionToSelectionState(e);
}

void QNSelectable::OnSelect(engine::BaseEventData& e) {
    TAMBLE_PATCH(void, "Tamble.QNSelectable.OnSelect", this, e);
    hasSelection = true;
    EvaluateAndTransitionToSelectionState(e);
}

void QNSelectable::OnDeselect(engine::BaseEventData& e) {
    TAMBLE_PATCH(void, "Tamble.QNSelectable.OnDeselect", this, e);
    hasSelection = false;
    EvaluateAndTransitionToSelectionState(e);
}

void QNSelectable::OnEnable() {
    TAMBLE_PATCH(void, "Tamble.QNSelectable.OnEnable", this);
    // Groups may have changed while the widget was disabled, so they are checked again before the
    // state is chosen. The last call is instant, so the widget appears in its colour without a
    // fade.
    OnCanvasGroupChanged();
    m_CurrentSelectionState = hasSelection ? SelectionState::Highlighted : SelectionState::Normal;
    InternalEvaluateAndTransitionToSelectionState(true);
}

void QNSelectable::OnDisable() {
    TAMBLE_PATCH(void, "Tamble.QNSelectable.OnDisable", this);
    InstantClearState();
}

void QNSelectable::InstantClearState() {
    TAMBLE_PATCH(void, "Tamble.QNSelectable.InstantClearState", this);
    isPointerInside = false;
    isPointerDown = false;
    hasSelection = false;
    // Calls StartColorTween directly because DoStateTransition would do nothing once the object is
    // inactive. The stored state is not reset here; OnEnable sets it again from hasSelection.
    StartColorTween(engine::Color::white(), true);
}

void QNSelectable::OnDidApplyAnimationProperties() {
    TAMBLE_PATCH(void, "Tamble.QNSelectable.OnDidApplyAnimationProperties", this);
    InternalEvaluateAndTransitionToSelectionState(false);
}

void QNSelectable::Select() {
    TAMBLE_PATCH(void, "Tamble.QNSelectable.Select", this);
    engine::EventSystem* es = engine::EventSystem::current();
    // Does nothing while the event system is already changing its selection, which keeps a
    // selection handler from starting another change inside the first.
    if (!es || es->alreadySelecting()) return;
    es->SetSelectedGameObject(gameObject());
}

void QNSelectable::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.QNSelectable.Visit", this, v);
    v.Visit("needInteractEffect", m_NeedInteractEffect);
    // Reads the paths, not the graphics; Awake resolves them, so the fields have to be loaded
    // before it runs.
    v.Visit("targetGraphic", m_TargetGraphicPaths);
    v.Visit("interactable", m_Interactable);
    v.Visit("normalColor", m_Colors.normalColor);
    v.Visit("highlightedColor", m_Colors.highlightedColor);
    v.Visit("pressedColor", m_Colors.pressedColor);
    v.Visit("disabledColor", m_Colors.disabledColor);
    v.Visit("colorMultiplier", m_Colors.colorMultiplier);
    v.Visit("fadeDuration", m_Colors.fadeDuration);
}

// ---- QNButton ----

void QNButton::Press() {
    TAMBLE_PATCH(void, "Tamble.QNButton.Press", this);
    if (!IsActive() || !IsInteractable()) return;
    // A listener may destroy the button, so this reference is tested before members are used
    // again. Listeners added in code run first, then the calls bound in the layout, then the
    // sound.
    engine::Ref<QNButton> self(this);
    m_OnClick.Invoke();
    if (self) m_OnClickCalls.Invoke(gameObject());
    if (self && playSound) UIUtil::PlayClick();
}

void QNButton::OnPointerClick(engine::PointerEventData& e) {
    TAMBLE_PATCH(void, "Tamble.QNButton.OnPointerClick", this, e);
    if (e.button != engine::PointerEventData::InputButton::Left) return;
    Press();
}

void QNButton::OnSubmit(engine::BaseEventData&) {
    TAMBLE_PATCH(void, "Tamble.QNButton.OnSubmit", this);
    // The click may have destroyed, disabled or blocked the button; self is tested first so that
    // the other two checks never run on a destroyed one.
    engine::Ref<QNButton> self(this);
    Press();
    if (!self || !IsActive() || !IsInteractable()) return;
    // A submit has no pointer press to show, so Pressed is displayed directly without storing it.
    // OnFinishSubmit later returns to the stored state.
    DoStateTransition(SelectionState::Pressed, false);
    StartCoroutine(OnFinishSubmit());
}

engine::Routine QNButton::OnFinishSubmit() {
    TAMBLE_PATCH_CO("Tamble.QNButton.OnFinishSubmit", this);
    // Waits in unscaled time, so the button also recovers while game time is stopped. With a fade
    // of 0.1 s started at 10.0, it resumes on the first frame at or after 10.1; a fade of 0 does
    // not wait.
    float fadeTime = m_Colors.fadeDuration;
    float start = engine::Time::unscaledTime();
    while (engine::Time::unscaledTime() - start < fadeTime) co_await engine::NextFrame{};
    DoStateTransition(m_CurrentSelectionState, false);
}

void QNButton::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.QNButton.Visit", this, v);
    QNSelectable::Visit(v);
    v.Visit("playSound", playSound);
    // Only the names of layout calls are visited; listeners added to m_OnClick in code are not.
    v.Visit("onClick", m_OnClickCalls.names);
}

// ---- ButtonPress / ButtonLongPress ----

void ButtonPress::OnPointerDown(engine::PointerEventData&) {
    TAMBLE_PATCH(void, "Tamble.ButtonPress.OnPointerDown", this);
    // Guards against a listener of pressEvent destroying this object before the layout calls run.
    engine::Ref<ButtonPress> self(this);
    pressEvent.Invoke(true);
    if (self) pressEventCalls.Invoke(gameObject(), engine::OperationArg(1));
}

void ButtonPress::OnPointerUp(engine::PointerEventData&) {
    TAMBLE_PATCH(void, "Tamble.ButtonPress.OnPointerUp", this);
    engine::Ref<ButtonPress> self(this);
    pressEvent.Invoke(false);
    if (self) pressEventCalls.Invoke(gameObject(), engine::OperationArg(0));
}

void ButtonPress::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.ButtonPress.Visit", this, v);
    v.Visit("pressEvent", pressEventCalls.names);
}

void ButtonLongPress::OnPointerDown(engine::PointerEventData&) {
    TAMBLE_PATCH(void, "Tamble.ButtonLongPress.OnPointerDown", this);
    // The delayed call is found by its name, so this string has to match the method and the
    // CancelInvoke calls below. Only a new press starts the wait: leaving and coming back with the
    // pointer still down does not.
    Invoke("OnLongPress", holdTime);
}

void ButtonLongPress::OnPointerUp(engine::PointerEventData&) {
    TAMBLE_PATCH(void, "Tamble.ButtonLongPress.OnPointerUp", this);
    CancelInvoke("OnLongPress");
}

void ButtonLongPress::OnPointerExit(engine::PointerEventData&) {
    TAMBLE_PATCH(void, "Tamble.ButtonLongPress.OnPointerExit", this);
    CancelInvoke("OnLongPress");
}

void ButtonLongPress::OnDisable() {
    TAMBLE_PATCH(void, "Tamble.ButtonLongPress.OnDisable", this);
    CancelInvoke("OnLongPress");
}

void ButtonLongPress::OnLongPress() {
    TAMBLE_PATCH(void, "Tamble.ButtonLongPress.OnLongPress", this);
    // The same guard as in ButtonPress: the layout calls are skipped if a listener destroyed the
    // object.
    engine::Ref<ButtonLongPress> self(this);
    onLongPress.Invoke();
    if (self) onLongPressCalls.Invoke(gameObject());
}

void ButtonLongPress::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.ButtonLongPress.Visit", this, v);
    v.Visit("holdTime", holdTime);
    v.Visit("onLongPress", onLongPressCalls.names);
}

}  // namespace Tamble
