// Achievement progress and its reporters, the unlock notices on arrival home and the achievements
// window with its award markers.
#include <algorithm>
#include <climits>
#include <vector>

#include "HomeFixture.h"
#include "hero/HeroServices.h"
#include "menus/Achievement.h"
#include "menus/UnlockInformation.h"
#include "tables/ItemTableManager.h"
#include "tables/OtherTableManagers.h"
#include "ui/QNSelectable.h"
#include "ui/UIGetGold.h"
#include "ui/UIUtil.h"

using namespace Tamble;
using hometest::HomeFixture;

namespace {

using Ids = std::vector<uint32_t>;

// A fragment's id is the item's own id plus a fixed offset. The unlock queue and the table lookups
// below take this id, not the plain 21014.
constexpr uint32_t kIronSwordSlice = 21014 + ItemTableManager::sliceItemIDAdd;

// The helpers read the current game and the window singletons directly, so the tests call
// ComeHome, and open the window where one is needed, before using them.
class AchievementTest : public HomeFixture {
protected:
    static AchievementData& record() { return *game().achievementData; }
    static int32_t Rows() { return int32_t(AchievementTableManager::Instance().GetDictionary().size()); }
    // The id must have a row, since the lookup's result is dereferenced at once.
    static std::string RowName(uint32_t id) {
        return L(AchievementTableManager::Instance().TryGetValue(id)->name());
    }
    // The kill rows' description as the player reads it.
    static std::string Kills(const std::string& progress) {
        // Built through the localiser from the raw key, so the expected text follows the active
        // language.
        return QNLocalizeEx::LocalizeFormat(std::string("击杀怪物{0}"), progress);
    }
    // Award markers are named after the number of unlocks they ask for, which is what id means
    // here, not an achievement's id.
    static engine::GameObject* Marker(uint32_t id) {
        return FindChildDeep(Achievement::Instance()->StartAwardPost->gameObject(), std::to_string(id));
    }
    // The live cell showing the row, or null when it is scrolled out.
    static AchievementItem* CellOf(uint32_t id) {
        // Cells are reused while scrolling, so one that is not in use must not match by the row it
        // may still hold. Each pointer is tested before the next is followed.
        for (const auto& cell : Achievement::Instance()->layout->itemList)
            if (cell && cell->gridInUse && cell->curData && cell->curData->mtbl &&
                cell->curData->mtbl->id() == id)
                return cell.get();
        return nullptr;
    }
};

}  // namespace

TEST_F(AchievementTest, ReportsAddOrKeepTheBestAndUnlockEveryRowReachedInTableOrder) {
    ASSERT_NO_FATAL_FAILURE(ComeHome());
    // Both lists start empty so that the comparisons below see only what these reports unlock.
    record().UnlockAchievementId.clear();
    record().curUnlockAchievementId.clear();
    struct Case {
        const char* what;
        int32_t kind;
        int32_t value;
        // True keeps the larger of the old and new value, false adds the new one to the old.
        bool best;
        int32_t progress;  // the kind's progress afterwards (kinds outside the list: none)
        Ids unlocked;      // what this report unlocked
    };
    // The cases share one record, so their order matters. 149 kills fall one short of row 1's 150;
    // 400 more make 549, which passes 150 and row 21's 500 in a single report. The second coin
    // report would overflow a 32-bit sum, but progress stays at INT32_MAX and rows 4 and 22 are
    // not unlocked twice.
    const Case cases[] = {
        {"short of the first kill row", Table::KILL_MONSTER, 149, false, 149, {}},
        {"one report reaching both kill rows", Table::KILL_MONSTER, 400, false, 549, {1, 21}},
        {"a best value", Table::SINGLE_GAME_ATTACK, 35, true, 35, {17}},
        {"a lower best keeps the record", Table::SINGLE_GAME_ATTACK, 20, true, 35, {}},
        {"a kind without rows is not recorded", 25, 5, false, 0, {}},
        {"coins past the range are held at its top", Table::GET_COIN, INT32_MAX, false, INT32_MAX, {4, 22}},
        {"and stay there", Table::GET_COIN, INT32_MAX, false, INT32_MAX, {}},
    };
    Ids all;
    for (const Case& c : cases) {
        // New unlocks are appended, so whatever stands past this size after the report came from
        // it.
        const size_t before = record().UnlockAchievementId.size();
        if (c.best)
            UnlockInformation::OnAchievementChange(static_cast<Table::AchievementType>(c.kind), c.value,
                                                   true);
        else
            HeroServices::Achievement(c.kind, c.value);  // the reporters' way in
        // The checked access makes a progress list that is too short fail the test instead of
        // reading past its end.
        EXPECT_EQ(record().Achievement.at(size_t(c.kind)), c.progress) << c.what;
        const Ids added(record().UnlockAchievementId.begin() + long(before),
                        record().UnlockAchievementId.end());
        EXPECT_EQ(added, c.unlocked) << c.what;
        all.insert(all.end(), c.unlocked.begin(), c.unlocked.end());
    }
    EXPECT_EQ(record().curUnlockAchievementId, all) << "every unlock waits for its notice";
    // A kind past the progress list changes nothing and reads nothing outside it.
    UnlockInformation::OnAchievementChange(static_cast<Table::AchievementType>(300), 1, false);
    // The list's indexes run from 0 to 299, so kind 300 is the first one outside; the size shows
    // that the list did not grow to take it.
    EXPECT_EQ(record().Achievement.size(), 300u);

    // Item unlocks queue once each.
    record().curUnlockItemId.clear();
    UnlockInformation::UnlockItemId(kIronSwordSlice);
    UnlockInformation::UnlockItemId(kIronSwordSlice);
    EXPECT_EQ(record().curUnlockItemId, Ids{kIronSwordSlice});
}

