#pragma once

#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Event.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace engine {

struct ColorBlock {
    Color normalColor = Color::white();
    Color highlightedColor{245 / 255.f, 245 / 255.f, 245 / 255.f, 1.f};
    Color pressedColor{200 / 255.f, 200 / 255.f, 200 / 255.f, 1.f};
    Color disabledColor{200 / 255.f, 200 / 255.f, 200 / 255.f, 128 / 255.f};
    float colorMultiplier = 1.f;
    float fadeDuration = 0.1f;
    static ColorBlock defaultColorBlock() { return {}; }
};

// Operations bound by name in layouts: each entry names an operation registered for a component type
// (ComponentRegistry::AddOperation); it runs on the first component of the object or of its parents that
// has it, so a window's handlers are found from any widget inside the window.
struct PersistentCalls {
    std::vector<std::string> names;
    // Calls every named operation; unknown names are logged. The argument goes to operations taking one.
    // (Toggles pass their state as the int 0 or 1, sliders their value as a float.)
    void Invoke(GameObject* from, const OperationArg& arg = {}) const;
    static bool CallByName(GameObject* from, const std::string& name, const OperationArg& arg = {});
};

// Stock interactive widget with a colour tint by state.
class Selectable : public MonoBehaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler,
                   public ICanvasGroupListener {
public:
    enum class SelectionState { Normal, Highlighted, Pressed, Disabled };

    ColorBlock colors;
    Ref<Graphic> targetGraphic;

    bool interactable() const { return interactable_; }
    void SetInteractable(bool v);
    bool IsInteractable() const { return interactable_ && groupsAllowInteraction_; }
    SelectionState currentSelectionState() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;
    void OnSelect(BaseEventData& e) override;
    void OnDeselect(BaseEventData& e) override;
    void OnCanvasGroupChanged() override;
    void Select();
    void Visit(FieldVisitor& visitor) override;

protected:
    void Refresh(bool instant);
    bool isPointerInside_ = false;
    bool isPointerDown_ = false;
    bool hasSelection_ = false;

private:
    bool interactable_ = true;
    bool groupsAllowInteraction_ = true;
};

class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    Event<> onClick;
    PersistentCalls onClickCalls;  // from the layout
    void Press();
    void OnPointerClick(PointerEventData& e) override;
    void OnSubmit(BaseEventData& e) override;
    void Visit(FieldVisitor& visitor) override;
};

class Toggle;

// At most one toggle of the group is on (none only when switching off is allowed).
class ToggleGroup : public MonoBehaviour {
public:
    bool allowSwitchOff = false;
    void RegisterToggle(Toggle* t);
    void UnregisterToggle(Toggle* t);
    void NotifyToggleOn(Toggle* t);
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    void SetAllTogglesOff();
    void Visit(FieldVisitor& visitor) override;

private:
    std::vector<Ref<Toggle>> toggles_;
};

class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    Ref<Graphic> graphic;  // shown while on
    Event<bool> onValueChanged;
    PersistentCalls onValueChangedCalls;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool v) { Set(v, true); }
    void SetIsOnWithoutNotify(bool v) { Set(v, false); }
    ToggleGroup* group() const { return group_.get(); }
    void SetGroup(ToggleGroup* g);

    void Start() override;
    void OnDestroy() override;
    void OnPointerClick(PointerEventData& e) override;
    void OnSubmit(BaseEventData& e) override;
    void Visit(FieldVisitor& visitor) override;

private:
    void Set(bool v, bool notify);
    void InternalToggle();
    void ShowGraphic();
    bool isOn_ = false;
    Ref<ToggleGroup> group_;
    std::string groupPath_;
    GameObjectRef graphicRef_;
};

// A value between two limits set by dragging along the widget; the fill and handle follow it.
class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
    Direction direction = Direction::LeftToRight;
    float minValue = 0.f;
    float maxValue = 1.f;
    bool wholeNumbers = false;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    Event<float> onValueChanged;
    PersistentCalls onValueChangedCalls;

    float value() const { return value_; }
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float normalizedValue() const;
    void SetNormalizedValue(float v) { SetValue(minValue + (maxValue - minValue) * v); }

    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
    void Visit(FieldVisitor& visitor) override;

private:
    void Set(float v, bool notify);
    void UpdateVisuals();
    void UpdateDrag(const PointerEventData& e);
    float value_ = 0.f;
};

}  // namespace engine
