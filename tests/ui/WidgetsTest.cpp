/*
 * Exercises the interactive widgets (buttons, long press, press reporting, event listeners and an
 * invisible touch area) with scripted pointer and key input. A test builds a widget, adds the
 * component under test, feeds input and then runs frames, because events, fades and hold timers
 * advance only with the engine. Frames last 1/40 s, so frame counts stand for times: 5 frames
 * outlast the 0.1 s colour fade and 40 make one second. Results are read from the tint the
 * renderer applies or from what the registered handlers recorded.
 */
#include "UiGameSupport.h"
#include "engine/audio/AudioClip.h"
#include "engine/ui/Text.h"
#include "framework/avatar/AvatarResourceBase.h"
#include "ui/QNSelectable.h"
#include "ui/UGUIEventListener.h"
#include "ui/UIUtil.h"

using namespace Tamble;
using uigame::UiGameFixture;

namespace {

// Takes channels from 0 to 255 and scales them to 0 to 1; 131 becomes about 0.514.
engine::Color Rgba8(int r, int g, int b, int a) {
    return engine::Color(r / 255.f, g / 255.f, b / 255.f, a / 255.f);
}

class WidgetsTest : public UiGameFixture {
protected:
    // A 200 x 100 widget centred on the screen with one image and a label image below it.
    engine::GameObject* Widget(const std::string& name, glm::vec2 pos = {0, 0}) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->transform()->SetParent(client->transform(), false);
        auto* rt = engine::RectTransform::Ensure(go);
        rt->sizeDelta = {200, 100};
        rt->anchoredPosition = pos;
        go->AddComponent<engine::Image>();
        engine::GameObject* label = engine::GameObject::Create("Label");
        label->transform()->SetParent(go->transform(), false);
        // The label must not catch the pointer, or events would hit it and not the widget.
        label->AddComponent<engine::Text>()->raycastTarget = false;
        return go;
    }
    // The middle of the 1280 x 720 screen. A default widget covers x 540 to 740 and y 310 to 410
    // there, so kOutside at (1100, 600) misses it.
    static constexpr glm::vec2 kCenter{640, 360};
    static constexpr glm::vec2 kOutside{1100, 600};
    // Reads the tint the renderer multiplies in, which is separate from the Image's own colour.
    static engine::Color TintOf(engine::GameObject* go) {
        return go->GetComponent<engine::Image>()->canvasRendererColor();
    }
};

TEST_F(WidgetsTest, ButtonTintFollowsPointerAndSelectionState) {
    engine::GameObject* go = Widget("Btn");
    // Added after the image and the label exist, since the button has gathered its graphics by the
    // time AddComponent returns.
    auto* b = go->AddComponent<QNButton>();
    ASSERT_EQ(b->m_TargetGraphic.size(), 2u) << "the image and the label are tinted";
    const engine::Color normal = Rgba8(255, 255, 255, 255), high = Rgba8(245, 245, 245, 255),
                        pressed = Rgba8(131, 131, 131, 255);
    // One row of a continuous story: each step starts from the pointer and selection state the
    // previous one left, so rows cannot be reordered or run alone.
    struct Step {
        const char* what;
        std::function<void()> act;
        engine::Color tint;
    };
    const Step steps[] = {
        {"hover", [] { engine::ScriptedInput::MoveMouse(kCenter); }, high},
        {"press", [] { engine::ScriptedInput::PressMouse(0, kCenter); }, pressed},
        {"slide off while held", [] { engine::ScriptedInput::MoveMouse(kOutside); }, high},
        {"slide back", [] { engine::ScriptedInput::MoveMouse(kCenter); }, pressed},
        {"release", [] { engine::ScriptedInput::ReleaseMouse(0, kCenter); }, high},
        {"leave, still selected", [] { engine::ScriptedInput::MoveMouse(kOutside); }, high},
        {"press elsewhere clears the selection",
         [] {
             // Press and release are both sent before a frame runs. What matters is that the press
             // lands on nothing, which takes the selection, and with it the highlight, away from
             // the button.
             engine::ScriptedInput::PressMouse(0, kOutside);
             engine::ScriptedInput::ReleaseMouse(0, kOutside);
         },
         normal},
    };
    for (const Step& s : steps) {
        s.act();
        // 5 frames are 0.125 s, so the exact target colour is expected and not one on the way to
        // it.
        Frame(5);  // longer than the 0.1 s cross-fade
        EXPECT_EQ(TintOf(go), s.tint) << s.what;
        EXPECT_EQ(
            go->transform()->GetChild(0)->gameObject()->GetComponent<engine::Text>()->canvasRendererColor(),
            s.tint)
            << s.what;
    }
}

