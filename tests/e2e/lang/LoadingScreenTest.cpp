// The loading screen of the booted game stays up for the whole of every switch, on its backdrop and over
// every other window, from the title into the first room and from one room into the next.
#include <string>

#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "tests/e2e/walk/WalkFixture.h"
#include "ui/GameStateLoadingUGUI.h"

namespace {

using namespace Tamble;

class LoadingScreen : public walk::WalkFixture {
protected:
    // Frames until the switch under way has ended; every frame of it must show the screen as a cover.
    static void ExpectCoveredUntilLoaded(const std::string& which) {
        int frames = 0, uncovered = 0;
        while (GameStateManager::Instance()->IsLoading() && frames < 600) {
            Frames(1);
            ++frames;
            GameStateLoadingUGUI* screen = GameStateLoadingUGUI::Instance();
            if (!GameStateManager::Instance()->IsLoading()) break;
            const bool covers = screen && screen->IsVisible() && screen->img &&
                                screen->img->gameObject()->activeInHierarchy() &&
                                screen->transform()->GetSiblingIndex() ==
                                    static_cast<int>(screen->transform()->parent()->childCount()) - 1;
            if (!covers) ++uncovered;
        }
        EXPECT_LT(frames, 600) << which << ": the switch never ended";
        EXPECT_GT(frames, 2) << which;
        EXPECT_EQ(uncovered, 0) << which << ": frames of the switch without its covering screen, of "
                                << frames;
    }
};

TEST_F(LoadingScreen, CoversTheSwitchAskedForAsTheTitleEndsAndTheNextRoom) {
    ASSERT_NO_FATAL_FAILURE(BootToTitle());
    // Asked for in the frame the title's own switch ended: that switch's fade-in must leave it alone.
    StartWindow::Instance()->NewGame();
    ExpectCoveredUntilLoaded("title to the first room");
    ASSERT_GT(RunUntil(InDungeon, 200), 0);
    Frames(60);

    // Room to room: the HUD stays shown, the screen still covers it.
    engine::ScriptedInput::PressKey(engine::KeyCode::RightArrow);
    const int walked = RunUntil([] { return GameStateManager::Instance()->IsLoading(); }, 400);
    engine::ScriptedInput::ReleaseKey(engine::KeyCode::RightArrow);
    ASSERT_GT(walked, 0) << "the east door never took the hero";
    ExpectCoveredUntilLoaded("room to room");
}

}  // namespace
