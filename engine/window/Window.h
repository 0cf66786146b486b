#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <map>
#include <string>
#include <vector>

#include "engine/core/DeviceInfo.h"
#include "engine/core/Display.h"

namespace engine {

// SDL2 window with an OpenGL 3.3 core context (GLEW loaded). Not used headless.
class Window : public Display {
public:
    Window();
    ~Window() override;
    bool Open(const std::string& title, int width, int height);
    void Close() override;
    bool hasContext() const override { return context_ != nullptr; }
    glm::ivec2 size() const override;
    glm::ivec2 drawableSize() const override;
    void PollEvents(std::vector<InputEvent>& out) override;
    void Clear(float r = 0.f, float g = 0.f, float b = 0.f, float a = 1.f) override;
    void Swap() override;
    void SetScreenSaverEnabled(bool enabled) override;
    bool OpenURL(const std::string& url) override;
    void* nativeWindow() const { return window_; }

private:
    void* window_ = nullptr;   // SDL_Window*
    void* context_ = nullptr;  // SDL_GLContext
    std::map<std::int64_t, int> fingers_;  // SDL finger id -> touch id, while the finger is down
    std::map<std::int32_t, void*> controllers_;  // SDL joystick instance id -> SDL_GameController*
};

// Game controllers in the standard layout: SDL's button of the pad as the engine's button number
// (0 south, 1 east, 2 west, 3 north, 4 left shoulder, 5 right shoulder, 6 back, 7 start, 8 left stick,
// 9 right stick, 10 guide), or -1 for a button the game does not number.
int ControllerButtonNumber(int sdlButton);
// A raw stick axis (-32768..32767) as -1..1.
float ControllerAxisValue(int raw);

// What the driver of the current graphics context says of itself; the defaults without a context.
GraphicsInfo ReadGraphicsInfo();

// Lets Engine::Init open windows; a program that may open one calls it before Init.
void InstallWindow();

}  // namespace engine
