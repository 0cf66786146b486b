#pragma once

#include <concepts>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

namespace engine {

class MonoBehaviour;
class Routine;

// Awaitables. The frame in which each resumes is stated in docs/engine.md.
struct NextFrame {};
struct EndOfFrame {};
struct NextFixedStep {};
struct WaitForSeconds {
    float seconds = 0.f;  // scaled game time
};
struct WaitForSecondsRealtime {
    float seconds = 0.f;  // unscaled time
};
struct WaitUntil {
    std::function<bool()> predicate;
};
struct WaitWhile {
    std::function<bool()> predicate;
};
// Any object with `bool keepWaiting()`; it must outlive the wait.
template <class T>
concept CustomWait = requires(T& t) {
    { t.keepWaiting() } -> std::convertible_to<bool>;
};

// Identifies a started routine. Empty when the start was refused.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;
};

namespace detail {
enum class WaitKind { None, NextFrame, EndOfFrame, FixedStep, Seconds, Realtime, Predicate, Child };

struct WaitState {
    WaitKind kind = WaitKind::None;
    double until = 0.0;                 // Seconds / Realtime deadline
    std::int64_t stamp = 0;             // frame, fixed-step or end-of-frame count when the wait began
    std::function<bool()> keepWaiting;  // Predicate
    std::unique_ptr<Routine> child;     // Child
};

struct Suspend {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
};

// What a custom wait may be awaited as (T as deduced by a forwarding reference): a named object, or a
// temporary with nothing to destroy.
template <class T>
concept NamedOrTrivialWait = CustomWait<std::remove_reference_t<T>> &&
    (std::is_lvalue_reference_v<T> || std::is_trivially_destructible_v<T>);
template <class T>
concept OwningTemporaryWait =
    CustomWait<T> && !std::is_reference_v<T> && !std::is_trivially_destructible_v<T>;

// Fills a wait from the current clock (defined in Routine.cpp).
void BeginWait(WaitState& w, WaitKind kind, double seconds = 0.0);
}  // namespace detail

// A resumable main-thread routine: a C++20 coroutine returning Routine. Nothing runs until it is started
// (MonoBehaviour::StartCoroutine) or awaited by another routine.
class Routine {
public:
    struct promise_type {
        detail::WaitState wait;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        detail::Suspend await_transform(NextFrame) {
            detail::BeginWait(wait, detail::WaitKind::NextFrame);
            return {};
        }
        detail::Suspend await_transform(EndOfFrame) {
            detail::BeginWait(wait, detail::WaitKind::EndOfFrame);
            return {};
        }
        detail::Suspend await_transform(NextFixedStep) {
            detail::BeginWait(wait, detail::WaitKind::FixedStep);
            return {};
        }
        detail::Suspend await_transform(const WaitForSeconds& w) {
            detail::BeginWait(wait, detail::WaitKind::Seconds, w.seconds);
            return {};
        }
        detail::Suspend await_transform(const WaitForSecondsRealtime& w) {
            detail::BeginWait(wait, detail::WaitKind::Realtime, w.seconds);
            return {};
        }
        // Predicate and custom waits are always named, and co_await takes the name: g++ 12 destroys the
        // non-trivial members of an aggregate temporary inside a co_await twice, so the temporary forms
        // do not compile (see docs/engine.md).
        detail::Suspend await_transform(const WaitUntil& w) {
            detail::BeginWait(wait, detail::WaitKind::Predicate);
            auto p = w.predicate;
            wait.keepWaiting = [p] { return p ? !p() : false; };
            return {};
        }
        detail::Suspend await_transform(const WaitWhile& w) {
            detail::BeginWait(wait, detail::WaitKind::Predicate);
            auto p = w.predicate;
            wait.keepWaiting = [p] { return p ? p() : false; };
            return {};
        }
        void await_transform(WaitUntil&&) = delete;
        void await_transform(WaitWhile&&) = delete;
        // Waits for another routine: it starts at once, inside this step, and this one goes on in the
        // step in which the other ends.
        detail::Suspend await_transform(Routine&& child);
        // Waits until a started routine has ended (or was stopped).
        detail::Suspend await_transform(RoutineHandle handle);
        // A named custom wait; a temporary only when it has nothing to destroy (it lives until the
        // co_await is done, so the wait may point at it).
        template <detail::NamedOrTrivialWait T>
        detail::Suspend await_transform(T&& obj) {
            detail::BeginWait(wait, detail::WaitKind::Predicate);
            auto* p = &obj;
            wait.keepWaiting = [p] { return static_cast<bool>(p->keepWaiting()); };
            return {};
        }
        template <detail::OwningTemporaryWait T>
        void await_transform(T&&) = delete;
        template <CustomWait T>
        detail::Suspend await_transform(const std::shared_ptr<T>& obj) {
            detail::BeginWait(wait, detail::WaitKind::Predicate);
            std::shared_ptr<T> p = obj;
            wait.keepWaiting = [p] { return p ? static_cast<bool>(p->keepWaiting()) : false; };
            return {};
        }
        template <CustomWait T>
        detail::Suspend await_transform(T* obj) {
            detail::BeginWait(wait, detail::WaitKind::Predicate);
            wait.keepWaiting = [obj] { return obj ? static_cast<bool>(obj->keepWaiting()) : false; };
            return {};
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool valid() const { return static_cast<bool>(h_); }
    bool done() const { return !h_ || h_.done(); }
    Handle handle() const { return h_; }

private:
    Handle h_;
};

// The routine scheduler. Routines normally start through MonoBehaviour::StartCoroutine.
class Routines {
public:
    // Runs the first step inside the call. A null owner means the routine belongs to no component and
    // stops only when stopped or when the engine resets. Refused (empty handle, error log) when the
    // owner is inactive in the hierarchy.
    static RoutineHandle Start(Routine routine, MonoBehaviour* owner);
    static void Stop(RoutineHandle handle);
    static void StopAll(const MonoBehaviour* owner);
    static bool IsRunning(RoutineHandle handle);
    static int Count();  // live routines
};

}  // namespace engine
