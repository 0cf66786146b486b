/*
 * Checks how scripted keyboard, mouse, stick and controller events turn into the state that Input
 * reports. Events are queued through ScriptedInput and take effect when Frame runs the next engine
 * frame, so each test alternates between scripting, running a frame and reading. Down and up edges
 * last one frame, while held state lasts until the release. The engine is one shared instance,
 * which is why the fixture resets it around every test.
 */
#include "engine/input/Input.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include <glm/geometric.hpp>

using namespace engine;

namespace {

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset on both sides: a test neither inherits held keys from an earlier one nor leaves
        // its own behind.
        Engine::Instance().Reset();
    }
    void TearDown() override {
        Engine::Instance().Reset();
    }
    static void Frame() { Engine::Instance().RunFrame(); }
};

// Press, then frame 1 reports held and down, frame 2 only held; release, then frame 3 reports up
// and no longer held, frame 4 nothing.
TEST_F(InputTest, KeysGoDownForOneFrameStayHeldAndGoUpForOneFrame) {
    ScriptedInput::PressKey(KeyCode::J);
    EXPECT_FALSE(Input::GetKey(KeyCode::J)) << "scripted input arrives at the next frame";
    Frame();
    EXPECT_TRUE(Input::GetKey(KeyCode::J));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::J));
    Frame();
    EXPECT_TRUE(Input::GetKey(KeyCode::J));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::J));
    ScriptedInput::ReleaseKey(KeyCode::J);
    Frame();
    EXPECT_FALSE(Input::GetKey(KeyCode::J));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::J));
    Frame();
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::J));
}

TEST_F(InputTest, AxesFollowTheirKeysAndOppositeKeysCancel) {
    struct Case {
        std::vector<KeyCode> keys;
        float horizontal, vertical;
    };
    std::vector<Case> cases = {{{}, 0, 0},
                               {{KeyCode::D}, 1, 0},
                               {{KeyCode::LeftArrow}, -1, 0},
                               {{KeyCode::W, KeyCode::A}, -1, 1},
                               {{KeyCode::A, KeyCode::D}, 0, 0},
                               {{KeyCode::DownArrow}, 0, -1}};
    // Horizontal and vertical are worked out separately: W with A gives (-1, 1), while A with D
    // adds up to 0.
    for (auto& c : cases) {
        for (KeyCode k : c.keys) ScriptedInput::PressKey(k);
        Frame();
        EXPECT_EQ(Input::GetAxis("Horizontal"), c.horizontal);
        EXPECT_EQ(Input::GetAxis("Vertical"), c.vertical);
        // Releasing and running a frame lets the next case start with no key held.
        for (KeyCode k : c.keys) ScriptedInput::ReleaseKey(k);
        Frame();
    }
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.f);
}

TEST_F(InputTest, TheLeftMouseButtonIsASingleTouch) {
    EXPECT_EQ(Input::touchCount(), 0);
    ScriptedInput::PressMouse(0, {100, 200});
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(100, 200));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    ScriptedInput::MoveMouse({110, 200});
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // The delta is measured from the previous frame's position: 110 - 100 = 10 on x.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(10, 0));
    // A frame without a mouse event turns the touch from Moved to Stationary.
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    ScriptedInput::ReleaseMouse(0, {110, 200});
    Frame();
    // The ending touch is still listed for the frame that reports Ended and is gone in the next
    // one.
    EXPECT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
    ScriptedInput::PressMouse(1, {0, 0});
    Frame();
    EXPECT_EQ(Input::touchCount(), 0) << "only the left button touches";
    EXPECT_TRUE(Input::GetMouseButton(1));
}

// Held state must not depend on someone reading Input in the frame when the event arrived.
TEST_F(InputTest, EventsBeforeTheFirstReadAreKept) {
    ScriptedInput::PressKey(KeyCode::K);
    ScriptedInput::PressMouse(0, {5, 5});
    Frame();  // nobody reads in this frame
    Frame();
    EXPECT_TRUE(Input::GetKey(KeyCode::K));
    EXPECT_EQ(Input::touchCount(), 1);
    EXPECT_TRUE(Input::GetMouseButton(0));
}

