/*
 * Implements the engine's display on SDL2 and OpenGL, and reports what the graphics driver says of
 * itself. InstallWindow hands the engine a factory; when that runs, Open brings up SDL's video,
 * the window, the context and GLEW in that order, each needing the one before. PollEvents then
 * translates SDL's queue into engine events, using two maps that last between calls: fingers that
 * are down and controllers that are open. Close releases the controllers, the context and the
 * window.
 */
#include "engine/window/Window.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
// These two SDL drivers show nothing on a display; any other name counts as on screen.
bool IsOnScreenDriver(const std::string& driver) {
    return driver != "offscreen" && driver != "dummy";
}
}  // namespace

GraphicsInfo ReadGraphicsInfo() {
    GraphicsInfo info;
    if (!Engine::Instance().hasGLContext()) return info;
    const auto text = [](GLenum name, std::string& out) {
        // A null or empty answer leaves the field's default in place.
        if (const auto* s = reinterpret_cast<const char*>(glGetString(name)); s && *s) out = s;
    };
    text(GL_RENDERER, info.deviceName);
    text(GL_VENDOR, info.deviceVendor);
    text(GL_VERSION, info.deviceVersion);
    std::string glsl;
    text(GL_SHADING_LANGUAGE_VERSION, glsl);
    int major = 0, minor = 0;
    // Reads the leading "major.minor" and ignores any vendor text after it. A two-digit minor is
    // cut to its first digit: "4.60" gives 4 * 10 + 60 / 10 = 46, and "3.30" gives 33. The result
    // is capped at 50; a string that does not parse keeps the default.
    if (std::sscanf(glsl.c_str(), "%d.%d", &major, &minor) == 2)
        info.shaderLevel = std::min(50, major * 10 + (minor >= 10 ? minor / 10 : minor));
    GLint targets = 0;
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &targets);
    if (targets > 0) info.renderTargetCount = targets;
    // Only some drivers tell their memory: NVIDIA's extension, in kB.
    if (GLEW_NVX_gpu_memory_info) {
        GLint kb = 0;
        glGetIntegerv(GL_GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX, &kb);
        // Whole megabytes, rounded down: 8388608 kB becomes 8192.
        if (kb > 0) info.memoryMB = kb / 1024;
    }
    glGetError();  // a query the context refused leaves nothing behind
    return info;
}

Window::Window() = default;
// Close nulls the handles it frees, so a window already closed by hand goes through this without
// freeing anything twice.
Window::~Window() {
    Close();
}

