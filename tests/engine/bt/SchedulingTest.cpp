/*
 * Runs small trees frame by frame and compares what their probe tasks noted with the exact trace
 * expected for the frame. MakeTree puts a document on an object, the manager ticks the enabled
 * trees, and probes append to one shared Trace that RunTrace clears before a frame and collects
 * after it. Tests change variables, send events or switch components between RunTrace calls, so
 * the effect shows in the next string. Built-in tasks leave no mark; their result is read from
 * which probe runs next.
 */
#include <gmock/gmock.h>

#include "TreeTestSupport.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "tests/support/LogRule.h"

using bttest::Note;
using bttest::Trace;
using engine::bt::BehaviorManager;
using engine::bt::BehaviorTree;
using engine::bt::TaskStatus;
using engine::bt::VariableValue;

namespace {

struct OrderCase {
    const char* label;
    const char* root;  // the root node
    bool restart;
    std::vector<std::string> frames;  // expected trace of frames 1, 2, ...
};

class OrderTest : public bttest::TreeTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(OrderTest, TasksRunFrameByFrameInTheExpectedOrder) {
    const OrderCase& c = GetParam();
    MakeTree(std::string(R"({"root": )") + c.root + "}", c.restart);
    // The number of expected strings sets the number of frames run, so a trailing empty string
    // checks that a finished tree stays quiet.
    EXPECT_EQ(RunTrace(static_cast<int>(c.frames.size())), c.frames);
}

// B answers R, R, S, so it holds the sequence through frames 1 and 2 and lets C start in the same
// frame it succeeds, frame 3.
const char* kSeq = R"({"type": "Sequence", "children": [
    {"type": "Probe", "name": "A"}, {"type": "Probe", "name": "B", "results": "RRS"}, {"type": "Probe", "name": "C"}]})";
// B is not reached after A fails, yet the trace still ends with B!: completion is also reported to
// tasks that did not run.
const char* kSeqFail = R"({"type": "Sequence", "children": [
    {"type": "Probe", "name": "A", "results": "F"}, {"type": "Probe", "name": "B"}]})";
const char* kSel = R"({"type": "Selector", "children": [
    {"type": "Probe", "name": "A", "results": "F"}, {"type": "Probe", "name": "B", "results": "RS"},
    {"type": "Probe", "name": "C"}]})";
const char* kRepeat = R"({"type": "Repeater", "count": 3, "children": [{"type": "Probe", "name": "A"}]})";
// The probe rewinds its results at every start, so each run of A is R then S and takes two frames.
const char* kForever = R"({"type": "Repeater", "repeatForever": true, "children": [
    {"type": "Probe", "name": "A", "results": "RS"}]})";
const char* kRepeatEndOnFailure = R"({"type": "Repeater", "count": 5, "endOnFailure": true, "children": [
    {"type": "Probe", "name": "A", "results": "F"}]})";
// 0.1 s at 1/40 s per frame: started in frame 1 (t = 0.025), done in frame 5 (t = 0.125).
const char* kWait = R"({"type": "Sequence", "children": [
    {"type": "Probe", "name": "A"}, {"type": "Wait", "waitTime": 0.1}, {"type": "Probe", "name": "B"}]})";
const char* kParallel = R"({"type": "Parallel", "children": [
    {"type": "Probe", "name": "A", "results": "RS"}, {"type": "Probe", "name": "B", "results": "RRS"}]})";
// When A fails in frame 2, B is ended without another update: B- with no B:R before it.
const char* kParallelFail = R"({"type": "Parallel", "children": [
    {"type": "Probe", "name": "A", "results": "RF"}, {"type": "Probe", "name": "B", "results": "R"}]})";
// A fails and is inverted, B fails and is turned into success, so the sequence gets as far as C. C
// keeps failing and UntilSuccess starts it anew each frame, so this tree does not finish.
const char* kDecorators = R"({"type": "Sequence", "children": [
    {"type": "Inverter", "children": [{"type": "Probe", "name": "A", "results": "F"}]},
    {"type": "ReturnSuccess", "children": [{"type": "Probe", "name": "B", "results": "F"}]},
    {"type": "UntilSuccess", "children": [{"type": "Probe", "name": "C", "results": "F"}]}]})";
