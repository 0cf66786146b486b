#pragma once

#include <glm/vec2.hpp>
#include <string>
#include <string_view>

namespace engine {

// Keys the game reads (values are SDL key codes, so platform events map one to one).
enum class KeyCode : int {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Alpha0 = '0',
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    A = 'a',
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Delete = 127,
    F1 = (1 << 30) | 58,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    RightArrow = (1 << 30) | 79,
    LeftArrow = (1 << 30) | 80,
    DownArrow = (1 << 30) | 81,
    UpArrow = (1 << 30) | 82,
    LeftControl = (1 << 30) | 224,
    LeftShift = (1 << 30) | 225,
    LeftAlt = (1 << 30) | 226,
    RightControl = (1 << 30) | 228,
    RightShift = (1 << 30) | 229,
    RightAlt = (1 << 30) | 230,
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.f};  // pixels, origin bottom left
    glm::vec2 deltaPosition{0.f};
    TouchPhase phase = TouchPhase::Began;
};

// Keyboard, controller buttons, the mouse as touch 0 and touch-screen fingers, read from the engine's events of the
// current frame. State changes become visible in the frame whose input phase delivered them.
class Input {
public:
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    // "Horizontal": A/D and left/right arrows; "Vertical": S/W and down/up arrows. -1, 0 or 1; opposite
    // keys cancel. With no key of the axis held, a game controller's left stick gives the value
    // (analog, y up, past the dead zone). Unknown axes are 0.
    static float GetAxis(std::string_view name);
    static float GetAxisRaw(std::string_view name) { return GetAxis(name); }

    static bool GetJoystickButton(int button);  // controller buttons numbered from 0
    // The left stick after the dead zone: a radial one of kStickDeadZone, rescaled so the value grows
    // from 0 at its edge to length 1 at full deflection.
    static glm::vec2 stick();
    static glm::vec2 ApplyDeadZone(glm::vec2 raw);
    static constexpr float kStickDeadZone = 0.2f;

    static bool GetMouseButton(int button);  // 0 left, 1 middle, 2 right
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static glm::vec2 mousePosition();  // pixels, origin bottom left

    // The left mouse button as touch 0 (began on press, moved/stationary while held, ended on release),
    // then every touch-screen finger that is down, in the order they touched (fingerId = its touch id).
    static int touchCount();
    static Touch GetTouch(int index);

    // Reads the platform's events at every frame's input phase, so that events of frames before the
    // first read are not lost. The game's start-up calls it; the first read or scripted event does
    // when nothing else has.
    static void Install();

    // Forgets all held state (engine reset, tests).
    static void Reset();
};

// Feeds input through the engine's event queue; it arrives at the next frame's input phase.
class ScriptedInput {
public:
    static void PressKey(KeyCode key);
    static void ReleaseKey(KeyCode key);
    // Typed text, as the platform hands it over (to the selected text field).
    static void TypeText(const std::string& text);
    static void PressJoystickButton(int button);
    static void ReleaseJoystickButton(int button);
    // The left stick as a pad reports it (-1..1 per axis, y up), before the dead zone.
    static void MoveStick(glm::vec2 value);
    static void MoveMouse(glm::vec2 position);  // pixels, origin bottom left
    static void PressMouse(int button, glm::vec2 position);
    static void ReleaseMouse(int button, glm::vec2 position);
    // Touch-screen fingers, several at once (touch ids from 1; the mouse stays touch 0).
    static void PressTouch(int touchId, glm::vec2 position);
    static void MoveTouch(int touchId, glm::vec2 position);
    static void ReleaseTouch(int touchId, glm::vec2 position);
};

}  // namespace engine
