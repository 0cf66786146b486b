// The hero window over the home screen: the hero list, buying and levelling for gold, and the start of a
// run with its seed, back home at its end.
#include <vector>

#include "HomeFixture.h"
#include "app/CharLevelData.h"
#include "app/state/DungeonState.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/ui/PreviewStage.h"
#include "framework/gameplay/random/GameRandom.h"
#include "hero/HeroData.h"
#include "menus/CharUpgrade.h"
#include "tests/support/LogRule.h"

using namespace Tamble;
using hometest::HomeFixture;

namespace {

// Answers every whole-number draw with one value and keeps the bounds asked for.
class DrawRecorder : public engine::IRandom {
public:
    std::vector<std::pair<int, int>> ranges;
    int Range(int lo, int hi) override {
        ranges.emplace_back(lo, hi);
        return 1234567;
    }
    float Range(float lo, float) override { return lo; }
    float value() override { return 0.f; }
    void Seed(std::uint64_t) override {}
};

constexpr uint32_t kSword = 100001, kStaff = 100002, kGreatSword = 100003;  // the last costs 2000

class HeroWindowTest : public HomeFixture {
protected:
    CharUpgrade* OpenHeroWindow() {
        // What walking into the home scene's exit does.
        Home::Instance()->ShowFight();
        Frames(2);
        CharUpgrade* w = CharUpgrade::Instance();
        EXPECT_TRUE(w->IsVisible());
        return w;
    }
    engine::GameObject* Cell(uint32_t id) {
        return Child(CharUpgrade::Instance(), "Char_" + std::to_string(id));
    }
    void Select(uint32_t id) {
        Tap(Cell(id));
        ASSERT_TRUE(CharUpgrade::Instance()->htbl_sel);
        ASSERT_EQ(CharUpgrade::Instance()->htbl_sel->id(), id);
    }
    static CharLevelData* Owned(const std::shared_ptr<Game>& g, uint32_t id) {
        for (const auto& c : g->charLevelDataList)
            if (c && c->id == id) return c.get();
        return nullptr;
    }
    void TapUpgrade() { Tap(Child(CharUpgrade::Instance(), "UpgradeBtn")); }
    static int Stars() {
        int n = 0;
        for (engine::Transform* c : CharUpgrade::Instance()->LevStarGrid->children())
            if (c->gameObject()->activeSelf() && !c->gameObject()->IsDestroying()) ++n;
        return n;
    }
};

}  // namespace

TEST_F(HeroWindowTest, HeroesAreListedFreeFirstThenByPriceAndTheSelectedOneIsShown) {
    ASSERT_NO_FATAL_FAILURE(ComeHome());
    CharUpgrade* w = OpenHeroWindow();
    std::vector<std::string> cells;
    for (engine::Transform* c : w->CharGrid->children())
        if (c->gameObject()->activeSelf()) cells.push_back(c->gameObject()->name);
    // The pet row never shows.
    EXPECT_EQ(cells, (std::vector<std::string>{"Char_100001", "Char_100002", "Char_100003"}));
    // The record's hero is selected on opening: the sword hero at level 0.
    ASSERT_TRUE(w->htbl_sel);
    EXPECT_EQ(w->htbl_sel->id(), kSword);
    EXPECT_EQ(TextOf(w, "hp"), "24");
    EXPECT_EQ(TextOf(w, "crit"), "5%");
    EXPECT_FLOAT_EQ(w->hp_bar->value(), 2.4f);
    EXPECT_FLOAT_EQ(w->atk_bar->value(), 0.2f);
    EXPECT_EQ(TextOf(w, "upgradeText"), L("升 级"));
    EXPECT_EQ(TextOf(w, "UpgradeCount"), "300");
    EXPECT_TRUE(w->startBtn->activeSelf());
    // Not owned: grey icon, no start button, its price.
    auto* greatIcon = FindChildComponent<engine::Image>(Cell(kGreatSword), "Icon");
    EXPECT_TRUE(greatIcon->material);
    ASSERT_NO_FATAL_FAILURE(Select(kGreatSword));
    EXPECT_FALSE(w->startBtn->activeSelf());
    EXPECT_EQ(TextOf(w, "upgradeText"), L("购 买"));
    EXPECT_EQ(TextOf(w, "UpgradeCount"), "2000");
    EXPECT_EQ(TextOf(w, "hp"), "28");
    // Its model arrives on the preview stage and only the selected model is shown.
    ASSERT_GT(RunUntil([w] { return w->modelGO.get() != nullptr; }, 60), 0);
    EXPECT_EQ(w->modelGO->transform()->parent(), w->stage()->anchor());
    EXPECT_EQ(w->modelGO->layer, CharUpgrade::kPreviewLayer);
    EXPECT_EQ(w->posImage->renderTexture, w->stage()->texture());
    w->Hide();
    EXPECT_TRUE(w->dicModels.empty());
}

