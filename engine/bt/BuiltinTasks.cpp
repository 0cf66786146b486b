/*
 * Implements the leaf tasks and registers the full built-in set by name. Each task names its
 * parameters in VisitParams, and those with a requirement report a violation from CheckParams as a
 * message, empty when there is none. OnStart fixes what must hold for a whole run, such as a
 * random draw, and OnUpdate turns the current state into a status. Values pass between tasks
 * through the tree's shared variables.
 */
#include "engine/bt/BuiltinTasks.h"

#include "engine/bt/BehaviorTree.h"
#include "engine/bt/Composites.h"
#include "engine/bt/Decorators.h"
#include "engine/bt/TaskRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"

namespace engine::bt {

void Wait::VisitParams(ParamVisitor& v) {
    v.Param("waitTime", waitTime);
    v.Param("randomWait", randomWait);
    v.Param("randomWaitMin", randomWaitMin);
    v.Param("randomWaitMax", randomWaitMax);
}

// Start and length are both fixed here, so changing waitTime during a wait has no effect on it. A
// wait of 2 seconds begun at 10.0 succeeds on the first update at about 12.0 or later.
void Wait::OnStart() {
    startTime_ = Time::time();
    // The only draw of a wait, at its start, so the number and order of draws do not depend on frames.
    duration_ =
        randomWait.Value() ? Random::Range(randomWaitMin.Value(), randomWaitMax.Value()) : waitTime.Value();
}

TaskStatus Wait::OnUpdate() {
    // Within 1 µs counts as reached, as the engine's timed waits do.
    return Time::time() - startTime_ + 1e-6 >= duration_ ? TaskStatus::Success : TaskStatus::Running;
}

void HasReceivedEvent::VisitParams(ParamVisitor& v) {
    v.Param("eventName", eventName);
    v.Param("storedValue1", storedValue1);
    v.Param("storedValue2", storedValue2);
    v.Param("storedValue3", storedValue3);
}

// TakeEvent removes the event, so a second check fails until it is sent again. A task without an
// owner fails too.
TaskStatus HasReceivedEvent::OnUpdate() {
    std::vector<VariableValue> args;
    if (!owner() || !owner()->TakeEvent(eventName.Value(), args)) return TaskStatus::Failure;
    SharedAny* stores[] = {&storedValue1, &storedValue2, &storedValue3};
    // Stores without a matching argument keep their old value: an event with one argument leaves
    // storedValue2 and storedValue3 as they were.
    for (std::size_t i = 0; i < args.size() && i < 3; ++i) {
        // Unbound stores are skipped. An argument of the wrong type is only logged, and the task
        // still succeeds because the event did arrive.
        if (stores[i]->IsBound() && !stores[i]->SetValue(args[i]))
            engine::Log::Warn("Event \"" + eventName.Value() + "\": argument " + std::to_string(i + 1) +
                              " does not fit variable \"" + stores[i]->slot()->name + "\"");
    }
    return TaskStatus::Success;
}

void RandomProbability::VisitParams(ParamVisitor& v) {
    v.Param("successProbability", successProbability);
}

void RandomProbability::OnStart() {
    // Drawn once per start, so repeated updates of one run agree. The comparison is strict: a draw
    // of exactly 0.5 against a probability of 0.5 fails.
    success_ = Random::value() < successProbability.Value();
}

TaskStatus RandomProbability::OnUpdate() {
    return success_ ? TaskStatus::Success : TaskStatus::Failure;
}

void SharedGameObjectIsNull::VisitParams(ParamVisitor& v) {
    v.Param("sharedGameObject", sharedGameObject);
}

TaskStatus SharedGameObjectIsNull::OnUpdate() {
    // A null reference is the success case here, so a set object gives Failure.
    return sharedGameObject.Value() ? TaskStatus::Failure : TaskStatus::Success;
}

void FindWithTag::VisitParams(ParamVisitor& v) {
    v.Param("tag", tag);
    v.Param("storeValue", storeValue);
}

// Without a bound variable the object found would have nowhere to go.
std::string FindWithTag::CheckParams() const {
    return storeValue.IsBound() ? "" : "storeValue must name a variable";
}

TaskStatus FindWithTag::OnUpdate() {
    GameObject* found = GameObject::FindWithTag(tag.Value());
    // Stored even when nothing was found, so the variable becomes null instead of keeping an
    // object from an earlier search.
    storeValue.SetValue(Ref<GameObject>(found));
    return found ? TaskStatus::Success : TaskStatus::Failure;
}

void LogTask::VisitParams(ParamVisitor& v) {
    v.Param("text", text);
    v.Param("logError", logError);
}

TaskStatus LogTask::OnUpdate() {
    if (logError.Value())
        engine::Log::Error(text.Value());
    else
        engine::Log::Info(text.Value());
    // Finishes in the same update, and logging an error does not make the task fail.
    return TaskStatus::Success;
}

namespace {

// The spellings CheckParams accepts. A new operation also needs a branch in CompareShared's
// OnUpdate and a place in the error text; without the branch it would act as EqualTo.
constexpr const char* kComparisons[] = {"LessThan",   "LessThanOrEqualTo",    "EqualTo",
                                        "NotEqualTo", "GreaterThanOrEqualTo", "GreaterThan"};

// Compares a variable with a value: by `operation` for numbers, by equality for the other types.
template <class T, bool Ordered>
class CompareShared : public Conditional {
public:
    SharedVariable<T> variable;
    SharedVariable<T> compareTo;
    // This default is itself a valid operation, so types that do not expose the parameter still
    // pass CheckParams.
    std::string operation = "EqualTo";

