#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class Animator;
class Collider;
}  // namespace engine

namespace framework {

// Calls its handler with its object and the clip name once the legacy clip `AniName` has played to its end.
class AnimationListener : public engine::MonoBehaviour {
public:
    using OnAniationEnd = std::function<void(engine::GameObject* aniGO, const std::string& name)>;
    std::string AniName;
    OnAniationEnd AniEndHandler;
    float speed = 1.f;

    void OnEnable() override;

private:
    void Check();
    bool seenPlaying_ = false;
    bool fired_ = false;
    engine::RoutineHandle loop_;
};

// Plays the listed animators (enables them) once their delays have passed since it started.
class AnimationPlayConfig : public engine::MonoBehaviour {
public:
    struct Info {
        engine::Ref<engine::Animator> ani;
        float delayTime = 0.f;
        uint32_t delayFrameCount = 0;
    };
    std::vector<Info> infoList;
    float beginTime = 0.f;

    void Start() override;
    void Update() override;
    void LateUpdate() override;
    float elapsed() const { return elapsed_; }

private:
    std::vector<bool> played_;
    float elapsed_ = 0.f;
    uint32_t frames_ = 0;
};

// Calls back once `time` seconds (times `factor`) have passed since it was created, then removes itself;
// tick handlers hear the time past at every fixed step until then.
class AnimationTimer : public engine::MonoBehaviour {
public:
    float time = 0.f;
    float factor = 1.f;
    engine::Event<engine::GameObject*> onEnd;
    engine::Event<engine::GameObject*, float> onTick;

    static AnimationTimer* Start(engine::GameObject* go, float seconds,
                                 std::function<void(engine::GameObject*)> handler);
    void Awake() override;
    void OnEnable() override;
    float startTime() const { return startTime_; }
    bool fired() const { return fired_; }

private:
    void Step();
    float startTime_ = 0.f;
    double past_ = 0.0;
    bool fired_ = false;
    engine::RoutineHandle loop_;
};

// Starts its creature's strength recovery when it starts.
class StrengthRecovery : public engine::MonoBehaviour {
public:
    float recoverPerSecond = 1.f;
    int recoverMax = 100;
    void Start() override;
    void Visit(engine::FieldVisitor& visitor) override;
};

// Relays trigger contacts of its object to one handler.
class ColliderRelay : public engine::MonoBehaviour {
public:
    std::function<void(engine::Collider*)> handler;
    void OnTriggerEnter(engine::Collider* other) override {
        if (handler) handler(other);
    }
};

}  // namespace framework
