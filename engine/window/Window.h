#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <map>
#include <string>
#include <vector>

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
    void* nativeWindow() const { return window_; }

private:
    void* window_ = nullptr;   // SDL_Window*
    void* context_ = nullptr;  // SDL_GLContext
    std::map<std::int64_t, int> fingers_;  // SDL finger id -> touch id, while the finger is down
};

// Lets Engine::Init open windows. Linking this module already does it at start-up.
void InstallWindow();

}  // namespace engine
