/*
 * Drives HotInput with scripted keys, controller buttons and stick positions, and checks what it
 * reports back. Input is queued first, one engine frame then takes it in, and only after that are
 * the key and axis values compared. The engine is a single shared instance, so the tests reset it
 * before and after; a key or stick left over could otherwise reach the next test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/HotInput.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace {

using engine::KeyCode;
using engine::ScriptedInput;
using Tamble::HotInput;

struct InputCase {
    // Becomes the suffix of the generated test name, so it must be unique in the list and hold
    // only letters, digits and underscores.
    const char* name;
    std::vector<KeyCode> keys;
    std::vector<int> buttons;
    KeyCode asked;
    bool held, down;
};

class HotInputKeys : public ::testing::TestWithParam<InputCase> {
protected:
    void SetUp() override { engine::Engine::Instance().Reset(); }
    void TearDown() override { engine::Engine::Instance().Reset(); }
};

// A mapped button counts as held but not as a fresh press: button 2 gives held true and down false
// for J, while key J itself gives true for both.
TEST_P(HotInputKeys, AKeyIsHeldByItselfOrByItsControllerButton) {
    const InputCase& c = GetParam();
    for (KeyCode k : c.keys) ScriptedInput::PressKey(k);
    for (int b : c.buttons) ScriptedInput::PressJoystickButton(b);
    engine::Engine::Instance().RunFrame();
    EXPECT_EQ(HotInput::GetKey(c.asked), c.held);
    EXPECT_EQ(HotInput::GetKeyDown(c.asked), c.down) << "the map is never consulted for a press";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HotInputKeys,
    ::testing::Values(InputCase{"ButtonTwoHoldsJ", {}, {2}, KeyCode::J, true, false},
                      InputCase{"KeyJItself", {KeyCode::J}, {}, KeyCode::J, true, true},
                      InputCase{"ButtonZeroHoldsU", {}, {0}, KeyCode::U, true, false},
                      InputCase{"ButtonOneHoldsI", {}, {1}, KeyCode::I, true, false},
                      InputCase{"ButtonThreeHoldsO", {}, {3}, KeyCode::O, true, false},
                      InputCase{"ButtonFiveHoldsH", {}, {5}, KeyCode::H, true, false},
                      InputCase{"ButtonFourHoldsK", {}, {4}, KeyCode::K, true, false},
                      InputCase{"OtherButtonLeavesJ", {}, {0, 1, 3, 4, 5}, KeyCode::J, false, false},
                      InputCase{
                          "UnmappedKeyIgnoresButtons", {}, {0, 1, 2, 3, 4, 5}, KeyCode::L, false, false},
                      InputCase{"UnmappedKeyItself", {KeyCode::L}, {}, KeyCode::L, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HotInputAxis, RestIsExactlyZeroAndAPressedKeyGivesItsSign) {
    engine::Engine::Instance().Reset();
    engine::Engine::Instance().RunFrame();
    EXPECT_EQ(HotInput::GetAxis("Horizontal"), 0.f);
    // -0.f == 0.f is true, so an equality check alone would let a negative zero through; signbit
    // tells them apart.
    EXPECT_FALSE(std::signbit(HotInput::GetAxis("Vertical"))) << "never -0";
    ScriptedInput::PressKey(KeyCode::D);
    ScriptedInput::PressKey(KeyCode::S);
    engine::Engine::Instance().RunFrame();
    EXPECT_EQ(HotInput::GetAxis("Horizontal"), 1.f);
    EXPECT_EQ(HotInput::GetAxis("Vertical"), -1.f);
    engine::Engine::Instance().Reset();
}

TEST(HotInputAxis, APadStickIsAnalogAndRestsAtExactlyZeroInsideItsDeadZone) {
    engine::Engine::Instance().Reset();
    ScriptedInput::MoveStick({0.1f, -0.15f});
    engine::Engine::Instance().RunFrame();
    EXPECT_EQ(HotInput::GetAxis("Horizontal"), 0.f);
    EXPECT_EQ(HotInput::GetAxis("Vertical"), 0.f);
    EXPECT_FALSE(std::signbit(HotInput::GetAxis("Vertical")));
    // Half way out of the dead zone walks instead of running, like a half-pushed touch stick.
    ScriptedInput::MoveStick({0.f, 0.6f});
    // A raw 0.6 comes out as 0.5, so the dead zone is taken off the travel, not just cut out
    // around the centre.
    engine::Engine::Instance().RunFrame();
    EXPECT_NEAR(HotInput::GetAxis("Vertical"), 0.5f, 1e-5f);
    engine::Engine::Instance().Reset();
}

}  // namespace
