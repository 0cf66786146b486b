/*
 * Declares the widgets that react to pointers: a tintable selectable, a button built on it, and
 * two small components for press/release and long press. QNSelectable keeps raw input flags, a
 * stored selection state and two separate interaction switches, and its methods turn these into a
 * colour for the target graphics. QNButton reuses all of that and adds click listeners. The button
 * and the two small components each offer an event for code and a list of calls bound by name in
 * the layout.
 */
#pragma once

#include <vector>

#include "engine/core/Event.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Routine.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace Tamble {

class QNSetPropertyUtility {
public:
    // False when nothing changes; otherwise assigns.
    static bool SetColor(engine::Color& currentValue, const engine::Color& newValue);
};

// Tracks pointer and selection state and tints any number of target graphics by state.
class QNSelectable : public engine::MonoBehaviour,
                     public engine::IPointerDownHandler,
                     public engine::IPointerUpHandler,
                     public engine::IPointerEnterHandler,
                     public engine::IPointerExitHandler,
                     public engine::ISelectHandler,
                     public engine::IDeselectHandler,
                     public engine::ICanvasGroupListener {
public:
    // Disabled is used only for display; the stored state takes one of the other three.
    enum class SelectionState { Normal = 0, Highlighted = 1, Pressed = 2, Disabled = 3 };

    static engine::ColorBlock qnDefaultColorBlock();

    // When false, StartColorTween does nothing and Awake does not gather child graphics as a
    // fallback.
    bool m_NeedInteractEffect = true;
    engine::ColorBlock m_Colors = qnDefaultColorBlock();
    // The widget's own switch, separate from what the canvas groups above it allow.
    bool m_Interactable = true;
    // May hold null references; StartColorTween skips them.
    std::vector<engine::Ref<engine::Graphic>> m_TargetGraphic;
    // Layout form of the targets: paths below the widget ("" is the widget itself), resolved when created.
    std::vector<std::string> m_TargetGraphicPaths;
    // Cached result of the walk in OnCanvasGroupChanged, refreshed in OnEnable and whenever that
    // method is called.
    bool m_GroupsAllowInteraction = true;
    // Derived from the three flags below, and can differ from what is shown while the widget is
    // disabled or during a submit.
    SelectionState m_CurrentSelectionState = SelectionState::Normal;
    bool isPointerInside = false;
    // Set and cleared by the left button only, and kept while the pointer is dragged outside,
    // which is how a drag out shows Highlighted instead of Pressed.
    bool isPointerDown = false;
    // Follows OnSelect and OnDeselect; on its own it is enough to highlight the widget.
    bool hasSelection = false;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    virtual void OnDidApplyAnimationProperties();
    void OnCanvasGroupChanged() override;
    // Does nothing here; a subclass may override it to react to directional input.
    virtual void OnMove(engine::AxisEventData&) { TAMBLE_PATCH(void, "Tamble.QNSelectable.OnMove", this); }
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnPointerEnter(engine::PointerEventData& e) override;
    void OnPointerExit(engine::PointerEventData& e) override;
    void OnSelect(engine::BaseEventData& e) override;
    void OnDeselect(engine::BaseEventData& e) override;
    // Both switches have to be on. A widget with m_Interactable set still returns false under a
    // blocking canvas group.
    virtual bool IsInteractable() const {
        TAMBLE_PATCH(bool, "Tamble.QNSelectable.IsInteractable", this);
        return m_GroupsAllowInteraction && m_Interactable;
    }
    virtual void InstantClearState();
    // Shows a state without storing it, so callers may pass one that differs from
    // m_CurrentSelectionState, as QNButton::OnSubmit does.
    virtual void DoStateTransition(SelectionState state, bool instant);
    virtual void Select();

    // Returns only the widget's own switch; use IsInteractable to learn whether it really
    // responds.
    bool interactable() const {
        TAMBLE_PATCH(bool, "Tamble.QNSelectable.interactable", this);
        return m_Interactable;
    }
    void SetInteractable(bool value);
    const engine::ColorBlock& colors() const {
        TAMBLE_PATCH(const engine::ColorBlock&, "Tamble.QNSelectable.colors", this);
        return m_Colors;
    }
    // Only stores the block; the colours appear with the next state transition.
    void SetColors(const engine::ColorBlock& c) {
        TAMBLE_PATCH(void, "Tamble.QNSelectable.SetColors", this, c);
        m_Colors = c;
    }
    bool NeedInteractEffect() const {
        TAMBLE_PATCH(bool, "Tamble.QNSelectable.NeedInteractEffect", this);
        return m_NeedInteractEffect;
    }
    // Takes effect from the next transition and does not recolour the graphics itself.
    void SetNeedInteractEffect(bool v) {
        TAMBLE_PATCH(void, "Tamble.QNSelectable.SetNeedInteractEffect", this, v);
        m_NeedInteractEffect = v;
    }
    // The stored state, so a disabled widget does not report Disabled here.
    SelectionState currentSelectionState() const {
        TAMBLE_PATCH(SelectionState, "Tamble.QNSelectable.currentSelectionState", this);
        return m_CurrentSelectionState;
    }

    bool IsHighlighted(const engine::BaseEventData& e) const;
    bool IsPressed() const;
    void UpdateSelectionState(const engine::BaseEventData& e);
    void EvaluateAndTransitionToSelectionState(const engine::BaseEventData& e);
    // Shows the stored state, or Disabled, without reading the input flags again; used when
    // something other than input has changed.
    void InternalEvaluateAndTransitionToSelectionState(bool instant);
    void StartColorTween(engine::Color targetColor, bool instant);

    void Visit(engine::FieldVisitor& visitor) override;

protected:
    bool IsActive() const {
        TAMBLE_PATCH(bool, "Tamble.QNSelectable.IsActive", this);
        return isActiveAndEnabled();
    }
};

