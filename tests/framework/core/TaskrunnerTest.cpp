/*
 * Drives the engine frame by frame and checks how coroutine tasks, batches and handle slots start,
 * end and get replaced. Most tests feed Steps routines to the code under test and compare the
 * shared log, whose end entries carry the frame number, so both order and timing are pinned. The
 * fixture resets the engine around its tests, so those numbers count from zero. The last test
 * needs no frames and checks the cache of timed waits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "framework/core/CoroutineManager.h"
#include "framework/core/PublicComponentExt.h"
#include "framework/core/Yielders.h"

using namespace engine;
using framework::ComponentLoop;
using framework::CoroutineManager;
using framework::CorTask;
using framework::PublicComponentExt;
using framework::Yielders;

namespace {

class TaskRunnerTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Instance().Reset(); }
    void TearDown() override { Engine::Instance().Reset(); }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) Engine::Instance().RunFrame();
    }
};

// Creating the routine runs nothing; "begin" is logged when something starts it. `name` is taken
// by value so the coroutine frame owns it across waits, while `log` is only a pointer and must
// outlive the routine. With `frames` 2, a start in frame 0 logs its end in frame 2; with 0 it
// finishes without suspending.
Routine Steps(std::vector<std::string>* log, std::string name, int frames) {
    log->push_back(name + " begin");
    for (int i = 0; i < frames; ++i) co_await NextFrame{};
    log->push_back(name + " end@" + std::to_string(Time::frameCount()));
}

TEST_F(TaskRunnerTest, ReplacingATaskStopsTheOldOneBeforeItsNextStep) {
    std::vector<std::string> log;
    std::shared_ptr<CorTask> slot = std::make_shared<CorTask>(Steps(&log, "old", 1), true);
    EXPECT_TRUE(slot->Running());
    // A second reference is needed because `slot` is overwritten next, and the old task's state is
    // still checked afterwards.
    std::shared_ptr<CorTask> old = slot;
    // The fourth argument is the task to replace. The old one was due to end in frame 1, so the
    // missing "old end@1" shows it was stopped in time.
    slot = std::make_shared<CorTask>(Steps(&log, "new", 2), true, nullptr, slot);
    EXPECT_FALSE(old->Running());
    EXPECT_TRUE(old->Stopped());
    Frames(5);
    EXPECT_EQ(log, (std::vector<std::string>{"old begin", "new begin", "new end@2"}));
    EXPECT_FALSE(slot->Running());

    // No previous task: only the new one starts.
    log.clear();
    // Five frames have already run, so a wait of one frame ends in frame 6.
    auto single = std::make_shared<CorTask>(Steps(&log, "solo", 1), true, nullptr, nullptr);
    Frames(2);
    EXPECT_EQ(log, (std::vector<std::string>{"solo begin", "solo end@6"}));
    CoroutineManager::StopTask(std::shared_ptr<CorTask>());  // a null task is ignored
}

class Starter : public MonoBehaviour {};

TEST_F(TaskRunnerTest, ATaskOutlivesTheObjectThatStartedItAndReportsItsEnd) {
    std::vector<std::string> log;
    std::vector<bool> finished;
    GameObject* go = GameObject::Create("item");
    go->AddComponent<Starter>();
    {
        // Nobody keeps this task.
        CorTask(Steps(&log, "effect", 3), true, [&](bool ok) { finished.push_back(ok); });
    }
    // Destroyed before any frame runs, so the routine's three waits pass with both the object and
    // the temporary CorTask gone.
    DestroyImmediate(go);
    Frames(4);
    EXPECT_EQ(log, (std::vector<std::string>{"effect begin", "effect end@3"}));
    EXPECT_EQ(finished, (std::vector<bool>{true}));

    auto stopped =
        std::make_shared<CorTask>(Steps(&log, "cut", 3), true, [&](bool ok) { finished.push_back(ok); });
    // The callback gets false inside Stop itself, as no frame runs before the check.
    stopped->Stop();
    stopped->Stop();
    EXPECT_EQ(finished, (std::vector<bool>{true, false})) << "a stop reports once";

    auto later = std::make_shared<CorTask>(Steps(&log, "later", 0), false);
    EXPECT_FALSE(later->Running());
    // With zero waits the routine runs to its end within Start, still in frame 4.
    later->Start();
    EXPECT_EQ(log.back(), "later end@4");
}

TEST_F(TaskRunnerTest, AParallelBatchEndsAfterItsLongestRoutineAndFinishesOnce) {
    std::vector<std::string> log;
    std::vector<float> progress;
    int finishes = 0;
    std::int64_t finishedAt = -1;
    std::vector<Routine> batch;
    batch.push_back(Steps(&log, "a", 1));
    batch.push_back(Steps(&log, "b", 5));
    batch.push_back(Steps(&log, "c", 3));
    GameObject* runner = GameObject::Create("Host");
    auto* host = runner->AddComponent<Starter>();
    host->StartCoroutine(CoroutineManager::DoIEnumerators_IE(
        std::move(batch), true,
        [&] {
            ++finishes;
            finishedAt = Time::frameCount();
        },
        [&](float p) { progress.push_back(p); }));
    EXPECT_EQ(log, (std::vector<std::string>{"a begin", "b begin", "c begin"})) << "all start at once";
    Frames(10);
    EXPECT_EQ(finishes, 1);
    EXPECT_GE(finishedAt, 5) << "not before the longest routine ended in frame 5";
    EXPECT_LE(finishedAt, 6);
    ASSERT_FALSE(progress.empty());
    EXPECT_FLOAT_EQ(progress.back(), 1.f);
    // Progress may repeat a value but must not fall back.
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]);
}

TEST_F(TaskRunnerTest, ASequentialBatchRunsInListOrder) {
    std::vector<std::string> log;
    std::vector<float> progress;
    int finishes = 0;
    std::vector<Routine> batch;
    batch.push_back(Steps(&log, "a", 2));
    batch.push_back(Steps(&log, "b", 1));
    CoroutineManager::DoIEnumerators(
        std::move(batch), false, [&] { ++finishes; }, [&](float p) { progress.push_back(p); });
    Frames(5);
    // "b" starts in the same frame in which "a" ends, so its single wait ends in frame 3.
    EXPECT_EQ(log, (std::vector<std::string>{"a begin", "a end@2", "b begin", "b end@3"}));
    EXPECT_EQ(finishes, 1);
    // One report before the first routine and one after each: 0/2, 1/2, 2/2.
    EXPECT_EQ(progress, (std::vector<float>{0.f, 0.5f, 1.f}));

    // An empty batch reports 1 and finishes inside its first step.
    finishes = 0;
    progress.clear();
    CoroutineManager::DoIEnumerators(
        {}, true, [&] { ++finishes; }, [&](float p) { progress.push_back(p); });
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(progress, (std::vector<float>{1.f}));
}

TEST_F(TaskRunnerTest, OneLiveRoutinePerHandleSlot) {
    auto* c = GameObject::Create("c")->AddComponent<Starter>();
    std::vector<std::string> log;
    RoutineHandle slot;
    PublicComponentExt::StartRoutineSingleton(c, Steps(&log, "first", 2), slot);
    Frames(1);
    // "first" has waited one of its two frames here and would have ended in frame 2; "second"
    // starts in frame 1 and ends in frame 3.
    PublicComponentExt::StartRoutineSingleton(c, Steps(&log, "second", 2), slot);
    Frames(4);
    EXPECT_EQ(log, (std::vector<std::string>{"first begin", "second begin", "second end@3"}));
    PublicComponentExt::StopRoutineNullChecking(c, RoutineHandle{});  // ignored

    int frameCalls = 0, fixedCalls = 0;
    RoutineHandle loop, fixedLoop;
    ComponentLoop::StartFrameLoop(
        c, [&] { ++frameCalls; }, loop);
    ComponentLoop::StartFrameLoop(
        c, [&] { ++frameCalls; }, loop);  // restarts: still one loop
    ComponentLoop::StartFixedStepLoop(
        c, [&] { ++fixedCalls; }, fixedLoop);
    Frames(40);
    // Two live loops would have counted 80.
    EXPECT_EQ(frameCalls, 40);
    // 50 steps of 0.02 s make 1 s, spread over 40 frames of 0.025 s; the tolerance allows for
    // rounding at a step boundary.
    EXPECT_NEAR(fixedCalls, 50, 1) << "one call per 0.02 s fixed step";
    c->gameObject()->SetActive(false);
    // Reactivating must not revive the loop, so the count stays at 40 over three more frames.
    c->gameObject()->SetActive(true);
    Frames(3);
    EXPECT_EQ(frameCalls, 40) << "a loop ends when its object is deactivated";
}

TEST(YieldersTest, TimedWaitsAreCachedPerExactDuration) {
    const WaitForSeconds& a = Yielders::GetWaitForSeconds(0.5f);
    EXPECT_EQ(&a, &Yielders::GetWaitForSeconds(0.5f));
    // The two literals are distinct floats, so near-equal durations must not share an entry.
    EXPECT_NE(&a, &Yielders::GetWaitForSeconds(0.5000001f));
    EXPECT_FLOAT_EQ(a.seconds, 0.5f);
    // `a` is not read after this point, since clearing the cache may end the life of the object it
    // refers to.
    Yielders::ClearWaitForSeconds();
    EXPECT_FLOAT_EQ(Yielders::GetWaitForSeconds(0.5f).seconds, 0.5f);
}

}  // namespace
