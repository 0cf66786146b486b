#pragma once
// Engine-internal state shared by the core's sources. Not for other modules.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"

namespace engine {

class ObjectStore {
public:
    static ObjectStore& Get();

    int NextId() { return ++nextId_; }
    GameObject* NewObject(std::string name);
    void Register(MonoBehaviour* b);
    void Unregister(MonoBehaviour* b);
    // Start, Update, FixedUpdate or LateUpdate of every live behaviour in creation order.
    enum class Pass { Start, Update, FixedUpdate, LateUpdate };
    void RunPass(Pass pass);
    void QueueDestroy(Object* o);
    void FlushDestroys();
    void Compact();
    void DestroyAll();

    static void RefreshBehaviour(Behaviour* b);
    // Marks the component awake, runs Awake, then OnEnable when it counts as active and enabled.
    static void AwakeComponent(Component* c);
    static void RefreshTree(GameObject* go);
    static void CollectTree(GameObject* go, std::vector<GameObject*>& out);
    static void DestroyObjectNow(GameObject* go);
    static void DestroyComponentNow(Component* c);
    static void RemoveRoot(GameObject* go);
    static Scene* MakeScene(std::string_view name, bool boot);

    std::list<std::unique_ptr<GameObject>> objects;
    std::vector<MonoBehaviour*> behaviours;
    std::vector<Ref<Object>> pendingDestroy;
    std::vector<std::unique_ptr<Scene>> scenes;  // loaded first, in load order
    Scene* boot = nullptr;
    Scene* active = nullptr;
    int nextSceneHandle = 0;
    bool needsCompact = false;

private:
    int nextId_ = 0;
};

namespace internal {
// Routine scheduler phases.
void ResumeFixedStepWaits();
void ResumeFrameWaits();
void ResumeEndOfFrameWaits();
void CompactRoutines();
void ResetRoutines();
// Delayed calls by name.
void RunDelayedCalls();
void CancelDelayedCalls(const MonoBehaviour* owner);
void ResetDelayedCalls();
// Clock.
void BeginFrameClock(bool headless);
bool BeginFixedStep();  // false when no fixed step is due
void EndFixedStep();
void DropFixedBacklog();  // gives up steps that are overdue (after a long stall)
std::int64_t FixedStepCount();
std::int64_t EndOfFrameCount();
void BeginEndOfFrame();
void ResetClock();
// Headless: real time that passes between two frames, as a window sees after the process was stopped;
// the frame clock and the date do not move.
void PassRealTime(double seconds);
double RealSeconds();  // monotonic seconds since the process started
}  // namespace internal

}  // namespace engine
