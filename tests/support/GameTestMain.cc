// The main of every test that links the game: the types are registered by the game's own start-up
// function before any test runs, as in `tamble`.
#include <gtest/gtest.h>

#include "game/GameSetup.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    Tamble::RegisterGameTypes();
    return RUN_ALL_TESTS();
}
