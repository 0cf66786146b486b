#pragma once

#include <glm/vec3.hpp>
#include <optional>

#include "engine/bt/SharedVariable.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/nav/NavMesh.h"
#include "engine/script/PatchSlot.h"
#include "monsters/AvatarAction.h"

namespace engine {
class NavMeshAgent;
class GameObject;
}  // namespace engine
namespace engine::bt {
class BehaviorTree;
}
namespace framework {
class PlayerStateManager;
}

namespace Tamble {

using engine::bt::SharedBool;
using engine::bt::SharedFloat;
using engine::bt::SharedGameObject;
using engine::bt::SharedVector3;
using engine::bt::TaskStatus;

// The movement operations of the game's movement tasks.
class Movement : public AvatarAction {
public:
    virtual bool SetDestination(const glm::vec3& destination, engine::GameObject* faceTarget) = 0;
    virtual bool HasPath() const = 0;
    virtual glm::vec3 Velocity() const = 0;
    virtual bool HasArrived() const = 0;
    virtual void Stop() = 0;
};

// The agent only plans; the creature walks the path corner by corner through its state machine, so hurt,
// death and skills stop it like any other move.
class NavMeshMovement : public Movement {
public:
    ~NavMeshMovement() override;

    SharedFloat speed{2.2f};
    SharedFloat speedScale{1.f};
    SharedBool run{false};
    SharedFloat arriveDistance{0.2f};
    SharedBool stopOnTaskEnd{true};
    engine::Ref<engine::NavMeshAgent> navMeshAgent;
    engine::NavMeshPath path;
    int cornerIndex = 0;
    float moveThreshold = 0.2f;
    std::optional<glm::vec3> destination_cur;
    engine::Ref<engine::GameObject> faceTarget;
    engine::RoutineHandle followPath;

    void VisitParams(engine::bt::ParamVisitor& v) override;
    void OnAwake() override;
    void OnStart() override;
    void OnEnd() override;
    void OnBehaviorComplete() override;
    // A paused tree stops the walk (and the re-aiming) and takes it up again when it runs on.
    void OnPause(bool paused) override;

