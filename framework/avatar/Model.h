#pragma once

#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Color.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class Animator;
class Renderer;
class Texture;
}  // namespace engine

namespace framework {

class AvatarBase;
class SkillInfo;

// The animated model of a creature (its child object "Model"): plays the animator's states by name,
// keeps the tint stack of hurt flashes and forwards the skill clip events to the running skill.
class Model : public engine::MonoBehaviour {
public:
    std::shared_ptr<engine::Texture> face_tex_hurt, face_tex_nor, face_tex_dead;
    engine::Ref<engine::Renderer> faceRenderer;

    const std::string& curAniName() const { return curAniName_; }
    const std::string& lastAniName() const { return lastAniName_; }
    engine::ControllerPtr controller() const;
    engine::Animator* animator() const;
    // Normalised time of the current state on layer 0 (0 at its start, 1 at the end of one pass).
    float AnimationNormalizedTime() const;
    bool Freeze() const { return freeze_; }
    void SetFreeze(bool freeze);
    // Holds the animation without freezing the creature (the state machine's skill pauses); a hold
    // ending leaves a freeze in force and the other way round.
    void SetAnimationHeld(bool held);
    bool animationHeld() const { return held_; }
    AvatarBase* avatarBase() const;
    float Height() const { return height; }
    bool useRootMotion = false;
    glm::vec3 addtionVeloccity{0.f};
    float height = 2.f;

    // Starts the state from its beginning; false (and nothing changes) when the animator lacks it.
    bool Play(std::string_view aniName);
    // With `keepWhenCurrent` a state that is already playing goes on instead of restarting.
    bool Play(std::string_view aniName, bool keepWhenCurrent);
    // Cross-fades over `fadeTime` seconds into the state, which starts at its beginning and plays at
    // `speed` times its own speed. The creature states call it with (0.08, 1).
    bool CrossFade(std::string_view aniName, float fadeTime, float speed = 1.f);
    void Stop();
    bool HasState(std::string_view aniName) const;
    // Seconds one pass of the current state takes.
    float CurStateLength() const;

    enum class Face { Normal, Hurt, Dead };
    // Swaps the face renderer's texture (the hurt face falls back to the shared one); nothing without
    // a face renderer or texture.
    void ShowFace(Face face);

    // Tint stack: the newest colour shows; removing one re-applies what is left.
    void PushColor(const engine::Color& c);
    void RemoveColor(const engine::Color& c);
    const std::vector<engine::Color>& tintStack() const { return tints_; }
    void ApplyTint();

    // Clip events of skill animations, forwarded to the skill the creature is running.
    void HurtBegin(std::string boxName);
    void HurtEnd(std::string boxName);
    void Shadow(std::string param);
    void BulletTime_Begin();
    void BulletTime_End();
    void DarkScene_End();
    void NullFunction() {}

    void Awake() override;
    void Visit(engine::FieldVisitor& visitor) override;

private:
    void Started(std::string_view name);
    SkillInfo* RunningSkill() const;

    std::string curAniName_, lastAniName_;
    std::vector<engine::Color> tints_;
    void ApplySpeed();
    bool freeze_ = false;
    bool held_ = false;
    bool stopped_ = false;
    float speed_ = 1.f;  // the animator's own speed while neither frozen nor held
    mutable engine::Ref<AvatarBase> avatar_;
};

}  // namespace framework