TEST_F(AchievementTest, ARecordWithAnEmptyProgressListRecordsNothingUntilTheRunsSetUp) {
    ASSERT_NO_FATAL_FAILURE(ComeHome());
    // With no slot for any kind, the report of 500 below must be dropped whole: no slot is made
    // and no row unlocks, though 500 would reach both kill rows.
    record().Achievement.clear();
    record().UnlockAchievementId.clear();
    HeroServices::Achievement(Table::KILL_MONSTER, 500);
    EXPECT_TRUE(record().Achievement.empty());
    EXPECT_TRUE(record().UnlockAchievementId.empty());
    // The achievements window still draws such a record: no counter yet reads as 0.
    record().UnlockAchievementId = {1};
    Tap(Child(Home::Instance(), "Achievement"));
    ASSERT_TRUE(Achievement::Instance()->IsVisible());
    // Gives the list time to fill its cells, which CellOf searches.
    Frames(2);
    AchievementItem* locked = CellOf(21);
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(locked->AchievementDesc->text(), Kills("0/500"));
    // Row 1 is in the unlocked list, so it shows its needed count on both sides and does not
    // depend on the missing counter.
    EXPECT_EQ(CellOf(1)->AchievementDesc->text(), Kills("150/150"));
    Tap(Child(Achievement::Instance(), "CloseBtn"));

    // Init restores the 300 slots but keeps the unlocked list, which is why 500 kills now queue
    // row 21 alone.
    record().Init();
    ASSERT_EQ(record().Achievement.size(), 300u);
    HeroServices::Achievement(Table::KILL_MONSTER, 500);
    EXPECT_EQ(record().Achievement[Table::KILL_MONSTER], 500);
    EXPECT_EQ(record().curUnlockAchievementId, (Ids{21})) << "row 1 was unlocked already";
}

