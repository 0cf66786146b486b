/*
 * Drives the toast, the confirmation dialog, the busy mask and the reward popup through their real
 * windows, one simulated frame at a time. The fixture loads the four windows and runs a frame
 * before each test. A test then calls a Show method, steps frames or clicks, and reads visibility,
 * texts and callback results. Frames last 1/40 s, so durations are checked as frame counts. The
 * time manager's scale is shared by the windows and decides which waits stand still during a
 * pause.
 */
#include "UiGameSupport.h"
#include "ui/ConfirmTip.h"
#include "ui/QNSelectable.h"
#include "ui/Tip.h"
#include "ui/UIGetGold.h"
#include "ui/UIMask.h"

using namespace Tamble;
using uigame::UiGameFixture;

namespace {

class DialogsTest : public UiGameFixture {
protected:
    void SetUp() override {
        UiGameFixture::SetUp();
        tip = LoadWindow<Tip>("Tip");
        confirm = LoadWindow<ConfirmTip>("ConfirmTip");
        mask = LoadWindow<UIMask>("UIMask");
        gold = LoadWindow<UIGetGold>("UIGetGold");
        // A fatal failure in SetUp keeps the test body from running, so tests may use the four
        // pointers without checking them.
        ASSERT_TRUE(tip && confirm && mask && gold);
        time = TimeManager::Instance();
        Frame();
    }
    // Frames until the toast is hidden (at most `limit`).
    int FramesUntilHidden(SingleWindowCore* w, int limit = 1000) {
        // Counting from 1 makes the result include the frame that hid the window. The -1 for a
        // window that never hides lies far outside the ranges the tests accept.
        for (int i = 1; i <= limit; ++i) {
            Frame();
            if (!w->IsVisible()) return i;
        }
        return -1;
    }
    Tip* tip = nullptr;
    ConfirmTip* confirm = nullptr;
    UIMask* mask = nullptr;
    UIGetGold* gold = nullptr;
    TimeManager* time = nullptr;
};

// At scale 1 the 1.5 s wait takes 60 frames. At 0.5 it takes 3 s of real time, or 120 frames,
// while the fade stays at 40 in both cases.
TEST_F(DialogsTest, ToastWaitsOnGameTimeThenFadesForASecond) {
    struct Case {
        float scale;
        int framesToHide;  // wait (game time) + 1 s fade (real time), at 40 frames per second
    };
    for (Case c : {Case{1.f, 60 + 40}, Case{0.5f, 120 + 40}}) {
        time->timeScale = c.scale;
        Frame();
        tip->Show("金币不足[JB]", 1.5f);
        // The bracketed key in the message must have become an inline image tag by the time the
        // text is set.
        EXPECT_NE(tip->Desc->text().find("<quad name=UI/ImageText/jinbi size=60 width=1 />"),
                  std::string::npos);
        EXPECT_FLOAT_EQ(tip->cg->alpha(), 1.f);
        int frames = FramesUntilHidden(tip);
        EXPECT_NEAR(frames, c.framesToHide, 2) << c.scale;
        EXPECT_NEAR(tip->cg->alpha(), 0.f, 1e-4);
    }
}

TEST_F(DialogsTest, ToastWhilePausedWaitsOnRealTime) {
    time->timeScale = 0.f;
    Frame();
    tip->Show("暂停中", 1.5f);
    // 59 frames are 1.475 s, just short of the wait, so the toast must still be fully opaque. One
    // more frame ends the wait and 40 more finish the fade.
    Frame(59);
    EXPECT_FLOAT_EQ(tip->cg->alpha(), 1.f);
    int frames = FramesUntilHidden(tip);
    EXPECT_NEAR(frames, 1 + 40, 2) << "1.5 s of real time, then the fade";
}

// The second Show comes 40 frames into a 60 frame wait. Only the text changes: 20 frames of the
// first wait remain, then the 40 of the fade. A restarted wait would give about 100.
TEST_F(DialogsTest, ASecondToastReplacesTheTextAndKeepsTheFirstTiming) {
    tip->Show("第一条", 1.5f);
    Frame(40);
    tip->Show("第二条", 1.5f);
    EXPECT_EQ(tip->Desc->text(), "第二条");
    int frames = FramesUntilHidden(tip);
    EXPECT_NEAR(frames, 20 + 40, 2);
}

TEST_F(DialogsTest, ConfirmationButtonsCloseAndRunTheirAction) {
    std::vector<std::string> log;
    // The bracketed captions are keys that the dialog turns into its own wording, as the text
    // checks below show. The first action belongs to the confirming button, the later one to the
    // cancelling button.
    confirm->Show([&] { log.push_back("ok"); }, "确定要返回主页吗？", false, false,
                  [&] { log.push_back("cancel"); }, "[KO]", "[LECNAC]");
    EXPECT_TRUE(confirm->OK->activeSelf());
    EXPECT_TRUE(confirm->Cancel->activeSelf());
    EXPECT_FALSE(confirm->OKCenter->activeSelf());
    EXPECT_EQ(confirm->OKText->text(), "确 定");
    EXPECT_EQ(confirm->CancelText->text(), "取 消");
    Frame(5);  // opening animation done
    Click(confirm->Cancel.get());
    EXPECT_FALSE(confirm->IsVisible());
    EXPECT_EQ(log, (std::vector<std::string>{"cancel"}));

    // One centred button with its own caption; a dialog without actions just closes.
    confirm->Show([&] { log.push_back("ok"); }, "只能确认", true, false, nullptr, "知道了", "[LECNAC]");
    EXPECT_FALSE(confirm->OK->activeSelf());
    EXPECT_TRUE(confirm->OKCenter->activeSelf());
    EXPECT_EQ(confirm->OKCenterText->text(), "知道了") << "other captions are shown verbatim";
    Frame(5);
    // The centred button runs the same first action as the OK button of the two-button layout.
    Click(confirm->OKCenter.get());
    EXPECT_EQ(log, (std::vector<std::string>{"cancel", "ok"}));
    confirm->Show(nullptr, "没有回调");
    Frame(5);
    Click(confirm->OK.get());
    EXPECT_FALSE(confirm->IsVisible());
}

TEST_F(DialogsTest, CaptionKeysAreLocalised) {
    SetLanguage(QNLocalize::en);
    confirm->Show(nullptr, "Quit?");
    EXPECT_EQ(confirm->OKText->text(), "OK");
    EXPECT_EQ(confirm->CancelText->text(), "Cancel");
}

// Gold and toast are up and the mask is not, so the test can tell restoring the hidden windows
// from showing everything. Both answers must restore the same state, hence the loop.
TEST_F(DialogsTest, APausingQuestionHidesTheWindowsAndBringsBackExactlyThose) {
    for (bool answerOk : {true, false}) {
        gold->Show("奖励", 100);
        // The 100 s wait keeps the toast from running out by itself, so a hidden toast can only be
        // the dialog's doing.
        tip->Show("提示", 100.f);
        Frame();
        int answered = 0;
        confirm->Show([&] { answered = 1; }, "暂停并确认？", false, true, [&] { answered = 2; });
        Frame();
        EXPECT_FALSE(gold->IsVisible());
        EXPECT_FALSE(tip->IsVisible());
        EXPECT_FALSE(mask->IsVisible());
        EXPECT_TRUE(confirm->IsVisible());
        EXPECT_EQ(time->timeScale, 0.f);
        EXPECT_EQ(engine::Time::timeScale(), 0.f);
        Frame(5);
        Click(answerOk ? confirm->OK.get() : confirm->Cancel.get());
        EXPECT_EQ(answered, answerOk ? 1 : 2);
        EXPECT_TRUE(gold->IsVisible());
        EXPECT_TRUE(tip->IsVisible());
        EXPECT_FALSE(mask->IsVisible()) << "only the windows that were up come back";
        EXPECT_FALSE(confirm->IsVisible());
        EXPECT_EQ(time->timeScale, 1.f);
        // The manager's scale is back at once, but the engine's is checked only after a frame has
        // passed.
        Frame();
        EXPECT_EQ(engine::Time::timeScale(), 1.f);
        // Closing both windows lets the second pass start from the same state as the first.
        gold->Hide();
        tip->Hide();
    }
}

TEST_F(DialogsTest, BusyMaskHidesItselfAfterItsTimeButNotWhilePaused) {
    mask->ShowMask(1.f, "", 3, nullptr);
    EXPECT_TRUE(mask->m_Working);
    int frames = FramesUntilHidden(mask);
    EXPECT_NEAR(frames, 41, 2) << "one second of game time, checked in fixed steps";
    EXPECT_FALSE(mask->m_Working);

    time->timeScale = 0.f;
    Frame();
    mask->ShowMask(1.f, "", 3, nullptr);
    // 200 frames are 5 s of real time, five times the mask's own duration.
    Frame(200);
    EXPECT_TRUE(mask->IsVisible()) << "no game time passes while paused";
    mask->HideMask();
    EXPECT_FALSE(mask->IsVisible());
}

TEST_F(DialogsTest, BusyMaskTapsShowTheToastAndHideItAfterTheToleratedCount) {
    int callbacks = 0;
    // With 100 s to run, the mask cannot time out here, so only taps can hide it. A count of 3
    // tolerates three taps, and the fourth hides it.
    mask->ShowMask(100.f, "广告加载中...", 3, [&] { ++callbacks; });
    engine::GameObject* surface = mask->windowGO->transform()->Find("Mask")->gameObject();
    EXPECT_TRUE(surface->GetComponent<QNButton>()->m_TargetGraphic.empty()) << "created without the tint";
    for (int tap = 1; tap <= 3; ++tap) {
        Click(surface);
        EXPECT_TRUE(mask->IsVisible()) << tap;
        EXPECT_EQ(callbacks, tap);
        EXPECT_TRUE(tip->IsVisible());
        EXPECT_EQ(tip->Desc->text(), "广告加载中...");
    }
    Click(surface);
    EXPECT_FALSE(mask->IsVisible());
    EXPECT_EQ(callbacks, 3) << "the hiding tap runs nothing";

    // -1: taps never hide it; a second request while it is up is ignored.
    mask->ShowMask(100.f, "", -1, nullptr);
    // Had this request been accepted, the tolerated count would now be 0 instead of -1.
    mask->ShowMask(0.01f, "其他", 0, nullptr);
    EXPECT_EQ(mask->m_ClickHideCnt, -1);
    for (int tap = 0; tap < 8; ++tap) Click(surface);
    EXPECT_TRUE(mask->IsVisible());
    EXPECT_EQ(mask->m_ClickMaskCnt, 8);
}

TEST_F(DialogsTest, SpinnerTurnsSteadilyWhileTheMaskIsUp) {
    mask->ShowMask(10.f);
    engine::Transform* spinner = mask->m_TipImage->transform();
    Frame(36);  // 0.9 s: five turns of 90 degrees
    float z = spinner->localEulerAngles().z;
    // Adding 360 first brings a negative angle into the positive range. Five turns make 450
    // degrees, which is 90 after the wrap.
    EXPECT_NEAR(std::fmod(z + 360.f, 360.f), std::fmod(5 * 90.f, 360.f), 1.f);
    mask->HideMask();
    EXPECT_FALSE(mask->m_TipImageTweener);
}

TEST_F(DialogsTest, RewardPopupShowsTheAmountAndCallsBackAfterClosing) {
    // Starts as true so that the final check fails if the callback never runs. The callback
    // samples the visibility itself, since only a reading taken at that moment shows the order.
    bool wasVisible = true;
    int called = 0;
    gold->Show("观看广告获得坦布币", 250, [&] {
        ++called;
        wasVisible = gold->IsVisible();
    });
    EXPECT_EQ(gold->m_Cnt->text(), "250");
    EXPECT_EQ(gold->m_Tip->text(), "观看广告获得坦布币");
    Frame(8);
    Click(FindChildDeep(gold->gameObject(), "Close"));
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(wasVisible) << "hidden before the callback runs";
}

}  // namespace
