#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"

using namespace engine;
using uitest::UiFixture;

namespace {

// An on-screen stick stand-in: records presses and drags with the finger that made them.
class Pad : public MonoBehaviour, public IPointerDownHandler, public IPointerUpHandler, public IBeginDragHandler,
            public IDragHandler, public IEndDragHandler {
public:
    std::vector<std::string> log;
    glm::vec2 lastDrag{0.f};
    void OnPointerDown(PointerEventData& e) override { log.push_back("down" + std::to_string(e.pointerId)); }
    void OnPointerUp(PointerEventData& e) override { log.push_back("up" + std::to_string(e.pointerId)); }
    void OnBeginDrag(PointerEventData& e) override { log.push_back("begin" + std::to_string(e.pointerId)); }
    void OnDrag(PointerEventData& e) override { lastDrag = e.position; }
    void OnEndDrag(PointerEventData& e) override { log.push_back("end" + std::to_string(e.pointerId)); }
};

class MultiTouchTest : public UiFixture {};

TEST_F(MultiTouchTest, AStickIsHeldWhileAButtonIsTapped) {
    GameObject* stick = Box("Stick", {-400, -150}, {300, 300});
    stick->AddComponent<Image>();
    auto* pad = stick->AddComponent<Pad>();
    GameObject* attack = Box("Attack", {450, -200}, {160, 160});
    attack->AddComponent<Image>();
    auto* button = attack->AddComponent<Button>();
    int clicks = 0;
    button->onClick.Add(this, "click", [&] { ++clicks; });

    // Finger 1 holds the stick and drags it to the right, frame by frame.
    glm::vec2 f1 = Px({-400, -150});
    ScriptedInput::PressTouch(1, f1);
    Frame();
    for (int i = 0; i < 4; ++i) {
        f1.x += 20;
        ScriptedInput::MoveTouch(1, f1);
        Frame();
    }
    // Finger 2 taps the attack button while the stick stays held and keeps moving.
    ScriptedInput::PressTouch(2, Px({450, -200}));
    f1.x += 20;
    ScriptedInput::MoveTouch(1, f1);
    Frame();
    ScriptedInput::ReleaseTouch(2, Px({452, -200}));
    Frame();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(pad->lastDrag, f1) << "the stick kept following finger 1";
    EXPECT_NE(EventSystem::current()->touchPointerData(1), nullptr);
    EXPECT_EQ(EventSystem::current()->touchPointerData(2), nullptr) << "a lifted finger leaves no pointer";

    ScriptedInput::ReleaseTouch(1, f1);
    Frame();
    Frame();
    EXPECT_EQ(pad->log, (std::vector<std::string>{"down1", "begin1", "up1", "end1"}));
    EXPECT_EQ(clicks, 1);

    // Two fingers on the same button: each release is its own pointer's; only a press and release by
    // one finger clicks.
    ScriptedInput::PressTouch(1, Px({450, -200}));
    Frame();
    ScriptedInput::PressTouch(2, Px({-400, -150}));
    Frame();
    ScriptedInput::ReleaseTouch(2, Px({450, -200}));  // finger 2 pressed the stick, lifted over the button
    Frame();
    EXPECT_EQ(clicks, 1);
    ScriptedInput::ReleaseTouch(1, Px({450, -200}));
    Frame();
    EXPECT_EQ(clicks, 2);
}

}  // namespace
