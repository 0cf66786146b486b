/*
 * Opens and closes small windows built in code, then checks their visibility, hook counts, opening
 * animations and what the shared manager hides and restores. MakeWindow builds the object tree,
 * and adding the component last registers the window with SingleWindowManager, whose list the
 * tests read. Show and Hide act at once, while animations advance as Frame runs; a frame is 0.025
 * s, so six make 0.15 s. The list is reached through static calls and shared by all windows, so
 * the tests that expect an exact size rely on it being empty at the start.
 */
#include <cmath>

#include "UiGameSupport.h"
#include "engine/core/Log.h"
#include "engine/tween/Shortcuts.h"
#include "tests/support/LogRule.h"
#include "ui/ExemptWindows.h"
#include "ui/StaticTextLocalize.h"
#include "ui/XXX.h"

using namespace Tamble;
using uigame::UiGameFixture;

namespace {

// A window whose opening animation is chosen per test and whose hooks are counted.
class TestWindow : public SingleWindow<TestWindow> {
public:
    WinAniType ani = WinAniType::None;
    int shows = 0, hides = 0, localizes = 0;
    // Starts at true, so the check for false passes only if OnLocalize really ran while the window
    // was still hidden.
    bool visibleWhenLocalized = true;
    void OnShow() override {
        SingleWindowCore::OnShow();
        ++shows;
    }
    void OnHide() override {
        SingleWindowCore::OnHide();
        ++hides;
    }

protected:
    WinAniType AniType() const override { return ani; }
    void OnLocalize() override {
        ++localizes;
        visibleWhenLocalized = IsVisible();
        SingleWindowCore::OnLocalize();
    }
};

// Adds nothing; it exists to check that sparing the loading window also covers classes derived
// from it.
class DerivedLoading : public GameStateLoadingUGUI {};

class WindowFrameworkTest : public UiGameFixture {
protected:
    // A window object: the component on a UI object whose child "Window" holds the content.
    template <class T>
    T* MakeWindow(const std::string& name, bool withWindow = true, bool withMask = false) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->transform()->SetParent(client->transform(), false);
        engine::RectTransform::Ensure(go)->Stretch();
        if (withWindow) {
            engine::GameObject* w = engine::GameObject::Create("Window");
            w->transform()->SetParent(go->transform(), false);
            engine::RectTransform::Ensure(w)->Stretch();
            // The content starts switched off, so a new window counts as hidden and its first Show
            // is a real change.
            w->SetActive(false);
            if (withMask) {
                engine::GameObject* m = engine::GameObject::Create("BlackMask");
                m->transform()->SetParent(w->transform(), false);
                m->AddComponent<engine::Image>()->SetColor(engine::Color(0, 0, 0, 0.5f));
            }
        }
        // The component goes on last because it looks for the Window child as it is added: the
        // tests expect inited() or the missing-child error right after this call, before any Show.
        // Added earlier, it would find no child.
        return go->AddComponent<T>();
    }
    static float ScaleOf(engine::GameObject* go) { return go->transform()->localScale().x; }
};

TEST_F(WindowFrameworkTest, ShowAndHideRunTheirHooksOnlyOnAChange) {
    auto* w = MakeWindow<TestWindow>("TestWindow");
    EXPECT_TRUE(w->inited());
    EXPECT_FALSE(w->IsVisible());
    w->Hide();
    EXPECT_EQ(w->hides, 0) << "hiding a hidden window does nothing";
    w->Show();
    w->Show();
    EXPECT_TRUE(w->IsVisible());
    EXPECT_EQ(w->shows, 1) << "a visible window is not shown again";
    // Visibility is the Window child's own switch, not its effective state.
    w->gameObject()->SetActive(false);
    EXPECT_TRUE(w->IsVisible());
    w->gameObject()->SetActive(true);
    w->Hide();
    w->Hide();
    EXPECT_EQ(w->hides, 1);
    w->Show();
    EXPECT_EQ(w->shows, 2) << "every show of a hidden window runs the hook";
    EXPECT_EQ(SingleWindowManager::windowList().size(), 1u);
}

TEST_F(WindowFrameworkTest, ALayoutWithoutWindowIsLoggedRegisteredAndIgnored) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error,
                                          "Can not find Window in Children! Broken Tamble.TestWindow");
    // The capture has to be open before the window is made, since the error is logged while the
    // component is added.
    engine::Log::Capture log;
    auto* w = MakeWindow<TestWindow>("Broken", false);
    EXPECT_TRUE(log.Contains("Can not find Window in Children! Broken Tamble.TestWindow"));
    ASSERT_EQ(SingleWindowManager::windowList().size(), 1u);
    w->Show();
    EXPECT_FALSE(w->IsVisible());
    EXPECT_EQ(w->shows, 0);
    w->Hide();
    EXPECT_EQ(w->hides, 0);
}

