/*
 * Drives the life of tree tasks: Execute starts, ticks and ends one task, and parents call it for
 * their children from Step, so a call on the root walks down the running branch. A composite keeps
 * the results of finished conditionals in records_ and the child composites it watches in
 * observers_. Its Step first runs CheckAborts over both; a changed result aborts the running child
 * and moves position_ back, and pending_ or the watched child's resume_ carries the new result to
 * the place that consumes it.
 */
#include "engine/bt/Task.h"

#include <algorithm>

#include "engine/bt/BehaviorTree.h"
#include "engine/core/Reach.h"

namespace engine::bt {

const char* TaskStatusName(TaskStatus status) {
    switch (status) {
        case TaskStatus::Inactive:
            return "Inactive";
        case TaskStatus::Failure:
            return "Failure";
        case TaskStatus::Success:
            return "Success";
        case TaskStatus::Running:
            return "Running";
    }
    return "?";
}

GameObject* Task::gameObject() const {
    return owner_ ? owner_->gameObject() : nullptr;
}

Transform* Task::transform() const {
    return owner_ ? owner_->transform() : nullptr;
}

TaskStatus Task::Execute(Task* task) {
    // running_ stays set between ticks, so ResetRun and OnStart happen only on the first tick of a
    // run.
    if (!task->running_) {
        task->running_ = true;
        if (task->isParent_) static_cast<ParentTask*>(task)->ResetRun();
        if (Reach::enabled()) Reach::Note("treeTask", task->typeName());
        task->OnStart();
    }
    TaskStatus s = task->isParent_ ? static_cast<ParentTask*>(task)->Step() : task->OnUpdate();
    if (s == TaskStatus::Inactive) s = TaskStatus::Failure;
    if (s != TaskStatus::Running) {
        // Both fields are set before OnEnd, so the hook already sees the task as stopped and can
        // read its final status.
        task->running_ = false;
        task->last_ = s;
        task->OnEnd();
    }
    return s;
}

// last_ keeps its old value, because an aborted run has no result of its own.
void Task::Abort(Task* task) {
    if (!task->running_) return;
    if (task->isParent_) {
        for (auto& c : static_cast<ParentTask*>(task)->children_) Abort(c.get());
    }
    task->running_ = false;
    task->OnEnd();
}

// Execute, Abort and the tree loader rely on this flag when they static_cast a Task to ParentTask.
ParentTask::ParentTask() {
    isParent_ = true;
}

bool IsConditionalBranch(const Task* task) {
    while (task) {
        if (task->IsConditional()) return true;
        const auto* d = dynamic_cast<const Decorator*>(task);
        if (!d || d->children().empty()) return false;
        task = d->children().front().get();
    }
    return false;
}

// Composite

std::string Composite::CheckParams() const {
    static const char* names[] = {"None", "Self", "LowerPriority", "Both"};
    for (const char* n : names)
        if (abortTypeName_ == n) return {};
    return "abortType \"" + abortTypeName_ + "\" is not one of None, Self, LowerPriority, Both";
}

AbortType Composite::abortType() const {
    if (abortTypeName_ == "Self") return AbortType::Self;
    if (abortTypeName_ == "LowerPriority") return AbortType::LowerPriority;
    if (abortTypeName_ == "Both") return AbortType::Both;
    return AbortType::None;
}

bool Composite::ObservesSelf() const {
    AbortType a = abortType();
    return a == AbortType::Self || a == AbortType::Both;
}

bool Composite::WatchedByParent() const {
    AbortType a = abortType();
    return a == AbortType::LowerPriority || a == AbortType::Both;
}

// A prepared resume takes the place of a fresh start and is used up here. PrepareResume always
// adds a record, so back() is valid.
void Composite::ResetRun() {
    observers_.clear();
    pending_.reset();
    if (resume_) {
        records_ = std::move(resume_->first);
        position_ = records_.back().position;
        pending_ = resume_->second;
        resume_.reset();
    } else {
        records_.clear();
        position_ = 0;
    }
}

// Records {0, Success}, {1, Success} with index 1 changed to Failure become {0, Success}, {1,
// Failure}; later records are dropped.
void Composite::PrepareResume(std::size_t recordIndex, TaskStatus status) {
    std::vector<Record> kept(records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(recordIndex));
    kept.push_back({records_[recordIndex].position, status});
    resume_ = std::make_pair(std::move(kept), status);
}

// Called by the parent after this composite has finished; records_ survives until the next
// ResetRun, so the old results are still there to compare.
bool Composite::Reevaluate(std::size_t& recordIndex, TaskStatus& status) {
    for (std::size_t i = 0; i < records_.size(); ++i) {
        Task* c = child(ChildAt(records_[i].position));
        TaskStatus s = Execute(c);
        if (s == TaskStatus::Running) {
            // A conditional that does not decide at once keeps its old result.
            Abort(c);
            continue;
        }
        if (s != records_[i].status) {
            recordIndex = i;
            status = s;
            return true;
        }
    }
    return false;
}

void Composite::CheckAborts() {
    if (position_ >= children_.size()) return;
    Task* runningChild = child(ChildAt(position_));
    // On the first tick of a run the child at position_ has not started yet, so there is nothing
    // to interrupt.
    if (!runningChild->running()) return;
    std::size_t r = 0, o = 0;
    const bool self = ObservesSelf();
    // Higher priority (lower position) first, own conditionals and watched composites alike.
    while (true) {
        // Both lists fill as position_ advances, so two indexes are enough to merge them by
        // position.
        const bool haveR = self && r < records_.size() && records_[r].position < position_;
        const bool haveO = o < observers_.size() && observers_[o].position < position_;
        if (!haveR && !haveO) return;
        if (haveR && (!haveO || records_[r].position <= observers_[o].position)) {
            const Record rec = records_[r];
            Task* c = child(ChildAt(rec.position));
            TaskStatus s = Execute(c);
            if (s == TaskStatus::Running) {
                Abort(c);
                s = rec.status;
            }
            if (s != rec.status) {
                // If position 2 is running and the conditional at 0 turns from Success to Failure,
                // the record becomes {0, Failure}, position_ returns to 0 and pending_ holds
                // Failure.
                Abort(runningChild);
                records_.resize(r);
                records_.push_back({rec.position, s});
                std::erase_if(observers_, [&](const Observer& ob) { return ob.position >= rec.position; });
                position_ = rec.position;
                pending_ = s;
                return;
            }
            ++r;
        } else {
            const Observer ob = observers_[o];
            std::size_t index = 0;
            TaskStatus s = TaskStatus::Inactive;
            if (ob.composite->Reevaluate(index, s)) {
                // The watched composite leaves observers_ here and is added again when it next
                // finishes. PrepareResume must come before Step executes it, since its ResetRun
                // picks up the stored records.
                Abort(runningChild);
                std::erase_if(records_, [&](const Record& rec) { return rec.position >= ob.position; });
                observers_.resize(o);
                position_ = ob.position;
                ob.composite->PrepareResume(index, s);
                return;
            }
            ++o;
        }
    }
}

TaskStatus Composite::Step() {
    CheckAborts();
    const bool record = ObservesSelf() || WatchedByParent();
    while (true) {
        TaskStatus s;
        // A pending result was already recorded by CheckAborts or PrepareResume, so it goes
        // straight to ChildFinished without running the conditional again.
        if (pending_) {
            s = *pending_;
            pending_.reset();
        } else {
            Task* c = child(ChildAt(position_));
            s = Execute(c);
            if (s == TaskStatus::Running) return s;
            if (record && IsConditionalBranch(c)) records_.push_back({position_, s});
            // Only a direct child composite is watched, not one below a decorator; without records
            // it has nothing to evaluate again.
            if (auto* cc = dynamic_cast<Composite*>(c); cc && cc->WatchedByParent() && !cc->records_.empty())
                observers_.push_back({position_, cc});
        }
        TaskStatus verdict = ChildFinished(s);
        if (verdict != TaskStatus::Running) return verdict;
    }
}

// Decorator

TaskStatus Decorator::Step() {
    TaskStatus s = Execute(child(0));
    if (s == TaskStatus::Running) return s;
    return Decorate(s);
}

}  // namespace engine::bt