// The mouse button reports both edges of a quick tap in one frame. A touch has only one phase per
// frame, so its end is put off to the following frame; otherwise a reader would miss either the
// start or the end.
TEST_F(InputTest, ATapWithinOneFrameBeginsThenEnds) {
    ScriptedInput::PressMouse(0, {40, 50});
    ScriptedInput::ReleaseMouse(0, {40, 50});
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    // The delayed end still carries the position of the tap.
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(40, 50));
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);

    // Released and pressed again within a frame: the touch goes on.
    ScriptedInput::PressMouse(0, {1, 1});
    Frame();
    ScriptedInput::ReleaseMouse(0, {1, 1});
    ScriptedInput::PressMouse(0, {2, 2});
    Frame();
    // Release and new press fall into one frame, which reports Began and no Ended. The next frame
    // must then be Stationary, showing that no delayed end was left over.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
}

TEST_F(InputTest, ControllerButtonsAreHeldUntilReleased) {
    ScriptedInput::PressJoystickButton(2);
    Frame();
    EXPECT_TRUE(Input::GetJoystickButton(2));
    EXPECT_FALSE(Input::GetJoystickButton(0));
    ScriptedInput::ReleaseJoystickButton(2);
    Frame();
    EXPECT_FALSE(Input::GetJoystickButton(2));
}

TEST_F(InputTest, TheLeftStickDrivesTheAxesPastItsDeadZoneAndAKeyOutranksIt) {
    struct Case {
        glm::vec2 stick;
        float horizontal, vertical;
    };
    // Radial dead zone 0.2, then rescaled: 0.6 along one axis reads (0.6 - 0.2) / 0.8 = 0.5.
    const Case cases[] = {
        {{0.f, 0.f}, 0.f, 0.f},     {{0.19f, 0.f}, 0.f, 0.f}, {{0.12f, 0.12f}, 0.f, 0.f},
        {{0.6f, 0.f}, 0.5f, 0.f},   {{0.f, -0.6f}, 0.f, -0.5f}, {{1.f, 0.f}, 1.f, 0.f},
        {{-1.f, 0.f}, -1.f, 0.f},   {{0.8f, 0.6f}, 0.8f, 0.6f},
    };
    // The dead zone applies to the stick's length, not to each axis: (0.12, 0.12) has length of
    // about 0.17 and reads 0, while (0.8, 0.6) has length 1 and passes unchanged. Each MoveStick
    // replaces the previous position, so no reset is needed between cases.
    for (const Case& c : cases) {
        ScriptedInput::MoveStick(c.stick);
        Frame();
        EXPECT_NEAR(Input::GetAxis("Horizontal"), c.horizontal, 1e-5f) << c.stick.x << ", " << c.stick.y;
        EXPECT_NEAR(Input::GetAxis("Vertical"), c.vertical, 1e-5f) << c.stick.x << ", " << c.stick.y;
    }
    // Beyond full deflection (a worn pad reports more on a diagonal) the length stays 1.
    ScriptedInput::MoveStick({1.f, 1.f});
    Frame();
    // The raw length of (1, 1) is about 1.41.
    EXPECT_NEAR(glm::length(Input::stick()), 1.f, 1e-5f);
    // A held key is full deflection whatever the stick says; the other axis still follows the stick.
    ScriptedInput::MoveStick({0.6f, 0.6f});
    ScriptedInput::PressKey(KeyCode::A);
    Frame();
    // The stick alone would give a positive value here, so exactly -1 shows that the key replaces
    // it and is not added to it.
    EXPECT_EQ(Input::GetAxis("Horizontal"), -1.f);
    EXPECT_GT(Input::GetAxis("Vertical"), 0.f);
    // A stick back at rest is exactly 0 again.
    ScriptedInput::ReleaseKey(KeyCode::A);
    ScriptedInput::MoveStick({0.f, 0.f});
    Frame();
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.f);
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.f);
}

}  // namespace
