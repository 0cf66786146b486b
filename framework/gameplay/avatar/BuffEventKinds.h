#pragma once

#include <glm/vec3.hpp>
#include <vector>

#include "engine/script/PatchSlot.h"
#include "framework/gameplay/avatar/BuffEventProcesser.h"

namespace engine {
class Transform;
}

namespace Tamble {

// Walking and running speed change; never below 0 at its start, and its end takes back exactly that.
class SpeedBuffEventProcesser : public BuffEventProcesser {
public:
    SpeedBuffEventProcesser(const Table::BUFF& row, AvatarData& data) : BuffEventProcesser(row, data, {}) {
        TAMBLE_PATCH_CTOR("Tamble.SpeedBuffEventProcesser.SpeedBuffEventProcesser", this, row, data);
    }
    void StartEvent() override;
    void EndEvent() override;
    float walkSpeed = 0.f, runSpeed = 0.f;
};

// +2 on both invulnerability counters while it runs. Each processor takes back only what it added,
// so overlapping protections on any creatures end independently.
class ProtectBuffEventProcesser : public BuffEventProcesser {
public:
    // Protect processors made minus those ended, over all creatures (a count only; it gates nothing).
    static int referenceNumber;
    ProtectBuffEventProcesser(const Table::BUFF& row, AvatarData& data);
    ~ProtectBuffEventProcesser() override;
    void StartEvent() override;
    void EndEvent() override;

private:
    bool counted_ = true;
};

// Protection granted by another object (`obj`, a scene object) and linked to it by a lightning bolt.
class ProtectWithLightingBuffEventProcesser : public BuffEventProcesser {
public:
    ProtectWithLightingBuffEventProcesser(const Table::BUFF& row, AvatarData& data, std::any obj);
    ~ProtectWithLightingBuffEventProcesser() override;
    void StartEvent() override;
    bool CanEnd() const override {
        TAMBLE_PATCH(bool, "Tamble.ProtectWithLightingBuffEventProcesser.CanEnd", this);
        return false;
    }
    void EndEvent() override;
    void LoadStaticRecource() override;
    void Release() override;
    engine::GameObject* startGo() const {
        TAMBLE_PATCH(engine::GameObject*, "Tamble.ProtectWithLightingBuffEventProcesser.startGo", this);
        return startGo_.get();
    }

private:
    engine::GameObject* Source() const;
    void DestroyStart();
    engine::Ref<engine::GameObject> startGo_;
    engine::Ref<engine::GameObject> source_;
};

// A delayed strike: half a duration after each start and restart, a monster record takes `obj` damage.
class ThunderHurtBuffEventProcesser : public BuffEventProcesser {
public:
    ThunderHurtBuffEventProcesser(const Table::BUFF& row, AvatarData& data, std::any obj)
        : BuffEventProcesser(row, data, std::move(obj)) {
        TAMBLE_PATCH_CTOR("Tamble.ThunderHurtBuffEventProcesser.ThunderHurtBuffEventProcesser", this, row,
                          data, obj);
    }
    // The base's load and this kind's own: a new buff attaches two instances of its effect.
    void Created() override {
        TAMBLE_PATCH(void, "Tamble.ThunderHurtBuffEventProcesser.Created", this);
        LoadStaticRecource();
        LoadStaticRecource();
    }
    void StartEvent() override;
    void EndEvent() override;
    void LoadStaticRecource() override;
    void Repet() override;
    std::vector<engine::Ref<engine::GameObject>> fxGoList;
    int strikes = 0;  // strikes delivered

private:
    void Strike();
};

class FrozenBuffEventProcesser : public BuffEventProcesser {
public:
    FrozenBuffEventProcesser(const Table::BUFF& row, AvatarData& data) : BuffEventProcesser(row, data, {}) {
        TAMBLE_PATCH_CTOR("Tamble.FrozenBuffEventProcesser.FrozenBuffEventProcesser", this, row, data);
    }
    void StartEvent() override;
    void EndEvent() override;
};

// Warns a creature that stands still too long, then sets off a blast where it stands.
class RoomHurtBuffEventProcesser : public BuffEventProcesser {
public:
    enum class State { NORMAL = 0, ILDE = 1, WARMING = 2, HURT = 3 };
    RoomHurtBuffEventProcesser(const Table::BUFF& row, AvatarData& data);
    ~RoomHurtBuffEventProcesser() override;
    void ProcessEvent() override;
    bool CanEnd() const override {
        TAMBLE_PATCH(bool, "Tamble.RoomHurtBuffEventProcesser.CanEnd", this);
        return false;
    }
    void EndEvent() override;
    void LoadStaticRecource() override;

    engine::Ref<engine::Transform> transform;
    glm::vec3 lastPostion{0.f};
    float totalDistance = 0.f;
    float idleTime = 0.f;
    State _curState = State::NORMAL;
    engine::Ref<engine::GameObject> fxWarmingGo, fxBombGo;
    int loadsStarted = 0;  // effect loads begun (tests read it)

private:
    void ShowState();
    bool warmingPending_ = false, bombPending_ = false;
};

}  // namespace Tamble