TEST_F(WindowFrameworkTest, FixedTextsAreLocalisedOnTheFirstShowOnlyAndOnlyInAnotherLanguage) {
    for (auto lang : {QNLocalize::zh_CN, QNLocalize::en}) {
        SetLanguage(lang);
        auto* w = MakeWindow<TestWindow>(lang == QNLocalize::en ? "En" : "Zh");
        engine::GameObject* label = engine::GameObject::Create("Label");
        label->transform()->SetParent(w->windowGO->transform(), false);
        label->SetActive(false);  // inactive texts are localised too
        label->AddComponent<engine::Text>()->SetText("确 定");
        label->AddComponent<StaticTextLocalize>();
        // Two shows with a hide between them: a count of 1 afterwards proves that the second show
        // did not localise again.
        w->Show();
        w->Hide();
        w->Show();
        auto* text = label->GetComponent<engine::Text>();
        if (lang == QNLocalize::en) {
            EXPECT_EQ(w->localizes, 1);
            EXPECT_FALSE(w->visibleWhenLocalized) << "localised before it becomes visible";
            EXPECT_EQ(text->text(), "OK");
        } else {
            EXPECT_EQ(w->localizes, 0);
            EXPECT_EQ(text->text(), "确 定");
        }
        EXPECT_TRUE(w->hadShowed());
        w->gameObject()->SetActive(false);
        engine::DestroyImmediate(w->gameObject());
    }
}

TEST_F(WindowFrameworkTest, ScaleBig2SmallShrinksFrom108To1InSixFrames) {
    auto* w = MakeWindow<TestWindow>("Big");
    w->ani = SingleWindowCore::WinAniType::ScaleBig2Small;
    w->Show();
    engine::GameObject* content = w->windowGO.get();
    EXPECT_FLOAT_EQ(ScaleOf(content), 1.08f);
    Frame(3);  // half of 0.15 s: in-out quintic is at half way
    EXPECT_NEAR(ScaleOf(content), 1.04f, 1e-3);
    Frame(3);
    EXPECT_FLOAT_EQ(ScaleOf(content), 1.f);
    EXPECT_FALSE(w->showSequence()->IsActive()) << "the sequence has ended";
}

TEST_F(WindowFrameworkTest, ScaleSmall2BigGrowsTheContentAndFadesTheMaskIn) {
    auto* w = MakeWindow<TestWindow>("Small", true, true);
    w->ani = SingleWindowCore::WinAniType::ScaleSmall2Big;
    w->Show();
    engine::GameObject* content = w->windowGO.get();
    engine::GameObject* mask = content->transform()->Find("BlackMask")->gameObject();
    auto* maskImage = mask->GetComponent<engine::Image>();
    EXPECT_FLOAT_EQ(ScaleOf(content), 0.8f);
    // The mask is a child of the content, so its scale runs the other way to keep it covering the
    // same area: 0.8 * 1.25 = 1 at the start. Half way the product is 0.9 * 1.125 = 1.0125, so it
    // does not fall short in between.
    EXPECT_FLOAT_EQ(ScaleOf(mask), 1.25f);
    EXPECT_EQ(maskImage->color(), engine::Color(0, 0, 0, 0));
    Frame(2);  // half of 0.1 s
    EXPECT_NEAR(ScaleOf(content), 0.9f, 1e-3);
    EXPECT_NEAR(ScaleOf(mask), 1.125f, 1e-3);
    // Half of 0.5, the alpha that MakeWindow gave the mask and at which the fade has to end.
    EXPECT_NEAR(maskImage->color().a, 0.25f, 1e-3);
    Frame(2);
    EXPECT_FLOAT_EQ(ScaleOf(content), 1.f);
    EXPECT_FLOAT_EQ(ScaleOf(mask), 1.f);
    EXPECT_FLOAT_EQ(maskImage->color().a, 0.5f);
}

