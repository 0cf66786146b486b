#pragma once

#include <functional>
#include <glm/vec3.hpp>
#include <memory>
#include <string>

#include "dungeon/Room.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/gameplay/avatar/BombData.h"

namespace engine {
class AudioClip;
class Template;
}  // namespace engine
namespace framework {
class SkillInfo;
}

namespace Tamble {

// A lit bomb: waits for its fuse (held while the hero's remote control is on), then a short blast
// hurts, breaks and pushes what it reaches. Hits push it; nothing but its fuse or BombNow sets it off.
class BombAvatar : public framework::AvatarBase, public RoomBomb {
public:
    static inline engine::Event<BombAvatar*> onAwake;
    static inline engine::Event<BombAvatar*> onBombLater;
    static inline int64_t m_LastPlayBombAudioFrame = 0;

    float bombDelay = 2.f;
    // The explosion effect, a template of bundle "fx", and the explosion sound, by name.
    std::string explosionFx;
    std::string m_BoomAudio;
    float explodeRadius = 1.8f;
    float force = 4.f;
    engine::Ref<framework::SkillInfo> skillInfo;
    engine::Ref<engine::GameObject> fxBombGO;
    bool m_Exploded = false;
    engine::Ref<framework::AvatarBase> creatorRef;
    std::unique_ptr<BombData> record;  // given when the dungeon state hears onAwake

    // Loads "Bomb" of "scene_item"; on arrival places it and calls onCreate (not on a failed load).
    static void Create(glm::vec3 pos, framework::AvatarBase* creator, std::function<void(BombAvatar*)> onCreate);

    framework::AvatarBase* creator() const override {
        TAMBLE_PATCH(framework::AvatarBase*, "Tamble.BombAvatar.creator", this);
        return creatorRef.get();
    }
    void BombDelay() override;
    void BombNow();
    bool Held() const;

    bool Movable() const override {
        TAMBLE_PATCH(bool, "Tamble.BombAvatar.Movable", this);
        return false;
    }
    void OnDamage(framework::AvatarBase* attacker, framework::HitBox* attackerHitBox, int curDamageIndex) override;
    void SetLookAt(float) override { TAMBLE_PATCH(void, "Tamble.BombAvatar.SetLookAt", this); }
    void Awake() override;
    void Start() override;
    void Update() override { TAMBLE_PATCH(void, "Tamble.BombAvatar.Update", this); }
    void OnDestroy() override;
    void Visit(engine::FieldVisitor& visitor) override;

    // The room side of every bomb: its record and the current room's bomb list.
    static void InstallRoomHooks();

private:
    engine::Routine IE_DelayBomb();
    engine::Routine CleanUp();
    void OnCleanLastState();
    engine::RoutineHandle fuse_;
};

}  // namespace Tamble
