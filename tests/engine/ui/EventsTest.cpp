/*
 * Drives scripted mouse and key input through the UI and checks which objects hear which events,
 * in what order, and how buttons, toggles, sliders and scroll views respond. A test places boxes
 * around the centre of the screen, attaches a listener, then calls Move, Press, Release and Frame
 * and reads the result. Positions given to Px use the same centre-based units as the boxes, so a
 * box at x = 0 that is 100 wide spans -50 to 50. Later siblings lie over earlier ones, which
 * several tests rely on when they stack targets. The scroll tests add a masked view with tall
 * content on top of the same fixture.
 */
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "tests/support/LogRule.h"

using namespace engine;
using uitest::UiFixture;

namespace {

// Records the pointer events an object receives, in order.
class Recorder : public MonoBehaviour,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler,
                 public ISelectHandler,
                 public IDeselectHandler,
                 public ISubmitHandler {
public:
    std::vector<std::string> log;
    void OnPointerDown(PointerEventData&) override { log.push_back("down"); }
    void OnPointerUp(PointerEventData&) override { log.push_back("up"); }
    void OnPointerClick(PointerEventData& e) override {
        log.push_back("click");
        // Copied during the call because the event data is only at hand here; the test compares it
        // once Release has returned.
        pressAtClick = e.pointerPress();
    }
    void OnPointerEnter(PointerEventData&) override { log.push_back("enter"); }
    void OnPointerExit(PointerEventData&) override { log.push_back("exit"); }
    void OnBeginDrag(PointerEventData&) override { log.push_back("begindrag"); }
    void OnDrag(PointerEventData&) override { log.push_back("drag"); }
    void OnEndDrag(PointerEventData&) override { log.push_back("enddrag"); }
    void OnSelect(BaseEventData&) override { log.push_back("select"); }
    void OnDeselect(BaseEventData&) override { log.push_back("deselect"); }
    void OnSubmit(BaseEventData&) override { log.push_back("submit"); }
    // Stays null until a click arrives, so comparing it with the target also fails when there was
    // no click at all.
    GameObject* pressAtClick = nullptr;
};

// A window-like owner whose operations layouts name.
class Panel : public MonoBehaviour {
public:
    int oks = 0;
    void OnOK() { ++oks; }
};
// The lambda runs while static objects are initialised, before any test body, so the names are
// known by the time a button looks them up. The type is registered first because the operation is
// added under that type's name. The constant itself only gives the lambda a place to run.
const bool kPanelRegistered = [] {
    ComponentRegistry::Instance().Register<Panel>("EventsTestPanel");
    return ComponentRegistry::Instance().AddOperation("EventsTestPanel", "OnOK", &Panel::OnOK);
}();

class EventsTest : public UiFixture {
protected:
    // A box alone has nothing for a pointer raycast to hit; the Image supplies the graphic. Tests
    // that want an object to stay out of the pointer's way use Box directly.
    GameObject* Target(const std::string& name, glm::vec2 pos, glm::vec2 size, GameObject* parent = nullptr) {
        GameObject* go = Box(name, pos, size, parent);
        go->AddComponent<Image>();
        return go;
    }
    static std::string Join(const std::vector<std::string>& v) {
        std::string s;
        // The comma goes in front of every entry except the first, so {"enter", "down"} gives
        // "enter,down" and an empty log gives "". This lets one comparison check both the content
        // and the order of a log.
        for (auto& x : v) s += (s.empty() ? "" : ",") + x;
        return s;
    }
};

TEST_F(EventsTest, PressAndReleaseOnAWidgetClickIt) {
    GameObject* go = Target("Box", {0, 0}, {100, 100});
    auto* rec = go->AddComponent<Recorder>();
    Move(Px({0, 0}));
    Press(Px({0, 0}));
    // Still inside the box, whose right edge is at 50, so press and release meet the same object
    // and a click follows. The expected log also shows that so short a move sends no drag events.
    Release(Px({10, 0}));
    EXPECT_EQ(Join(rec->log), "enter,down,up,click");
    EXPECT_EQ(rec->pressAtClick, go);
    Move(Px({300, 0}));
    EXPECT_EQ(rec->log.back(), "exit");
}

// A mouse at rest keeps what it is over without new events; when that object is hidden or destroyed
// under it, the hover moves on (the object underneath is entered) without the mouse moving.
TEST_F(EventsTest, ARestingMouseKeepsItsHoverUntilTheObjectUnderItGoes) {
    // Creation order is stacking order: Cover lies over Top, and Top over Below. All three contain
    // the origin, so removing one uncovers the next.
    GameObject* below = Target("Below", {0, 0}, {200, 200});
    GameObject* top = Target("Top", {0, 0}, {100, 100});
    GameObject* cover = Target("Cover", {0, 0}, {100, 100});
    auto* recBelow = below->AddComponent<Recorder>();
    auto* recTop = top->AddComponent<Recorder>();
    auto* recCover = cover->AddComponent<Recorder>();
    Move(Px({0, 0}));
    Frame(5);
    EXPECT_EQ(Join(recCover->log), "enter");
    EXPECT_TRUE(recTop->log.empty());

    // Hiding happens without any mouse event, so the next frame has to notice that the hovered
    // object is gone. Cover gets no exit, which is why its log is still a single "enter".
    cover->SetActive(false);
    Frame();
    EXPECT_EQ(Join(recCover->log), "enter") << "a hidden object hears nothing";
    EXPECT_EQ(Join(recTop->log), "enter");
    // Destruction takes effect at the end of a frame, so a second frame is needed before Below can
    // be entered. recTop points into the destroyed object and must not be read from here on.
    Destroy(top);
    Frame(2);
    EXPECT_EQ(Join(recBelow->log), "enter");
    Frame(5);
    EXPECT_EQ(Join(recBelow->log), "enter") << "no repeated events at rest";
    Move(Px({300, 0}));
    EXPECT_EQ(Join(recBelow->log), "enter,exit");
}

TEST_F(EventsTest, ReleasingElsewhereOrDraggingPastTheThresholdDoesNotClick) {
    GameObject* go = Target("Box", {0, 0}, {100, 100});
    auto* rec = go->AddComponent<Recorder>();
    // There is no Move first: the press itself brings the pointer onto the box, so "enter" is
    // still logged ahead of "down".
    Press(Px({0, 0}));
    // 200 is outside the box, whose edge is at 50, and far enough to start a drag. The release
    // therefore ends a drag instead of making a click.
    Move(Px({200, 0}));
    Release(Px({200, 0}));
    EXPECT_EQ(std::count(rec->log.begin(), rec->log.end(), "click"), 0);
    EXPECT_EQ(rec->log[0], "enter");
    EXPECT_EQ(rec->log[1], "down");
    EXPECT_NE(std::find(rec->log.begin(), rec->log.end(), "begindrag"), rec->log.end());
    // The drag is closed last, after whatever up and exit events the release and the move have
    // caused.
    EXPECT_EQ(rec->log.back(), "enddrag");

    // A small move below the drag threshold still clicks.
    rec->log.clear();
    // The pointer was left at x = 200, so this press enters the box again. The log was cleared,
    // but only its last entry is checked, so the new "enter" does no harm.
    Press(Px({0, 0}));
    Move(Px({5, 5}));
    Release(Px({5, 5}));
    EXPECT_EQ(rec->log.back(), "click");
}

TEST_F(EventsTest, TheTopmostTargetGetsThePressAndGroupsCanLetItThrough) {
    GameObject* below = Target("Below", {0, 0}, {200, 200});
    GameObject* above = Target("Above", {0, 0}, {100, 100});
    auto* recBelow = below->AddComponent<Recorder>();
    auto* recAbove = above->AddComponent<Recorder>();
    Press(Px({0, 0}));
    Release(Px({0, 0}));
    EXPECT_EQ(std::count(recAbove->log.begin(), recAbove->log.end(), "click"), 1);
    EXPECT_EQ(std::count(recBelow->log.begin(), recBelow->log.end(), "click"), 0);

    // The group sits on the upper box itself and takes it out of raycasts, so the same press now
    // reaches the box underneath. The counts run on through the test: Below has one click here and
    // two at the end.
    above->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    Press(Px({0, 0}));
    Release(Px({0, 0}));
    EXPECT_EQ(std::count(recBelow->log.begin(), recBelow->log.end(), "click"), 1);

    // A graphic that is not a raycast target never blocks either.
    above->GetComponent<CanvasGroup>()->blocksRaycasts = true;
    // The group is set back to blocking first, so that only this flag can explain the press going
    // through.
    above->GetComponent<Image>()->raycastTarget = false;
    Press(Px({0, 0}));
    Release(Px({0, 0}));
    EXPECT_EQ(std::count(recBelow->log.begin(), recBelow->log.end(), "click"), 2);
}

TEST_F(EventsTest, EventsBubbleToTheNearestHandlerAbove) {
    GameObject* panel = Target("Panel", {0, 0}, {300, 300});
    auto* rec = panel->AddComponent<Recorder>();
    // The icon covers the point that is pressed but has no handler of its own, so the events have
    // to climb to the panel's Recorder.
    Target("Icon", {0, 0}, {50, 50}, panel);
    Press(Px({0, 0}));
    Release(Px({0, 0}));
    EXPECT_EQ(rec->log.back(), "click");
}

TEST_F(EventsTest, SelectionMovesWithPressesAndSubmitGoesToTheSelection) {
    GameObject* a = Target("A", {-200, 0}, {100, 100});
    auto* btn = a->AddComponent<Button>();
    int clicks = 0;
    // The listener holds a reference to a local variable, so the button must not be clicked after
    // the test body ends.
    btn->onClick.Add(this, "count", [&] { ++clicks; });
    Press(Px({-200, 0}));
    Release(Px({-200, 0}));
    EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), a);
    EXPECT_EQ(clicks, 1);
    // The key only takes effect when a frame runs. No pointer is involved: the press above
    // selected the button, and the submit goes to whatever is selected.
    ScriptedInput::PressKey(KeyCode::Return);
    Frame();
    EXPECT_EQ(clicks, 2) << "Return submits to the selected button";
    // Let go before the next presses, so that a held Return cannot mix with them.
    ScriptedInput::ReleaseKey(KeyCode::Return);
    // A press on empty space clears the selection.
    Press(Px({400, 300}));
    Release(Px({400, 300}));
    EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), nullptr);
}