    void VisitParams(ParamVisitor& v) override {
        v.Param("variable", variable);
        v.Param("compareTo", compareTo);
        // Only ordered types offer the choice; the others stay on equality.
        if constexpr (Ordered) v.Param("operation", operation);
    }
    std::string CheckParams() const override {
        for (const char* c : kComparisons)
            if (operation == c) return {};
        return "operation \"" + operation +
               "\" is not one of LessThan, LessThanOrEqualTo, EqualTo, NotEqualTo, GreaterThanOrEqualTo, "
               "GreaterThan";
    }
    TaskStatus OnUpdate() override {
        const T& a = variable.Value();
        const T& b = compareTo.Value();
        // Covers EqualTo and the unordered types, and the branches below overwrite it for the
        // other operations. With 3 and 5 it starts false, and LessThan turns it true. Floats are
        // compared exactly, with no tolerance.
        bool result = a == b;
        // Compiled only for ordered types, so the others need nothing beyond ==.
        if constexpr (Ordered) {
            if (operation == "LessThan") result = a < b;
            if (operation == "LessThanOrEqualTo") result = a <= b;
            if (operation == "NotEqualTo") result = a != b;
            if (operation == "GreaterThanOrEqualTo") result = a >= b;
            if (operation == "GreaterThan") result = a > b;
        }
        return result ? TaskStatus::Success : TaskStatus::Failure;
    }
};

// Copies a value (a literal or another variable) into a variable.
template <class T>
class SetShared : public Action {
public:
    SharedVariable<T> targetValue;
    SharedVariable<T> targetVariable;

    void VisitParams(ParamVisitor& v) override {
        v.Param("targetValue", targetValue);
        v.Param("targetVariable", targetVariable);
    }
    // Only the destination must be a variable, since targetValue may be a literal.
    std::string CheckParams() const override {
        return targetVariable.IsBound() ? "" : "targetVariable must name a variable";
    }
    TaskStatus OnUpdate() override {
        // The source is read at each update, so a bound targetValue hands over what it holds at
        // that moment.
        targetVariable.SetValue(targetValue.Value());
        return TaskStatus::Success;
    }
};

}  // namespace

// BehaviorTree::RegisterComponent calls this, so the tasks become known together with the
// component. The templates need one entry per value type, each under its own name.
void RegisterBuiltinTasks() {
    auto& r = TaskRegistry::Instance();
    r.Register<Sequence>("Sequence");
    r.Register<Selector>("Selector");
    r.Register<Parallel>("Parallel");
    r.Register<RandomSelector>("RandomSelector");
    r.Register<Repeater>("Repeater");
    r.Register<Inverter>("Inverter");
    r.Register<ReturnSuccess>("ReturnSuccess");
    r.Register<UntilSuccess>("UntilSuccess");
    r.Register<UntilFailure>("UntilFailure");
    r.Register<Wait>("Wait");
    r.Register<HasReceivedEvent>("HasReceivedEvent");
    r.Register<RandomProbability>("RandomProbability");
    r.Register<SharedGameObjectIsNull>("SharedGameObjectIsNull");
    r.Register<FindWithTag>("FindWithTag");
    r.Register<LogTask>("Log");
    r.Register<Idle>("Idle");
    r.Register<CompareShared<bool, false>>("CompareSharedBool");
    // The second template argument turns on the ordering operations, which only int and float
    // have.
    r.Register<CompareShared<int, true>>("CompareSharedInt");
    r.Register<CompareShared<float, true>>("CompareSharedFloat");
    r.Register<CompareShared<std::string, false>>("CompareSharedString");
    r.Register<CompareShared<Ref<GameObject>, false>>("CompareSharedGameObject");
    r.Register<SetShared<bool>>("SetSharedBool");
    r.Register<SetShared<int>>("SetSharedInt");
    r.Register<SetShared<float>>("SetSharedFloat");
    r.Register<SetShared<std::string>>("SetSharedString");
    r.Register<SetShared<glm::vec3>>("SetSharedVector3");
    r.Register<SetShared<Ref<GameObject>>>("SetSharedGameObject");
}

}  // namespace engine::bt
