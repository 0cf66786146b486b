/*
 * Checks how SDL controller buttons map to button numbers, with -1 for those that have none, and
 * how raw stick values scale to -1 to 1.
 */
#include <SDL2/SDL_gamecontroller.h>
#include <gtest/gtest.h>

#include <utility>

#include "engine/window/Window.h"

namespace {

using namespace engine;

TEST(ControllerLayout, PadButtonsGetTheStandardNumbersAndStickEndsReadAsFull) {
    const std::pair<int, int> buttons[] = {
        {SDL_CONTROLLER_BUTTON_A, 0},
        {SDL_CONTROLLER_BUTTON_B, 1},
        {SDL_CONTROLLER_BUTTON_X, 2},
        {SDL_CONTROLLER_BUTTON_Y, 3},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 4},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 5},
        {SDL_CONTROLLER_BUTTON_BACK, 6},
        {SDL_CONTROLLER_BUTTON_START, 7},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, 8},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 9},
        {SDL_CONTROLLER_BUTTON_GUIDE, 10},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, -1},
        {SDL_CONTROLLER_BUTTON_INVALID, -1},
    };
    for (auto [sdl, number] : buttons) EXPECT_EQ(ControllerButtonNumber(sdl), number) << sdl;
    // The 16-bit range is lopsided: dividing both ends by 32767 would give slightly less than -1
    // here, and dividing by 32768 would never reach 1.
    EXPECT_EQ(ControllerAxisValue(-32768), -1.f);
    EXPECT_EQ(ControllerAxisValue(32767), 1.f);
    EXPECT_EQ(ControllerAxisValue(0), 0.f);
}

}  // namespace