TEST_F(EventsTest, ButtonTintFollowsPointerStateAndItsCanvasGroup) {
    GameObject* go = Target("Btn", {0, 0}, {100, 100});
    auto* btn = go->AddComponent<Button>();
    // With no fade the tint reaches its final colour at once; otherwise each check would read a
    // colour somewhere between two states.
    btn->colors.fadeDuration = 0.f;
    auto* img = go->GetComponent<Image>();
    Move(Px({0, 0}));
    EXPECT_EQ(img->canvasRendererColor(), btn->colors.highlightedColor);
    Press(Px({0, 0}));
    EXPECT_EQ(img->canvasRendererColor(), btn->colors.pressedColor);
    Release(Px({0, 0}));
    // Moving away ends the hover, but the earlier press left the button selected, and a selected
    // button shows the highlighted colour too.
    Move(Px({500, 0}));
    EXPECT_EQ(img->canvasRendererColor(), btn->colors.highlightedColor) << "still selected";
    // The button is moved under a group so that its state comes from a parent. Both are centred on
    // the origin, so the presses below still land on the button.
    go->transform()->SetParent(Box("Group", {0, 0}, {100, 100})->transform(), false);
    auto* group = go->transform()->parent()->gameObject()->AddComponent<CanvasGroup>();
    group->SetInteractable(false);
    // No frame runs between the call and the check: the change of the group must reach the
    // button's tint immediately.
    EXPECT_EQ(img->canvasRendererColor(), btn->colors.disabledColor);
    int clicks = 0;
    btn->onClick.Add(this, "count", [&] { ++clicks; });
    Press(Px({0, 0}));
    Release(Px({0, 0}));
    EXPECT_EQ(clicks, 0);
}

