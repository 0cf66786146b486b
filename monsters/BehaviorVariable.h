#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/bt/BehaviorTree.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "framework/core/SingletonMono.h"

namespace Tamble {

// Tunes every tree by difficulty through the global tree variables, and every few seconds sends half of
// the trees to the hero's back when they all stand on one side of him.
class BehaviorVariable : public framework::SingletonMono<BehaviorVariable> {
public:
    float ObserverTime = 3.f;
    float curTime = 0.f;
    engine::Ref<engine::GameObject> mainPlayer;
    int32_t curChapterIndex = 0;  // the difficulty, set on the scene object
    std::array<float, 4> attackProperty = {0.3f, 0.5f, 0.7f, 0.9f};
    std::vector<engine::Ref<engine::bt::BehaviorTree>> leftBehaviors;
    std::vector<engine::Ref<engine::bt::BehaviorTree>> rightBehaviors;
    std::vector<engine::Ref<engine::bt::BehaviorTree>> needSendEvent;

    void Visit(engine::FieldVisitor& visitor) override;
    void Awake() override;
    void Start() override;
    void Update() override;

    void SetGameDifficulty(int difficulty);
    void FindMainPlayer();
    void SendEventMoveToTargetBehind();
};

}  // namespace Tamble