TEST_F(HeroWindowTest, BuyingTheHeroWithExactlyItsPriceLeavesNoGoldAndSavesItsLevel) {
    ASSERT_NO_FATAL_FAILURE(ComeHome([](Game& g) { g.set_gold(1999); }));
    CharUpgrade* w = OpenHeroWindow();
    ASSERT_NO_FATAL_FAILURE(Select(kGreatSword));
    TapUpgrade();
    EXPECT_EQ(Toast(), L("坦布币不足"));
    EXPECT_EQ(game().gold(), 1999);
    EXPECT_FALSE(Owned(Game::current(), kGreatSword));
    HideToast();

    game().set_gold(2000);
    TapUpgrade();
    EXPECT_EQ(Toast(), L("购买成功"));
    EXPECT_EQ(game().gold(), 0);
    EXPECT_EQ(TextOf(w, "gold"), "0");
    const auto saved = Saved();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->gold(), 0);
    CharLevelData* record = Owned(saved, kGreatSword);
    ASSERT_TRUE(record) << "the bought hero is in the save file";
    EXPECT_EQ(record->level, 0);
    // Owned now: level 0's stats and upgrade price, no star, the start button, a coloured icon.
    EXPECT_EQ(TextOf(w, "upgradeText"), L("升 级"));
    EXPECT_EQ(TextOf(w, "UpgradeCount"), "300");
    EXPECT_EQ(Stars(), 0);
    EXPECT_TRUE(w->startBtn->activeSelf());
    EXPECT_FALSE(FindChildComponent<engine::Image>(Cell(kGreatSword), "Icon")->material);
}

TEST_F(HeroWindowTest, UpgradesPayTheLevelsPriceAndStopAtTheLastRow) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected1(engine::LogLevel::Error, "has no HERO row for its level");
    const testsupport::ExpectLog expected2(engine::LogLevel::Error, "has no HERO row for level -");
    ASSERT_NO_FATAL_FAILURE(ComeHome([](Game& g) { g.set_gold(300); }));
    CharUpgrade* w = OpenHeroWindow();
    ASSERT_NO_FATAL_FAILURE(Select(kStaff));
    TapUpgrade();
    EXPECT_EQ(game().gold(), 0);
    EXPECT_EQ(Owned(Game::current(), kStaff)->level, 1);
    EXPECT_EQ(Owned(Saved(), kStaff)->level, 1);
    EXPECT_EQ(Stars(), 1);
    EXPECT_EQ(TextOf(w, "UpgradeCount"), "600");

    // The last level with a row: refused, and the row's price stays shown.
    Owned(Game::current(), kStaff)->level = 3;
    game().set_gold(5000);
    w->RefreshData(false);
    w->RefreshData(false);
    EXPECT_EQ(Stars(), 3) << "each redraw draws the stars anew";
    TapUpgrade();
    EXPECT_EQ(Toast(), L("已经是最高等级"));
    EXPECT_EQ(game().gold(), 5000);
    EXPECT_EQ(Owned(Game::current(), kStaff)->level, 3);
    EXPECT_EQ(TextOf(w, "UpgradeCount"), "-1");
    HideToast();

    // A level without a row (damaged content or save): no stats drawn and no sale, with an error line.
    Owned(Game::current(), kStaff)->level = -1;
    w->RefreshData(false);
    EXPECT_EQ(TextOf(w, "hp"), "");
    EXPECT_FLOAT_EQ(w->hp_bar->value(), 0.f);
    TapUpgrade();
    EXPECT_EQ(game().gold(), 5000);
    EXPECT_EQ(Owned(Game::current(), kStaff)->level, -1);
    EXPECT_EQ(Toast(), "");
}

TEST_F(HeroWindowTest, ARunStartsOnTheCuratedSeedOnceAndItsEndLeadsHome) {
    ASSERT_NO_FATAL_FAILURE(ComeHome());
    ASSERT_EQ(game().tryCount, 0);
    CharUpgrade* w = OpenHeroWindow();
    ASSERT_NO_FATAL_FAILURE(Select(kStaff));
    Tap(w->startBtn.get());
    ASSERT_TRUE(game().gameRandom);
    EXPECT_EQ(game().gameRandom->seed, 111111);
    EXPECT_EQ(game().tryCount, 1);
    EXPECT_EQ(game().curChapterIndex, 1);
    EXPECT_EQ(game().curHeroData()->heroId, kStaff) << "another owned hero was chosen";
    // A second tap while the switch loads changes nothing.
    const auto root = game().gameRandom;
    w->OnStartGame();
    EXPECT_EQ(game().gameRandom, root);
    EXPECT_EQ(game().tryCount, 1);
    ASSERT_GT(RunUntil(InDungeon, 600), 0) << "chapter 1's first room did not load";
    EXPECT_FALSE(w->IsVisible());

    // The run ends without the result window: home again, no run in progress.
    game().curHeroData()->GoHome(false);
    ASSERT_GT(RunUntil(AtHome, 600), 0);
    EXPECT_EQ(game().curChapterIndex, -1);
    EXPECT_EQ(Saved()->tryCount, 1);
    // Three curated rows: the third try takes the last, the fourth one engine draw in [0, 2^31 - 1).
    game().tryCount = 2;
    EXPECT_EQ(CharUpgrade::Instance()->GetTblSeed(), 333333);
    auto recorder = std::make_unique<DrawRecorder>();
    DrawRecorder* draws = recorder.get();
    engine::Random::SetGenerator(std::move(recorder));
    game().tryCount = 3;
    const int32_t seed = CharUpgrade::Instance()->GetTblSeed();
    const std::vector<std::pair<int, int>> bounds = draws->ranges;
    engine::Random::SetGenerator(nullptr);
    EXPECT_EQ(seed, 1234567);
    EXPECT_EQ(bounds, (std::vector<std::pair<int, int>>{{0, 2147483647}}));
}