// Two achievements and one item: three notices, achievements first, each counted on from the run's start.
TEST_F(AchievementTest, ArrivingHomeRecordsTheRunsBestsAndAnnouncesEachUnlockOnce) {
    // The callback prepares the record before the arrival is processed, so the notices and the
    // attack report act on these values.
    ASSERT_NO_FATAL_FAILURE(ComeHome([](Game& g) {
        AchievementData& a = *g.achievementData;
        a.UnlockAchievementId = {3, 5};
        // Achievement 3 was announced earlier and only 5 still waits; 17 joins the queue behind it
        // on arrival.
        a.curUnlockAchievementId = {5};
        // The notices count on from here: 5 shows 1 + 1 = 2 and 17 shows 3, although all three are
        // already in the unlocked list when the first appears.
        a.orgionUnlockAchievementCount = 1;
        a.CurGameAttack = 35;  // the run's best attack, reported on arrival: achievement 17
        a.itemSliceDataList.push_back(
            std::make_shared<ItemSliceData>(ItemSliceData{kIronSwordSlice, 3, true}));
        a.curUnlockItemId = {kIronSwordSlice};
        a.orgionUnlockItemSliceCount = 0;
    }));
    EXPECT_EQ(record().Achievement[Table::SINGLE_GAME_ATTACK], 35);
    EXPECT_EQ(record().UnlockAchievementId, (Ids{3, 5, 17}));
    UnlockInformation* w = UnlockInformation::Instance();
    ASSERT_TRUE(w->IsVisible()) << "the notices wait at home";
    const std::string rows = "/" + std::to_string(Rows());
    ASSERT_TRUE(w->chendi->sprite) << "the backdrop";

    EXPECT_EQ(w->UnlockName->text(), L("成就：") + RowName(5));
    EXPECT_EQ(w->UnlockAchievementRate->text(), "2" + rows);
    EXPECT_FLOAT_EQ(w->Slider->value(), 2.f / float(Rows()));
    EXPECT_TRUE(w->UnLockAchievementGo->activeSelf());
    EXPECT_FALSE(w->UnLockItemGo->activeSelf());
    EXPECT_EQ(w->UnlockIcon->sprite->name, "UI/Achievement/achievement_5");
    // An id leaves the queue when its notice is shown, not when the player taps on, so only 17
    // remains.
    EXPECT_EQ(record().curUnlockAchievementId, (Ids{17})) << "a shown notice leaves the queue";

    Tap(Child(w, "ContinueBtn"));
    EXPECT_EQ(w->UnlockName->text(), L("成就：") + RowName(17));
    EXPECT_EQ(w->UnlockAchievementRate->text(), "3" + rows);

    // The achievement queue is empty now, so this tap moves on to the items and swaps the two
    // panels.
    Tap(Child(w, "ContinueBtn"));
    const Table::ITEM* sword = ItemTableManager::Instance().TryGetValue(kIronSwordSlice);
    EXPECT_EQ(w->UnlockName->text(), L("解锁：") + L(sword->name()));
    EXPECT_TRUE(w->UnLockItemGo->activeSelf());
    EXPECT_FALSE(w->UnLockAchievementGo->activeSelf());
    const int32_t slices = ItemTableManager::Instance().ItemSliceCount;
    // The count divides the expected bar value below, so it must not be zero.
    ASSERT_GT(slices, 0);
    EXPECT_EQ(w->UnlockItemRate->text(), "1/" + std::to_string(slices));
    EXPECT_FLOAT_EQ(w->Slider->value(), 1.f / float(slices));

    // A queued id without a row is dropped and the notice on screen stays.
    record().curUnlockAchievementId = {999};
    Tap(Child(w, "ContinueBtn"));
    EXPECT_TRUE(w->IsVisible());
    EXPECT_EQ(w->UnlockName->text(), L("解锁：") + L(sword->name()));
    // An item table without unlockable items: an empty bar, not a division by zero.
    w->SliceCount = 0;
    w->ShowUnlockItem(kIronSwordSlice);
    EXPECT_EQ(w->Slider->value(), 0.f);

    // With both queues empty the button closes the window, which saves the game and lets go of the
    // backdrop.
    Tap(Child(w, "ContinueBtn"));
    EXPECT_FALSE(w->IsVisible());
    EXPECT_EQ(game().lastSaveTag, "UnlockAchievement");
    const auto saved = Saved();
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->achievementData->NeedShowUnlockInfomation()) << "the emptied queues are saved";
    EXPECT_EQ(saved->achievementData->UnlockAchievementId, (Ids{3, 5, 17}));
    EXPECT_FALSE(w->chendi->sprite);
}

