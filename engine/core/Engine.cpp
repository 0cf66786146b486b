/*
 * Runs the engine's life cycle and its frame loop. Init prepares paths, log, preferences and an
 * optional window; Run then repeats RunFrame until a quit event or the frame limit. RunFrame
 * carries input, fixed steps, component passes, waiting routines and keyed hooks through one fixed
 * order, and ends by flushing destroyed objects and pacing. Hooks go through SafeCall, so an
 * exception in one is logged and the frame goes on. Shutdown and Reset both clear objects,
 * routines and delayed calls, but only Shutdown closes the window and only Reset prepares a fresh
 * start in place.
 */
#include "engine/core/Engine.h"

#include <chrono>
#include <thread>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"
#include "engine/core/TypeName.h"
#include "engine/core/World.h"

namespace engine {

namespace {
// Length of hooks_, which is indexed by the phase cast to int with no range check, so every
// FramePhase value must stay below it.
constexpr int kPhaseCount = 7;
constexpr int kMaxFixedStepsPerFrame = 50;
}  // namespace

namespace {
DisplayFactory& DisplayFactoryRef() {
    // Built on first call, so a module may install its factory during static initialisation,
    // whatever the order of the translation units.
    static DisplayFactory factory;
    return factory;
}
}  // namespace

void Engine::SetDisplayFactory(DisplayFactory factory) {
    DisplayFactoryRef() = std::move(factory);
}

Engine& Engine::Instance() {
    static Engine engine;
    return engine;
}

Engine::Engine() : hooks_(kPhaseCount) {}
Engine::~Engine() = default;

bool Engine::Init(const EngineOptions& options) {
    options_ = options;
    quit_ = false;
    frameStartReal_ = 0.0;
    if (!options.packageDir.empty()) Paths::SetPackageDir(options.packageDir);
    if (!options.dataDir.empty()) Paths::SetPersistentDir(options.dataDir);
    // Must follow the directory overrides above, because the log folder is taken from
    // PersistentDir at this moment; an empty string stands for no log file.
    Log::Init(options.logToFile ? Paths::PersistentDir() : std::string());
    if (options.seedEngineRandom) Random::Seed(*options.seedEngineRandom);
    Prefs::Reload();
    window_.reset();
    if (!options.headless) {
        if (!DisplayFactoryRef()) {
            Log::Error("The window could not be opened: no window module is installed");
            return false;
        }
        window_ = DisplayFactoryRef()(options.title, options.width, options.height);
        if (!window_) {
            Log::Error("The window could not be opened");
            return false;
        }
    }
    initialized_ = true;
    Log::Info(std::string("Engine started ") + (window_ ? "with a window" : "headless"));
    return true;
}

void Engine::Shutdown() {
    // Objects go before the save, so a preference changed during their destruction is still
    // written.
    ObjectStore::Get().DestroyAll();
    internal::ResetRoutines();
    internal::ResetDelayedCalls();
    Prefs::Save();
    if (window_) window_->Close();
    window_.reset();
    initialized_ = false;
}

void Engine::Reset() {
    ObjectStore::Get().DestroyAll();
    internal::ResetRoutines();
    internal::ResetDelayedCalls();
    auto& store = ObjectStore::Get();
    store.scenes.clear();
    // These point at scenes and would dangle once the list above is cleared.
    store.boot = nullptr;
    store.active = nullptr;
    // Standing hooks survive a reset; the others have to be added again.
    for (auto& h : hooks_) std::erase_if(h, [](const Hook& hook) { return !hook.standing; });
    frameEvents_.clear();
    queuedEvents_.clear();
    quit_ = false;
    screenSleepAllowed_ = true;
    frameStartReal_ = 0.0;
    internal::ResetClock();
    ResetRegistry::RunAll();
}

void Engine::SetScreenSleepAllowed(bool allowed) {
    screenSleepAllowed_ = allowed;
    if (window_) window_->SetScreenSaverEnabled(allowed);
}

bool Engine::IsOpenableURL(std::string_view url) {
    if (url.size() > 2048) return false;
    const bool http = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
    const size_t schemeEnd = url.find("://");
    if (!http || schemeEnd + 3 >= url.size()) return false;
    // Nothing a browser launcher could read as a second argument or an option.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f || c == '"' || c == '\\' || c == '`') return false;
    return true;
}

bool Engine::OpenURL(const std::string& url) {
    if (!IsOpenableURL(url)) {
        // Logs just the length, since a refused address may be huge or hold control characters.
        Log::Warn("Address not opened (only plain http and https addresses are): " +
                  std::to_string(url.size()) + " bytes");
        return false;
    }
    if (!window_) {
        Log::Info("No browser without a window: " + url);
        return false;
    }
    if (!window_->OpenURL(url)) {
        Log::Warn("The system browser could not open " + url);
        return false;
    }
    Log::Info("Opened in the system browser: " + url);
    return true;
}

glm::ivec2 Engine::drawableSize() const {
    if (window_) return window_->drawableSize();
    return {options_.width, options_.height};
}

// Keys are unique within a phase. Adding a known key swaps its function but keeps its place in the
// running order.
void Engine::AddHook(FramePhase phase, std::string key, std::function<void()> fn, bool standing) {
    auto& list = hooks_[static_cast<int>(phase)];
    for (auto& h : list)
        if (h.key == key) {
            h.fn = std::move(fn);
            h.standing = standing;
            return;
        }
    list.push_back({std::move(key), std::move(fn), standing});
}

bool Engine::RemoveHook(FramePhase phase, std::string_view key) {
    auto& list = hooks_[static_cast<int>(phase)];
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->key == key) {
            list.erase(it);
            return true;
        }
    return false;
}