const char* kUntilFailure = R"({"type": "UntilFailure", "children": [{"type": "ProbeIf", "name": "A"}]})";

INSTANTIATE_TEST_SUITE_P(
    Scheduling, OrderTest,
    ::testing::Values(
        // Finished children advance within the tick; a running child is ticked again next frame; the
        // completed tree stops.
        OrderCase{"Sequence", kSeq, false, {"A+ A:S A- B+ B:R", "B:R", "B:S B- C+ C:S C- A! B! C!", ""}},
        OrderCase{"SequenceStopsAtFailure", kSeqFail, false, {"A+ A:F A- A! B!", ""}},
        OrderCase{"Selector", kSel, false, {"A+ A:F A- B+ B:R", "B:S B- A! B! C!", ""}},
        // A repeater starts each further run of its child in the next tick.
        OrderCase{"Repeater", kRepeat, false, {"A+ A:S A-", "A+ A:S A-", "A+ A:S A- A!", ""}},
        OrderCase{"RepeatForever", kForever, false, {"A+ A:R", "A:S A-", "A+ A:R", "A:S A-"}},
        OrderCase{"RepeaterEndsOnFailure", kRepeatEndOnFailure, false, {"A+ A:F A- A!", ""}},
        OrderCase{"Wait", kWait, false, {"A+ A:S A-", "", "", "", "B+ B:S B- A! B!"}},
        OrderCase{"Parallel", kParallel, false, {"A+ A:R B+ B:R", "A:S A- B:R", "B:S B- A! B!", ""}},
        OrderCase{
            "ParallelFailureEndsTheOthers", kParallelFail, false, {"A+ A:R B+ B:R", "A:F A- B- A! B!", ""}},
        OrderCase{
            "Decorators", kDecorators, false, {"A+ A:F A- B+ B:F B- C+ C:F C-", "C+ C:F C-", "C+ C:F C-"}},
        OrderCase{"UntilFailure", kUntilFailure, false, {"A+ A:S A-", "A+ A:S A-"}},
        // Restarting: OnBehaviorComplete on every task, then the root starts over at the next tick.
        OrderCase{"RestartWhenComplete", kSeqFail, true, {"A+ A:F A- A! B!", "A+ A:F A- A! B!"}}),
    [](const auto& info) { return std::string(info.param.label); });

class SchedulingTest : public bttest::TreeTest {};

TEST_F(SchedulingTest, DisablingPausesAndEnablingResumes) {
    BehaviorTree* tree = MakeTree(R"({"root": {"type": "Probe", "name": "A", "results": "RRRS"}})");
    EXPECT_EQ(RunTrace(2), (std::vector<std::string>{"A+ A:R", "A:R"}));
    tree->SetEnabled(false);
    EXPECT_EQ(RunTrace(2), (std::vector<std::string>{"", ""}));
    EXPECT_TRUE(BehaviorManager::instance()->runningTrees().empty());
    tree->SetEnabled(true);
    // The probe carries on at its third letter, with no second A+ and no A- from the pause:
    // disabling neither ends nor restarts the task.
    EXPECT_EQ(RunTrace(2), (std::vector<std::string>{"A:R", "A:S A- A!"}));
    EXPECT_EQ(tree->executionStatus(), TaskStatus::Success);
}