TEST_F(AchievementTest, TheWindowListsByKindAndPaysEachReachedAwardOnce) {
    ASSERT_NO_FATAL_FAILURE(ComeHome([](Game& g) {
        g.set_gold(100);
        AchievementData& a = *g.achievementData;
        // Seven unlocks put the markers in three states: 3 is reached and already claimed, 6 is
        // reached and unpaid, 10 and 20 are out of reach. The 200 kills lie between row 1's 150
        // and row 21's 500.
        a.UnlockAchievementId = {1, 2, 3, 4, 5, 6, 7};
        a.Achievement[Table::KILL_MONSTER] = 200;
        a.AchievementAward = {3};
    }));
    Tap(Child(Home::Instance(), "Achievement"));
    Achievement* w = Achievement::Instance();
    ASSERT_TRUE(w->IsVisible());
    Frames(2);
    EXPECT_EQ(TextOf(w, "SliderRate"), QNLocalizeEx::LocalizeFormat(std::string("已完成{0}/{1}"), 7, Rows()));
    EXPECT_FLOAT_EQ(w->Slider->value(), 7.f / float(Rows()));

    // Kinds in the order they first occur, rows of a kind in table order.
    Ids order;
    // Reads the layout's data and not its cells, so rows scrolled out of view are checked too.
    for (const auto& d : w->layout->datas) order.push_back(d->mtbl->id());
    ASSERT_EQ(order.size(), size_t(Rows()));
    // Row 21 shares the kill kind with row 1 and row 22 the coin kind with row 4, so each is
    // pulled forward to follow its kind's earlier row.
    EXPECT_EQ(Ids(order.begin(), order.begin() + 6), (Ids{1, 21, 2, 3, 4, 22}));

    // Unlocked: the needed count twice in colour, whatever the counter says; locked: the counter, grey.
    AchievementItem* done = CellOf(1);
    AchievementItem* open = CellOf(21);
    ASSERT_TRUE(done && open);
    // The counter stands at 200, yet an unlocked row shows 150/150.
    EXPECT_EQ(done->AchievementDesc->text(), Kills("150/150"));
    EXPECT_EQ(done->AchievementIcon->material, nullptr);
    EXPECT_EQ(done->AchievementIcon->sprite->name, "UI/Achievement/achievement_1");
    EXPECT_EQ(open->AchievementDesc->text(), Kills("200/500"));
    EXPECT_EQ(open->AchievementIcon->material, UIUtil::GrayMat());
    EXPECT_EQ(open->IconBackGround->material, UIUtil::GrayMat());
    EXPECT_EQ(open->AchievementName->text(), RowName(21));

    // Markers along the bar at their share of the rows, the one past the rows at its right end.
    const float w0 = w->SliderRectTransform->rect().width;
    struct MarkerCase {
        uint32_t id;
        float x;
        // Grey covers both a claimed marker and one out of reach; the claimed mark tells them
        // apart. Only a marker that can be paid now is in colour.
        bool grey, claimedMark;
    };
    // The positions divide by 22, the number of achievement rows, so a table of another size needs
    // these numbers changed.
    const MarkerCase markers[] = {{3, w0 * 3 / 22, true, true},
                                  {6, w0 * 6 / 22, false, false},
                                  {10, w0 * 10 / 22, true, false},
                                  {20, w0 * 20 / 22, true, false}};
    for (const MarkerCase& m : markers) {
        engine::GameObject* go = Marker(m.id);
        ASSERT_NE(go, nullptr) << m.id;
        EXPECT_NEAR(engine::RectTransform::Of(go)->anchoredPosition.x, m.x, 0.01f) << m.id;
        EXPECT_EQ(FindChildComponent<engine::Image>(go, "Icon")->material != nullptr, m.grey) << m.id;
        EXPECT_EQ(FindChildDeep(go, "Tex")->activeSelf(), m.claimedMark) << m.id;
    }
    // A claimed marker gives no press effect.
    EXPECT_FALSE(Marker(3)->GetComponent<QNSelectable>()->NeedInteractEffect());

    // Seven unlocks are short of ten, so the tap only names the condition and the reward, and the
    // gold stays at 100.
    Tap(Marker(10));
    EXPECT_EQ(
        Toast(),
        QNLocalizeEx::LocalizeFormat(
            std::string("解锁成就<color=#F4FF2FFF>{0}个</color>可领取<color=#F4FF2FFF>坦布币{1}</color>"), 10,
            800));
    EXPECT_EQ(game().gold(), 100);
    HideToast();

    // Seven unlocks cover six, so this pays 400 on top of the 100.
    Tap(Marker(6));
    EXPECT_EQ(game().gold(), 500);
    UIGetGold* popup = UIGetGold::Instance();
    ASSERT_TRUE(popup->IsVisible());
    EXPECT_EQ(popup->m_Cnt->text(), "400");
    EXPECT_EQ(popup->m_Tip->text(), L("获得成就奖励"));
    EXPECT_TRUE(FindChildDeep(Marker(6), "Tex")->activeSelf());
    EXPECT_EQ(Saved()->gold(), 500) << "saved at once";
    EXPECT_EQ(Saved()->achievementData->AchievementAward, (Ids{3, 6}));
    Tap(Child(popup, "Close"));
    // Marker 6 was paid a moment ago and marker 3 before the window opened; both are in the award
    // list, so neither pays again.
    Tap(Marker(6));
    Tap(Marker(3));
    EXPECT_EQ(game().gold(), 500) << "an award pays once";
    EXPECT_EQ(record().AchievementAward, (Ids{3, 6}));

    // Reopened: rebuilt from the record, the list refreshed in place.
    Tap(Child(w, "CloseBtn"));
    EXPECT_FALSE(w->IsVisible());
    Tap(Child(Home::Instance(), "Achievement"));
    Frames(2);
    EXPECT_TRUE(FindChildDeep(Marker(6), "Tex")->activeSelf());
    int markersNow = 0;
    for (engine::Transform* c : w->StartAwardPost->children())
        markersNow += c->gameObject()->IsDestroying() ? 0 : 1;
    EXPECT_EQ(markersNow, 4) << "the markers are made anew, not added to";
}
