/*
 * Publishes the difficulty to the behaviour trees and keeps monsters from crowding one side of the
 * hero. Awake writes the global variables through SetGameDifficulty; Update then works on a timer,
 * looking the hero up again if the reference is empty and calling SendEventMoveToTargetBehind. The
 * left and right lists are rebuilt by that call.
 */
#include "monsters/BehaviorVariable.h"

#include <algorithm>

#include "engine/bt/BehaviorManager.h"
#include "engine/bt/Variables.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarBase.h"

namespace Tamble {

void BehaviorVariable::Visit(engine::FieldVisitor& visitor) {
    TAMBLE_PATCH(void, "Tamble.BehaviorVariable.Visit", this, visitor);
    visitor.Visit("ObserverTime", ObserverTime);
    visitor.Visit("curChapterIndex", curChapterIndex);
}

// Applied once here: changing curChapterIndex later alters no tree variable until
// SetGameDifficulty is called.
void BehaviorVariable::Awake() {
    TAMBLE_PATCH(void, "Tamble.BehaviorVariable.Awake", this);
    SingletonMono<BehaviorVariable>::Awake();
    SetGameDifficulty(curChapterIndex);
}

void BehaviorVariable::Start() {
    TAMBLE_PATCH(void, "Tamble.BehaviorVariable.Start", this);
    FindMainPlayer();
}

void BehaviorVariable::Update() {
    TAMBLE_PATCH(void, "Tamble.BehaviorVariable.Update", this);
    curTime += engine::Time::deltaTime();
    if (curTime < ObserverTime) return;
    // The surplus is dropped, so the next round comes no sooner than ObserverTime seconds after
    // this one.
    curTime = 0.f;
    if (!mainPlayer) FindMainPlayer();
    SendEventMoveToTargetBehind();
}

void BehaviorVariable::SetGameDifficulty(int difficulty) {
    TAMBLE_PATCH(void, "Tamble.BehaviorVariable.SetGameDifficulty", this, difficulty);
    auto& globals = engine::bt::GlobalVariables::Instance();
    const float d = static_cast<float>(difficulty);
    if (globals.GetVariable("difficulty")) globals.SetVariableValue("difficulty", difficulty);
    // Single precision, as the trees read them.
    globals.SetVariableValue("speedScale", 1.f);
    // Difficulty 2 gives a walk scale of 1.3, run true, attack 0.7 and waits from 0.3 to 0.7; at 6
    // both wait formulas are negative and are held at 0.
    globals.SetVariableValue("walkSpeedScale", 1.f + 0.15f * d);
    globals.SetVariableValue("run", difficulty > 0);
    // The table has four entries; any other difficulty would read past it.
    int index = difficulty;
    if (index < 0 || index >= static_cast<int>(attackProperty.size())) {
        index = std::clamp(index, 0, static_cast<int>(attackProperty.size()) - 1);
        engine::Log::Warn("BehaviorVariable: difficulty " + std::to_string(difficulty) +
                          " is outside the attack table, using entry " + std::to_string(index));
    }
    globals.SetVariableValue("attackProperty", attackProperty[static_cast<std::size_t>(index)]);
    globals.SetVariableValue("minWaitTime", std::max(0.f, 0.5f - 0.1f * d));
    globals.SetVariableValue("maxWaitTime", std::max(0.f, 1.5f - 0.4f * d));
}

void BehaviorVariable::FindMainPlayer() {
    TAMBLE_PATCH(void, "Tamble.BehaviorVariable.FindMainPlayer", this);
    // The first living avatar with the tag wins; if there is none, mainPlayer keeps its old value.
    for (engine::GameObject* go : engine::GameObject::FindGameObjectsWithTag("TagFriend")) {
        auto* avatar = go->GetComponent<framework::AvatarBase>();
        if (avatar && !avatar->Dead()) {
            mainPlayer = go;
            return;
        }
    }
}

void BehaviorVariable::SendEventMoveToTargetBehind() {
    TAMBLE_PATCH(void, "Tamble.BehaviorVariable.SendEventMoveToTargetBehind", this);
    engine::bt::BehaviorManager* manager = engine::bt::BehaviorManager::instance();
    if (!mainPlayer || !manager) return;
    const std::vector<engine::bt::BehaviorTree*> trees = manager->runningTrees();
    if (trees.size() < 2) return;
    leftBehaviors.clear();
    rightBehaviors.clear();
    const float heroX = mainPlayer->transform()->position().x;
    for (engine::bt::BehaviorTree* tree : trees) {
        // A tree exactly level with the hero counts as left.
        if (tree->transform()->position().x > heroX)
            rightBehaviors.emplace_back(tree);
        else
            leftBehaviors.emplace_back(tree);
        // One tree on either side is enough: the hero is already flanked and no event goes out.
        if (!leftBehaviors.empty() && !rightBehaviors.empty()) return;
    }
    // Exactly one list has entries here, so this picks the crowded side.
    needSendEvent = leftBehaviors.empty() ? rightBehaviors : leftBehaviors;
    // With five trees the first two get the event and the other three get nothing.
    const std::size_t n = needSendEvent.size() / 2;  // floor(count * 0.5)
    for (std::size_t i = 0; i < n; ++i)
        if (needSendEvent[i]) needSendEvent[i]->SendEvent("MoveToTargetBehind");
}

}  // namespace Tamble