TEST_F(SchedulingTest, PreEnablingLoadsAndAwakesWhileTheComponentIsDisabled) {
    engine::bt::BehaviorLibrary::Instance().Add(
        "pre", nlohmann::json::parse(R"({"variables": [{"name": "N", "type": "Int", "value": 1}],
            "root": {"type": "Probe", "name": "A"}})"));
    // Built by hand because MakeTree clears the trace after activation, which would drop the A~
    // this test looks for. The object stays inactive until the component is configured.
    auto* go = engine::GameObject::Create("Holder");
    go->SetActive(false);
    auto* tree = go->AddComponent<BehaviorTree>();
    tree->externalBehavior = "pre";
    tree->startWhenEnabled = false;
    tree->SetEnabled(false);
    go->SetActive(true);
    // After this call the tree is loaded and awake with the component still disabled: A~ but no
    // A+. Variables can therefore be set before the first tick, as the write to N shows.
    tree->EnableBehavior();
    EXPECT_EQ(Trace(), "A~");
    EXPECT_TRUE(tree->loaded());
    EXPECT_TRUE(tree->SetVariableValue("N", 5));
    EXPECT_EQ(RunTrace(2), (std::vector<std::string>{"", ""}));
    tree->SetEnabled(true);
    EXPECT_EQ(RunTrace(1), (std::vector<std::string>{"A+ A:S A- A!"}));
}

TEST_F(SchedulingTest, ManagerTicksInEnableOrder) {
    // The % is replaced by the probe's name. The last letter repeats, so R keeps the trees running
    // and in the manager's list.
    const char* doc = R"({"root": {"type": "Probe", "name": "%", "results": "R"}})";
    auto make = [&](const char* name) {
        std::string d = doc;
        d.replace(d.find('%'), 1, name);
        return MakeTree(d);
    };
    BehaviorTree* a = make("A");
    BehaviorTree* b = make("B");
    BehaviorTree* c = make("C");
    EXPECT_EQ(RunTrace(1), (std::vector<std::string>{"A+ A:R B+ B:R C+ C:R"}));
    a->SetEnabled(false);
    a->SetEnabled(true);
    // Switching a off and on moves it from the front to the back of the list, and the next frame
    // ticks in that new order.
    EXPECT_EQ(BehaviorManager::instance()->runningTrees(), (std::vector<BehaviorTree*>{b, c, a}));
    EXPECT_EQ(RunTrace(1), (std::vector<std::string>{"B:R C:R A:R"}));
}

TEST_F(SchedulingTest, EventArgumentIsStoredAndAbortsALowerPriorityBranch) {
    BehaviorTree* tree = MakeTree(R"({
        "variables": [{"name": "Rage", "type": "Float", "value": 1}],
        "root": {"type": "Selector", "children": [
            {"type": "Sequence", "abortType": "LowerPriority", "children": [
                {"type": "HasReceivedEvent", "eventName": "crazy", "storedValue1": {"var": "Rage"}},
                {"type": "Probe", "name": "Rage", "results": "RS"}]},
            {"type": "Probe", "name": "Patrol", "results": "R"}]}})",
                                  true);
    EXPECT_EQ(RunTrace(2), (std::vector<std::string>{"Patrol+ Patrol:R", "Patrol:R"}));
    tree->SendEvent("crazy", {VariableValue(0.2f)});
    // Marked at once, reported at the next evaluation.
    EXPECT_FLOAT_EQ(std::get<float>(tree->GetVariable("Rage")->value), 1.f);
    // Frame 3 evaluates the condition again, finds the event, ends Patrol and enters the higher
    // branch, all in one tick. Frame 4 completes the tree, and with restart on, frame 5 begins at
    // the root.
    EXPECT_EQ(RunTrace(2), (std::vector<std::string>{"Patrol- Rage+ Rage:R", "Rage:S Rage- Rage! Patrol!"}));
    EXPECT_FLOAT_EQ(std::get<float>(tree->GetVariable("Rage")->value), 0.2f);
    // Reported once: after the restart the event is gone and the low-priority branch runs.
    EXPECT_EQ(RunTrace(2), (std::vector<std::string>{"Patrol+ Patrol:R", "Patrol:R"}));
}

