#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Routine.h"
#include "framework/core/SingletonMono.h"

namespace framework {

// The task runner: routines of code without a component of its own run on this singleton's object,
// so they outlive whoever started them.
class CoroutineManager : public SingletonMono<CoroutineManager> {
public:
    // One managed task wrapping one routine. Hold it in a std::shared_ptr slot; a task nobody holds
    // runs on to its end.
    class CorTask {
    public:
        // Stops `replaces` first (null allowed), keeps the callback and routine, then starts when asked.
        // The finish callback gets true when the routine ran out, false when the task was stopped.
        CorTask(engine::Routine routine, bool autoStart = true, std::function<void(bool)> finishCallback = {},
                const std::shared_ptr<CorTask>& replaces = nullptr);
        ~CorTask() = default;
        CorTask(const CorTask&) = delete;
        CorTask& operator=(const CorTask&) = delete;

        // Runs the routine on the task runner's object (first step inside the call). Once only.
        void Start();
        // No further step: nothing after the routine's current wait runs.
        void Stop();
        // Only the flags: nothing pauses a task's routine.
        void Pause() { state_->paused = true; }
        void Unpause() { state_->paused = false; }
        bool Running() const { return state_->running; }
        bool Paused() const { return state_->paused; }
        bool Stopped() const { return state_->stopped; }

    private:
        struct State {
            std::function<void(bool)> finish;
            engine::RoutineHandle handle;
            bool running = false;
            bool paused = false;
            bool stopped = false;
            bool started = false;
        };
        static engine::Routine Run(std::shared_ptr<State> state, engine::Routine routine);
        std::shared_ptr<State> state_;
        engine::Routine routine_;
    };

    static void StopTask(const std::shared_ptr<CorTask>& task);
    static void StopTask(CorTask* task);

    // Starts DoIEnumerators_IE on the task runner and returns at once.
    static void DoIEnumerators(std::vector<engine::Routine> tasks, bool parallel,
                               std::function<void()> finish = {}, std::function<void(float)> pro = {});
    // A batch: in parallel (each its own routine on the task runner; ends when all have ended) or one
    // after another in list order. `pro` gets the fraction of ended routines (never going down, 1 at the
    // end); `finish` runs once after the last one. An empty batch reports 1 and finishes in its first step.
    static engine::Routine DoIEnumerators_IE(std::vector<engine::Routine> tasks, bool parallel,
                                             std::function<void()> finish = {},
                                             std::function<void(float)> pro = {});
};

using CorTask = CoroutineManager::CorTask;

}  // namespace framework
