#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"

namespace engine {

class EventSystem;
class Camera;

struct BaseEventData {
    virtual ~BaseEventData() = default;
    EventSystem* eventSystem = nullptr;
    bool used = false;
    GameObject* selectedObject() const;
    void Use() { used = true; }
};

struct RaycastResult {
    Ref<GameObject> gameObject;
    glm::vec2 screenPosition{0.f};
    int depth = 0;  // position in draw order; higher is on top
};

// One pointer (the mouse as touch 0) and what it is doing, kept across frames.
struct PointerEventData : BaseEventData {
    enum class InputButton { Left, Right, Middle };
    InputButton button = InputButton::Left;
    int pointerId = -1;
    glm::vec2 position{0.f};
    glm::vec2 delta{0.f};
    glm::vec2 pressPosition{0.f};
    glm::vec2 scrollDelta{0.f};
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    Ref<GameObject> pointerEnter;
    Ref<GameObject> rawPointerPress;
    Ref<GameObject> lastPress;
    Ref<GameObject> pointerDrag;
    std::vector<Ref<GameObject>> hovered;
    bool eligibleForClick = false;
    bool dragging = false;
    bool lastRaycastHit = false;  // the last raycast of this pointer found a graphic
    bool useDragThreshold = true;
    int clickCount = 0;
    float clickTime = 0.f;

    GameObject* pointerPress() const { return pointerPress_.get(); }
    void SetPointerPress(GameObject* go);
    bool IsPointerMoving() const { return glm::dot(delta, delta) > 0.f; }
    Camera* pressEventCamera() const;  // the camera of world-space canvases; null on screen space

private:
    Ref<GameObject> pointerPress_;
};

struct AxisEventData : BaseEventData {
    enum class MoveDirection { Left, Up, Right, Down, None };
    MoveDirection moveDir = MoveDirection::None;
    glm::vec2 moveVector{0.f};
};

// Handlers: any enabled behaviour on the object that implements one receives that event.
struct IEventSystemHandler {
    virtual ~IEventSystemHandler() = default;
};
struct IPointerEnterHandler : virtual IEventSystemHandler {
    virtual void OnPointerEnter(PointerEventData& e) = 0;
};
struct IPointerExitHandler : virtual IEventSystemHandler {
    virtual void OnPointerExit(PointerEventData& e) = 0;
};
struct IPointerDownHandler : virtual IEventSystemHandler {
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
struct IPointerUpHandler : virtual IEventSystemHandler {
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
struct IPointerClickHandler : virtual IEventSystemHandler {
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
struct IInitializePotentialDragHandler : virtual IEventSystemHandler {
    virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
struct IBeginDragHandler : virtual IEventSystemHandler {
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
struct IDragHandler : virtual IEventSystemHandler {
    virtual void OnDrag(PointerEventData& e) = 0;
};
struct IEndDragHandler : virtual IEventSystemHandler {
    virtual void OnEndDrag(PointerEventData& e) = 0;
};
struct IDropHandler : virtual IEventSystemHandler {
    virtual void OnDrop(PointerEventData& e) = 0;
};
struct IScrollHandler : virtual IEventSystemHandler {
    virtual void OnScroll(PointerEventData& e) = 0;
};
struct ISelectHandler : virtual IEventSystemHandler {
    virtual void OnSelect(BaseEventData& e) = 0;
};
struct IDeselectHandler : virtual IEventSystemHandler {
    virtual void OnDeselect(BaseEventData& e) = 0;
};
struct IUpdateSelectedHandler : virtual IEventSystemHandler {
    virtual void OnUpdateSelected(BaseEventData& e) = 0;
};
struct IMoveHandler : virtual IEventSystemHandler {
    virtual void OnMove(AxisEventData& e) = 0;
};
struct ISubmitHandler : virtual IEventSystemHandler {
    virtual void OnSubmit(BaseEventData& e) = 0;
};
struct ICancelHandler : virtual IEventSystemHandler {
    virtual void OnCancel(BaseEventData& e) = 0;
};

// Sends an event to the handlers of one object or of the nearest ancestor that has one.
class ExecuteEvents {
public:
    template <class H>
    static std::vector<H*> Handlers(GameObject* go) {
        std::vector<H*> out;
        if (!go || !go->activeInHierarchy()) return out;
        for (auto& c : go->components()) {
            auto* b = dynamic_cast<Behaviour*>(c.get());
            if (b && (!b->isActiveAndEnabled() || b->IsDestroying())) continue;
            if (auto* h = dynamic_cast<H*>(c.get())) out.push_back(h);
        }
        return out;
    }
    template <class H, class F>
    static bool Execute(GameObject* go, F&& f) {
        Ref<GameObject> keep(go);
        auto hs = Handlers<H>(go);
        for (H* h : hs) {
            if (!keep) break;
            f(*h);
        }
        return !hs.empty();
    }
    template <class H>
    static GameObject* GetEventHandler(GameObject* go) {
        for (GameObject* o = go; o; o = o->parentObject())
            if (!Handlers<H>(o).empty()) return o;
        return nullptr;
    }
    template <class H, class F>
    static GameObject* ExecuteHierarchy(GameObject* go, F&& f) {
        GameObject* target = GetEventHandler<H>(go);
        if (target) Execute<H>(target, f);
        return target;
    }
};

// Turns the mouse (touch 0) and the keyboard into UI events: enter and exit, down, up and click, drag,
// scroll, selection and submit (Return), cancel (Escape) and move (arrow keys) to the selected object.
// One event system per scene; `current()` is the last enabled one.
class EventSystem : public MonoBehaviour {
public:
    int pixelDragThreshold = 10;
    bool sendNavigationEvents = true;