TEST_F(SchedulingTest, SelfAbortEndsTheRunningChildWhenItsConditionChanges) {
    BehaviorTree* tree = MakeTree(R"({
        "variables": [{"name": "Seen", "type": "Bool", "value": true}],
        "root": {"type": "Selector", "children": [
            {"type": "Sequence", "abortType": "Self", "children": [
                {"type": "CompareSharedBool", "variable": {"var": "Seen"}, "compareTo": true},
                {"type": "Probe", "name": "Chase", "results": "R"}]},
            {"type": "Probe", "name": "Idle", "results": "R"}]}})");
    EXPECT_EQ(RunTrace(2), (std::vector<std::string>{"Chase+ Chase:R", "Chase:R"}));
    tree->SetVariableValue("Seen", false);
    // The sequence's own condition is now false, so Chase is ended, the sequence fails and the
    // selector goes on to its next child in the same tick. Idle is a probe's name here, not the
    // task type.
    EXPECT_EQ(RunTrace(1), (std::vector<std::string>{"Chase- Idle+ Idle:R"}));
}

TEST_F(SchedulingTest, BothAbortsWatchLowerBranchesAndTheirOwnChildren) {
    BehaviorTree* tree = MakeTree(R"({
        "variables": [{"name": "Near", "type": "Bool", "value": false}],
        "root": {"type": "Selector", "children": [
            {"type": "Sequence", "abortType": "Both", "children": [
                {"type": "CompareSharedBool", "variable": {"var": "Near"}, "compareTo": true},
                {"type": "Probe", "name": "Attack", "results": "R"}]},
            {"type": "Probe", "name": "Walk", "results": "R"}]}})");
    EXPECT_EQ(RunTrace(1), (std::vector<std::string>{"Walk+ Walk:R"}));
    // Near turning true interrupts the lower branch; turning false again interrupts the sequence's
    // own child. The one abortType covers both directions.
    tree->SetVariableValue("Near", true);
    EXPECT_EQ(RunTrace(1), (std::vector<std::string>{"Walk- Attack+ Attack:R"}));
    tree->SetVariableValue("Near", false);
    EXPECT_EQ(RunTrace(1), (std::vector<std::string>{"Attack- Walk+ Walk:R"}));
}

TEST_F(SchedulingTest, AbortTypeNoneNeverReevaluates) {
    BehaviorTree* tree = MakeTree(R"({
        "variables": [{"name": "Near", "type": "Bool", "value": false}],
        "root": {"type": "Selector", "children": [
            {"type": "Sequence", "children": [
                {"type": "CompareSharedBool", "variable": {"var": "Near"}, "compareTo": true},
                {"type": "Probe", "name": "Attack"}]},
            {"type": "Probe", "name": "Walk", "results": "R"}]}})");
    RunTrace(1);
    tree->SetVariableValue("Near", true);
    // The tree has the shape of the one in the test before but no abortType, so the condition is
    // not looked at again while Walk runs, and Attack does not start.
    EXPECT_EQ(RunTrace(1), (std::vector<std::string>{"Walk:R"}));
}

// Counts the engine random draws.
class CountingRandom : public engine::IRandom {
public:
    // Points at a counter owned by the test, which has to outlive the generator.
    int* draws;
    explicit CountingRandom(int* d) : draws(d) {}
    // The comma counts the draw first and then returns min. Fixed results keep the run repeatable:
    // the float overload returns max, which makes the random wait below 0.1 s.
    int Range(int min, int) override { return ++*draws, min; }
    float Range(float, float max) override { return ++*draws, max; }
    float value() override { return ++*draws, 0.f; }
    void Seed(std::uint64_t) override {}
};

TEST_F(SchedulingTest, RuntimeDrawsOnlyWhenTasksStart) {
    int draws = 0;
    engine::Random::SetGenerator(std::make_unique<CountingRandom>(&draws));
    // Each run: the random selector draws twice (three children), the wait once, the probability once.
    MakeTree(R"({"root": {"type": "Sequence", "children": [
        {"type": "RandomSelector", "children": [
            {"type": "Probe", "name": "A"}, {"type": "Probe", "name": "B"}, {"type": "Probe", "name": "C"}]},
        {"type": "RandomProbability", "successProbability": 1},
        {"type": "Wait", "randomWait": true, "randomWaitMin": 0.05, "randomWaitMax": 0.1}]}})",
             true);
    RunTrace(1);
    EXPECT_EQ(draws, 4);
    // The wait (0.1 s, the drawn maximum) runs for frames 2 to 4 without drawing.
    RunTrace(3);
    EXPECT_EQ(draws, 4);
    // Frame 5 ends the wait and completes the tree; frame 6 starts it over and draws four more, 4
    // + 4 = 8.
    RunTrace(2);
    EXPECT_EQ(draws, 8);
    // Takes the counting generator out while draws, which it points to, still exists.
    engine::Random::SetGenerator(nullptr);
}

