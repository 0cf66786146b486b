/*
 * Turns the engine's input events into a per-frame picture of keys, mouse, controller and touches
 * that the game can query at any time. The readers call Sync first, which does its work once per
 * frame: it retires last frame's edges, then folds the current frame's events into one shared
 * State. A hook in the engine's input phase runs the same Sync, so frames in which nobody asks are
 * still taken in. The scripted functions put events into the engine's queue, so they reach State
 * by the same path as platform events.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <map>
#include <set>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
// held, joyHeld, mouse and stick carry over from frame to frame and change only through events or
// a reset; down, up, mouseDown and mouseUp last one frame.
struct State {
    std::int64_t frame = -1;
    std::set<int> held, down, up;
    std::set<int> joyHeld;
    glm::vec2 stick{0.f};  // the controller's left stick as the pad reports it, y up
    bool mouse[3] = {false, false, false};
    bool mouseDown[3] = {false, false, false};
    bool mouseUp[3] = {false, false, false};
    glm::vec2 mousePos{0.f};
    glm::vec2 lastTouchPos{0.f};
    bool touchActive = false;
    bool touchEnded = false;
    bool touchBegan = false;
    bool touchEndsNextFrame = false;  // pressed and released within one frame
    // Touch-screen fingers by touch id, in the order they touched down.
    struct Finger {
        int id = 0;
        glm::vec2 pos{0.f}, lastPos{0.f};
        bool began = false, ended = false, endsNextFrame = false;
    };
    // An ended finger stays listed for the frame that reports Ended and is erased at the next
    // Sync.
    std::vector<Finger> fingers;
};

State::Finger* FindFinger(State& s, int id) {
    for (auto& f : s.fingers)
        if (f.id == id) return &f;
    return nullptr;
}

State& S() {
    static State s;
    return s;
}

TAMBLE_REGISTER_RESET("engine.input", [] { S() = State{}; });

// Platform events use a top-left origin; the game reads a bottom-left one like the screen-space UI.
glm::vec2 FromWindow(glm::vec2 p) {
    // With a height of 600, a window y of 100 becomes 500.
    float h = static_cast<float>(Engine::Instance().drawableSize().y);
    return {p.x, h - p.y};
}

void Sync();
void EnsureHook();

void Sync() {
    EnsureHook();
    State& s = S();
    std::int64_t frame = Time::frameCount();
    // Later calls in the same frame must do nothing: a second pass would clear down and, with the
    // key already in held, fail to add it again.
    if (s.frame == frame) return;
    s.frame = frame;
    s.down.clear();
    s.up.clear();
    for (int i = 0; i < 3; ++i) s.mouseDown[i] = s.mouseUp[i] = false;
    s.lastTouchPos = s.mousePos;
    // The old touchEnded has to be used before it is overwritten below: a touch whose end was
    // visible last frame goes away now, while a postponed end becomes visible.
    if (s.touchEnded) s.touchActive = false;
    s.touchBegan = false;
    s.touchEnded = s.touchEndsNextFrame;
    s.touchEndsNextFrame = false;
    // Fingers behind an erased one move down an index, so a touch is followed across frames by its
    // fingerId and not by its index.
    std::erase_if(s.fingers, [](const State::Finger& f) { return f.ended; });
    for (auto& f : s.fingers) {
        f.lastPos = f.pos;
        f.began = false;
        f.ended = f.endsNextFrame;
        f.endsNextFrame = false;
    }
    for (const InputEvent& e : Engine::Instance().frameInputEvents()) {
        switch (e.type) {
            case InputEvent::Type::KeyDown:
                if (e.repeat) break;
                // A key pressed and released within one frame ends up in both down and up but not
                // in held, so GetKey misses the tap while GetKeyDown reports it.
                if (s.held.insert(e.key).second) s.down.insert(e.key);
                break;
            case InputEvent::Type::KeyUp:
                if (s.held.erase(e.key)) s.up.insert(e.key);
                break;
            case InputEvent::Type::JoyButtonDown:
                s.joyHeld.insert(e.key);
                break;
            case InputEvent::Type::JoyButtonUp:
                s.joyHeld.erase(e.key);
                break;
            case InputEvent::Type::JoyAxis:
                // The key is the axis number and indexes the vector, so axes other than 0 and 1
                // are dropped.
                if (e.key == 0 || e.key == 1) s.stick[e.key] = std::clamp(e.value, -1.f, 1.f);
                break;
            case InputEvent::Type::MouseMove:
                s.mousePos = FromWindow(e.position);
                break;
            case InputEvent::Type::MouseDown:
                s.mousePos = FromWindow(e.position);
                if (e.key >= 0 && e.key < 3 && !s.mouse[e.key]) {
                    s.mouse[e.key] = true;
                    s.mouseDown[e.key] = true;
                    if (e.key == 0) {
                        // A new press outweighs an end not yet reported: the touch goes on.
                        s.touchActive = true;
                        s.touchBegan = true;
                        s.touchEnded = s.touchEndsNextFrame = false;
                        s.lastTouchPos = s.mousePos;
                    }
                }
                break;
            case InputEvent::Type::MouseUp:
                s.mousePos = FromWindow(e.position);
                if (e.key >= 0 && e.key < 3 && s.mouse[e.key]) {
                    s.mouse[e.key] = false;
                    s.mouseUp[e.key] = true;
                    // A tap shorter than a frame still shows Began, then Ended in the next frame.
                    if (e.key == 0) (s.touchBegan ? s.touchEndsNextFrame : s.touchEnded) = true;
                }
                break;
            case InputEvent::Type::FingerDown:
                if (State::Finger* f = FindFinger(s, e.key)) {
                    // Down again before its end was reported: the touch goes on.
                    f->pos = FromWindow(e.position);
                    // began and lastPos are left alone: no second Began follows for a finger
                    // already reported, and the delta still spans the frame.
                    f->ended = f->endsNextFrame = false;
                } else {
                    State::Finger nf;
                    nf.id = e.key;
                    nf.pos = nf.lastPos = FromWindow(e.position);
                    nf.began = true;
                    s.fingers.push_back(nf);
                }
                break;
            case InputEvent::Type::FingerMove:
                if (State::Finger* f = FindFinger(s, e.key)) f->pos = FromWindow(e.position);
                break;
            case InputEvent::Type::FingerUp:
                if (State::Finger* f = FindFinger(s, e.key)) {
                    f->pos = FromWindow(e.position);
                    (f->began ? f->endsNextFrame : f->ended) = true;
                }
                break;
            default:
                break;
        }
    }
}

// Not a part of State, so a reset leaves it true and the hook is not added a second time.
bool hookInstalled = false;  // the hook stands through engine resets, so once a process is enough

void EnsureHook() {
    if (hookInstalled) return;
    hookInstalled = true;
    Engine::Instance().AddHook(
        FramePhase::Input, "engine.input", [] { Sync(); }, true);
}

bool Held(KeyCode k) {
    return S().held.count(static_cast<int>(k)) > 0;
}
}  // namespace

bool Input::GetKey(KeyCode key) {
    Sync();
    return Held(key);
}

bool Input::GetKeyDown(KeyCode key) {
    Sync();
    return S().down.count(static_cast<int>(key)) > 0;
}

bool Input::GetKeyUp(KeyCode key) {
    Sync();
    return S().up.count(static_cast<int>(key)) > 0;
}

glm::vec2 Input::ApplyDeadZone(glm::vec2 raw) {
    const float m = glm::length(raw);
    // The negated test also sends a NaN length to zero. A length of 0.6 becomes (0.6 - 0.2) / 0.8
    // = 0.5 in the same direction; a corner reading of (1, 1), about 1.41 long, comes out with
    // length 1.
    if (!(m > kStickDeadZone)) return glm::vec2(0.f);
    // Rescaled so that the stick leaves the dead zone at 0 and reaches 1 at full deflection.
    const float scaled = (std::min(m, 1.f) - kStickDeadZone) / (1.f - kStickDeadZone);
    return raw * (scaled / m);
}

glm::vec2 Input::stick() {
    Sync();
    return ApplyDeadZone(S().stick);
}

float Input::GetAxis(std::string_view name) {
    Sync();
    float v = 0.f;
    int axis = -1;
    if (name == "Horizontal") {
        axis = 0;
        // The letter and the arrow count once together, so the sum stays within -1 to 1.
        if (Held(KeyCode::D) || Held(KeyCode::RightArrow)) v += 1.f;
        if (Held(KeyCode::A) || Held(KeyCode::LeftArrow)) v -= 1.f;
    } else if (name == "Vertical") {
        axis = 1;
        if (Held(KeyCode::W) || Held(KeyCode::UpArrow)) v += 1.f;
        if (Held(KeyCode::S) || Held(KeyCode::DownArrow)) v -= 1.f;
    }
    // A held key is full deflection; otherwise the stick speaks.
    if (axis >= 0 && v == 0.f) v = ApplyDeadZone(S().stick)[axis];
    return v;
}

bool Input::GetJoystickButton(int button) {
    Sync();
    return S().joyHeld.count(button) > 0;
}

bool Input::GetMouseButton(int button) {
    Sync();
    return button >= 0 && button < 3 && S().mouse[button];
}

bool Input::GetMouseButtonDown(int button) {
    Sync();
    return button >= 0 && button < 3 && S().mouseDown[button];
}

bool Input::GetMouseButtonUp(int button) {
    Sync();
    return button >= 0 && button < 3 && S().mouseUp[button];
}

glm::vec2 Input::mousePosition() {
    Sync();
    return S().mousePos;
}

// Counts touches that end in this frame too, so their Ended phase can be read.
int Input::touchCount() {
    Sync();
    return (S().touchActive ? 1 : 0) + static_cast<int>(S().fingers.size());
}

// Indices hold for the current frame only. With the left button held and fingers 5 and 7 down,
// index 0 is the mouse, 1 is finger 5 and 2 is finger 7; without the mouse, finger 5 is index 0.
// An index out of range gives a default Touch, whose phase reads Began, so stay below touchCount.
Touch Input::GetTouch(int index) {
    Sync();
    State& s = S();
    Touch t;
    // The mouse comes first (touch 0) while its left button is held, then the fingers.
    const int fingerIndex = index - (s.touchActive ? 1 : 0);
    if (fingerIndex >= 0 && fingerIndex < static_cast<int>(s.fingers.size())) {
        const State::Finger& f = s.fingers[static_cast<size_t>(fingerIndex)];
        t.fingerId = f.id;
        t.position = f.pos;
        // A new finger reports no delta, even if it moved after touching down within the frame.
        t.deltaPosition = f.began ? glm::vec2(0.f) : f.pos - f.lastPos;
        t.phase = f.began   ? TouchPhase::Began
                  : f.ended ? TouchPhase::Ended
                            : (t.deltaPosition == glm::vec2(0.f) ? TouchPhase::Stationary : TouchPhase::Moved);
        return t;
    }
    if (index != 0 || !s.touchActive) return t;
    t.position = s.mousePos;
    t.deltaPosition = s.touchBegan ? glm::vec2(0.f) : s.mousePos - s.lastTouchPos;
    if (s.touchBegan)
        t.phase = TouchPhase::Began;
    else if (s.touchEnded)
        t.phase = TouchPhase::Ended;
    else
        t.phase = t.deltaPosition == glm::vec2(0.f) ? TouchPhase::Stationary : TouchPhase::Moved;
    return t;
}

void Input::Install() {
    EnsureHook();
}

void Input::Reset() {
    S() = State{};
}

namespace {
void Queue(InputEvent::Type type, int key, glm::vec2 pos = {}) {
    EnsureHook();  // a scripted event may come before anything reads input
    InputEvent e;
    e.type = type;
    e.key = key;
    // Scripted positions are given bottom-left like the readers; store them as a window would.
    float h = static_cast<float>(Engine::Instance().drawableSize().y);
    // The flip here and the one in FromWindow cancel as long as the drawable height is the same
    // when Sync reads the event.
    e.position = {pos.x, h - pos.y};
    Engine::Instance().QueueInputEvent(e);
}
}  // namespace

void ScriptedInput::PressKey(KeyCode key) {
    Queue(InputEvent::Type::KeyDown, static_cast<int>(key));
}
void ScriptedInput::ReleaseKey(KeyCode key) {
    Queue(InputEvent::Type::KeyUp, static_cast<int>(key));
}
// Needs no hook, since Sync passes Text events over.
void ScriptedInput::TypeText(const std::string& text) {
    InputEvent e;
    e.type = InputEvent::Type::Text;
    e.text = text;
    Engine::Instance().QueueInputEvent(e);
}
void ScriptedInput::PressJoystickButton(int b) {
    Queue(InputEvent::Type::JoyButtonDown, b);
}
void ScriptedInput::ReleaseJoystickButton(int b) {
    Queue(InputEvent::Type::JoyButtonUp, b);
}
// Each axis is its own event, built by hand because Queue fills in no value. State keeps the
// values, so the stick stays deflected until a later call moves it back or a reset clears it.
void ScriptedInput::MoveStick(glm::vec2 value) {
    EnsureHook();
    for (int axis = 0; axis < 2; ++axis) {
        InputEvent e;
        e.type = InputEvent::Type::JoyAxis;
        e.key = axis;
        e.value = value[axis];
        Engine::Instance().QueueInputEvent(e);
    }
}
void ScriptedInput::MoveMouse(glm::vec2 p) {
    Queue(InputEvent::Type::MouseMove, 0, p);
}
void ScriptedInput::PressMouse(int button, glm::vec2 p) {
    Queue(InputEvent::Type::MouseDown, button, p);
}
void ScriptedInput::ReleaseMouse(int button, glm::vec2 p) {
    Queue(InputEvent::Type::MouseUp, button, p);
}
void ScriptedInput::PressTouch(int touchId, glm::vec2 p) {
    Queue(InputEvent::Type::FingerDown, touchId, p);
}
void ScriptedInput::MoveTouch(int touchId, glm::vec2 p) {
    Queue(InputEvent::Type::FingerMove, touchId, p);
}
void ScriptedInput::ReleaseTouch(int touchId, glm::vec2 p) {
    Queue(InputEvent::Type::FingerUp, touchId, p);
}

}  // namespace engine