void Engine::SafeCall(std::string_view what, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Error(std::string(what) + " failed: " + e.what());
    } catch (...) {
        Log::Error(std::string(what) + " failed with an unknown exception");
    }
}

// The owner is described only after a failure, so a normal call builds no strings; the owner must
// therefore still be alive when fn throws.
void Engine::SafeCall(std::string_view what, const Object* owner, const std::function<void()>& fn) {
    auto describe = [&] {
        std::string who = owner ? ShortTypeName(typeid(*owner)) : std::string("?");
        if (auto* c = dynamic_cast<const Component*>(owner); c && c->gameObject())
            who += " on " + c->gameObject()->path();
        return std::string(what) + " of " + who;
    };
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Error(describe() + " failed: " + e.what());
    } catch (...) {
        Log::Error(describe() + " failed with an unknown exception");
    }
}

void Engine::RunHooks(FramePhase phase) {
    // A snapshot: hooks may add or remove hooks.
    auto list = hooks_[static_cast<int>(phase)];
    // A hook removed by an earlier one still runs this time, and one added now waits until the
    // phase next runs.
    for (auto& h : list) SafeCall("hook " + h.key, h.fn);
}

void Engine::RunFixedSteps() {
    int steps = 0;
    while (internal::BeginFixedStep()) {
        // Start comes before a behaviour's first FixedUpdate as well as before its first Update.
        ObjectStore::Get().RunPass(ObjectStore::Pass::Start);
        ObjectStore::Get().RunPass(ObjectStore::Pass::FixedUpdate);
        RunHooks(FramePhase::PhysicsStep);
        internal::ResumeFixedStepWaits();
        internal::EndFixedStep();
        // The 50th step is completed, then the remaining backlog is discarded, so slow steps
        // cannot pile up ever more work for later frames.
        if (++steps >= kMaxFixedStepsPerFrame) {
            internal::DropFixedBacklog();
            break;
        }
    }
}

void Engine::RunFrame() {
    auto& store = ObjectStore::Get();
    // The first paced frame is held from its own start: its work counts towards its 1/40 s.
    if (frameStartReal_ <= 0 && (window_ || options_.paceHeadless)) frameStartReal_ = internal::RealSeconds();
    SceneManager::BootScene();
    internal::BeginFrameClock(!window_);
    // Input: platform events, then scripted ones.
    frameEvents_.clear();
    if (window_) window_->PollEvents(frameEvents_);
    for (auto& e : queuedEvents_) frameEvents_.push_back(e);
    // Emptied before any hook runs, so an event queued later in this frame is delivered in the
    // next.
    queuedEvents_.clear();
    for (auto& e : frameEvents_)
        if (e.type == InputEvent::Type::Quit) quit_ = true;
    RunHooks(FramePhase::Input);
    RunHooks(FramePhase::Network);
    RunFixedSteps();
    // Needed besides the pass in the fixed steps: a frame may have no fixed step, and the last one
    // may have created behaviours.
    store.RunPass(ObjectStore::Pass::Start);
    store.RunPass(ObjectStore::Pass::Update);
    internal::ResumeFrameWaits();
    internal::RunDelayedCalls();
    RunHooks(FramePhase::Animation);
    store.RunPass(ObjectStore::Pass::LateUpdate);
    RunHooks(FramePhase::Tweens);
    if (window_) window_->Clear();
    RunHooks(FramePhase::Render);
    if (window_) window_->Swap();
    internal::BeginEndOfFrame();
    internal::ResumeEndOfFrameWaits();
    RunHooks(FramePhase::EndOfFrame);
    // Comes before the scene sweep below, so a scene whose last objects go in this flush can be
    // dropped in the same frame.
    store.FlushDestroys();
    store.Compact();
    internal::CompactRoutines();
    // Unloaded scenes whose objects are all gone.
    std::erase_if(store.scenes,
                  [](const std::unique_ptr<Scene>& s) { return !s->isLoaded() && s->rootObjects().empty(); });
    if (window_ || options_.paceHeadless) PaceFrame();
}

// At 40 frames a second a frame lasts 0.025 s. Started at 10.000 and done at 10.010, it sleeps
// until 10.025. Done at 10.040, it does not sleep but still counts from 10.025, so the delay is
// made up. Done at 10.060, more than a frame late, it restarts from 10.060.
void Engine::PaceFrame() {
    if (options_.targetFrameRate <= 0) return;
    double frame = 1.0 / options_.targetFrameRate;
    double now = internal::RealSeconds();
    double next = frameStartReal_ + frame;
    if (next > now) std::this_thread::sleep_for(std::chrono::duration<double>(next - now));
    // Fall back to "now" after a long stall instead of racing to catch up.
    frameStartReal_ = next < now - frame ? now : next;
}

// A negative limit falls back to the options; if that is negative too, only a quit ends the loop.
// A quit lets the current frame finish, and later calls return 0 until Init or Reset clears the
// flag.
std::int64_t Engine::Run(std::int64_t maxFrames) {
    if (maxFrames < 0) maxFrames = options_.frames;
    std::int64_t ran = 0;
    while (!quit_ && (maxFrames < 0 || ran < maxFrames)) {
        RunFrame();
        ++ran;
    }
    return ran;
}

}  // namespace engine