// The handles stay in locals until every step has worked, so a failed Open does not touch window_
// or context_. Each failure after the window exists undoes the earlier steps in reverse: context,
// window, then the video subsystem.
bool Window::Open(const std::string& title, int width, int height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error(std::string("SDL video could not start: ") + SDL_GetError());
        return false;
    }
    // Without a display SDL falls back to a driver that draws nowhere; a window nobody sees is a
    // failure unless that driver was asked for by name (SDL_VIDEODRIVER).
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && !IsOnScreenDriver(driver)) {
        const char* asked = SDL_getenv("SDL_VIDEODRIVER");
        // A substring search, because the variable may hold a comma-separated list:
        // "x11,offscreen" counts as asking for "offscreen".
        if (!asked || std::string(asked).find(driver) == std::string::npos) {
            Log::Error(std::string("No display to open a window on (SDL chose its \"") + driver +
                       "\" driver); run with --headless, or set SDL_VIDEODRIVER=" + driver +
                       " to draw off screen");
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
    }
    // The result is not checked: a machine where pads cannot be started still gets its window.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK);
    // SDL reads these attributes when the window and context are created, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* w =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w) {
        Log::Error(std::string("The window could not be created: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_GLContext ctx = SDL_GL_CreateContext(w);
    if (!ctx) {
        Log::Error(std::string("No OpenGL 3.3 core context: ") + SDL_GetError());
        SDL_DestroyWindow(w);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // Makes GLEW load entry points by asking for them directly; a core profile no longer offers
    // the old single extension string that older GLEW lookups rely on.
    glewExperimental = GL_TRUE;
    GLenum err = glewInit();
    // GLEW may report "no GLX display" under EGL-backed contexts although the functions load fine.
    if (err != GLEW_OK && err != GLEW_ERROR_NO_GLX_DISPLAY) {
        Log::Error(std::string("GLEW failed: ") + reinterpret_cast<const char*>(glewGetErrorString(err)));
        SDL_GL_DeleteContext(ctx);
        SDL_DestroyWindow(w);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    glGetError();               // glewInit can leave an error behind in core profiles
    SDL_GL_SetSwapInterval(0);  // the engine paces frames itself
    // SDL turns the screen saver off with its first window; the game decides that itself.
    SDL_EnableScreenSaver();
    window_ = w;
    context_ = ctx;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    Log::Info(std::string("OpenGL ") + (version ? version : "?") + " on " + (renderer ? renderer : "?"));
    return true;
}

// The context goes before the window it draws to, and the video subsystem is released last, and
// only if Open had succeeded, which balances its start there.
void Window::Close() {
    for (auto& kv : controllers_) SDL_GameControllerClose(static_cast<SDL_GameController*>(kv.second));
    controllers_.clear();
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    if (context_ || window_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    context_ = nullptr;
    window_ = nullptr;
}

glm::ivec2 Window::size() const {
    int w = 0, h = 0;
    if (window_) SDL_GetWindowSize(static_cast<SDL_Window*>(window_), &w, &h);
    return {w, h};
}

// Counts pixels, while size() counts the desktop's window units. On a display scaled by two, a
// window of 800 by 600 can have a drawable of 1600 by 1200.
glm::ivec2 Window::drawableSize() const {
    int w = 0, h = 0;
    if (window_) SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &w, &h);
    return {w, h};
}

// Empties SDL's queue and appends to `out` without clearing it. In the switch, `break` leads to
// the push at the bottom, while `continue` drops the event or ends a case that has already done
// its work.
void Window::PollEvents(std::vector<InputEvent>& out) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        InputEvent ev;
        switch (e.type) {
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Touch ids: the lowest one not held by another finger.
                auto it = fingers_.find(e.tfinger.fingerId);
                if (it == fingers_.end()) {
                    // A move or lift of a finger whose press was not recorded has no touch id, so
                    // it is dropped.
                    if (e.type != SDL_FINGERDOWN) continue;
                    int id = 1;
                    // Tries ids upwards from 1 until no finger holds the candidate: with 1 and 3
                    // in use, 1 is taken and 2 is chosen. The ids stay small and are reused,
                    // unlike SDL's own.
                    for (bool taken = true; taken;) {
                        taken = false;
                        for (auto& kv : fingers_) taken = taken || kv.second == id;
                        if (taken) ++id;
                    }
                    it = fingers_.emplace(e.tfinger.fingerId, id).first;
                }
                ev.type = e.type == SDL_FINGERDOWN   ? InputEvent::Type::FingerDown
                          : e.type == SDL_FINGERUP ? InputEvent::Type::FingerUp
                                                   : InputEvent::Type::FingerMove;
                ev.key = it->second;
                // Normalised to the window; events carry window pixels, origin top left.
                const glm::ivec2 size = drawableSize();
                // On a 1600 by 1200 drawable, a touch at (0.5, 0.25) becomes (800, 300).
                ev.position = {e.tfinger.x * static_cast<float>(size.x), e.tfinger.y * static_cast<float>(size.y)};
                // Must come after ev.key has been read through `it`, since erasing invalidates the
                // iterator. It also frees the id for the next finger.
                if (e.type == SDL_FINGERUP) fingers_.erase(it);
                break;
            }
            case SDL_QUIT:
                ev.type = InputEvent::Type::Quit;
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                ev.type = e.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
                // This is SDL's keycode, which follows the keyboard layout, not the physical
                // scancode.
                ev.key = e.key.keysym.sym;
                ev.repeat = e.key.repeat != 0;
                break;
            case SDL_MOUSEMOTION:
                // Touches also arrive as fingers; the mouse copies SDL makes of them are dropped.
                if (e.motion.which == SDL_TOUCH_MOUSEID) continue;
                ev.type = InputEvent::Type::MouseMove;
                ev.position = {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)};
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID) continue;
                ev.type =
                    e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::MouseDown : InputEvent::Type::MouseUp;
                // SDL numbers buttons from 1 (left); the engine from 0.
                ev.key = e.button.button - 1;
                ev.position = {static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
                break;
            case SDL_JOYBUTTONDOWN:
            case SDL_JOYBUTTONUP:
                // A pad that SDL knows reports through the controller events below instead.
                if (controllers_.count(e.jbutton.which)) continue;
                ev.type = e.type == SDL_JOYBUTTONDOWN ? InputEvent::Type::JoyButtonDown
                                                      : InputEvent::Type::JoyButtonUp;
                ev.key = e.jbutton.button;
                break;
            case SDL_JOYDEVICEADDED:
                // SDL sends button events only for joysticks that have been opened. Pads with a
                // known mapping are left to the controller event below.
                if (!SDL_IsGameController(e.jdevice.which)) SDL_JoystickOpen(e.jdevice.which);
                continue;
            case SDL_CONTROLLERDEVICEADDED:
                if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                    // In an "added" event `which` is a device index, but later events name the pad
                    // by its instance id, so the map is keyed by that id.
                    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
                    if (controllers_.count(id))
                        SDL_GameControllerClose(pad);  // already open (reported twice at start)
                    else
                        controllers_[id] = pad;
                }
                continue;
            case SDL_CONTROLLERDEVICEREMOVED: {
                auto it = controllers_.find(e.cdevice.which);
                if (it == controllers_.end()) continue;
                SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second));
                controllers_.erase(it);
                // A pad pulled out mid-press lets go of everything, so no button or stick stays held.
                for (int b = 0; b <= 10; ++b) {
                    InputEvent up;
                    up.type = InputEvent::Type::JoyButtonUp;
                    up.key = b;
                    out.push_back(up);
                }
                for (int axis = 0; axis < 2; ++axis) {
                    InputEvent rest;
                    rest.type = InputEvent::Type::JoyAxis;
                    rest.key = axis;
                    out.push_back(rest);
                }
                continue;
            }
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                const int number = ControllerButtonNumber(e.cbutton.button);
                // Buttons without an engine number, such as the D-pad, produce no event.
                if (number < 0) continue;
                ev.type = e.type == SDL_CONTROLLERBUTTONDOWN ? InputEvent::Type::JoyButtonDown
                                                             : InputEvent::Type::JoyButtonUp;
                ev.key = number;
                break;
            }
            case SDL_CONTROLLERAXISMOTION:
                // Only the left stick passes; the right stick and the triggers are ignored.
                if (e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTX && e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTY) continue;
                ev.type = InputEvent::Type::JoyAxis;
                ev.key = e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX ? 0 : 1;
                // SDL's stick y grows downwards; the game's vertical axis grows upwards.
                ev.value = ControllerAxisValue(e.caxis.value) * (ev.key == 1 ? -1.f : 1.f);
                break;
            case SDL_TEXTINPUT:
                ev.type = InputEvent::Type::Text;
                ev.text = e.text.text;
                break;
            default:
                continue;
        }
        out.push_back(std::move(ev));
    }
}

