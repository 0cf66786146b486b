/*
 * Runs coroutines as tasks, in steps driven by the fixed-step, frame and end-of-frame calls. Start
 * makes a Task and steps it at once; Step resumes the top routine of its stack until that has to
 * wait, and the promise's await_transform records the wait. Each later phase call tests the waits
 * with Ready and steps the tasks that are due. Ending a task only marks it; CompactRoutines or
 * ResetRoutines frees it.
 */
#include "engine/core/Routine.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Time.h"
#include "engine/core/TypeName.h"
#include "engine/core/World.h"

namespace engine {

namespace {

// A deadline counts as reached within this margin, so that sums of frame steps do not miss it by rounding.
constexpr double kTimeEpsilon = 1e-6;

double RealNow() {
    return static_cast<double>(Time::realtimeSinceStartup());
}

struct Task {
    std::uint64_t id = 0;
    // Tells a task started without an owner from one whose owner has been destroyed; owner tests
    // null in both.
    bool hasOwner = false;
    Ref<MonoBehaviour> owner;
    // Only compared, never dereferenced, so StopAll still finds the task once owner tests null.
    const MonoBehaviour* ownerKey = nullptr;
    std::string ownerName;
    std::vector<Routine> stack;  // the started routine, then the routines it waits on
    bool stopped = false;
    bool finished = false;
    // Set while Step is on this task: Resume must not enter the coroutine again, and
    // CompactRoutines must not free a frame that is executing.
    bool running = false;
    bool dead() const { return stopped || finished; }
};

struct Scheduler {
    std::vector<std::unique_ptr<Task>> tasks;  // start order
    // Points at the heap objects held by tasks, so entries stay good when that vector grows.
    std::unordered_map<std::uint64_t, Task*> byId;
    std::uint64_t nextId = 0;
    int live = 0;
};

Scheduler& S() {
    static Scheduler s;
    return s;
}

// The first call wins, so live drops once per task. The frames are kept, as a routine may be
// stopping itself from inside its own step.
void End(Task& t, bool stopped) {
    if (t.dead()) return;
    if (stopped)
        t.stopped = true;
    else
        t.finished = true;
    --S().live;
}

void Step(Task& t) {
    t.running = true;
    // If A awaits B, the stack goes from A to A, B; B runs, ends and is popped, and A goes on, all
    // in this loop. A stop made meanwhile ends the loop at this test.
    while (!t.dead()) {
        Routine::Handle h = t.stack.back().handle();
        h.resume();
        auto& p = h.promise();
        if (h.done()) {
            // An error in an awaited routine is not passed to the one waiting for it: the whole
            // task ends.
            if (p.error) {
                try {
                    std::rethrow_exception(p.error);
                } catch (const std::exception& e) {
                    Log::Error("Routine of " + t.ownerName + " ended by an exception: " + e.what());
                } catch (...) {
                    Log::Error("Routine of " + t.ownerName + " ended by an unknown exception");
                }
                End(t, true);
                break;
            }
            t.stack.pop_back();
            if (t.stack.empty()) {
                End(t, false);
                break;
            }
            t.stack.back().handle().promise().wait.kind = detail::WaitKind::None;
            continue;  // the waiting routine goes on in the same step
        }
        if (p.wait.kind == detail::WaitKind::Child) {
            std::unique_ptr<Routine> child = std::move(p.wait.child);
            // An empty or already ended child costs no wait; the same routine is resumed again.
            if (!child || child->done()) {
                p.wait.kind = detail::WaitKind::None;
                continue;
            }
            t.stack.push_back(std::move(*child));
            continue;  // the awaited routine starts at once
        }
        break;
    }
    t.running = false;
}

enum class Phase { FixedStep, Frame, EndOfFrame };

bool Ready(detail::WaitState& w, Phase phase, Task& t) {
    using detail::WaitKind;
    // The count must have passed the stamp, so a frame wait begun in frame 10 ends in frame 11 at
    // the earliest, even with zero seconds.
    switch (w.kind) {
        case WaitKind::FixedStep:
            return phase == Phase::FixedStep && internal::FixedStepCount() > w.stamp;
        case WaitKind::EndOfFrame:
            return phase == Phase::EndOfFrame && internal::EndOfFrameCount() > w.stamp;
        case WaitKind::NextFrame:
            return phase == Phase::Frame && Time::frameCount() > w.stamp;
        case WaitKind::Seconds:
            return phase == Phase::Frame && Time::frameCount() > w.stamp &&
                   Time::timeD() >= w.until - kTimeEpsilon;
        case WaitKind::Realtime:
            return phase == Phase::Frame && Time::frameCount() > w.stamp &&
                   RealNow() >= w.until - kTimeEpsilon;
        case WaitKind::Predicate: {
            if (phase != Phase::Frame || Time::frameCount() <= w.stamp) return false;
            try {
                return !w.keepWaiting || !w.keepWaiting();
            } catch (const std::exception& e) {
                Log::Error("Routine of " + t.ownerName + " ended by an exception in its wait: " + e.what());
            } catch (...) {
                Log::Error("Routine of " + t.ownerName + " ended by an unknown exception in its wait");
            }
            // The predicate threw, so the task ends here and false keeps Resume from stepping it.
            End(t, true);
            return false;
        }
        case WaitKind::None:
        case WaitKind::Child:
            return false;
    }
    return false;
}

void Resume(Phase phase) {
    auto& s = S();
    const size_t n = s.tasks.size();  // routines started during the phase wait for a later one
    // Goes by index because a step may start routines and make the vector reallocate.
    // CompactRoutines shifts the entries, so it must not run inside this loop.
    for (size_t i = 0; i < n; ++i) {
        Task* t = s.tasks[i].get();
        if (t->dead() || t->running) continue;
        if (t->hasOwner && !t->owner) {
            End(*t, true);
            continue;
        }
        auto& w = t->stack.back().handle().promise().wait;
        // A predicate may stop its own task and still yield true; Step then finds it dead and does
        // nothing.
        if (!Ready(w, phase, *t)) continue;
        w.kind = detail::WaitKind::None;
        // Lets go of what the predicate captured before the routine runs on.
        w.keepWaiting = nullptr;
        Step(*t);
    }
}

std::string OwnerName(const MonoBehaviour* owner) {
    if (!owner) return "no component";
    std::string type = ShortTypeName(typeid(*owner));
    GameObject* go = owner->gameObject();
    return type + " on " + (go ? go->path() : std::string("?"));
}

}  // namespace

namespace detail {
void BeginWait(WaitState& w, WaitKind kind, double seconds) {
    w.kind = kind;
    w.keepWaiting = nullptr;
    switch (kind) {
        case WaitKind::FixedStep:
            w.stamp = internal::FixedStepCount();
            break;
        case WaitKind::EndOfFrame:
            w.stamp = internal::EndOfFrameCount();
            break;
        case WaitKind::Seconds:
            w.stamp = Time::frameCount();
            w.until = Time::timeD() + seconds;
            break;
        case WaitKind::Realtime:
            w.stamp = Time::frameCount();
            w.until = RealNow() + seconds;
            break;
        // NextFrame and Predicate are stamped with the frame count that Ready compares; Step
        // handles Child without a stamp.
        default:
            w.stamp = Time::frameCount();
            break;
    }
}
}  // namespace detail

detail::Suspend Routine::promise_type::await_transform(Routine&& child) {
    detail::BeginWait(wait, detail::WaitKind::Child);
    // Parked here until Step sees the Child wait and moves it onto the task's stack.
    wait.child = std::make_unique<Routine>(std::move(child));
    return {};
}

detail::Suspend Routine::promise_type::await_transform(RoutineHandle handle) {
    detail::BeginWait(wait, detail::WaitKind::Predicate);
    // A handle that has already ended, or an empty one, still costs a wait until the next frame.
    wait.keepWaiting = [handle] { return Routines::IsRunning(handle); };
    return {};
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        // Only one Routine may own a frame, or it would be destroyed twice.
        o.h_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();
}

RoutineHandle Routines::Start(Routine routine, MonoBehaviour* owner) {
    if (!routine.valid() || routine.done()) return {};
    if (owner) {
        GameObject* go = owner->gameObject();
        if (owner->IsDestroying() || !go || go->IsDestroying() || !go->activeInHierarchy()) {
            Log::Error("Routine not started: " + OwnerName(owner) + " is inactive or destroyed");
            return {};
        }
    }
    auto& s = S();
    auto t = std::make_unique<Task>();
    t->id = ++s.nextId;
    t->hasOwner = owner != nullptr;
    t->owner = owner;
    t->ownerKey = owner;
    t->ownerName = OwnerName(owner);
    t->stack.push_back(std::move(routine));
    Task* raw = t.get();
    s.tasks.push_back(std::move(t));
    // Listed before the first step, so code in that step can find or stop this task by its id.
    s.byId[raw->id] = raw;
    ++s.live;
    RoutineHandle h{raw->id};
    // The routine may end within this step, so the handle returned can name one that is no longer
    // running.
    Step(*raw);
    return h;
}

void Routines::Stop(RoutineHandle handle) {
    auto& s = S();
    auto it = s.byId.find(handle.id);
    if (it != s.byId.end()) End(*it->second, true);
}

void Routines::StopAll(const MonoBehaviour* owner) {
    // Tasks without an owner have a null ownerKey, so a null here would otherwise stop them all.
    if (!owner) return;
    for (auto& t : S().tasks)
        if (t->ownerKey == owner) End(*t, true);
}

bool Routines::IsRunning(RoutineHandle handle) {
    auto& s = S();
    auto it = s.byId.find(handle.id);
    return it != s.byId.end() && !it->second->dead();
}

int Routines::Count() {
    return S().live;
}

namespace internal {

void ResumeFixedStepWaits() {
    Resume(Phase::FixedStep);
}
void ResumeFrameWaits() {
    Resume(Phase::Frame);
}
void ResumeEndOfFrameWaits() {
    Resume(Phase::EndOfFrame);
}

void CompactRoutines() {
    auto& s = S();
    std::vector<std::unique_ptr<Task>> dead;
    size_t w = 0;
    // Live tasks slide down in start order: with dead A, live B and dead C, B moves to slot 0 and
    // the list shrinks to 1.
    for (size_t r = 0; r < s.tasks.size(); ++r) {
        if (s.tasks[r]->dead() && !s.tasks[r]->running) {
            s.byId.erase(s.tasks[r]->id);
            dead.push_back(std::move(s.tasks[r]));
        } else {
            s.tasks[w++] = std::move(s.tasks[r]);
        }
    }
    s.tasks.resize(w);
    // Frames are freed last: their locals' destructors may start or stop routines.
    dead.clear();
}

void ResetRoutines() {
    auto& s = S();
    for (auto& t : s.tasks) End(*t, true);
    // Moved out first, so destructors run by old.clear() meet an empty scheduler and not a
    // half-freed list.
    auto old = std::move(s.tasks);
    s.tasks.clear();
    // nextId is not set back, so a handle from before the reset cannot name a later routine.
    s.byId.clear();
    old.clear();
    s.live = 0;
}

}  // namespace internal

}  // namespace engine
