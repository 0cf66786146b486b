#pragma once

#include <glm/vec2.hpp>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// A platform input event (SDL key codes for keys; window pixels for the mouse, origin top left).
struct InputEvent {
    enum class Type { KeyDown, KeyUp, MouseMove, MouseDown, MouseUp, JoyButtonDown, JoyButtonUp, Text, Quit };
    Type type = Type::KeyDown;
    int key = 0;  // SDL keycode for keys; button number for mouse and controller buttons
    glm::vec2 position{0.f};
    std::string text;
    bool repeat = false;
};

// SDL2 window with an OpenGL 3.3 core context (GLEW loaded). Not used headless.
class Window {
public:
    Window();
    ~Window();
    bool Open(const std::string& title, int width, int height);
    void Close();
    bool hasContext() const { return context_ != nullptr; }
    glm::ivec2 size() const;
    glm::ivec2 drawableSize() const;
    // Appends the pending platform events.
    void PollEvents(std::vector<InputEvent>& out);
    void Clear(float r = 0.f, float g = 0.f, float b = 0.f, float a = 1.f);
    void Swap();
    void* nativeWindow() const { return window_; }

private:
    void* window_ = nullptr;   // SDL_Window*
    void* context_ = nullptr;  // SDL_GLContext
};

}  // namespace engine
