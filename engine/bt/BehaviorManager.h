#pragma once

#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"

namespace engine::bt {

class BehaviorTree;

// Ticks every running tree once per frame in its Update, in the order the trees began to run.
class BehaviorManager : public MonoBehaviour {
public:
    // The manager, or null while no tree has run since the engine was reset.
    static BehaviorManager* instance();
    // Made on the boot scene's object "BehaviorManager" when missing.
    static BehaviorManager* GetOrCreate();

    void Update() override { Tick(); }
    void Tick();

    // The running trees in tick order.
    std::vector<BehaviorTree*> runningTrees() const;
    void Add(BehaviorTree* tree);
    void Remove(BehaviorTree* tree);
    bool Contains(const BehaviorTree* tree) const;

private:
    std::vector<Ref<BehaviorTree>> trees_;
};

}  // namespace engine::bt