TEST_F(SchedulingTest, ATaskThatThrowsStopsItsTree) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error, "BehaviorTree tick of BehaviorTree on");
    engine::Log::Capture log;
    // X makes the probe throw: frame 1 returns Running, frame 2 throws, and frame 3 runs with the
    // tree already dropped from the manager.
    BehaviorTree* tree = MakeTree(R"({"root": {"type": "Probe", "name": "A", "results": "RX"}})");
    RunTrace(3);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "probe broke"));
    EXPECT_TRUE(BehaviorManager::instance()->runningTrees().empty());
    EXPECT_NE(tree->executionStatus(), TaskStatus::Success);
}

TEST_F(SchedulingTest, FindWithTagAndSharedObjectTest) {
    auto* hero = engine::GameObject::Create("Hero");
    hero->tag = "TagFriend";
    // SharedGameObjectIsNull sits under an Inverter, so Found is reached when Target holds an
    // object; the last check then confirms that it is hero.
    BehaviorTree* tree = MakeTree(R"({
        "variables": [{"name": "Target", "type": "GameObject"}],
        "root": {"type": "Sequence", "children": [
            {"type": "FindWithTag", "tag": "TagFriend", "storeValue": {"var": "Target"}},
            {"type": "Inverter", "children": [{"type": "SharedGameObjectIsNull", "sharedGameObject": {"var": "Target"}}]},
            {"type": "Probe", "name": "Found"}]}})");
    EXPECT_EQ(RunTrace(1), (std::vector<std::string>{"Found+ Found:S Found- Found!"}));
    EXPECT_EQ(std::get<engine::Ref<engine::GameObject>>(tree->GetVariable("Target")->value).get(), hero);
}

// Swaps its own tree for another one of the library while it is being ticked.
class SwapTree : public engine::bt::Action {
public:
    std::string tree;
    void VisitParams(engine::bt::ParamVisitor& v) override { v.Param("tree", tree); }
    TaskStatus OnUpdate() override {
        // Swaps the tree this task belongs to while its OnUpdate is on the stack. The lines after
        // the call still run as part of the old tree.
        owner()->SetExternalBehavior(engine::bt::BehaviorLibrary::Instance().Find(tree));
        Note("swap");
        return TaskStatus::Success;
    }
};

TEST_F(SchedulingTest, ATaskMaySwapItsOwnTreeWhichTakesOverAfterTheTick) {
    // Registered before MakeTree, whose document uses the type name; "next" likewise has to be in
    // the library before the tick in which the task looks it up.
    engine::bt::TaskRegistry::Instance().Register<SwapTree>("SwapTree");
    engine::bt::BehaviorLibrary::Instance().Add(
        "next", nlohmann::json::parse(R"({"root": {"type": "Probe", "name": "N", "results": "R"}})"));
    BehaviorTree* tree = MakeTree(R"({"root": {"type": "Sequence", "children": [
        {"type": "SwapTree", "tree": "next"}, {"type": "Probe", "name": "A"}]}})");
    // The old sequence finishes its tick, A included, before the new tree awakes with N~. There is
    // no A!, so the replaced tree is not reported as complete, and N starts in the frame after.
    EXPECT_EQ(RunTrace(2), (std::vector<std::string>{"swap A+ A:S A- N~", "N+ N:R"}));
    EXPECT_EQ(tree->GetExternalBehavior()->name(), "next");
}

}  // namespace