TEST_F(WidgetsTest, ReleasingOutsideDoesNotClickAndTheSoundFollowsTheHandlers) {
    engine::GameObject* go = Widget("Btn");
    auto* b = go->AddComponent<QNButton>();
    // Only the click sound has a clip: what the one-shot player plays is that sound.
    framework::AvatarResourceBase::AddClip(UIUtil::kClickSound, std::make_shared<engine::AudioClip>());
    // The counter is a running total, so only differences from this value mean anything.
    const int before = framework::AvatarResourceBase::soundsPlayed;
    // Each handler notes how many click sounds were played before it ran.
    std::vector<std::string> order;
    b->onClick().Add(this, "h", [&] {
        // Notes the count while the handler is running: "click after 0" proves that the sound had
        // not been played yet.
        order.push_back("click after " + std::to_string(framework::AvatarResourceBase::soundsPlayed - before));
    });
    engine::ScriptedInput::PressMouse(0, kCenter);
    Frame();
    // The pointer leaves while the button is held and is released elsewhere, which must count
    // neither as a click nor as a reason to play the sound.
    engine::ScriptedInput::MoveMouse(kOutside);
    Frame();
    engine::ScriptedInput::ReleaseMouse(0, kOutside);
    Frame();
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(framework::AvatarResourceBase::soundsPlayed, before);
    Click(kCenter);
    EXPECT_EQ(order, (std::vector<std::string>{"click after 0"}));
    EXPECT_EQ(framework::AvatarResourceBase::soundsPlayed - before, 1) << "the sound follows the handler";
    b->playSound = false;
    Click(kCenter);
    // The second entry reads 1 because the sound of the first click is in the count; the silent
    // click adds none.
    EXPECT_EQ(order, (std::vector<std::string>{"click after 0", "click after 1"}));
    EXPECT_EQ(framework::AvatarResourceBase::soundsPlayed - before, 1) << "a silent button plays nothing";
}

TEST_F(WidgetsTest, ACanvasGroupThatForbidsInteractionShowsDisabledAndBlocksPress) {
    engine::GameObject* go = Widget("Btn");
    auto* b = go->AddComponent<QNButton>();
    int clicks = 0;
    b->onClick().Add(this, "h", [&] { ++clicks; });
    // The group is put on the root and not on the button, so the test also covers that the setting
    // reaches down through the parents.
    client->AddComponent<engine::CanvasGroup>()->SetInteractable(false);
    Frame(5);
    EXPECT_EQ(TintOf(go), Rgba8(200, 200, 200, 128));
    // The direct call must be refused just like the pointer click after it.
    b->Press();
    Click(kCenter);
    EXPECT_EQ(clicks, 0);
    client->GetComponent<engine::CanvasGroup>()->SetInteractable(true);
    Frame(5);
    Click(kCenter);
    // Exactly 1: the presses refused earlier are not saved up and replayed once interaction is
    // allowed.
    EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetsTest, RightButtonAndSwitchedOffEffectLeaveTheTint) {
    engine::GameObject* go = Widget("Btn");
    go->AddComponent<QNButton>();
    engine::ScriptedInput::MoveMouse(kCenter);
    Frame(5);
    // The hover colour is the baseline, so a change caused by the other mouse button would stand
    // out.
    const engine::Color hovered = TintOf(go);
    engine::ScriptedInput::PressMouse(2, kCenter);
    Frame(5);
    EXPECT_EQ(TintOf(go), hovered) << "no pressed tint for the right button";
    // That button does not select the widget either, which would otherwise keep it highlighted
    // after the pointer leaves.
    EXPECT_EQ(engine::EventSystem::current()->currentSelectedGameObject(), nullptr);
    engine::ScriptedInput::ReleaseMouse(2, kCenter);
    Frame(5);

    // Placed 200 higher so that it does not overlap the first widget, which reaches only 50 from
    // the centre.
    engine::GameObject* plain = Widget("Plain", {0, 200});
    auto* s = plain->AddComponent<QNButton>();
    s->SetNeedInteractEffect(false);
    Click(CenterOf(plain));
    s->SetInteractable(false);
    Frame(5);
    // Switching the object off and on runs the component's disable and enable paths, which must
    // leave the tint alone as well.
    plain->SetActive(false);
    plain->SetActive(true);
    Frame(5);
    EXPECT_EQ(TintOf(plain), engine::Color::white()) << "hover, press, disabled and clear all left alone";
}

