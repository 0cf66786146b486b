#pragma once

#include <vector>

#include "engine/bt/Task.h"

namespace engine::bt {

// Succeeds when every child succeeds, in order; fails at the first failure.
class Sequence : public Composite {
protected:
    TaskStatus ChildFinished(TaskStatus status) override;
};

// Succeeds at the first child that succeeds, in order; fails when all fail.
class Selector : public Composite {
protected:
    TaskStatus ChildFinished(TaskStatus status) override;
};

// A selector whose order is shuffled with the engine random when it starts.
class RandomSelector : public Selector {
protected:
    void ResetRun() override;
    std::size_t ChildAt(std::size_t position) const override { return order_[position]; }

private:
    std::vector<std::size_t> order_;
};

// Ticks all children every tick: fails as soon as one fails (ending the others), succeeds when all have
// succeeded.
class Parallel : public ParentTask {
protected:
    void ResetRun() override;
    TaskStatus Step() override;

private:
    std::vector<TaskStatus> results_;
};

}  // namespace engine::bt
