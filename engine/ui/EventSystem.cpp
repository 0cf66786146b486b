/*
 * Turns each frame's mouse, touch and key input into calls on handler interfaces of scene objects.
 * Enabled systems register in one shared list, and only the one that current() returns does work
 * in Update. Each pointer step raycasts the drawn UI, keeps the topmost hit in the pointer's data,
 * then runs press, move and drag in that order, since each reads state the one before has set.
 * Pointer data lives across frames, so clicks, drags and hover are found by comparing it with the
 * new hit. Keys go to the selected object, after all pointers.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine {

namespace {
// The list is a function-local static, built on first use, so it does not depend on the order in
// which globals are constructed.
std::vector<Ref<EventSystem>>& Systems() {
    static std::vector<Ref<EventSystem>> systems;
    return systems;
}
}  // namespace

GameObject* BaseEventData::selectedObject() const {
    return eventSystem ? eventSystem->currentSelectedGameObject() : nullptr;
}

// Setting the same object again returns early and leaves lastPress alone. Release sets null, which
// moves the released object into lastPress, where the next press looks for it when counting
// clicks.
void PointerEventData::SetPointerPress(GameObject* go) {
    if (pointerPress_.get() == go) return;
    lastPress = pointerPress_;
    pointerPress_ = go;
}

// Judged by the object hit at press time, not the one now under the pointer, so the answer holds
// during a drag that leaves the canvas.
Camera* PointerEventData::pressEventCamera() const {
    GameObject* go = pointerPressRaycast.gameObject.get();
    RectTransform* rt = RectTransform::Of(go);
    if (rt && rt->Place().worldSpace) return Camera::main();
    return nullptr;
}

EventSystem* EventSystem::current() {
    auto& list = Systems();
    // Walks from the newest entry back, so the system enabled last wins and an older one takes
    // over when it is disabled.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (*it && (*it)->isActiveAndEnabled()) return it->get();
    return nullptr;
}

void EventSystem::OnEnable() {
    auto& list = Systems();
    // Dropping dead entries and this system first means that enabling again moves it to the end of
    // the list without a duplicate.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [this](const Ref<EventSystem>& r) { return !r || r.get() == this; }),
               list.end());
    list.push_back(Ref<EventSystem>(this));
    for (int i = 0; i < 3; ++i) {
        pointers_[i].eventSystem = this;
        pointers_[i].button = static_cast<PointerEventData::InputButton>(i == 1 ? 2 : i == 2 ? 1 : 0);
        // Gives -1, -2 and -3. ProcessPointer writes -100, so any other id marks a pointer with no
        // earlier step: its first delta is zero and it cannot count as resting.
        pointers_[i].pointerId = -1 - i;
    }
    UISystem::Instance().Install();
}

void EventSystem::OnDisable() {
    auto& list = Systems();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [this](const Ref<EventSystem>& r) { return !r || r.get() == this; }),
               list.end());
}

void EventSystem::SetSelectedGameObject(GameObject* go) {
    BaseEventData data;
    data.eventSystem = this;
    SetSelectedGameObject(go, data);
}

void EventSystem::SetSelectedGameObject(GameObject* go, BaseEventData& data) {
    // Handlers run below with the flag set. An OnDeselect or OnSelect that tries to change the
    // selection ends up here, and its request is logged and dropped.
    if (selecting_) {
        Log::Error("Attempting to select " + std::string(go ? go->name : "null") +
                   " while already selecting an object.");
        return;
    }
    selecting_ = true;
    if (selected_.get() == go) {
        selecting_ = false;
        return;
    }
    // The old object is told while selected_ still names it; OnSelect runs after the change and
    // already sees the new one.
    ExecuteEvents::Execute<IDeselectHandler>(selected_.get(),
                                             [&](IDeselectHandler& h) { h.OnDeselect(data); });
    selected_ = go;
    ExecuteEvents::Execute<ISelectHandler>(go, [&](ISelectHandler& h) { h.OnSelect(data); });
    selecting_ = false;
}

std::vector<RaycastResult> EventSystem::RaycastAll(glm::vec2 p) const {
    return RaycastAt(p, false);
}

// Walks the draw list from its end, so hits come out topmost first and the front one is what the
// pointer touches. With five graphics, index 4 is tested first and its depth is 4.
std::vector<RaycastResult> EventSystem::RaycastAt(glm::vec2 p, bool asDrawn) const {
    std::vector<RaycastResult> out;
    // The layout of the frame stands: canvases that did not change give what they drew, the others a walk.
    std::vector<DrawnGraphic> drawn = UISystem::Instance().Hittable(asDrawn);
    for (int i = static_cast<int>(drawn.size()) - 1; i >= 0; --i) {
        const DrawnGraphic& d = drawn[i];
        if (!d.graphic->raycastTarget || !d.group.blocksRaycasts) continue;
        // The clip holds x, y, width and height. A clip of (10, 20, 100, 50) lets through x from
        // 10 to 110 and y from 20 to 70, edges included.
        if (d.clip && !(p.x >= d.clip->x && p.y >= d.clip->y && p.x <= d.clip->x + d.clip->z &&
                        p.y <= d.clip->y + d.clip->w))
            continue;
        glm::vec2 local;
        // The screen point is first brought into the graphic's own plane, and the rectangle and
        // shape tests use that local point. A point that cannot be converted counts as a miss.
        if (!ScreenToPlacement(d.placement, p, local) || !d.placement.rect.Contains(local)) continue;
        if (!d.graphic->IsRaycastLocationValid(local)) continue;
        out.push_back({Ref<GameObject>(d.graphic->gameObject()), p, i});
    }
    return out;
}

// Asks the left mouse pointer only; fingers keep their hover in touchPointers_ and do not count
// here.
bool EventSystem::IsPointerOverGameObject() const {
    return static_cast<bool>(pointers_[0].pointerEnter);
}

void EventSystem::Update() {
    if (current() != this) return;
    glm::vec2 pos = Input::mousePosition();
    static const int kButtons[3] = {0, 2, 1};  // left, right, middle in pointer slot order
    for (int slot = 0; slot < 3; ++slot) {
        int b = kButtons[slot];
        bool pressed = Input::GetMouseButtonDown(b), released = Input::GetMouseButtonUp(b);
        // The left pointer runs every frame because it carries hover. The other two are skipped
        // when idle, but still run while something is pressed or dragged, since a drag goes on in
        // frames without a button change.
        if (slot > 0 && !pressed && !released && !pointers_[slot].pointerPress() &&
            !pointers_[slot].pointerDrag)
            continue;
        ProcessPointer(b, pos, pressed, released);
    }
    // Fingers after the mouse; a finger that vanished without an end is lifted where it was.
    std::vector<int> seen;
    for (int i = 0; i < Input::touchCount(); ++i) {
        const Touch t = Input::GetTouch(i);
        if (t.fingerId == 0) continue;  // the mouse, handled above
        seen.push_back(t.fingerId);
        ProcessTouch(t.fingerId, t.position, t.phase == TouchPhase::Began,
                     t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled);
    }
    // Lost fingers are collected first, because ProcessTouch erases from touchPointers_ and would
    // break the loop over that map.
    std::vector<std::pair<int, glm::vec2>> lost;
    for (auto& [id, e] : touchPointers_)
        if (std::find(seen.begin(), seen.end(), id) == seen.end()) lost.emplace_back(id, e.position);
    for (auto& [id, p] : lost) ProcessTouch(id, p, false, true);
    ProcessKeys();
}

// The address stays good until the finger is lifted: map entries do not move when others come and
// go, but the release step erases this one.
PointerEventData* EventSystem::touchPointerData(int touchId) {
    auto it = touchPointers_.find(touchId);
    return it == touchPointers_.end() ? nullptr : &it->second;
}

void EventSystem::ProcessTouch(int touchId, glm::vec2 position, bool pressed, bool released) {
    auto [it, isNew] = touchPointers_.try_emplace(touchId);
    if (isNew && !pressed) {  // a finger this system never saw go down
        touchPointers_.erase(it);
        return;
    }
    PointerEventData& e = it->second;
    e.eventSystem = this;
    e.button = PointerEventData::InputButton::Left;
    e.pointerId = touchId;
    // A new finger has no earlier position, so its first delta is zero instead of a jump from the
    // origin.
    e.delta = isNew ? glm::vec2(0.f) : position - e.position;
    e.position = position;
    auto hits = RaycastAll(position);
    e.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
    // Enter is sent before down. ProcessPress then finds pointerEnter already equal to the hit and
    // does not send it again.
    if (pressed) HandlePointerExitAndEnter(e, e.pointerCurrentRaycast.gameObject.get());
    ProcessPress(e, pressed, released);
    // Lifting leaves all hovered objects and destroys the pointer's data. The reference e is dead
    // after the erase, so move and drag must not run.
    if (released) {
        HandlePointerExitAndEnter(e, nullptr);
        touchPointers_.erase(touchId);
        return;
    }
    ProcessMove(e);
    ProcessDrag(e);
}

void EventSystem::ProcessPointer(int button, glm::vec2 position, bool pressed, bool released) {
    int slot = button == 0 ? 0 : button == 2 ? 1 : 2;
    PointerEventData& e = pointers_[slot];
    e.eventSystem = this;
    e.button = button == 0   ? PointerEventData::InputButton::Left
               : button == 2 ? PointerEventData::InputButton::Right
                             : PointerEventData::InputButton::Middle;
    // A resting pointer with no button down keeps the hit of its last frame while the UI stays as it was:
    // headless the mouse never moves, and most frames change nothing under it. When the UI changed, it
    // looks at the UI as last drawn (what the player sees; a fight changes some widget every frame).
    const std::uint64_t ui = UISystem::Instance().Revision();
    // Still means the pointer did not move and holds nothing; resting also needs an unchanged UI
    // revision. Only resting skips the raycast, while a still pointer over a changed UI tests
    // against what was drawn.
    const bool still = slot == 0 && e.pointerId == -100 && position == e.position && !pressed && !released &&
                       !e.pointerPress() && !e.pointerDrag;
    const bool resting = still && ui == raycastRevision_;
    e.delta = e.pointerId == -100 ? position - e.position : glm::vec2(0.f);
    e.pointerId = -100;
    e.position = position;
    // Other buttons share the left pointer's hover state, so they never send enter or exit themselves.
    if (slot != 0) {
        e.pointerEnter = pointers_[0].pointerEnter;
        e.hovered = pointers_[0].hovered;
    }
    if (!resting) {
        // Stores the revision read before any handler runs, so a UI change made by a handler in
        // this step leads to a new raycast in the next one.
        if (slot == 0) raycastRevision_ = ui;
        auto hits = RaycastAt(position, still);
        e.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
        e.lastRaycastHit = !hits.empty();
    }
    ProcessPress(e, pressed, released);
    if (slot == 0) ProcessMove(e);
    ProcessDrag(e);
}

// Press and release may both be set in one step, for a button that went down and up within a
// frame; the press part then runs first and the release part finishes it.
void EventSystem::ProcessPress(PointerEventData& e, bool pressed, bool released) {
    GameObject* over = e.pointerCurrentRaycast.gameObject.get();
    if (pressed) {
        e.eligibleForClick = true;
        // With no delta, ProcessDrag returns at once in this step, so a press alone cannot begin a
        // drag.
        e.delta = {0.f, 0.f};
        e.dragging = false;
        // Set before OnInitializePotentialDrag, so that handler can clear it and have the drag
        // begin on the first movement.
        e.useDragThreshold = true;
        e.pressPosition = e.position;
        e.pointerPressRaycast = e.pointerCurrentRaycast;
        // A press elsewhere ends the selection.
        if (ExecuteEvents::GetEventHandler<ISelectHandler>(over) != selected_.get())
            SetSelectedGameObject(nullptr, e);
        if (e.pointerEnter.get() != over) {
            HandlePointerExitAndEnter(e, over);
            e.pointerEnter = over;
        }
        GameObject* newPressed = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(
            over, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
        // An object that handles clicks but not downs must still become the pressed object, or the
        // release below would find nothing to click.
        if (!newPressed) newPressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
        float now = Time::unscaledTime();
        // The time runs from the previous press, not the first of a series. Presses on one object
        // at 1.0, 1.2 and 1.6 seconds give counts of 1, 2 and 1, as the last gap is 0.4.
        if (newPressed && newPressed == e.lastPress.get() && now - e.clickTime < 0.3f)
            ++e.clickCount;
        else
            e.clickCount = 1;
        e.clickTime = now;
        e.SetPointerPress(newPressed);
        e.rawPointerPress = over;
        e.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(over);
        if (e.pointerDrag)
            ExecuteEvents::Execute<IInitializePotentialDragHandler>(
                e.pointerDrag.get(),
                [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(e); });
    }
    if (released) {
        ExecuteEvents::Execute<IPointerUpHandler>(e.pointerPress(),
                                                  [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
        // A click needs the handler found from the release point to be the pressed object.
        // Pressing a button's label and releasing on its background still clicks, since both lead
        // up to the same button.
        GameObject* upHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
        if (e.pointerPress() && e.pointerPress() == upHandler && e.eligibleForClick)
            ExecuteEvents::Execute<IPointerClickHandler>(
                e.pointerPress(), [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
        else if (e.pointerDrag && e.dragging)
            ExecuteEvents::ExecuteHierarchy<IDropHandler>(over, [&](IDropHandler& h) { h.OnDrop(e); });
        e.eligibleForClick = false;
        e.SetPointerPress(nullptr);
        e.rawPointerPress = nullptr;
        // The drop above comes before the end of the drag, and pointerDrag is cleared only after
        // both, so either handler can still read what was dragged.
        if (e.pointerDrag && e.dragging)
            ExecuteEvents::Execute<IEndDragHandler>(e.pointerDrag.get(),
                                                    [&](IEndDragHandler& h) { h.OnEndDrag(e); });
        e.dragging = false;
        e.pointerDrag = nullptr;
        if (over != e.pointerEnter.get()) {
            HandlePointerExitAndEnter(e, nullptr);
            HandlePointerExitAndEnter(e, over);
        }
    }
}

void EventSystem::ProcessMove(PointerEventData& e) {
    HandlePointerExitAndEnter(e, e.pointerCurrentRaycast.gameObject.get());
}

void EventSystem::ProcessDrag(PointerEventData& e) {
    if (!e.IsPointerMoving() || !e.pointerDrag) return;
    if (!e.dragging) {
        glm::vec2 d = e.pressPosition - e.position;
        // Compares squares to avoid a root. With a threshold of 10, a move of (6, 8) gives 36 + 64
        // = 100 and just starts the drag.
        if (!e.useDragThreshold || glm::dot(d, d) >= float(pixelDragThreshold * pixelDragThreshold)) {
            ExecuteEvents::Execute<IBeginDragHandler>(e.pointerDrag.get(),
                                                      [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
            e.dragging = true;
        }
    }
    if (e.dragging) {
        // When a parent takes the drag, such as a list around a button, the pressed child gets its
        // up now and loses the click. If one object is both pressed and dragged, it keeps the
        // press and can still be clicked on release. Later steps pass here with a null press,
        // which does nothing.
        if (e.pointerPress() != e.pointerDrag.get()) {
            ExecuteEvents::Execute<IPointerUpHandler>(e.pointerPress(),
                                                      [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
            e.eligibleForClick = false;
            e.SetPointerPress(nullptr);
            e.rawPointerPress = nullptr;
        }
        ExecuteEvents::Execute<IDragHandler>(e.pointerDrag.get(), [&](IDragHandler& h) { h.OnDrag(e); });
    }
}

// Returns the nearest shared ancestor, which may be one of the two objects, or null if either is
// null or they share no tree.
static GameObject* CommonRoot(GameObject* a, GameObject* b) {
    for (GameObject* x = a; x; x = x->parentObject())
        for (GameObject* y = b; y; y = y->parentObject())
            if (x == y) return x;
    return nullptr;
}

// Sends exits and enters only for the part of the hierarchy that differs. Going from an icon in
// one row to a second row of the same panel exits the icon and the first row, then enters the
// second row; the panel hears nothing.
void EventSystem::HandlePointerExitAndEnter(PointerEventData& e, GameObject* newEnter) {
    if (!newEnter || !e.pointerEnter) {
        // Loops over a copy, as a handler may change e.hovered through the event it receives.
        auto hovered = e.hovered;
        for (auto& h : hovered)
            ExecuteEvents::Execute<IPointerExitHandler>(h.get(),
                                                        [&](IPointerExitHandler& x) { x.OnPointerExit(e); });
        e.hovered.clear();
        if (!newEnter) {
            e.pointerEnter = nullptr;
            return;
        }
    }
    if (e.pointerEnter.get() == newEnter && newEnter) return;
    GameObject* root = CommonRoot(e.pointerEnter.get(), newEnter);
    for (GameObject* t = e.pointerEnter.get(); t && t != root; t = t->parentObject()) {
        ExecuteEvents::Execute<IPointerExitHandler>(t, [&](IPointerExitHandler& x) { x.OnPointerExit(e); });
        e.hovered.erase(std::remove_if(e.hovered.begin(), e.hovered.end(),
                                       [t](const Ref<GameObject>& r) { return !r || r.get() == t; }),
                        e.hovered.end());
    }
    // Changed between the two loops, so exit handlers still see the old object and enter handlers
    // the new one. With no old object the root is null, and the new one is entered along with all
    // its ancestors.
    e.pointerEnter = newEnter;
    for (GameObject* t = newEnter; t && t != root; t = t->parentObject()) {
        ExecuteEvents::Execute<IPointerEnterHandler>(t,
                                                     [&](IPointerEnterHandler& x) { x.OnPointerEnter(e); });
        e.hovered.push_back(Ref<GameObject>(t));
    }
}

void EventSystem::ProcessKeys() {
    GameObject* sel = selected_.get();
    if (!sel) return;
    BaseEventData data;
    data.eventSystem = this;
    ExecuteEvents::Execute<IUpdateSelectedHandler>(
        sel, [&](IUpdateSelectedHandler& h) { h.OnUpdateSelected(data); });
    // Turning navigation off stops submit, cancel and move, but the selected object still gets its
    // update call above.
    if (!sendNavigationEvents) return;
    // From here on selected_ is read anew for each event, because the handler before may have
    // changed the selection.
    if (Input::GetKeyDown(KeyCode::Return))
        ExecuteEvents::Execute<ISubmitHandler>(selected_.get(), [&](ISubmitHandler& h) { h.OnSubmit(data); });
    if (Input::GetKeyDown(KeyCode::Escape))
        ExecuteEvents::Execute<ICancelHandler>(selected_.get(), [&](ICancelHandler& h) { h.OnCancel(data); });
    AxisEventData axis;
    axis.eventSystem = this;
    // Later checks overwrite earlier ones, so at most one move is sent per frame: left and up
    // pressed together give up.
    if (Input::GetKeyDown(KeyCode::LeftArrow)) axis.moveDir = AxisEventData::MoveDirection::Left;
    if (Input::GetKeyDown(KeyCode::RightArrow)) axis.moveDir = AxisEventData::MoveDirection::Right;
    if (Input::GetKeyDown(KeyCode::UpArrow)) axis.moveDir = AxisEventData::MoveDirection::Up;
    if (Input::GetKeyDown(KeyCode::DownArrow)) axis.moveDir = AxisEventData::MoveDirection::Down;
    if (axis.moveDir != AxisEventData::MoveDirection::None)
        ExecuteEvents::Execute<IMoveHandler>(selected_.get(), [&](IMoveHandler& h) { h.OnMove(axis); });
}

}  // namespace engine