TEST_F(WidgetsTest, SubmitPressesAndShowsThePressedTintForTheFadeTime) {
    engine::GameObject* go = Widget("Btn");
    auto* b = go->AddComponent<QNButton>();
    int clicks = 0;
    b->onClick().Add(this, "h", [&] { ++clicks; });
    // The Return key acts on the selected object, so the button has to be selected first.
    b->Select();
    Frame(5);
    engine::ScriptedInput::PressKey(engine::KeyCode::Return);
    Frame(2);
    EXPECT_EQ(clicks, 1);
    // Two frames are 0.05 s, half of the fade. The exact colour is not settled yet, so the check
    // only asks that it has left the selected one.
    EXPECT_NE(TintOf(go), Rgba8(245, 245, 245, 255)) << "pressed tint on the way";
    Frame(10);
    EXPECT_EQ(TintOf(go), Rgba8(245, 245, 245, 255)) << "back to the selected state";
}

TEST_F(WidgetsTest, LongPressNeedsTheFullHoldTime) {
    engine::GameObject* go = Widget("Hold");
    // The component works by itself here; no button is added to the object.
    auto* lp = go->AddComponent<ButtonLongPress>();
    int raised = 0;
    lp->onLongPress.Add(this, "h", [&] { ++raised; });
    struct Case {
        int heldFrames;  // 40 frames per second
        int expected;
    };
    // 36 frames are 0.9 s and too short, 40 are one second and enough, and 80 show that holding on
    // for two seconds does not raise the event again.
    for (Case c : {Case{36, 0}, Case{40, 1}, Case{80, 1}}) {
        raised = 0;
        engine::ScriptedInput::PressMouse(0, kCenter);
        // The extra frame is the one in which the press is first noticed, before any hold time has
        // passed.
        Frame(c.heldFrames + 1);
        engine::ScriptedInput::ReleaseMouse(0, kCenter);
        // Another 1.5 s pass after the release, so a timer that the release failed to cancel would
        // still show up in the count.
        Frame(60);
        EXPECT_EQ(raised, c.expected) << c.heldFrames;
    }
    // Leaving the widget cancels too.
    raised = 0;
    engine::ScriptedInput::PressMouse(0, kCenter);
    Frame(10);
    engine::ScriptedInput::MoveMouse(kOutside);
    // With the 10 frames before, this makes 1.75 s of uninterrupted holding, well over the limit,
    // so only leaving the widget can have stopped the event.
    Frame(60);
    engine::ScriptedInput::ReleaseMouse(0, kOutside);
    Frame();
    EXPECT_EQ(raised, 0);
}

// A pending long press goes with its component: disabled, its window hidden, or destroyed mid-hold, it
// never fires, also after the component comes back and the hold time has long passed.
TEST_F(WidgetsTest, LongPressIsDroppedWhenTheComponentGoesAway) {
    struct Case {
        const char* what;
        // `leave` takes the component out of action in the middle of a hold and `back` undoes it.
        // After the destroy case `lp` no longer points to a live object, so that `back` must not
        // touch it.
        std::function<void(engine::GameObject* window, ButtonLongPress* lp)> leave, back;
    };
    const Case cases[] = {
        {"disabled", [](engine::GameObject*, ButtonLongPress* lp) { lp->SetEnabled(false); },
         [](engine::GameObject*, ButtonLongPress* lp) { lp->SetEnabled(true); }},
        {"window hidden", [](engine::GameObject* w, ButtonLongPress*) { w->SetActive(false); },
         [](engine::GameObject* w, ButtonLongPress*) { w->SetActive(true); }},
        {"destroyed", [](engine::GameObject*, ButtonLongPress* lp) { engine::Destroy(lp); },
         [](engine::GameObject*, ButtonLongPress*) {}},
    };
    for (const Case& c : cases) {
        engine::GameObject* window = engine::GameObject::Create(std::string("Window ") + c.what);
        window->transform()->SetParent(client->transform(), false);
        engine::RectTransform::Ensure(window);
        engine::GameObject* go = Widget("Hold");
        go->transform()->SetParent(window->transform(), false);
        auto* lp = go->AddComponent<ButtonLongPress>();
        int raised = 0;
        lp->onLongPress.Add(this, "h", [&] { ++raised; });
        engine::ScriptedInput::PressMouse(0, kCenter);
        Frame(10);
        // Makes sure that a long press really is pending. Without this the final count of 0 would
        // also be reached if the press had never arrived.
        ASSERT_TRUE(lp->IsInvoking("OnLongPress")) << c.what;
        c.leave(window, lp);
        Frame(10);
        c.back(window, lp);
        // The button is still held while two seconds pass, so a timer that had merely been paused
        // would have time to fire.
        Frame(80);
        engine::ScriptedInput::ReleaseMouse(0, kCenter);
        Frame();
        EXPECT_EQ(raised, 0) << c.what;
        // The window goes before the next case, whose widget appears at the same place and has to
        // receive the press.
        engine::Destroy(window);
        Frame();
    }
}