void Window::Clear(float r, float g, float b, float a) {
    // Without a context there are no GL functions to call, so this does nothing.
    if (!context_) return;
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Window::Swap() {
    if (window_) SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
}

// The setting belongs to SDL as a whole, not to this window, and Open turns the screen saver on
// again.
void Window::SetScreenSaverEnabled(bool enabled) {
    if (enabled)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

// True means the opener was launched, not that the page was shown.
bool Window::OpenURL(const std::string& url) {
    // SDL starts the desktop's opener with the address as its one argument: no shell reads it.
    return SDL_OpenURL(url.c_str()) == 0;
}

// The numbers are the engine's own and are independent of the values of SDL's enum. PollEvents
// relies on the negative result to drop a button.
int ControllerButtonNumber(int sdlButton) {
    switch (sdlButton) {
        case SDL_CONTROLLER_BUTTON_A: return 0;
        case SDL_CONTROLLER_BUTTON_B: return 1;
        case SDL_CONTROLLER_BUTTON_X: return 2;
        case SDL_CONTROLLER_BUTTON_Y: return 3;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return 4;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return 5;
        case SDL_CONTROLLER_BUTTON_BACK: return 6;
        case SDL_CONTROLLER_BUTTON_START: return 7;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return 8;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return 9;
        case SDL_CONTROLLER_BUTTON_GUIDE: return 10;
        default: return -1;
    }
}

// Each side has its own divisor, so 0 stays exactly 0 and both ends reach full deflection: -16384
// gives -0.5 and 32767 gives 1. The clamp matters only for a raw value outside the 16-bit range,
// such as 40000, which reads as 1.
float ControllerAxisValue(int raw) {
    // The negative side reaches one step further; both ends read as full deflection.
    const float v = raw < 0 ? static_cast<float>(raw) / 32768.f : static_cast<float>(raw) / 32767.f;
    return v < -1.f ? -1.f : v > 1.f ? 1.f : v;
}

// Only stores the factory; SDL is not touched until the engine calls it. A failed Open yields
// null, and the half-made Window is destroyed on the way out.
void InstallWindow() {
    Engine::SetDisplayFactory(
        [](const std::string& title, int width, int height) -> std::unique_ptr<Display> {
            auto window = std::make_unique<Window>();
            if (!window->Open(title, width, height)) return nullptr;
            return window;
        });
}

}  // namespace engine