TEST_F(WindowFrameworkTest, HidingMidAnimationKeepsTheScaleAndTheNextShowRestarts) {
    auto* w = MakeWindow<TestWindow>("Mid");
    w->ani = SingleWindowCore::WinAniType::ScaleBig2Small;
    w->Show();
    Frame(2);
    // Two frames are a third of the 0.15 s, so the scale must lie strictly between both ends. Its
    // exact value does not matter, just that it stays.
    float mid = ScaleOf(w->windowGO.get());
    EXPECT_GT(mid, 1.f);
    EXPECT_LT(mid, 1.08f);
    w->Hide();
    // 0.25 s, longer than the whole animation: a tween still running would have reached 1 by now.
    Frame(10);
    EXPECT_FLOAT_EQ(ScaleOf(w->windowGO.get()), mid)
        << "the killed animation leaves the content where it was";
    w->Show();
    // The new animation starts from its own 1.08, not from the scale left by the interrupted one.
    EXPECT_FLOAT_EQ(ScaleOf(w->windowGO.get()), 1.08f);
    Frame(6);
    EXPECT_FLOAT_EQ(ScaleOf(w->windowGO.get()), 1.f);

    // A window without animation gets its scale reset.
    w->ani = SingleWindowCore::WinAniType::None;
    w->Hide();
    w->windowGO->transform()->SetLocalScale(glm::vec3(0.3f));
    w->Show();
    EXPECT_FLOAT_EQ(ScaleOf(w->windowGO.get()), 1.f);
}

TEST_F(WindowFrameworkTest, TweensFollowRealTimeFromTheFirstWindowOpeningOn) {
    engine::Time::SetTimeScale(0.5f);
    TimeManager::Instance()->timeScale = 0.5f;
    float before = 0.f, after = 0.f;
    // Whether a tween follows game or real time is settled when it is created, so this one keeps
    // game time although a window opens right after.
    engine::DOTween::To([&](const float& v) { before = v; }, 0.f, 1.f, 1.f)->SetEase(engine::Ease::Linear);
    auto* w = MakeWindow<TestWindow>("First");
    w->Show();
    engine::DOTween::To([&](const float& v) { after = v; }, 0.f, 1.f, 1.f)->SetEase(engine::Ease::Linear);
    Frame(20);  // half a second of real time
    // Both tweens are linear over 1 s: 0.5 s of real time at half speed is 0.25 s of game time,
    // hence 0.25 against 0.5.
    EXPECT_NEAR(before, 0.25f, 1e-3) << "created before: game time at half speed";
    EXPECT_NEAR(after, 0.5f, 1e-3) << "created after: real time";
}

TEST_F(WindowFrameworkTest, HideAllSparesTheLoadingRecordingAndFilterWindows) {
    auto* a = MakeWindow<TestWindow>("A");
    auto* b = MakeWindow<XXX>("B");
    auto* loading = MakeWindow<DerivedLoading>("Loading");
    auto* replay = MakeWindow<UIReplayCtr>("Replay");
    auto* filter = MakeWindow<UICameraFilter>("Filter");
    for (IMutexWindow* w : SingleWindowManager::windowList()) w->Show();
    SingleWindowManager::HideAll();
    EXPECT_FALSE(a->IsVisible());
    EXPECT_FALSE(b->IsVisible());
    EXPECT_EQ(a->hides, 1);
    EXPECT_TRUE(loading->IsVisible()) << "derived from the loading window";
    EXPECT_TRUE(replay->IsVisible());
    EXPECT_TRUE(filter->IsVisible());
}

TEST_F(WindowFrameworkTest, TemporaryHideRestoresExactlyTheWindowsItHid) {
    auto* a = MakeWindow<TestWindow>("A");
    auto* b = MakeWindow<XXX>("B");
    auto* loading = MakeWindow<GameStateLoadingUGUI>("Loading");
    a->Show();
    loading->Show();
    SingleWindowManager::HideAllTemporary();
    EXPECT_FALSE(a->IsVisible());
    EXPECT_FALSE(loading->IsVisible()) << "a temporary hide spares nothing";
    // Two entries, not three: the second window had not been shown, so there is nothing to restore
    // for it.
    EXPECT_EQ(SingleWindowManager::restoreList().size(), 2u);

    // A window shown in between, and a second temporary hide that is ignored.
    b->Show();
    // Were this call to take effect, it would hide the window just shown and change the pending
    // list.
    SingleWindowManager::HideAllTemporary();
    EXPECT_TRUE(b->IsVisible());
    SingleWindowManager::Restore();
    EXPECT_TRUE(a->IsVisible());
    EXPECT_TRUE(loading->IsVisible());
    EXPECT_TRUE(b->IsVisible());
    EXPECT_EQ(a->shows, 2) << "a restored window runs its show hook again";
    EXPECT_TRUE(SingleWindowManager::restoreList().empty());

    // Restore without a temporary hide does nothing.
    a->Hide();
    // The window was hidden by an ordinary Hide, and the last Restore emptied the list, so nothing
    // brings it back.
    SingleWindowManager::Restore();
    EXPECT_FALSE(a->IsVisible());
}

}  // namespace