TEST_F(WidgetsTest, ButtonPressReportsDownAndUp) {
    engine::GameObject* go = Widget("Press");
    auto* bp = go->AddComponent<ButtonPress>();
    std::vector<bool> seen;
    bp->pressEvent.Add(this, "h", [&](bool v) { seen.push_back(v); });
    Click(kCenter);
    // One event for each edge and nothing in between: true when pressed, false when released.
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(WidgetsTest, EventListenerKeepsOneListenerItsDataAndItsHandlers) {
    engine::GameObject* go = Widget("Cell");
    auto data = std::make_shared<std::vector<std::any>>(std::vector<std::any>{std::string("item"), 7});
    // Get() creates the listener on first use and afterwards returns the same one, so handlers
    // added through l1 and l2 below end up on a single object.
    auto* l1 = UGUIEventListener::Get(go, data);
    auto* l2 = UGUIEventListener::Get(go, nullptr);
    EXPECT_EQ(l1, l2);
    EXPECT_EQ(UGUIEventListener::GetData(go), data) << "null data keeps what was attached";
    EXPECT_EQ(UGUIEventListener::GetData(nullptr), nullptr);
    EXPECT_EQ(UGUIEventListener::Get(nullptr), nullptr);
    std::vector<std::string> log;
    l1->onDown.Add(this, "a", [&](engine::GameObject* g) { log.push_back("down:" + g->name); });
    l2->onClick.Add(this, "b", [&](engine::GameObject* g) { log.push_back("click:" + g->name); });
    l2->onUp2.Add(this, "c", [&](engine::GameObject*, engine::PointerEventData& e) {
        // The released pointer still knows which object was pressed when this handler runs, so it
        // can tell a release on the same widget from a drag.
        log.push_back(e.pointerPress() == go ? "up2:pressed" : "up2:other");
    });
    // Entries configured on the trigger itself never run for press, release and click.
    l1->triggers[engine::EventTrigger::EventTriggerType::PointerClick].Add(
        this, "t", [&](engine::BaseEventData&) { log.push_back("trigger"); });
    Click(kCenter);
    // The comparison covers the order, down, then up, then click, and also that the trigger entry
    // added nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"down:Cell", "up2:pressed", "click:Cell"}));
    EXPECT_EQ(engine::EventSystem::current()->currentSelectedGameObject(), go);
}

TEST_F(WidgetsTest, AListenerThatCannotSelectClearsTheSelection) {
    // The two widgets cover x 240 to 440 and 840 to 1040, so a click can only hit one of them.
    engine::GameObject* a = Widget("A", {-300, 0});
    engine::GameObject* b = Widget("B", {300, 0});
    UGUIEventListener::Get(a);
    UGUIEventListener::Get(b)->SetCanSelected(false);
    // A is selected first so that there is something to lose: clicking B must clear the selection
    // and not leave it on A.
    Click(CenterOf(a));
    EXPECT_EQ(engine::EventSystem::current()->currentSelectedGameObject(), a);
    Click(CenterOf(b));
    EXPECT_EQ(engine::EventSystem::current()->currentSelectedGameObject(), nullptr);
}

TEST_F(WidgetsTest, EmptyRaycastCatchesPressesAndDrawsNothing) {
    engine::GameObject* go = engine::GameObject::Create("Touch");
    go->transform()->SetParent(client->transform(), false);
    engine::RectTransform::Ensure(go)->sizeDelta = {300, 300};
    // The object has no Image, so this component alone makes it reachable for the pointer.
    go->AddComponent<Empty4Raycast>();
    int downs = 0;
    UGUIEventListener::Get(go)->onDown.Add(this, "d", [&](engine::GameObject*) { ++downs; });
    Click(kCenter);
    EXPECT_EQ(downs, 1);
    // Batches may exist, but none may contain vertices. This covers the whole UI, which holds
    // nothing else that draws in this test.
    for (const auto& b : engine::UISystem::Instance().BuildBatches()) EXPECT_TRUE(b.vertices.empty());
}

// Works on a plain value and needs no engine, hence no fixture.
TEST(QNSetPropertyUtilityTest, AssignsOnlyAChange) {
    engine::Color c(1, 0, 0, 1);
    EXPECT_FALSE(QNSetPropertyUtility::SetColor(c, engine::Color(1, 0, 0, 1)));
    // A difference in alpha alone counts as a change. The return value tells the caller whether
    // anything was assigned.
    EXPECT_TRUE(QNSetPropertyUtility::SetColor(c, engine::Color(1, 0, 0, 0.5f)));
    EXPECT_EQ(c, engine::Color(1, 0, 0, 0.5f));
}

}  // namespace
