/*
 * Turns a finished child run into the decorator's own result; returning Running keeps the
 * decorator alive, so its next tick starts the child afresh.
 */
#include "engine/bt/Decorators.h"

namespace engine::bt {

void Repeater::VisitParams(ParamVisitor& v) {
    v.Param("count", count);
    v.Param("repeatForever", repeatForever);
    v.Param("endOnFailure", endOnFailure);
}

// With a count of 0 or less this succeeds without ever starting the child.
TaskStatus Repeater::Step() {
    if (!repeatForever.Value() && runs_ >= count.Value()) return TaskStatus::Success;
    return Decorator::Step();
}

// With count 3, runs 1 and 2 give Running and run 3 gives Success.
TaskStatus Repeater::Decorate(TaskStatus childStatus) {
    ++runs_;
    if (endOnFailure.Value() && childStatus == TaskStatus::Failure) return TaskStatus::Failure;
    if (!repeatForever.Value() && runs_ >= count.Value()) return TaskStatus::Success;
    return TaskStatus::Running;
}

TaskStatus Inverter::Decorate(TaskStatus childStatus) {
    return childStatus == TaskStatus::Success ? TaskStatus::Failure : TaskStatus::Success;
}

TaskStatus UntilSuccess::Decorate(TaskStatus childStatus) {
    return childStatus == TaskStatus::Success ? TaskStatus::Success : TaskStatus::Running;
}

TaskStatus UntilFailure::Decorate(TaskStatus childStatus) {
    return childStatus == TaskStatus::Failure ? TaskStatus::Success : TaskStatus::Running;
}

}  // namespace engine::bt
