#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bt/Task.h"
#include "engine/bt/TreeLoader.h"
#include "engine/bt/Variables.h"
#include "engine/core/MonoBehaviour.h"

namespace engine::bt {

// Runs one tree asset on its object. The manager ticks it once per frame while it runs (see
// docs/behaviour-trees.md for the scheduling rules).
class BehaviorTree : public MonoBehaviour {
public:
    // Registers the component and the built-in tasks (a static link keeps only what is named).
    static void RegisterComponent();

    // Template fields.
    std::string externalBehavior;  // name in BehaviorLibrary
    bool startWhenEnabled = true;
    bool restartWhenComplete = false;

    void Visit(FieldVisitor& visitor) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Replaces the tree: the new one is loaded and awoken at once and starts from its root; a tree that
    // was running keeps running with the new one. Asked by a task of this tree, it happens when the tick
    // ends, so the tasks still being ticked stay alive.
    void SetExternalBehavior(std::shared_ptr<const ExternalBehavior> tree);
    const std::shared_ptr<const ExternalBehavior>& GetExternalBehavior() const { return asset_; }
    bool loaded() const { return root_ != nullptr; }

    // Loads and awakes the tree when needed and lets it run (resuming a paused run) once the component
    // is enabled; a completed tree starts again.
    void EnableBehavior();
    // Pauses: running tasks stay where they are until the tree is enabled again.
    void DisableBehavior();
    // Running from its start until it completes (also while paused); after a completion without
    // restart, how it ended.
    TaskStatus executionStatus() const { return status_; }

    // Marks the event at once; HasReceivedEvent reports it at its next evaluation and clears it.
    void SendEvent(std::string_view name, std::vector<VariableValue> args = {});
    // Takes a marked event with its arguments (HasReceivedEvent).
    bool TakeEvent(std::string_view name, std::vector<VariableValue>& args);

    VariablePtr GetVariable(std::string_view name) const { return variables_.Find(name); }
    // False (nothing changes) for an unknown name or a value the variable cannot take.
    bool SetVariableValue(std::string_view name, const VariableValue& value);

    Task* root() const { return root_.get(); }
    const std::vector<Task*>& tasks() const { return tasks_; }

    // One tick of the tree (the manager calls it).
    void Tick();

private:
    bool Load();
    void JoinManager();
    // `pause`: a run in progress is paused (not for a destroyed tree).
    void LeaveManager(bool pause = true);
    void PauseTasks(bool paused);

    std::shared_ptr<const ExternalBehavior> asset_;
    VariableSet variables_;
    std::unique_ptr<Task> root_;
    std::vector<Task*> tasks_;
    std::map<std::string, std::vector<VariableValue>, std::less<>> events_;
    TaskStatus status_ = TaskStatus::Inactive;
    bool wanted_ = false;  // asked to run (by enabling or EnableBehavior)
    bool ticking_ = false;
    std::optional<std::shared_ptr<const ExternalBehavior>> pendingTree_;
    bool restartPending_ = false;
    bool paused_ = false;  // the running tasks heard OnPause(true)
};

}  // namespace engine::bt
