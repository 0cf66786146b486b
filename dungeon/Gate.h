#pragma once

#include <memory>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "framework/geometry/Direction.h"
#include "framework/geometry/Vec.h"

namespace engine {
class GameObject;
class Collider;
}  // namespace engine

namespace Tamble {

class Room;

// A door of the room scene to the neighbouring cell: plain, rune (shop or treasure), breakable wall or
// nothing; opens when the room is cleared and moves the hero on contact.
class Gate : public engine::MonoBehaviour {
public:
    Vec teleportPos;
    framework::Direction dir;
    engine::Ref<engine::GameObject> GateOpening, block;
    // Direction of the last door used; the entry placement of the next room reads and resets it.
    static framework::Direction lastTeleportDir;

    std::shared_ptr<Room> destRoom() const {
        TAMBLE_PATCH(std::shared_ptr<Room>, "Tamble.Gate.destRoom", this);
        return destRoom_.lock();
    }
    // Stores the room and chooses the door's look.
    void SetDestRoom(const std::shared_ptr<Room>& room);

    static void InitGates();
    static void InitGate(engine::GameObject* gateGO, framework::Direction walkDir);
    static void ShowGates();
    static void HideGates();
    static void TryAutoUnlockGates();
    // True when the hero avatar exists and the collider is on the hero's own object.
    static bool CheckColliderPower(engine::Collider* collider);

    void Teleport();
    void ToChallengeRoom();
    void GateBlockExplode();

    void Awake() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;

private:
    engine::GameObject* Child(const char* name) const;
    void FindParts();
    std::weak_ptr<Room> destRoom_;
};

// The chapter exit portal of a cleared boss room.
class GateToNextChapter : public engine::MonoBehaviour {
public:
    int32_t GateId = 0;
    static engine::Ref<GateToNextChapter> instance, instance2;

    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
    void Visit(engine::FieldVisitor& v) override;
};

// The home scene's door: opens the hero window.
class GateToDungeon : public engine::MonoBehaviour {
public:
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
};

}  // namespace Tamble
