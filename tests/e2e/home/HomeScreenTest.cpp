// The home screen reached from the title: its gold, its buttons in order and the daily award.
#include <vector>

#include "HomeFixture.h"
#include "hero/HeroData.h"
#include "ui/UIGetGold.h"

using namespace Tamble;
using hometest::HomeFixture;

namespace {

// Checks the home screen's gold and its two button rows by coming in through the title, then
// comparing the window, the live record and the save file. Rows are read as child names in order;
// a missing layout reads as an empty row, and children already marked for destruction are left
// out, so a button on its way out does not count as shown. Hiding and showing the window makes it
// work out the rows again for the current record and clock.
std::vector<std::string> ChildNames(engine::Transform* layout) {
    std::vector<std::string> out;
    if (!layout) return out;
    for (engine::Transform* c : layout->children())
        if (!c->gameObject()->IsDestroying()) out.push_back(c->gameObject()->name);
    return out;
}

using Names = std::vector<std::string>;

}  // namespace

TEST_F(HomeFixture, TheTitleLeadsHomeWhereTheDailyAwardPaysOnceADay) {
    ASSERT_NO_FATAL_FAILURE(ComeHome([](Game& g) { g.set_gold(1800); }));
    Home* home = Home::Instance();
    EXPECT_EQ(TextOf(home, "tambleGold"), "1800");
    // No leaderboard module on this platform: four buttons in the row.
    EXPECT_EQ(ChildNames(home->m_BtnLayoutH.get()), (Names{"Talent", "Cards", "Achievement", "Shop"}));
    EXPECT_EQ(TextOf(Child(home, "Talent"), "Text"), L("天赋"));
    ASSERT_EQ(ChildNames(home->m_BtnLayoutV.get()), (Names{"Awards"}));

    Tap(Child(home, "Awards"));
    // 1800 plus the award of 200 gives 2000, which the label and the save file must match.
    EXPECT_EQ(game().gold(), 2000);
    EXPECT_EQ(TextOf(home, "tambleGold"), "2000");
    UIGetGold* popup = UIGetGold::Instance();
    ASSERT_TRUE(popup->IsVisible());
    EXPECT_EQ(popup->m_Cnt->text(), "200");
    EXPECT_EQ(popup->m_Tip->text(), L("获得每日奖励"));
    EXPECT_TRUE(ChildNames(home->m_BtnLayoutV.get()).empty());
    // Read while the popup is still open, so the award must be saved at the tap, not at the
    // popup's closing.
    const auto saved = Saved();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->gold(), 2000);
    EXPECT_EQ(saved->dailyAwardCnt, 1);
    EXPECT_EQ(saved->lastDailyAwardTime.value_or(""), "2026-03-14");
    Tap(Child(popup, "Close"));
    EXPECT_FALSE(popup->IsVisible());

    // A second visit the same day: no award button.
    home->Hide();
    home->Show();
    Frames(1);
    EXPECT_TRUE(ChildNames(home->m_BtnLayoutV.get()).empty());
    EXPECT_EQ(ChildNames(home->m_BtnLayoutH.get()).size(), 4u) << "the row is filled anew at every show";
}

// Dates compare as text, for equality only; the seventh award is the last.
TEST_F(HomeFixture, TheAwardButtonFollowsTheDateAndTheCount) {
    ASSERT_NO_FATAL_FAILURE(ComeHome());
    struct Case {
        const char* what;
        int count;
        std::optional<std::string> last;
        engine::DateTime now;
        bool shown;
    };
    // The last two rows share an old date, so only the count decides: 6 still shows the button, 7
    // does not.
    const Case cases[] = {
        {"never claimed", 0, std::nullopt, kDay, true},
        {"claimed today", 3, "2026-03-14", kDay, false},
        {"claimed at 23:59, now after midnight", 3, "2026-03-14", {2026, 3, 15, 0, 0, 1, 0}, true},
        {"the device date set back", 3, "2026-03-14", {2026, 3, 10, 9, 0, 0, 0}, true},
        {"six awards taken", 6, "2026-03-01", kDay, true},
        {"seven awards taken", 7, "2026-03-01", kDay, false},
    };
    Home* home = Home::Instance();
    for (const Case& c : cases) {
        // The record and the clock must be set before Show, which decides on the button.
        game().dailyAwardCnt = c.count;
        game().lastDailyAwardTime = c.last;
        engine::Time::SetNow(c.now);
        home->Hide();
        home->Show();
        Frames(1);
        EXPECT_EQ(!ChildNames(home->m_BtnLayoutV.get()).empty(), c.shown) << c.what;
    }
}
