// One headless frame with 50 running behaviour trees of 30 nodes each: conditional aborts re-evaluated
// every tick, waits, a parallel, a repeater, and an event every 10 frames.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "engine/bt/BehaviorManager.h"
#include "engine/bt/BehaviorTree.h"
#include "engine/bt/BuiltinTasks.h"
#include "engine/bt/TaskRegistry.h"
#include "engine/bt/TreeLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace {

// Builds a 30-node tree as JSON, gives it to 50 objects and times whole engine frames. The root
// selector tries a reaction to a hit, a fight, an idle branch and a final Idle task, and the
// branches steer each other through the shared variables Hp and Target. Counter leaves raise this
// global, and the benchmark compares it before and after to prove that the trees ticked. The task
// types are registered before the document that names them is added.
long g_updates = 0;

// A leaf that counts its updates, so the benchmark can tell that trees really ticked.
class Counter : public engine::bt::Action {
public:
    engine::bt::TaskStatus OnUpdate() override {
        ++g_updates;
        return engine::bt::TaskStatus::Success;
    }
};

// The type is written after the params are taken over, so it wins over a "type" among them. A leaf
// gets no "children" key, which is why CountNodes tests for it.
nlohmann::json Node(const char* type, nlohmann::json params = nlohmann::json::object(),
                    std::vector<nlohmann::json> children = {}) {
    nlohmann::json n = std::move(params);
    n["type"] = type;
    if (!children.empty()) n["children"] = children;
    return n;
}

nlohmann::json TreeDocument() {
    using nlohmann::json;
    json hp = {{"var", "Hp"}};
    // A hit stores 0.2 in Hp, under the 0.5 that the fight branch asks for; after the wait the
    // last task puts Hp back to 1.0, so the fight can start again.
    json react = Node("Sequence", {{"abortType", "LowerPriority"}},
                      {Node("HasReceivedEvent", {{"eventName", "hit"}, {"storedValue1", hp}}),
                       Node("Counter"), Node("Wait", {{"waitTime", 0.05}}),
                       Node("SetSharedFloat", {{"targetValue", 1.0}, {"targetVariable", hp}})});
    // Needs Hp above 0.5 and a Target that is set. Target has no value at first, so the first pass
    // falls through to the idle branch.
    json fight = Node(
        "Sequence", {{"abortType", "Self"}},
        {Node("CompareSharedFloat", {{"variable", hp}, {"compareTo", 0.5}, {"operation", "GreaterThan"}}),
         Node("Inverter", {}, {Node("SharedGameObjectIsNull", {{"sharedGameObject", {{"var", "Target"}}}})}),
         Node(
             "Parallel", {},
             {Node("Counter"), Node("Wait", {{"waitTime", 0.1}}),
              Node("Sequence", {}, {Node("Counter"), Node("Wait", {{"waitTime", 0.075}}), Node("Counter")})}),
         Node("Repeater", {{"count", 2}}, {Node("Sequence", {}, {Node("Counter"), Node("Counter")})})});
    // Finds the tagged hero and stores it in Target, which opens the fight branch for later
    // passes. The Counter ahead of the Wait is the one update a tree makes in its first frame.
    json idle = Node("Sequence", {},
                     {Node("FindWithTag", {{"tag", "TagFriend"}, {"storeValue", {{"var", "Target"}}}}),
                      Node("ReturnSuccess", {}, {Node("Counter")}), Node("Wait", {{"waitTime", 0.05}}),
                      Node("Counter"), Node("Counter"), Node("Counter")});
    json root = Node("Selector", {}, {react, fight, idle, Node("Idle")});
    return {
        {"variables",
         {{{"name", "Hp"}, {"type", "Float"}, {"value", 1.0}}, {{"name", "Target"}, {"type", "GameObject"}}}},
        {"root", root}};
}

// Counts the node itself plus its subtrees. For this tree: root 1 + react 5 + fight 15 + idle 8 +
// Idle 1 = 30.
int CountNodes(const nlohmann::json& n) {
    int c = 1;
    if (n.contains("children"))
        for (const auto& ch : n["children"]) c += CountNodes(ch);
    return c;
}

void BM_FiftyTreesOfThirtyNodes(benchmark::State& state) {
    auto& eng = engine::Engine::Instance();
    eng.Reset();
    engine::bt::RegisterBuiltinTasks();
    engine::bt::TaskRegistry::Instance().Register<Counter>("Counter");
    nlohmann::json doc = TreeDocument();
    if (CountNodes(doc["root"]) != 30) {
        state.SkipWithError("the benchmark tree does not have 30 nodes");
        return;
    }
    auto asset = engine::bt::BehaviorLibrary::Instance().Add("bench", doc);
    // Must exist before the first frame, or FindWithTag has nothing to store in Target.
    engine::GameObject::Create("Hero")->tag = "TagFriend";
    std::vector<engine::bt::BehaviorTree*> trees;
    for (int i = 0; i < 50; ++i) {
        auto* go = engine::GameObject::Create("Monster");
        auto* t = go->AddComponent<engine::bt::BehaviorTree>();
        t->restartWhenComplete = true;
        t->SetExternalBehavior(asset);
        t->EnableBehavior();
        trees.push_back(t);
    }
    // Taken before the untimed first frame, so the 50 updates of that frame are part of the total
    // checked below.
    const long before = g_updates;
    eng.RunFrame();
    std::int64_t frames = 0;
    for (auto _ : state) {
        // Counts from 1, so the hits come in frames 10, 20, 30 and so on.
        if (++frames % 10 == 0)
            for (auto* t : trees) t->SendEvent("hit", {engine::bt::VariableValue(0.2f)});
        eng.RunFrame();
    }
    const long updates = g_updates - before;
    auto* manager = engine::bt::BehaviorManager::instance();
    // The first frame starts every tree (one idle-branch update each); a longer run keeps them busy.
    if (!manager || manager->runningTrees().size() != 50 || updates < 50 + (frames >= 20 ? frames : 0))
        state.SkipWithError("the trees did not run");
    state.counters["trees"] = manager ? static_cast<double>(manager->runningTrees().size()) : 0;
    state.counters["leaf_updates_per_frame"] = frames ? static_cast<double>(updates) / frames : 0;
    eng.Reset();
    engine::bt::BehaviorLibrary::Instance().Reset();
}
BENCHMARK(BM_FiftyTreesOfThirtyNodes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
