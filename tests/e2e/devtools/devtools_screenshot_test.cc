// The settings window and the developer panel under xvfb: the runner writes both pictures with the
// rectangles to check; the contact text, the cloud-save buttons, the panel's buttons and its tab must each
// show something besides their background (a blank area fails).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <glm/vec4.hpp>
#include <map>
#include <string>

#include "tests/e2e/PngRegion.h"
#include "tests/e2e/XvfbRun.h"

namespace {

namespace fs = std::filesystem;

// Pixels of a rectangle (bottom-left origin) far from `bg` in colour.
int Distinct(const e2e::PngRegion& img, glm::vec4 r, const unsigned char* bg, int margin = 2) {
    return img.CountInRect(r, margin, e2e::FarFrom(bg));
}

class DevToolsScreenshot : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!e2e::HasXvfb()) return;
        dir = e2e::ShotFolder("devtoolsshot");
        ran = e2e::RunInXvfb(DEVTOOLS_SHOT_EXE, "--dev --screenshot " + (dir / "setting.png").string(), dir,
                             "rects.txt");
        rect = e2e::ReadRects(dir / "rects.txt");
        setting.Load((dir / "setting.png").string());
        panel.Load((dir / "setting_panel.png").string());
    }
    void SetUp() override {
        if (!e2e::HasXvfb()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(ran) << "runner failed, see " << dir / "log.txt";
        ASSERT_EQ(setting.w, 1280);
        ASSERT_EQ(panel.w, 1280);
    }
    static inline fs::path dir;
    static inline bool ran = false;
    static inline e2e::PngRegion setting, panel;
    static inline std::map<std::string, glm::vec4> rect;
};

TEST_F(DevToolsScreenshot, TheSettingsWindowShowsTheContactTextAndTheCloudSaveButtons) {
    ASSERT_TRUE(rect.count("settingPanel") && rect.count("contact") && rect.count("saveNode"));
    const glm::vec4 p = rect["settingPanel"];
    const unsigned char* bg = setting.at(int(p.x) + 6, setting.h - int(p.w) + 6);
    EXPECT_GT(Distinct(setting, rect["contact"], bg), e2e::Area(rect["contact"]) / 100)
        << "the contact text is blank";
    EXPECT_GT(Distinct(setting, rect["saveNode"], bg), e2e::Area(rect["saveNode"]) / 10)
        << "no cloud-save buttons";
    std::printf("screenshot: %s\n", (dir / "setting.png").string().c_str());
}

TEST_F(DevToolsScreenshot, TheDeveloperPanelShowsItsFirstPageAndItsTab) {
    ASSERT_TRUE(rect.count("frame") && rect.count("page0") && rect.count("tabs"));
    const glm::vec4 f = rect["frame"];
    const unsigned char* bg = panel.at(int(f.x) + 6, panel.h - int(f.w) + 6);
    EXPECT_GT(Distinct(panel, rect["page0"], bg), e2e::Area(rect["page0"]) / 10) << "page 0 has no buttons";
    EXPECT_GT(Distinct(panel, rect["tabs"], bg), e2e::Area(rect["tabs"]) / 20) << "no tab";
    std::printf("screenshot: %s\n", (dir / "setting_panel.png").string().c_str());
}

}  // namespace
