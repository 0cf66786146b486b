/*
 * Holds the list of running trees and ticks them in the order they joined. Trees enter through Add
 * and leave through Remove, possibly in the middle of a tick, so Tick walks a copy and checks it
 * against the live list. One static slot holds the manager for both instance and GetOrCreate.
 */
#include "engine/bt/BehaviorManager.h"

#include <algorithm>

#include "engine/bt/BehaviorTree.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine::bt {

namespace {
Ref<BehaviorManager>& Slot() {
    static Ref<BehaviorManager> slot;
    return slot;
}
}  // namespace

BehaviorManager* BehaviorManager::instance() {
    return Slot().get();
}

BehaviorManager* BehaviorManager::GetOrCreate() {
    if (BehaviorManager* m = Slot().get()) return m;
    GameObject* go = GameObject::Create("BehaviorManager", SceneManager::BootScene());
    Slot() = go->AddComponent<BehaviorManager>();
    return Slot().get();
}

void BehaviorManager::Tick() {
    // Trees that join during the walk run from the next frame; trees that leave are skipped.
    const std::vector<Ref<BehaviorTree>> snapshot = trees_;
    for (const auto& ref : snapshot) {
        BehaviorTree* tree = ref.get();
        // Contains looks at the live list, so a tree removed earlier in this same walk is not
        // ticked.
        if (!tree || !Contains(tree)) continue;
        // Set only after Tick returns, so it stays false when a task throws.
        bool ok = false;
        Engine::SafeCall("BehaviorTree tick", tree, [&] {
            tree->Tick();
            ok = true;
        });
        // A task that throws stops its tree rather than failing again every frame.
        if (!ok) tree->DisableBehavior();
    }
    // Empty references are dropped after the walk.
    std::erase_if(trees_, [](const Ref<BehaviorTree>& r) { return !r; });
}

std::vector<BehaviorTree*> BehaviorManager::runningTrees() const {
    std::vector<BehaviorTree*> out;
    for (const auto& r : trees_)
        if (BehaviorTree* t = r.get()) out.push_back(t);
    return out;
}

void BehaviorManager::Add(BehaviorTree* tree) {
    // Adding a tree twice keeps its first place, so it still ticks once per frame.
    if (!Contains(tree)) trees_.emplace_back(tree);
}

void BehaviorManager::Remove(BehaviorTree* tree) {
    std::erase_if(trees_, [&](const Ref<BehaviorTree>& r) { return r.get() == tree; });
}

bool BehaviorManager::Contains(const BehaviorTree* tree) const {
    return std::any_of(trees_.begin(), trees_.end(),
                       [&](const Ref<BehaviorTree>& r) { return r.get() == tree; });
}

}  // namespace engine::bt