    static EventSystem* current();
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    GameObject* currentSelectedGameObject() const { return selected_.get(); }
    bool alreadySelecting() const { return selecting_; }
    void SetSelectedGameObject(GameObject* go);
    void SetSelectedGameObject(GameObject* go, BaseEventData& data);
    // Every raycast target under a screen point, topmost first.
    std::vector<RaycastResult> RaycastAll(glm::vec2 screenPosition) const;
    bool IsPointerOverGameObject() const;
    // The pointer state of a mouse button (0 left, 1 right, 2 middle).
    PointerEventData& pointerData(int button) { return pointers_[std::clamp(button, 0, 2)]; }

    // Runs one pointer step by hand: the position and whether the button went down or up this step.
    void ProcessPointer(int button, glm::vec2 position, bool pressed, bool released);
    // One step of a touch-screen finger: a pointer of its own (pointerId = the touch id), so several
    // fingers press, drag and click at once. It enters what it touches and leaves it when lifted.
    void ProcessTouch(int touchId, glm::vec2 position, bool pressed, bool released);
    // The pointer of a finger that is down; null otherwise.
    PointerEventData* touchPointerData(int touchId);

private:
    std::vector<RaycastResult> RaycastAt(glm::vec2 screenPosition, bool asDrawn) const;
    void ProcessPress(PointerEventData& e, bool pressed, bool released);
    void ProcessMove(PointerEventData& e);
    void ProcessDrag(PointerEventData& e);
    void HandlePointerExitAndEnter(PointerEventData& e, GameObject* newEnter);
    void ProcessKeys();

    Ref<GameObject> selected_;
    bool selecting_ = false;
    PointerEventData pointers_[3];
    std::map<int, PointerEventData> touchPointers_;
    glm::vec2 lastPosition_{-1.f};
    std::uint64_t raycastRevision_ = 0;  // the UI's revision at the left pointer's last raycast
    bool hasLastPosition_ = false;
};

// Runs lists of handlers by event type; derive to override single events.
class EventTrigger : public MonoBehaviour,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IDropHandler,
                     public IScrollHandler,
                     public IUpdateSelectedHandler,
                     public ISelectHandler,
                     public IDeselectHandler,
                     public IMoveHandler,
                     public ISubmitHandler,
                     public ICancelHandler {
public:
    enum class EventTriggerType {
        PointerEnter,
        PointerExit,
        PointerDown,
        PointerUp,
        PointerClick,
        Drag,
        Drop,
        Scroll,
        UpdateSelected,
        Select,
        Deselect,
        Move,
        InitializePotentialDrag,
        BeginDrag,
        EndDrag,
        Submit,
        Cancel
    };
    std::map<EventTriggerType, Event<BaseEventData&>> triggers;

    void OnPointerEnter(PointerEventData& e) override { Fire(EventTriggerType::PointerEnter, e); }
    void OnPointerExit(PointerEventData& e) override { Fire(EventTriggerType::PointerExit, e); }
    void OnPointerDown(PointerEventData& e) override { Fire(EventTriggerType::PointerDown, e); }
    void OnPointerUp(PointerEventData& e) override { Fire(EventTriggerType::PointerUp, e); }
    void OnPointerClick(PointerEventData& e) override { Fire(EventTriggerType::PointerClick, e); }
    void OnInitializePotentialDrag(PointerEventData& e) override {
        Fire(EventTriggerType::InitializePotentialDrag, e);
    }
    void OnBeginDrag(PointerEventData& e) override { Fire(EventTriggerType::BeginDrag, e); }
    void OnDrag(PointerEventData& e) override { Fire(EventTriggerType::Drag, e); }
    void OnEndDrag(PointerEventData& e) override { Fire(EventTriggerType::EndDrag, e); }
    void OnDrop(PointerEventData& e) override { Fire(EventTriggerType::Drop, e); }
    void OnScroll(PointerEventData& e) override { Fire(EventTriggerType::Scroll, e); }
    void OnUpdateSelected(BaseEventData& e) override { Fire(EventTriggerType::UpdateSelected, e); }
    void OnSelect(BaseEventData& e) override { Fire(EventTriggerType::Select, e); }
    void OnDeselect(BaseEventData& e) override { Fire(EventTriggerType::Deselect, e); }
    void OnMove(AxisEventData& e) override { Fire(EventTriggerType::Move, e); }
    void OnSubmit(BaseEventData& e) override { Fire(EventTriggerType::Submit, e); }
    void OnCancel(BaseEventData& e) override { Fire(EventTriggerType::Cancel, e); }

protected:
    void Fire(EventTriggerType type, BaseEventData& e) {
        auto it = triggers.find(type);
        if (it != triggers.end()) it->second.Invoke(e);
    }
};

}  // namespace engine
