/*
 * Checks the horizontal insets that keep a panel clear of screen cut-outs, and the opposite shift
 * that lets a full-width child reach the screen edges again. Most cases call the two static Match
 * functions with a made-up safe area, so no real device data is needed. Panel and child are
 * separate root objects here, and each converts pixels to units by its own height. The last test
 * adds the components themselves and expects them to leave the layout alone.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "ui/ScreenMatch.h"

using namespace Tamble;

namespace {

struct MatchCase {
    const char* name;
    SafeAreaInput in;
    // Switches off the panel's adaptation only; the child's Match does not take it.
    bool force;
    float anchorMaxX;
    glm::vec2 childMin, childMax;  // the child's offsets before
    glm::vec2 panelMin, panelMax;  // the panel's offsets after, when it is adapted
    glm::vec2 childMinAfter, childMaxAfter;
};

class ScreenMatchTest : public ::testing::Test {
protected:
    // The engine is a single shared instance, so it is reset on both sides of a test to keep
    // objects from leaking into the next one.
    void SetUp() override { engine::Engine::Instance().Reset(); }
    void TearDown() override { engine::Engine::Instance().Reset(); }
};

TEST_F(ScreenMatchTest, InsetsFollowTheSafeArea) {
    // Pixels become units by the rect's height over the screen's: a 100 pixel cut-out on a 1080
    // high screen is 100 * 720 / 1080 = 66.67 units in a 720 high panel.
    const float u = 100.f * 720.f / 1080.f;  // 66.67 units
    // The right inset is what the width leaves over: 2400 - 100 - 2200 = 100 pixels here, and 2400
    // - 100 - 2300 = 0 in the next input.
    const SafeAreaInput notched{{100, 0, 2200, 1080}, true, 2400, 1080};
    const SafeAreaInput leftOnly{{100, 0, 2300, 1080}, true, 2400, 1080};
    const SafeAreaInput whole{{0, 0, 2400, 1080}, false, 2400, 1080};
    const MatchCase cases[] = {
        {"notch on both sides", notched, false, 1.f, {0, 0}, {0, 0}, {u, 0}, {-u, 0}, {-u, 0}, {u, 0}},
        {"left cut-out only", leftOnly, false, 1.f, {0, 0}, {0, 0}, {u, 0}, {0, 0}, {-u, 0}, {0, 0}},
        {"child keeps its own offsets and vertical ones", notched, false, 1.f, {10, 5}, {-10, -5}, {u, 0}, {-u, 0},
         {10 - u, 5}, {-10 + u, -5}},
        {"child anchored at the middle", notched, false, 0.5f, {0, 0}, {0, 0}, {u, 0}, {-u, 0}, {0, 0}, {0, 0}},
        {"forced off", notched, true, 1.f, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {-u, 0}, {u, 0}},
        {"whole screen", whole, false, 1.f, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        engine::GameObject* panel = engine::GameObject::Create("Panel");
        engine::RectTransform* prt = engine::RectTransform::Ensure(panel);
        prt->anchorMin = {0, 0};
        // Both anchors sit in one corner, so sizeDelta alone sets the size and the height is
        // exactly 720 without a parent.
        prt->anchorMax = {0, 0};
        prt->sizeDelta = {1280, 720};
        const glm::vec2 panelMinBefore = prt->offsetMin(), panelMaxBefore = prt->offsetMax();
        ScreenMatch::Match(*prt, c.in, c.force);
        // Adapted offsets are set, not added to the old ones: x becomes the inset and y becomes 0.
        // Otherwise both offsets must come back exactly as they were.
        if (!c.force && c.in.needMatch) {
            EXPECT_NEAR(prt->offsetMin().x, c.panelMin.x, 1e-3f);
            EXPECT_NEAR(prt->offsetMax().x, c.panelMax.x, 1e-3f);
            EXPECT_EQ(prt->offsetMin().y, 0.f);
            EXPECT_EQ(prt->offsetMax().y, 0.f);
        } else {
            EXPECT_EQ(prt->offsetMin(), panelMinBefore);
            EXPECT_EQ(prt->offsetMax(), panelMaxBefore);
        }

        engine::GameObject* child = engine::GameObject::Create("Child");
        engine::RectTransform* crt = engine::RectTransform::Ensure(child);
        // The child's own height (720 units) decides its scale.
        crt->anchorMin = {0, 0};
        // The right anchor decides whether the child is widened: at 1 it moves out by the insets,
        // at 0.5 it stays as it is.
        crt->anchorMax = {c.anchorMaxX, 0};
        crt->SetOffsetMin(c.childMin);
        // The top follows from the bottom offset to keep the height at 720; in the case with a
        // bottom of 5 it is 725.
        crt->SetOffsetMax({c.childMax.x, c.childMin.y + 720});
        const glm::vec2 maxBefore = crt->offsetMax();
        ScreenMatchChildFull::Match(*crt, c.in);
        EXPECT_NEAR(crt->offsetMin().x, c.childMinAfter.x, 1e-3f);
        EXPECT_NEAR(crt->offsetMax().x, c.childMaxAfter.x, 1e-3f);
        EXPECT_EQ(crt->offsetMin().y, c.childMin.y);
        EXPECT_EQ(crt->offsetMax().y, maxBefore.y);
        // Destroyed at once, as no frame runs between the cases.
        engine::DestroyImmediate(panel);
        engine::DestroyImmediate(child);
    }
}

TEST_F(ScreenMatchTest, WithoutAServiceManagerNothingMoves) {
    engine::GameObject* go = engine::GameObject::Create("Panel");
    engine::RectTransform* rt = engine::RectTransform::Ensure(go);
    // Offsets other than zero, so a component that reset them instead of leaving them would be
    // noticed. No frame runs, so this covers what adding the components does.
    rt->SetOffsetMin({3, 4});
    rt->SetOffsetMax({-3, -4});
    go->AddComponent<ScreenMatch>();
    go->AddComponent<ScreenMatchChildFull>();
    EXPECT_EQ(rt->offsetMin(), glm::vec2(3, 4));
    EXPECT_EQ(rt->offsetMax(), glm::vec2(-3, -4));
}

}  // namespace
