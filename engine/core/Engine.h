#pragma once

#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Display.h"

namespace engine {

class Object;

// Points of the frame where subsystems plug in. See docs/engine.md for the full order.
enum class FramePhase {
    Input,        // after the platform events and scripted input of the frame are in
    Network,      // start of the frame, after input
    PhysicsStep,  // inside each fixed step, after FixedUpdate
    Animation,    // after delayed calls
    Tweens,       // after LateUpdate
    Render,       // after tweens; the window is cleared before and swapped after these hooks
    EndOfFrame,   // after end-of-frame waits, before deferred destroys
};

struct EngineOptions {
    bool headless = true;
    std::int64_t frames = -1;  // stop after this many frames; -1 runs until Quit
    std::string dataDir;       // persistent folder; empty = $XDG_DATA_HOME/tamble or ~/.local/share/tamble
    std::string packageDir;    // packaged data; empty = package/ next to the executable
    std::optional<std::uint64_t> seedEngineRandom;
    std::string screenshot;  // PNG written by the renderer at the last frame when not empty
    int targetFrameRate = 40;
    bool paceHeadless = false;
    bool dev =
        false;  // developer facilities (--dev)  // headless frames also wait for real time (open-ended runs)
    int width = 1280;
    int height = 720;
    std::string title = "Tamble";
    bool logToFile = true;
};

class Engine {
public:
    static Engine& Instance();

    // Folders, log, random seed and (unless headless) the window. False when the window or GL fails, or
    // when no window module is installed (engine/window: InstallWindow()).
    bool Init(const EngineOptions& options);
    // How a windowed Init opens its window; the window module installs it.
    static void SetDisplayFactory(DisplayFactory factory);
    // Destroys every object, scene and routine and closes the window; the engine can be used again.
    void Shutdown();
    // Destroys every object, scene, routine, hook and delayed call, rewinds the clock, then runs every
    // module's registered reset (engine/core/ResetRegistry.h), so tests need no other reset.
    void Reset();

    void RunFrame();
    // Runs until Quit, the window closes or maxFrames (or options().frames when -1) frames have run.
    std::int64_t Run(std::int64_t maxFrames = -1);
    void Quit() { quit_ = true; }
    // The frame-rate target of paced frames, changeable while running.
    void SetTargetFrameRate(int fps) { options_.targetFrameRate = fps; }
    bool quitRequested() const { return quit_; }
    // Screen sleep while the game runs (a phone's sleep time-out; a desktop's screen saver).
    void SetScreenSleepAllowed(bool allowed);
    bool screenSleepAllowed() const { return screenSleepAllowed_; }
    // Opens an http or https address in the system browser. Anything else (another scheme, blanks,
    // control characters, more than 2048 bytes) is refused with a warning; headless nothing opens.
    bool OpenURL(const std::string& url);
    static bool IsOpenableURL(std::string_view url);

    // Hooks of one phase run in the order they were added; a key already present is replaced in place.
    // A standing hook survives Reset: a module that must see every frame from the start installs one.
    void AddHook(FramePhase phase, std::string key, std::function<void()> fn, bool standing = false);
    bool RemoveHook(FramePhase phase, std::string_view key);

    const EngineOptions& options() const { return options_; }
    bool initialized() const { return initialized_; }
    bool headless() const { return !window_; }
    bool hasGLContext() const { return window_ && window_->hasContext(); }
    glm::ivec2 drawableSize() const;
    Display* window() const { return window_.get(); }

    // Platform and scripted input events of the current frame (read by engine/input).
    const std::vector<InputEvent>& frameInputEvents() const { return frameEvents_; }
    // Delivered at the next frame's input phase.
    void QueueInputEvent(const InputEvent& e) { queuedEvents_.push_back(e); }

    // Runs fn, catching and logging any exception with `what` (used for every callback of the loop).
    static void SafeCall(std::string_view what, const std::function<void()>& fn);
    // The same for a callback of a component; the log line names its type and object path.
    static void SafeCall(std::string_view what, const Object* owner, const std::function<void()>& fn);

private:
    Engine();
    ~Engine();
    struct Hook {
        std::string key;
        std::function<void()> fn;
        bool standing = false;
    };
    void RunHooks(FramePhase phase);
    void RunFixedSteps();
    void RunBehaviours(int which);
    void PaceFrame();

    EngineOptions options_;
    bool initialized_ = false;
    bool quit_ = false;
    bool screenSleepAllowed_ = true;
    std::unique_ptr<Display> window_;
    std::vector<std::vector<Hook>> hooks_;
    std::vector<InputEvent> frameEvents_;
    std::vector<InputEvent> queuedEvents_;
    double frameStartReal_ = 0.0;
};

}  // namespace engine
