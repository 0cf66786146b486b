#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarBase.h"

namespace engine {
struct PhysicMaterial;
class Sprite;
class SpriteRenderer;
}  // namespace engine

namespace Tamble {

class BreakableEntity;

// A breakable sprite prop of a level: one hit point; breaking it announces the explosion (the room
// forgets its record and draws its drop), bursts it into fragments thrown away from the attacker, and
// fades it out.
class BreakableFragment : public engine::MonoBehaviour {
public:
    enum BreakableType : int32_t { Skill = 0, Bomb = 1, Never = 2 };

    int32_t breakableType = Skill;
    // Packaged sprite names of the fragment pictures; either may be empty.
    std::string fragment, fragment2;
    int32_t fragmentCount = 5;
    std::string hurtSound;
    std::string id;
    float force = 40.f;
    float radius = 1.f;
    glm::vec3 explodeOffset{-0.76f, -0.53f, 0.f};
    std::vector<engine::Ref<engine::GameObject>> fragmentList;
    std::shared_ptr<engine::PhysicMaterial> mat;
    engine::Ref<engine::SpriteRenderer> origSprite;
    std::vector<std::shared_ptr<engine::Sprite>> fragmentSprites;
    engine::Event<BreakableFragment*> onExplode;

    // Every registered prop of the loaded scenes, in registration order.
    static std::vector<engine::Ref<BreakableFragment>>& breakableList();
    // "x_" X ",y_" Y ",z_" Z of the position times 10, truncated toward zero.
    static std::string GetID(const BreakableFragment* prop);
    static std::string PositionKey(glm::vec3 p);
    // A prop under a gate belongs to the gate, not to the room.
    bool IsGateBlock() const;
    // The room-clean talent: the hero breaks every prop of the level that any hit breaks and that is
    // not part of a gate. Nothing without a hero.
    static void ShatterSkillProps();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Visit(engine::FieldVisitor& visitor) override;
    void Explode(glm::vec3 sourcePos);

    // Reads the physics material "Wood" (a JSON asset of bundle "assets_game_common").
    static std::shared_ptr<engine::PhysicMaterial> ParseMaterial(const std::string& json);

private:
    engine::Routine FadeAndGo();
};

// The prop's one-hit-point avatar.
class BreakableEntity : public framework::AvatarBase {
public:
    int64_t hp = 1;
    engine::Ref<BreakableFragment> frag;
    engine::Ref<framework::AvatarBase> srcAvatarBase;

    bool Movable() const override {
        TAMBLE_PATCH(bool, "Tamble.BreakableEntity.Movable", this);
        return false;
    }
    int64_t Hp() const {
        TAMBLE_PATCH(int64_t, "Tamble.BreakableEntity.Hp", this);
        return hp;
    }
    void SetHp(int64_t v);
    void OnDamage(framework::AvatarBase* attacker, framework::HitBox* attackerHitBox, int curDamageIndex) override;
    void SetLookAt(float) override { TAMBLE_PATCH(void, "Tamble.BreakableEntity.SetLookAt", this); }
    bool DestroyOnDead() const override {
        TAMBLE_PATCH(bool, "Tamble.BreakableEntity.DestroyOnDead", this);
        return false;
    }
    void Awake() override;
    void Start() override;

private:
    void OnDead(framework::AvatarBase* self);
};

// Registers the bomb and the props and installs their room hooks.
void RegisterDungeonObjects();

}  // namespace Tamble
