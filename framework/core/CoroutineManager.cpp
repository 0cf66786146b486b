/*
 * Runs coroutines on the singleton's object, either one at a time under a CorTask or as a batch. A
 * task wraps its routine in Run, which shares the task's State, so flags and the finish callback
 * still work once the CorTask itself is gone. DoIEnumerators_IE chains a batch or polls it each
 * frame, reporting progress before it calls finish.
 */
#include "framework/core/CoroutineManager.h"

namespace framework {

using engine::Routine;

CoroutineManager::CorTask::CorTask(Routine routine, bool autoStart, std::function<void(bool)> finishCallback,
                                   const std::shared_ptr<CorTask>& replaces)
    : state_(std::make_shared<State>()) {
    // If the replaced task was running, its finish(false) is called here, before the new routine's
    // first step.
    StopTask(replaces);
    state_->finish = std::move(finishCallback);
    routine_ = std::move(routine);
    if (autoStart) Start();
}

Routine CoroutineManager::CorTask::Run(std::shared_ptr<State> state, Routine routine) {
    co_await std::move(routine);
    state->running = false;
    if (state->finish) state->finish(true);
}

void CoroutineManager::CorTask::Start() {
    if (state_->started || state_->stopped) return;
    state_->started = true;
    // Set before the launch, since a routine without waits can end inside that call and Run must
    // have the last word on the flag.
    state_->running = true;
    CoroutineManager* runner = CoroutineManager::Instance();
    auto state = state_;
    state_->handle = engine::Routines::Start(Run(state, std::move(routine_)), runner);
    if (!state_->handle) state_->running = false;
}

// A task stopped before Start never runs and gets no callback; one that has ended keeps its
// finish(true) as the only call.
void CoroutineManager::CorTask::Stop() {
    if (state_->stopped) return;
    bool wasRunning = state_->running;
    state_->stopped = true;
    state_->running = false;
    engine::Routines::Stop(state_->handle);
    if (wasRunning && state_->finish) state_->finish(false);
}

void CoroutineManager::StopTask(const std::shared_ptr<CorTask>& task) {
    StopTask(task.get());
}

void CoroutineManager::StopTask(CorTask* task) {
    if (task) task->Stop();
}

void CoroutineManager::DoIEnumerators(std::vector<Routine> tasks, bool parallel, std::function<void()> finish,
                                      std::function<void(float)> pro) {
    CoroutineManager* runner = Instance();
    runner->StartCoroutine(DoIEnumerators_IE(std::move(tasks), parallel, std::move(finish), std::move(pro)));
}

Routine CoroutineManager::DoIEnumerators_IE(std::vector<Routine> tasks, bool parallel,
                                            std::function<void()> finish, std::function<void(float)> pro) {
    const size_t total = tasks.size();
    auto report = [&](size_t done) {
        if (pro) pro(total == 0 ? 1.f : static_cast<float>(done) / static_cast<float>(total));
    };
    if (parallel) {
        CoroutineManager* runner = Instance();
        std::vector<engine::RoutineHandle> handles;
        handles.reserve(total);
        for (auto& r : tasks) handles.push_back(engine::Routines::Start(std::move(r), runner));
        for (;;) {
            size_t done = 0;
            // Ended routines are counted afresh each frame: three of four gives 0.75.
            for (auto h : handles) done += engine::Routines::IsRunning(h) ? 0 : 1;
            report(done);
            if (done == total) break;
            co_await engine::NextFrame{};
        }
    } else {
        report(0);
        for (size_t i = 0; i < total; ++i) {
            co_await std::move(tasks[i]);
            report(i + 1);
        }
        if (total == 0) report(0);
    }
    if (finish) finish();
}

}  // namespace framework
