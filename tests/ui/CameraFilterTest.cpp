/*
 * Shows the camera filter window under different current scene rows and checks that the mask's
 * alpha follows the row's bundle name. The row reaches the window through the static pointer
 * SceneManager::sTbl_cur, which the tests aim at local variables.
 */
#include <gtest/gtest.h>

#include "UiGameSupport.h"
#include "dungeon/SceneManager.h"
#include "ui/UICameraFilter.h"

namespace {

using namespace Tamble;

class CameraFilterTest : public uigame::UiGameFixture {
protected:
    // Clears the pointer even when an assertion ends the test early, as the row it points at is
    // gone by then.
    void TearDown() override {
        SceneManager::sTbl_cur = nullptr;
        UiGameFixture::TearDown();
    }
};

TEST_F(CameraFilterTest, ThreeSceneFamiliesGetALighterOverlayChosenWhenItIsShown) {
    auto* filter = LoadWindow<UICameraFilter>("UICameraFilter");
    ASSERT_TRUE(filter && filter->m_Mask);
    const float laidOutRed = filter->m_Mask->color().r;
    struct Case {
        const char* bundle;  // nullptr: no current scene row
        float alpha;
    };
    // The row scene/xue2 expects 1, so the bundle name has to match as a whole and not by its
    // beginning.
    const Case cases[] = {{"scene/xue", 0.588f}, {"scene/shamo", 0.588f}, {"scene/satan", 0.588f},
                          {"scene/home", 1.f},   {"scene/xue2", 1.f},     {nullptr, 1.f}};
    for (const Case& c : cases) {
        Table::SCENE row;
        if (c.bundle) row.set_bundle_name(c.bundle);
        SceneManager::sTbl_cur = c.bundle ? &row : nullptr;
        // Hiding first matters: the alpha is chosen when the window goes from hidden to shown.
        filter->Hide();
        filter->Show();
        EXPECT_FLOAT_EQ(filter->m_Mask->color().a, c.alpha) << (c.bundle ? c.bundle : "no row");
        EXPECT_FLOAT_EQ(filter->m_Mask->color().r, laidOutRed) << "only the alpha changes";
        SceneManager::sTbl_cur = nullptr;
    }
    // A show while visible keeps the alpha chosen at the last show.
    Table::SCENE snow;
    snow.set_bundle_name("scene/xue");
    SceneManager::sTbl_cur = &snow;
    filter->Hide();
    filter->Show();
    Table::SCENE other;
    other.set_bundle_name("scene/home");
    SceneManager::sTbl_cur = &other;
    // Choosing again here would give 1 for scene/home.
    filter->Show();
    EXPECT_FLOAT_EQ(filter->m_Mask->color().a, 0.588f);
}

}  // namespace
