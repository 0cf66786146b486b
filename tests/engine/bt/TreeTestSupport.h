#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/bt/BehaviorManager.h"
#include "engine/bt/BehaviorTree.h"
#include "engine/bt/BuiltinTasks.h"
#include "engine/bt/TaskRegistry.h"
#include "engine/bt/TreeLoader.h"
#include "engine/core/EngineFixture.h"
#include "engine/core/GameObject.h"

namespace bttest {

// What the probes did, in order: "A+" start, "A:S" an update and its result, "A-" end, "A~" awake,
// "A!" behaviour complete.
inline std::string& Trace() {
    static std::string t;
    return t;
}
inline void Note(const std::string& s) {
    if (!Trace().empty()) Trace() += ' ';
    Trace() += s;
}

// A leaf whose updates return the letters of `results` in turn (S, F, R), the last one repeating.
template <class Base>
class Probe : public Base {
public:
    std::string results = "S";
    void VisitParams(engine::bt::ParamVisitor& v) override { v.Param("results", results); }
    void OnAwake() override { Note(this->friendlyName() + "~"); }
    void OnStart() override {
        Note(this->friendlyName() + "+");
        tick_ = 0;
    }
    engine::bt::TaskStatus OnUpdate() override {
        char c = results.empty() ? 'S' : results[std::min(tick_, results.size() - 1)];
        ++tick_;
        Note(this->friendlyName() + ":" + c);
        if (c == 'R') return engine::bt::TaskStatus::Running;
        if (c == 'F') return engine::bt::TaskStatus::Failure;
        if (c == 'X') throw std::runtime_error("probe broke");
        return engine::bt::TaskStatus::Success;
    }
    void OnEnd() override { Note(this->friendlyName() + "-"); }
    void OnBehaviorComplete() override { Note(this->friendlyName() + "!"); }

private:
    std::size_t tick_ = 0;
};

class TreeTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::bt::RegisterBuiltinTasks();
        auto& r = engine::bt::TaskRegistry::Instance();
        r.Register<Probe<engine::bt::Action>>("Probe");
        r.Register<Probe<engine::bt::Conditional>>("ProbeIf");
        engine::bt::GlobalVariables::Instance().Reset();
        engine::bt::BehaviorLibrary::Instance().Reset();
        Trace().clear();
    }

    // A tree from a document on a new object; awake traces are dropped.
    engine::bt::BehaviorTree* MakeTree(const std::string& doc, bool restart = false, bool enabled = true,
                                       const std::string& objectName = "Runner") {
        static int counter = 0;
        const std::string assetName = "tree" + std::to_string(++counter);
        auto asset = engine::bt::BehaviorLibrary::Instance().Add(assetName, nlohmann::json::parse(doc));
        EXPECT_TRUE(asset) << doc;
        auto* go = engine::GameObject::Create(objectName);
        go->SetActive(false);
        auto* tree = go->AddComponent<engine::bt::BehaviorTree>();
        tree->externalBehavior = assetName;
        tree->restartWhenComplete = restart;
        tree->SetEnabled(enabled);
        go->SetActive(true);
        Trace().clear();
        return tree;
    }

    // Runs n frames and returns what each frame traced.
    static std::vector<std::string> RunTrace(int n) {
        std::vector<std::string> frames;
        for (int i = 0; i < n; ++i) {
            Trace().clear();
            Frames(1);
            frames.push_back(Trace());
        }
        Trace().clear();
        return frames;
    }
};

}  // namespace bttest