// A selectable with a click event and a click sound.
class QNButton : public QNSelectable, public engine::IPointerClickHandler, public engine::ISubmitHandler {
public:
    // Read at the end of Press, after the listeners, so a listener can still turn the sound off
    // for the same click.
    bool playSound = true;
    engine::Event<> m_OnClick;
    engine::PersistentCalls m_OnClickCalls;  // bound by name in the layout

    engine::Event<>& onClick() {
        TAMBLE_PATCH(engine::Event<>&, "Tamble.QNButton.onClick", this);
        return m_OnClick;
    }
    void OnPointerClick(engine::PointerEventData& e) override;
    void OnSubmit(engine::BaseEventData& e) override;
    // Shared by clicks and submits. It checks that the button is active and interactable, so code
    // may call it directly and a blocked button stays silent.
    void Press();
    // Runs as a coroutine started by OnSubmit and restores the stored state once the fade time has
    // passed.
    engine::Routine OnFinishSubmit();
    void Visit(engine::FieldVisitor& visitor) override;
};

// Press and release of a pointer as one boolean event.
class ButtonPress : public engine::MonoBehaviour,
                    public engine::IPointerDownHandler,
                    public engine::IPointerUpHandler {
public:
    // Receives true on press and false on release, ahead of the layout calls.
    engine::Event<bool> pressEvent;
    engine::PersistentCalls pressEventCalls;  // called with 1 on press, 0 on release
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void Visit(engine::FieldVisitor& visitor) override;
};

// Raises onLongPress when a pointer stays down on it for holdTime seconds of game time. Releasing,
// leaving, disabling it or hiding its object drops the pending press (delayed calls alone would still
// fire on a disabled component).
class ButtonLongPress : public engine::MonoBehaviour,
                        public engine::IPointerDownHandler,
                        public engine::IPointerUpHandler,
                        public engine::IPointerExitHandler {
public:
    // Read when the press begins, so changing it during a press does not move a call already
    // pending.
    float holdTime = 1.f;
    engine::Event<> onLongPress;
    engine::PersistentCalls onLongPressCalls;
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnPointerExit(engine::PointerEventData& e) override;
    void OnDisable() override;
    // Started by name from OnPointerDown through a delayed call, so renaming it means changing
    // those strings too.
    void OnLongPress();
    void Visit(engine::FieldVisitor& visitor) override;
};

}  // namespace Tamble
