#pragma once

#include <cstdint>

#include "engine/core/MonoBehaviour.h"
#include "engine/script/PatchSlot.h"
#include "table.pb.h"

namespace framework {
class AvatarBase;
}

namespace Tamble {

class MonsterData;

// The boss room's timed reinforcements: every `start_time` seconds of game time one more monster of the
// chapter's plan walks in through a gate, while fewer than `max_monster` counted enemies live. Lives on its
// own scene object for one unpassed visit.
class BossRoomCreateMonster : public engine::MonoBehaviour {
public:
    static constexpr const char* kObjectName = "BossRoomCreateMonster";
    static constexpr uint32_t kHalfRedHeartId = 113;

    // The plan of the current chapter, or null (the component stays idle).
    const Table::BOSS_ROOM_CREATE_MONSTER* mtbl = nullptr;
    float passTime = 0.0f;
    int32_t curMonsterIndex = 0;
    int32_t monsterCount = 0;
    int32_t PassInitCount = 0;
    int32_t dropNumber = 0;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    void OnInitMonster(MonsterData* md);
    void DropItem(framework::AvatarBase* avatar);
    void OnMonsterDead(framework::AvatarBase* avatar);

private:
    // Whether this frame may start the next reinforcement.
    bool Due() const;
};

}  // namespace Tamble
