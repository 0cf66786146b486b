/*
 * Builds a tree of tasks from an asset and runs it through the manager. Enabling loads the tree if
 * needed and joins the manager, whose Tick then executes the root until it completes. Leaving the
 * manager pauses an unfinished run, and joining again resumes it. The wanted_ flag remembers a
 * request to run while the component is disabled, and ticking_ delays a tree swap asked for from
 * inside a tick.
 */
#include "engine/bt/BehaviorTree.h"

#include "engine/bt/BehaviorManager.h"
#include "engine/bt/BuiltinTasks.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine::bt {

namespace {
constexpr std::size_t kMaxEventArgs = 3;
constexpr std::size_t kMaxPendingEvents = 64;
}  // namespace

void BehaviorTree::RegisterComponent() {
    ComponentRegistry::Instance().Register<BehaviorTree>("BehaviorTree");
    RegisterBuiltinTasks();
}

void BehaviorTree::Visit(FieldVisitor& visitor) {
    visitor.Visit("externalBehavior", externalBehavior);
    visitor.Visit("startWhenEnabled", startWhenEnabled);
    visitor.Visit("restartWhenComplete", restartWhenComplete);
}

void BehaviorTree::Awake() {
    // Loading here lets a tree on a disabled component take variables and events before it runs.
    if (!externalBehavior.empty()) Load();
}

// Does nothing once a root exists. A failure leaves root_ null, so a later call tries again. An
// asset already set wins over the name in externalBehavior.
bool BehaviorTree::Load() {
    if (root_) return true;
    if (!asset_ && !externalBehavior.empty()) {
        asset_ = BehaviorLibrary::Instance().Find(externalBehavior);
        if (!asset_) {
            Log::Error("Behavior tree \"" + externalBehavior + "\" on " + gameObject()->name +
                       " is not loaded");
            return false;
        }
    }
    if (!asset_) return false;
    // Starts from the asset's variables on each load, so values set on a previous tree do not
    // carry over.
    variables_ = asset_->variables().Copy();
    std::vector<std::string> errors;
    BuiltTree built =
        BuildTree(asset_->json(), this, variables_, GlobalVariables::Instance().variables(), errors);
    if (!built.root) {
        for (const auto& e : errors)
            Log::Error("Behavior tree \"" + asset_->name() + "\" on " + gameObject()->name + ": " + e);
        return false;
    }
    root_ = std::move(built.root);
    tasks_ = std::move(built.tasks);
    // Runs after root_ and tasks_ are filled, so a task can already reach the whole tree from
    // OnAwake.
    for (Task* t : tasks_) t->OnAwake();
    return true;
}

void BehaviorTree::OnEnable() {
    // OnDisable leaves wanted_ set, so a tree started by hand resumes here even when
    // startWhenEnabled is false.
    if (startWhenEnabled || wanted_) EnableBehavior();
}

void BehaviorTree::OnDisable() {
    // Disabled on its way out: nothing to pause, its tasks' objects are going too.
    LeaveManager(!IsDestroying() && !gameObject()->IsDestroying());
}

void BehaviorTree::OnDestroy() {
    LeaveManager(false);
}

void BehaviorTree::EnableBehavior() {
    wanted_ = true;
    if (!Load()) return;
    if (isActiveAndEnabled()) JoinManager();
}

void BehaviorTree::DisableBehavior() {
    wanted_ = false;
    LeaveManager();
}

void BehaviorTree::JoinManager() {
    status_ = TaskStatus::Running;
    BehaviorManager::GetOrCreate()->Add(this);
    if (paused_) PauseTasks(false);
}

void BehaviorTree::LeaveManager(bool pause) {
    BehaviorManager* m = BehaviorManager::instance();
    // Read before Remove, which would make the answer false.
    const bool ticked = m && m->Contains(this);
    if (m) m->Remove(this);
    // A completed run has already set status_ to its result, so it is not paused.
    if (pause && ticked && !paused_ && status_ == TaskStatus::Running) PauseTasks(true);
}

void BehaviorTree::PauseTasks(bool paused) {
    paused_ = paused;
    if (!root_) return;
    // A copy: a task may end others while it stops.
    const std::vector<Task*> tasks = tasks_;
    for (Task* t : tasks)
        if (t->running()) t->OnPause(paused);
}

void BehaviorTree::SetExternalBehavior(std::shared_ptr<const ExternalBehavior> tree) {
    if (ticking_) {
        // The optional keeps a request for a null tree apart from no request at all.
        pendingTree_ = std::move(tree);
        return;
    }
    // Running tasks are ended while they still exist; tasks_ holds raw pointers into the tree that
    // root_ owns.
    if (root_) Task::Abort(root_.get());
    root_.reset();
    // The new tasks never heard a pause, so joining must not send them a resume.
    paused_ = false;
    tasks_.clear();
    asset_ = std::move(tree);
    // A null tree also clears the name, otherwise Load would fetch the old asset from the library
    // again.
    externalBehavior = asset_ ? asset_->name() : std::string();
    if (!Load()) {
        LeaveManager();
        return;
    }
    if (wanted_ && isActiveAndEnabled()) JoinManager();
}

// Events wait by name, and sending one again replaces its arguments. Five arguments are cut to the
// first three. With 64 names waiting a new name is dropped, while one already waiting is still
// updated.
void BehaviorTree::SendEvent(std::string_view name, std::vector<VariableValue> args) {
    if (args.size() > kMaxEventArgs) args.resize(kMaxEventArgs);
    auto it = events_.find(name);
    if (it != events_.end()) {
        it->second = std::move(args);
    } else if (events_.size() < kMaxPendingEvents) {
        events_.emplace(std::string(name), std::move(args));
    }
}

bool BehaviorTree::TakeEvent(std::string_view name, std::vector<VariableValue>& args) {
    auto it = events_.find(name);
    if (it == events_.end()) return false;
    args = std::move(it->second);
    events_.erase(it);
    return true;
}

bool BehaviorTree::SetVariableValue(std::string_view name, const VariableValue& value) {
    return variables_.Set(name, value);
}

void BehaviorTree::Tick() {
    if (!root_) return;
    // A root that is not running starts over: the first tick, and the tick after a completion.
    ticking_ = true;
    TaskStatus s = TaskStatus::Running;
    try {
        s = Task::Execute(root_.get());
    } catch (...) {
        // Left set, this flag would make later tree swaps wait for a tick that is not in progress.
        ticking_ = false;
        throw;
    }
    ticking_ = false;
    // A swap discards this tick's result, so the old tasks get no OnBehaviorComplete.
    if (pendingTree_) {
        auto next = std::move(*pendingTree_);
        pendingTree_.reset();
        SetExternalBehavior(std::move(next));
        return;
    }
    if (s == TaskStatus::Running) return;
    for (Task* t : tasks_) t->OnBehaviorComplete();
    // The tree stays in the manager with status_ still Running, and the next tick starts the root
    // over.
    if (restartWhenComplete) return;
    status_ = s;
    wanted_ = false;
    LeaveManager();
}

}  // namespace engine::bt
