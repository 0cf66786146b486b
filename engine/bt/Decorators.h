#pragma once

#include "engine/bt/Task.h"

namespace engine::bt {

// Decorators that run their child again start the next run in the next tick, so a child that finishes at
// once cannot hold the frame.

// Runs its child `count` times (or forever), then succeeds; with endOnFailure a failed run ends it
// with failure.
class Repeater : public Decorator {
public:
    SharedInt count{1};
    SharedBool repeatForever{false};
    SharedBool endOnFailure{false};
    void VisitParams(ParamVisitor& v) override;

protected:
    void ResetRun() override { runs_ = 0; }
    TaskStatus Step() override;
    TaskStatus Decorate(TaskStatus childStatus) override;

private:
    int runs_ = 0;
};

class Inverter : public Decorator {
protected:
    TaskStatus Decorate(TaskStatus childStatus) override;
};

class ReturnSuccess : public Decorator {
protected:
    TaskStatus Decorate(TaskStatus) override { return TaskStatus::Success; }
};

// Runs its child until it succeeds.
class UntilSuccess : public Decorator {
protected:
    TaskStatus Decorate(TaskStatus childStatus) override;
};

// Runs its child until it fails, then succeeds.
class UntilFailure : public Decorator {
protected:
    TaskStatus Decorate(TaskStatus childStatus) override;
};

}  // namespace engine::bt
