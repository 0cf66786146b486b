#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"

namespace framework {

class AvatarBase;
class SkillInfo;

// The effect timeline of a skill object. Entries are written in templates as JSON objects inside the
// string list "fxInfoList" (keys as the fields of Info; vectors as [x, y, z]).
class EventFX : public engine::MonoBehaviour {
public:
    enum class FXBindType : int32_t {
        None = 0,
        Player = 1,
        PlayerBone = 2,
        Camera = 3,
        PlayerDoNotFollow = 4,
        HitBox = 5
    };
    enum class CameraShakeType : int32_t { None = 0, One = 1, Two = 2, Three = 3, Four = 4 };
    struct Info {
        std::string fxName, boneName, hitBoxName;
        glm::vec3 pos{0.f}, rotation{0.f}, scale{1.f};
        FXBindType bindType = FXBindType::None;
        float delayTime = 0.f;
        uint32_t delayFrameCount = 0;
        float lifeTime = 0.f;
        uint32_t lifeFrameCount = 0;
        bool random = false;
        CameraShakeType cameraShakeType = CameraShakeType::None;
        bool hitPause = false;
        glm::vec3 instantiateOffset{0.f};
    };
    std::vector<Info> fxInfoList;
    std::vector<std::string> hurtFxList;
    float beginTime = 0.f;
    engine::Ref<AvatarBase> avatar;
    engine::Ref<SkillInfo> skillInfo;

    // The skill begins the timeline and steps it once per fixed step while it runs.
    void Begin();
    void Step();
    void Pause();
    void Restore();
    void DestroyAllFX();
    bool running() const { return running_; }
    std::vector<engine::GameObject*> liveEffects() const;

    void Visit(engine::FieldVisitor& visitor) override;

private:
    void Spawn(const Info& info);
    double elapsed_ = 0.0;
    uint32_t steps_ = 0;
    std::vector<bool> done_;
    std::vector<engine::Ref<engine::GameObject>> live_;
    bool running_ = false;
    bool paused_ = false;
};

}  // namespace framework
