#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/MonoBehaviour.h"

namespace framework {

enum class AIActionType : int32_t { UseSkill = 0, Attack = 1, Waiting = 2, RandomMove = 3, FastMoveUseSkill = 4 };
enum class AILev : int32_t { Lev_1 = 0, Lev_2 = 1, Lev_3 = 2, Lev_4 = 3, Lev_5 = 4 };

struct AIActionInfo {
    AIActionInfo() = default;
    AIActionInfo(AIActionType t, int w) : type(t), weight(w) {}
    AIActionType type = AIActionType::Waiting;
    int weight = 0;
    int weightBegin = 0, weightEnd = 0;  // this action's share of the weighted choice: [begin, end)
};

struct EnterActionInfo {
    enum class Dir : int32_t { Left = 0, Right = 1, Front = 2, Back = 3 };
    Dir dir = Dir::Left;
    std::string aniName;
    std::string skillName;
    float delayPlaySecond = 0.f;
};

struct EnterActionConfig {
    bool useInfoDirection = false;
    std::vector<EnterActionInfo> actionList;
};

// A creature's AI settings. Lists are JSON texts: actions {"type", "weight"}, entries {"dir", "aniName",
// "skillName", "delayPlaySecond"}.
class AIInfo : public engine::MonoBehaviour {
public:
    EnterActionConfig enterAction;
    float guardDist = 8.f;
    float useSkillWaitingTime = 0.5f;
    float randomUseSkillInterval = 0.f;
    float comboSkillProbability = 0.f;
    std::vector<AIActionInfo> actionList;

    void Visit(engine::FieldVisitor& visitor) override;
};

}  // namespace framework