TEST_F(EventsTest, LayoutHandlersAreFoundByNameOnTheWidgetOrAbove) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error, "UI: no handler 'NoSuchHandler' above");
    GameObject* panel = Box("Panel", {0, 0}, {400, 400});
    auto* owner = panel->AddComponent<Panel>();
    GameObject* go = Target("Ok", {0, 0}, {100, 100}, panel);
    auto* btn = go->AddComponent<Button>();
    // "OnOK" is the operation registered for Panel above and is found on the button's parent. No
    // object from the button upwards offers the second name, so that one ends in the logged error.
    btn->onClickCalls.names = {"OnOK", "NoSuchHandler"};
    Log::Capture log;
    Press(Px({0, 0}));
    Release(Px({0, 0}));
    // The first name runs exactly once, whatever becomes of the unknown name after it.
    EXPECT_EQ(owner->oks, 1);
    EXPECT_TRUE(log.Contains("no handler 'NoSuchHandler'"));
}

TEST_F(EventsTest, TogglesOfAGroupKeepExactlyOneOn) {
    GameObject* groupGo = Box("Group", {0, 0}, {600, 100});
    auto* group = groupGo->AddComponent<ToggleGroup>();
    std::vector<Toggle*> toggles;
    // One counter per toggle, raised on every change in either direction.
    std::vector<int> changes(3, 0);
    for (int i = 0; i < 3; ++i) {
        GameObject* t = Target("T" + std::to_string(i), {-200.f + 200.f * i, 0}, {100, 100}, groupGo);
        auto* tog = t->AddComponent<Toggle>();
        // The index is captured by value because the loop variable moves on; the counters are
        // captured by reference so that the test sees them rise. The listener is added before the
        // toggle joins the group, so a change caused by joining would be counted as well.
        tog->onValueChanged.Add(this, "c", [&changes, i](bool) { ++changes[i]; });
        tog->SetGroup(group);
        toggles.push_back(tog);
    }
    toggles[0]->SetIsOn(true);
    Press(Px({200, 0}));
    Release(Px({200, 0}));
    EXPECT_FALSE(toggles[0]->isOn());
    EXPECT_TRUE(toggles[2]->isOn());
    // Toggle 0 changes twice, on by SetIsOn and off when toggle 2 takes over. Toggle 1 never
    // changes, and toggle 2 changes once, by the click at x = 200.
    EXPECT_EQ(changes, (std::vector<int>{2, 0, 1}));
    // Clicking the one that is on does not switch it off.
    Press(Px({200, 0}));
    Release(Px({200, 0}));
    EXPECT_TRUE(toggles[2]->isOn());
    // With this set, the same click that had no effect before may leave the group with nothing on.
    group->allowSwitchOff = true;
    Press(Px({200, 0}));
    Release(Px({200, 0}));
    EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(EventsTest, SliderFollowsThePointerAndRoundsWholeNumbers) {
    GameObject* go = Target("Slider", {0, 0}, {200, 20});
    auto* s = go->AddComponent<Slider>();
    s->minValue = 0;
    s->maxValue = 10;
    s->wholeNumbers = true;
    std::vector<float> seen;
    s->onValueChanged.Add(this, "v", [&](float v) { seen.push_back(v); });
    // The slider runs from -100 to 100 for values 0 to 10, so one step is 20 wide. The press lands
    // at 3.4 and is rounded to 3, before any drag.
    Press(Px({-100 + 20 * 3.4f, 0}));
    EXPECT_FLOAT_EQ(s->value(), 3.f);
    // (60 + 100) / 20 = 8, an exact step.
    Move(Px({60, 0}));
    EXPECT_FLOAT_EQ(s->value(), 8.f);
    // Far past the right end, where the value stops at maxValue. The drag goes on although the
    // pointer has left the slider.
    Move(Px({500, 0}));
    EXPECT_FLOAT_EQ(s->value(), 10.f);
    Release(Px({500, 0}));
    // One call per new value: the release at the same place adds none.
    EXPECT_EQ(seen, (std::vector<float>{3, 8, 10}));
}

class ScrollTest : public EventsTest {
protected:
    void SetUp() override {
        // The base set-up comes first, since Target needs the fixture to be ready.
        EventsTest::SetUp();
        view = Target("View", {0, 0}, {200, 200});
        view->AddComponent<Mask>();
        scroll = view->AddComponent<ScrollRect>();
        scroll->horizontal = false;
        GameObject* c = Box("Content", {0, 0}, {200, 1000}, view);
        auto* rt = c->GetComponent<RectTransform>();
        // The content hangs from the view's top edge and stretches across it, with its pivot at
        // its own top. So anchoredPosition.y is the distance scrolled: 0 shows the top, and 1000 -
        // 200 = 800 shows the bottom.
        rt->anchorMin = {0, 1};
        rt->anchorMax = {1, 1};
        rt->pivot = {0.5f, 1};
        // Between stretched anchors the x value is added to the view's width, so 0 gives 200 and a
        // value of 200 would give 400. The y value is the full height, because both anchors share
        // the same y.
        rt->sizeDelta = {0, 1000};
        scroll->content = rt;
    }
    GameObject* view = nullptr;
    ScrollRect* scroll = nullptr;
};

TEST_F(ScrollTest, DragMovesTheContentAndInertiaCarriesItOn) {
    Press(Px({0, 0}));
    for (int i = 1; i <= 5; ++i) Move(Px({0, 20.f * i}));
    float afterDrag = scroll->content->anchoredPosition.y;
    // The drag starts at the first move past the threshold (y = 20); from there the content follows.
    EXPECT_NEAR(afterDrag, 100.f - 20.f, 1e-3);
    // Released where the last move ended, so any later movement comes from inertia and not from
    // the pointer.
    Release(Px({0, 100}));
    Frame(10);
    EXPECT_GT(scroll->content->anchoredPosition.y, afterDrag + 5.f) << "inertia";
    Frame(400);
    EXPECT_EQ(scroll->velocity(), glm::vec2(0.f)) << "deceleration stops it";
}

TEST_F(ScrollTest, ElasticContentSpringsBackAndClampedNeverLeaves) {
    // Dragging down past the top end: the content overshoots while held, then returns.
    Press(Px({0, 0}));
    for (int i = 1; i <= 4; ++i) Move(Px({0, -30.f * i}));
    EXPECT_LT(scroll->content->anchoredPosition.y, 0.f);
    EXPECT_GT(scroll->content->anchoredPosition.y, -110.f) << "overshoot is damped";
    Release(Px({0, -120}));
    Frame(80);
    EXPECT_NEAR(scroll->content->anchoredPosition.y, 0.f, 0.5f);

    scroll->movementType = ScrollRect::MovementType::Clamped;
    Press(Px({0, 0}));
    // This small move only gets the drag started. The next one asks for nearly 2000 of travel, and
    // the clamp has to stop the content at 800.
    Move(Px({0, 20}));
    Move(Px({0, 2000}));
    EXPECT_NEAR(scroll->content->anchoredPosition.y, 800.f, 1e-2) << "1000 of content in a 200 view";
    Release(Px({0, 2000}));
    Frame(20);
    // Inertia must not carry clamped content past the end after the release either.
    EXPECT_LE(scroll->content->anchoredPosition.y, 800.f + 1e-2);
    EXPECT_NEAR(scroll->normalizedPosition().y, 0.f, 1e-3) << "the bottom end is showing";
}

TEST_F(ScrollTest, MaskClipsDrawingAndHitsOfTheContent) {
    GameObject* item = Target("Item", {0, -500}, {100, 100}, scroll->content->gameObject());
    auto* rec = item->AddComponent<Recorder>();
    // Item's centre lies 500 below the content's top, outside the 200-high view.
    Press(Px({0, -400}));
    Release(Px({0, -400}));
    EXPECT_TRUE(rec->log.empty());
    auto batches = UISystem::Instance().BuildBatches();
    // Looks for at least one batch cut to the view. The view's lower edge is at 360 - 100 = 260 on
    // the screen, and w holds the height, 200. A batch may have no clip rectangle, so that is
    // tested before reading it.
    bool clipped = false;
    for (auto& b : batches)
        if (b.clipRect) clipped = clipped || (b.clipRect->w == 200.f && b.clipRect->y == 260.f);
    EXPECT_TRUE(clipped);
}

}  // namespace
