#pragma once

#include <functional>
#include <glm/vec2.hpp>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// A platform input event (SDL key codes for keys; window pixels for the mouse, origin top left).
struct InputEvent {
    enum class Type {
        KeyDown,
        KeyUp,
        MouseMove,
        MouseDown,
        MouseUp,
        JoyButtonDown,
        JoyButtonUp,
        Text,
        Quit,
        FingerDown,  // a touch screen finger: `key` is its touch id (1, 2, ... while it is down)
        FingerMove,
        FingerUp,
        JoyAxis  // a controller stick axis: `key` 0 left stick x, 1 left stick y; `value` in [-1, 1], y up
    };
    Type type = Type::KeyDown;
    int key = 0;  // SDL keycode for keys; button number for mouse and controller buttons
    glm::vec2 position{0.f};
    std::string text;
    bool repeat = false;
    float value = 0.f;  // JoyAxis
};

// What the frame loop needs of a platform window. The window module (engine/window) provides one and
// installs its factory when it is linked; the core itself knows no windowing library.
class Display {
public:
    virtual ~Display() = default;
    virtual bool hasContext() const = 0;
    virtual glm::ivec2 size() const = 0;
    virtual glm::ivec2 drawableSize() const = 0;
    // Appends the pending platform events.
    virtual void PollEvents(std::vector<InputEvent>& out) = 0;
    virtual void Clear(float r = 0.f, float g = 0.f, float b = 0.f, float a = 1.f) = 0;
    virtual void Swap() = 0;
    virtual void Close() = 0;
    // The platform's screen saver (screen sleep); a display without one ignores it.
    virtual void SetScreenSaverEnabled(bool) {}
    // Hands an address to the system browser; false when the display cannot.
    virtual bool OpenURL(const std::string&) { return false; }
};

// Opens a display, or gives null (after logging why) when it cannot.
using DisplayFactory =
    std::function<std::unique_ptr<Display>(const std::string& title, int width, int height)>;

}  // namespace engine
