#pragma once

#include <string>

#include "engine/bt/Task.h"

namespace engine::bt {

// Registers the composites, decorators and leaf tasks of the runtime under their class names.
void RegisterBuiltinTasks();

// Waits `waitTime` seconds of game time, or a time drawn at its start between the two bounds.
class Wait : public Action {
public:
    SharedFloat waitTime{1.f};
    SharedBool randomWait{false};
    SharedFloat randomWaitMin{1.f};
    SharedFloat randomWaitMax{1.f};
    void VisitParams(ParamVisitor& v) override;
    void OnStart() override;
    TaskStatus OnUpdate() override;

private:
    double startTime_ = 0;
    float duration_ = 0;
};

// Succeeds when the tree has received the event since it was last reported, storing its arguments.
class HasReceivedEvent : public Conditional {
public:
    SharedString eventName;
    SharedAny storedValue1, storedValue2, storedValue3;
    void VisitParams(ParamVisitor& v) override;
    TaskStatus OnUpdate() override;
};

// Succeeds with the given probability, drawn when it starts.
class RandomProbability : public Conditional {
public:
    SharedFloat successProbability{0.5f};
    void VisitParams(ParamVisitor& v) override;
    void OnStart() override;
    TaskStatus OnUpdate() override;

private:
    bool success_ = false;
};

class SharedGameObjectIsNull : public Conditional {
public:
    SharedGameObject sharedGameObject;
    void VisitParams(ParamVisitor& v) override;
    TaskStatus OnUpdate() override;
};

// Stores the first active object with the tag; fails when there is none.
class FindWithTag : public Action {
public:
    SharedString tag;
    SharedGameObject storeValue;
    void VisitParams(ParamVisitor& v) override;
    std::string CheckParams() const override;
    TaskStatus OnUpdate() override;
};

// Writes its text to the engine log (registered as "Log").
class LogTask : public Action {
public:
    SharedString text;
    SharedBool logError{false};
    void VisitParams(ParamVisitor& v) override;
    TaskStatus OnUpdate() override;
};

// Runs until a parent ends it.
class Idle : public Action {
public:
    TaskStatus OnUpdate() override { return TaskStatus::Running; }
};

}  // namespace engine::bt
