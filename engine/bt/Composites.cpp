#include "engine/bt/Composites.h"

#include <numeric>

#include "engine/core/Random.h"

namespace engine::bt {

TaskStatus Sequence::ChildFinished(TaskStatus status) {
    if (status == TaskStatus::Failure) return TaskStatus::Failure;
    if (++position_ >= children_.size()) return TaskStatus::Success;
    return TaskStatus::Running;
}

TaskStatus Selector::ChildFinished(TaskStatus status) {
    if (status == TaskStatus::Success) return TaskStatus::Success;
    if (++position_ >= children_.size()) return TaskStatus::Failure;
    return TaskStatus::Running;
}

void RandomSelector::ResetRun() {
    // A run that goes on from a changed conditional keeps its order; only a fresh start draws.
    if (!resuming() || order_.size() != children_.size()) {
        order_.resize(children_.size());
        std::iota(order_.begin(), order_.end(), std::size_t{0});
        // Fisher-Yates from the back: one draw per child but the first, in a fixed order.
        for (std::size_t i = order_.size(); i > 1; --i) {
            auto j = static_cast<std::size_t>(Random::Range(0, static_cast<int>(i)));
            std::swap(order_[i - 1], order_[j]);
        }
    }
    Selector::ResetRun();
}

void Parallel::ResetRun() {
    results_.assign(children_.size(), TaskStatus::Inactive);
}

TaskStatus Parallel::Step() {
    bool allDone = true;
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (results_[i] == TaskStatus::Success) continue;
        TaskStatus s = Execute(child(i));
        if (s == TaskStatus::Failure) {
            for (auto& c : children_) Abort(c.get());
            return TaskStatus::Failure;
        }
        results_[i] = s;
        if (s != TaskStatus::Success) allDone = false;
    }
    return allDone ? TaskStatus::Success : TaskStatus::Running;
}

}  // namespace engine::bt
