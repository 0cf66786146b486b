/*
 * Checks several touches at the same time, with the mouse button acting as one more touch. Steps
 * are scripted, a frame is run, and Phases() condenses the reported touches into one string, so
 * order, finger ids and phases are compared together. The mouse touch has id 0 and is listed
 * before the fingers in these steps. Engine and Input are both shared by the whole process and are
 * reset around each test.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

using namespace engine;

namespace {

class TouchTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Instance().Reset();
        Input::Reset();
    }
    void TearDown() override {
        Engine::Instance().Reset();
        Input::Reset();
    }
    static void Frame() { Engine::Instance().RunFrame(); }
    // Joins "id:phase" entries with spaces in the order Input lists them, such as "1:still
    // 2:began"; no touches give an empty string.
    static std::string Phases() {
        std::string s;
        for (int i = 0; i < Input::touchCount(); ++i) {
            Touch t = Input::GetTouch(i);
            // Indexed by the numeric value of TouchPhase, so the order here must match the order
            // of that enum.
            const char* names[] = {"began", "moved", "still", "ended", "canceled"};
            s += (s.empty() ? "" : " ") + std::to_string(t.fingerId) + ":" + names[static_cast<int>(t.phase)];
        }
        return s;
    }
};

TEST_F(TouchTest, SeveralFingersAtOnceBesideTheMouse) {
    // Each step: what is scripted before the frame, then the touches the frame reports.
    struct Step {
        std::function<void()> script;
        std::string touches;
    };
    // The steps build on each other: a finger pressed in one stays down until a later one releases
    // it, so they cannot be reordered or run alone.
    const std::vector<Step> steps = {
        {[] { ScriptedInput::PressTouch(1, {100, 100}); }, "1:began"},
        {[] { ScriptedInput::MoveTouch(1, {120, 100}); }, "1:moved"},
        {[] { ScriptedInput::PressTouch(2, {900, 200}); }, "1:still 2:began"},
        {[] { ScriptedInput::PressMouse(0, {500, 500}); }, "0:began 1:still 2:still"},
        {[] { ScriptedInput::ReleaseTouch(2, {905, 200}); }, "0:still 1:still 2:ended"},
        {[] {}, "0:still 1:still"},
        {[] {
             ScriptedInput::ReleaseMouse(0, {500, 500});
             ScriptedInput::ReleaseTouch(1, {120, 100});
         },
         "0:ended 1:ended"},
        {[] {}, ""},
        // a tap inside one frame still shows its start, then its end
        {[] {
             // Press and release arrive together, yet the frame shows only the start; the empty
             // step after it shows the end.
             ScriptedInput::PressTouch(3, {10, 10});
             ScriptedInput::ReleaseTouch(3, {10, 10});
         },
         "3:began"},
        {[] {}, "3:ended"},
        {[] {}, ""},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].script();
        Frame();
        EXPECT_EQ(Phases(), steps[i].touches) << "step " << i;
    }
}

TEST_F(TouchTest, PositionsAndDeltasPerFinger) {
    ScriptedInput::PressTouch(1, {100, 100});
    ScriptedInput::PressTouch(2, {700, 300});
    Frame();
    ScriptedInput::MoveTouch(2, {650, 320});
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(100, 100));
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(0, 0));
    EXPECT_EQ(Input::GetTouch(1).position, glm::vec2(650, 320));
    // Only finger 2 moved: 650 - 700 = -50 and 320 - 300 = 20. Finger 1 keeps a delta of zero.
    EXPECT_EQ(Input::GetTouch(1).deltaPosition, glm::vec2(-50, 20));
    EXPECT_EQ(Input::GetTouch(5).phase, TouchPhase::Began) << "out of range: a default touch";
    EXPECT_EQ(Input::GetTouch(5).fingerId, 0);
}

}  // namespace
