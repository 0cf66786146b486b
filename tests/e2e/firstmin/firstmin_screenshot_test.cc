// The first room under xvfb: the weapon skill's tutorial bubble shows whole on the screen beside its
// button, with its text drawn; the empty trinket slot draws nothing over the room; the weapon skill's
// cooldown mask is round like its button; once the room is paused, the pause window's dimming lies
// over the bubble.
#include <gtest/gtest.h>

#include <filesystem>
#include <glm/vec2.hpp>
#include <map>
#include <string>

#include "tests/e2e/PngRegion.h"
#include "tests/e2e/XvfbRun.h"

namespace {

namespace fs = std::filesystem;

// Mean brightness of a rectangle as the runner prints it (origin bottom left), 0 to 255.
double Brightness(const e2e::PngRegion& img, glm::vec4 r) {
    double sum = 0;
    int n = 0;
    for (int y = img.h - int(r.w); y < img.h - int(r.y); ++y)
        for (int x = int(r.x); x < int(r.z); ++x) {
            const unsigned char* p = img.at(x, y);
            sum += (p[0] + p[1] + p[2]) / 3.0;
            ++n;
        }
    return n ? sum / n : 0;
}

TEST(FirstMinutesScreenshot, TheWeaponSkillBubbleShowsWholeAndUnderThePauseWindow) {
    if (!e2e::HasXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    const fs::path dir = e2e::ShotFolder("firstminshot");
    const fs::path shot = dir / "room.png", cooling = dir / "room-cooldown.png",
                   paused = dir / "room-paused.png", points = dir / "points.txt";
    ASSERT_TRUE(e2e::RunInXvfb(FIRSTMIN_SHOT_EXE, "--screenshot " + shot.string(), dir))
        << "runner failed, see " << dir / "log.txt";
    std::map<std::string, glm::vec4> at = e2e::ReadRects(points);
    for (const char* name : {"bubble", "button", "trinket", "panel"}) ASSERT_TRUE(at.count(name)) << name;
    e2e::PngRegion room, cool, pause;
    ASSERT_TRUE(room.Load(shot.string()) && cool.Load(cooling.string()) && pause.Load(paused.string()));
    ASSERT_EQ(room.w, 1280);
    const glm::vec4 b = at["bubble"], button = at["button"];
    EXPECT_GE(b.x, 0.f);
    EXPECT_LE(b.z, 1280.f) << "the bubble runs off the right edge";
    EXPECT_GE(b.y, 0.f);
    EXPECT_LE(b.w, 720.f);
    EXPECT_LT(b.z, (button.x + button.z) * 0.5f) << "the bubble stands left of its button";
    EXPECT_GT(b.z, button.x - 60.f) << "the bubble stands by its button";
    // The box is drawn, and the text on it: many pixels far from the box's own colour.
    const unsigned char* box = room.at(int(b.x) + 4, room.h - int(b.y) - 4);
    const int text = room.CountInRect(b, 6, e2e::FarFrom(box));
    EXPECT_GT(text, e2e::Area(b) / 40) << "no text on the bubble";
    EXPECT_LT(text, e2e::Area(b) * 3 / 4) << "no box behind the text";
    // The empty trinket slot is as dark as the room just left of it: no faint square over the room.
    const glm::vec4 t = at["trinket"], left(t.x - (t.z - t.x), t.y, t.x, t.w);
    EXPECT_NEAR(Brightness(room, t), Brightness(room, left), 8.0) << "the empty trinket slot shows a frame";
    // Cooling down, the mask darkens the round button's middle, not the corners of its square.
    const glm::vec2 mid((button.x + button.z) * 0.5f, (button.y + button.w) * 0.5f);
    const float q = (button.z - button.x) * 0.12f;
    const glm::vec4 centre(mid.x - q, mid.y - q, mid.x + q, mid.y + q);
    const glm::vec4 corner(button.x + 1, button.y + 1, button.x + 1 + q, button.y + 1 + q);
    EXPECT_LT(Brightness(cool, centre), Brightness(room, centre) * 0.8) << "no cooldown mask on the button";
    EXPECT_NEAR(Brightness(cool, corner), Brightness(room, corner), 6.0) << "the cooldown mask is square";
    // Paused: the dimming covers the bubble, so it is much darker than before.
    const double before = Brightness(room, b), after = Brightness(pause, b);
    EXPECT_LT(after, before * 0.75) << "the bubble is drawn over the pause window: " << before << " -> "
                                    << after;
    std::printf("screenshots: %s %s\n", shot.string().c_str(), paused.string().c_str());
}

}  // namespace
