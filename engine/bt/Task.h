#pragma once

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bt/SharedVariable.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace engine::bt {

class BehaviorTree;
class ParentTask;

enum class TaskStatus { Inactive, Failure, Success, Running };
const char* TaskStatusName(TaskStatus status);

// How a task declares its parameters: the loader binds them from the tree file, the bundler checks them.
class ParamVisitor {
public:
    virtual ~ParamVisitor() = default;
    virtual void Param(std::string_view name, bool& v) = 0;
    virtual void Param(std::string_view name, int& v) = 0;
    virtual void Param(std::string_view name, float& v) = 0;
    virtual void Param(std::string_view name, std::string& v) = 0;
    virtual void Param(std::string_view name, glm::vec3& v) = 0;
    virtual void Param(std::string_view name, std::vector<int>& v) = 0;
    virtual void Param(std::string_view name, SharedVariableBase& v) = 0;
};

// A node of a tree. One run of a task: OnStart, OnUpdate each tick until it returns other than Running,
// OnEnd (also when a parent aborts it). OnAwake runs once when the tree is loaded, OnBehaviorComplete
// on every task when the whole tree completes.
class Task {
public:
    virtual ~Task() = default;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    virtual void OnAwake() {}
    virtual void OnStart() {}
    virtual TaskStatus OnUpdate() { return TaskStatus::Success; }
    virtual void OnEnd() {}
    virtual void OnBehaviorComplete() {}
    // A running task whose tree stops being ticked before it completes (paused, its component
    // disabled) hears true, and false when the tree runs on. What the task started outside the
    // tick (a walk, a routine) is its own to stop and start again.
    virtual void OnPause(bool paused) { (void)paused; }

    virtual void VisitParams(ParamVisitor&) {}
    // Run after the parameters are read; a non-empty reason refuses the tree file.
    virtual std::string CheckParams() const { return {}; }
    virtual bool IsConditional() const { return false; }
    bool IsParent() const { return isParent_; }

    BehaviorTree* owner() const { return owner_; }
    GameObject* gameObject() const;
    Transform* transform() const;
    const std::string& typeName() const { return typeName_; }
    // The node's "name" in the tree file, else its type.
    const std::string& friendlyName() const { return friendlyName_.empty() ? typeName_ : friendlyName_; }
    ParentTask* parent() const { return parent_; }
    bool running() const { return running_; }
    // The status of the last run that ended by itself (Inactive before the first).
    TaskStatus lastStatus() const { return last_; }

    // Runs the task for one tick: starts it when it is not running, ticks it, ends it when it finishes.
    static TaskStatus Execute(Task* task);
    // Ends a running task and everything running below it, deepest first.
    static void Abort(Task* task);

protected:
    Task() = default;

private:
    friend class TreeBuilder;
    friend class ParentTask;
    BehaviorTree* owner_ = nullptr;
    ParentTask* parent_ = nullptr;
    std::string typeName_;
    std::string friendlyName_;
    bool isParent_ = false;
    bool running_ = false;
    TaskStatus last_ = TaskStatus::Inactive;
};

class Action : public Task {};

class Conditional : public Task {
public:
    bool IsConditional() const override { return true; }
};

class ParentTask : public Task {
public:
    const std::vector<std::unique_ptr<Task>>& children() const { return children_; }
    virtual int MinChildren() const { return 1; }
    virtual int MaxChildren() const { return INT_MAX; }

protected:
    ParentTask();
    friend class Task;
    friend class TreeBuilder;
    // Before OnStart of every run.
    virtual void ResetRun() {}
    // One tick of the children.
    virtual TaskStatus Step() = 0;
    Task* child(std::size_t i) const { return children_[i].get(); }

    std::vector<std::unique_ptr<Task>> children_;
};

// A conditional, or decorators over one.
bool IsConditionalBranch(const Task* task);

enum class AbortType { None, Self, LowerPriority, Both };

// Runs its children one after another. With a conditional abort its conditional children are evaluated
// again every tick while a later child runs (Self), or while a later sibling of this composite runs
// under its parent composite (LowerPriority); a changed result ends the running branch and goes on from
// that conditional with the new result.
class Composite : public ParentTask {
public:
    void VisitParams(ParamVisitor& v) override { v.Param("abortType", abortTypeName_); }
    std::string CheckParams() const override;
    AbortType abortType() const;

protected:
    void ResetRun() override;
    TaskStatus Step() override;
    // The child at a position of the run order (RandomSelector shuffles it).
    virtual std::size_t ChildAt(std::size_t position) const { return position; }
    // After the child at position_ finished: a final status, or Running to go on at (the advanced)
    // position_.
    virtual TaskStatus ChildFinished(TaskStatus status) = 0;
    // True while ResetRun continues a run from a changed conditional instead of starting over.
    bool resuming() const { return resume_.has_value(); }

    std::size_t position_ = 0;

private:
    struct Record {
        std::size_t position;
        TaskStatus status;
    };
    struct Observer {
        std::size_t position;
        Composite* composite;
    };
    bool ObservesSelf() const;
    bool WatchedByParent() const;
    void CheckAborts();
    // Evaluates the recorded conditionals again in order; the first changed one is reported.
    bool Reevaluate(std::size_t& recordIndex, TaskStatus& status);
    void PrepareResume(std::size_t recordIndex, TaskStatus status);

    std::string abortTypeName_ = "None";
    std::vector<Record> records_;
    std::vector<Observer> observers_;
    std::optional<TaskStatus> pending_;
    std::optional<std::pair<std::vector<Record>, TaskStatus>> resume_;
};

// One child.
class Decorator : public ParentTask {
public:
    int MaxChildren() const override { return 1; }

protected:
    TaskStatus Step() override;
    virtual TaskStatus Decorate(TaskStatus childStatus) = 0;
};

}  // namespace engine::bt