    bool SetDestination(const glm::vec3& destination, engine::GameObject* faceTarget) override;
    bool HasPath() const override;
    glm::vec3 Velocity() const override;
    bool HasArrived() const override;
    void Stop() override;
    bool SamplePosition(const glm::vec3& position) const;
    // A point of the mesh lies within 1 of p on the agent's areas: the test every candidate passes.
    bool NearMesh(const glm::vec3& p) const;

protected:
    framework::PlayerStateManager* Psm() const;
    glm::vec3 SelfPosition() const;
    int AreaMask() const;
    // Runs a routine on the tree's object (stopped with it); the handle stays valid for StopRoutine.
    engine::RoutineHandle StartRoutine(engine::Routine r);
    void StopRoutine(engine::RoutineHandle& h);
    // The routines a task runs besides the walk, stopped by a pause and started again after it.
    virtual void PauseRoutines() { TAMBLE_PATCH(void, "Tamble.NavMeshMovement.PauseRoutines", this); }
    virtual void ResumeRoutines() { TAMBLE_PATCH(void, "Tamble.NavMeshMovement.ResumeRoutines", this); }

private:
    engine::Routine FollowPath();
    engine::Ref<engine::bt::BehaviorTree> runner_;
    std::optional<glm::vec3> resumeTo_;
    engine::Ref<engine::GameObject> resumeFace_;
};

class MoveBack : public NavMeshMovement {
public:
    SharedFloat backDistance{20.f};
    SharedGameObject target;
    void VisitParams(engine::bt::ParamVisitor& v) override;
    void OnStart() override;
    TaskStatus OnUpdate() override;

private:
    bool accepted_ = false;
};

class Flee : public NavMeshMovement {
public:
    SharedFloat fleedDistance{20.f};
    SharedGameObject target;
    void VisitParams(engine::bt::ParamVisitor& v) override;
    void OnStart() override;
    TaskStatus OnUpdate() override;

private:
    bool accepted_ = false;
};

class Seek : public NavMeshMovement {
public:
    enum Location { ToNearby = 0, ToRandom = 1, ToTheLeft = 2, ToTheRight = 3 };
    SharedGameObject target;
    int location = ToNearby;
    SharedFloat offsetX;
    SharedFloat offsetZRandomRange;
    float offsetZ = 0.f;
    float randomVal = 0.f;
    void VisitParams(engine::bt::ParamVisitor& v) override;
    void OnStart() override;
    TaskStatus OnUpdate() override;
    void OnEnd() override;
    // The seek rule: beside the target on the chosen side, else the other, else the target itself.
    glm::vec3 SeekPoint() const;

protected:
    void PauseRoutines() override;
    void ResumeRoutines() override;

private:
    engine::Routine ReSeek();
    engine::RoutineHandle reSeek_;
    bool accepted_ = false;
};

class MoveTo : public NavMeshMovement {
public:
    SharedGameObject target;
    SharedVector3 offset;
    void VisitParams(engine::bt::ParamVisitor& v) override;
    void OnStart() override;
    TaskStatus OnUpdate() override;

private:
    bool accepted_ = false;
};

class RandomMove : public NavMeshMovement {
public:
    SharedGameObject lookAt;
    SharedFloat radius{5.f};
    SharedBool onTheEdge{false};
    void VisitParams(engine::bt::ParamVisitor& v) override;
    void OnStart() override;
    TaskStatus OnUpdate() override;

private:
    bool accepted_ = false;
};

// Walks to a point drawn near the target on the creature's side, aimed again every 1 to 1.5 s.
class MoveDiffToTarget : public NavMeshMovement {
public:
    SharedGameObject target;
    glm::vec3 minOffset{0.f};
    glm::vec3 maxOffset{0.f};
    float totalTime = 4.f;
    float curTime = 0.f;
    void VisitParams(engine::bt::ParamVisitor& v) override;
    void OnStart() override;
    TaskStatus OnUpdate() override;
    void OnEnd() override;
    // Four candidates, each half the last offset; the fourth is used untested.
    static glm::vec3 HalvingSearch(const NavMeshMovement& m, const glm::vec3& around, glm::vec3& offset);
    glm::vec3 OffsetPoint();

protected:
    virtual bool Aim();
    void PauseRoutines() override;
    void ResumeRoutines() override;
    engine::Routine ReAim(float minWait, float maxWait);
    engine::RoutineHandle reAim_;
    bool accepted_ = false;
};

class MoveDiffToSelf : public MoveDiffToTarget {};

// Keeps its offset from the target while it stays on the mesh; re-aims every 0.3 to 0.5 s.
class MoveOffsetToTarget : public MoveDiffToTarget {
public:
    SharedBool bTargetOnMyRight;
    SharedBool bTargetOnMyBotton;
    float passTime = 0.f;
    glm::vec3 diff{0.f};
    void VisitParams(engine::bt::ParamVisitor& v) override;
    void OnStart() override;
    TaskStatus OnUpdate() override;
    glm::vec3 KeptOffsetPoint();

protected:
    bool Aim() override;
    void ResumeRoutines() override;
};

class MoveOffsetToSelf : public MoveOffsetToTarget {};

// Goes once to a point behind the target, on the sides the tree measured.
class MoveToTargetBehind : public NavMeshMovement {
public:
    SharedGameObject target;
    glm::vec3 minOffset{0.f};
    glm::vec3 maxOffset{1.f, 0.f, 1.f};
    float totalTime = 4.f;
    SharedBool bTargetOnMyRight{true};
    SharedBool bTargetOnMyBotton{true};
    float passTime = 0.f;
    void VisitParams(engine::bt::ParamVisitor& v) override;
    void OnStart() override;
    TaskStatus OnUpdate() override;

private:
    bool accepted_ = false;
};

// Jumps behind the target's facing.
class Teleport : public AvatarAction {
public:
    SharedFloat backDistanceX{1.f};
    SharedFloat randomRangeZ{1.f};
    SharedBool skillInterruptable{false};
    SharedGameObject target;
    engine::bt::SharedVariable<engine::Ref<engine::GameObject>> fxTemplate;
    void VisitParams(engine::bt::ParamVisitor& v) override;
    TaskStatus OnUpdate() override;
};

class TurnTo : public AvatarAction {
public:
    SharedGameObject target;
    float dir = 1.f;
    void VisitParams(engine::bt::ParamVisitor& v) override;
    void OnStart() override;
    TaskStatus OnUpdate() override {
        TAMBLE_PATCH(TaskStatus, "Tamble.TurnTo.OnUpdate", this);
        return TaskStatus::Success;
    }
};

class SetAvatarTransform : public AvatarAction {
public:
    glm::vec3 position{0.f};
    glm::vec3 dir{1.f, 0.f, 0.f};
    void VisitParams(engine::bt::ParamVisitor& v) override;
    TaskStatus OnUpdate() override;
};

// Puts a creature at p, its body too.
void PlaceAvatar(framework::AvatarBase* avatar, const glm::vec3& p);

}  // namespace Tamble
