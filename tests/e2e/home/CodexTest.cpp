// The item codex opened from the home screen: its tabs, order, detail panel and scroll memory.
#include <string>
#include <vector>

#include "HomeFixture.h"
#include "app/state/HomeWindows.h"
#include "tables/ItemTableManager.h"
#include "ui/ItemCollection.h"
#include "ui/TabMgr.h"
#include "ui/UIUtil.h"

using namespace Tamble;
using hometest::HomeFixture;

namespace {

// Offset from an item's own id to the id of its fragment row. The codex lists fragment rows, so
// the ids compared with its rows, cells and selection carry it.
constexpr uint32_t kSlice = ItemTableManager::sliceItemIDAdd;
constexpr uint32_t kIronSword = 21014 + kSlice;  // 3 fragments, chapter 1
constexpr uint32_t kStaffFragments = 22013 + kSlice;  // 3 fragments, chapter 2
constexpr uint32_t kWoodSword = 21001 + kSlice;  // needs none

class CodexTest : public HomeFixture {
protected:
    // The assertions here return from this helper alone, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well. The tabs have to exist before TapTab can
    // find one by name.
    void OpenCodex() {
        Tap(Child(Home::Instance(), "Cards"));
        ItemCollection* w = ItemCollection::Instance();
        ASSERT_TRUE(w->IsVisible());
        // The tab bar's scroll view comes as a nested template.
        ASSERT_GT(RunUntil([w] { return FindChildDeep(w->Tabs.get(), "Tab1004") != nullptr; }, 100), 0);
        Frames(2);
    }
    static ItemCollection* codex() { return ItemCollection::Instance(); }
    // Reads the layout's data list, not its cells, so the result doesn't depend on which rows have
    // a cell at the moment.
    static std::vector<const Table::ITEM*> Shown() {
        std::vector<const Table::ITEM*> rows;
        for (const auto& d : codex()->layout->datas) rows.push_back(d->itbl);
        return rows;
    }
    // Null when no cell in use shows the item. Look the cell up again after a tap or scroll
    // instead of keeping the pointer, as a cell's data can change.
    static ItemCollectionItem* CellOf(uint32_t id) {
        for (const auto& cell : codex()->layout->itemList)
            if (cell && cell->gridInUse && cell->curData && cell->curData->itbl &&
                cell->curData->itbl->id() == id)
                return cell.get();
        return nullptr;
    }
    // The flag is an item type's number, which is also the end of the tab object's name.
    void TapTab(int flag) {
        Tap(FindChildDeep(codex()->Tabs.get(), "Tab" + std::to_string(flag)));
        Frames(2);
    }
    // Scrolls the grid as a drag would, to a share of its range.
    void ScrollTo(float share) {
        auto* content = engine::RectTransform::Of(codex()->content->gameObject());
        // With a DirLen() of 7 the range is 7 * 122 - 12 - 500 = 342, so a share of 0.5 sets y to
        // 171. At 4 it is already negative (-24), so callers need enough rows first.
        const float range = codex()->layout->DirLen() * 122.f - 12.f - 500.f;
        content->anchoredPosition.y = share * range;
        Frames(2);
    }
    // Appends without looking for an existing entry, so call it once per id, with kSlice already
    // added. It is static so that the captureless set-up lambdas can call it.
    static void Collect(Game& g, uint32_t id, int32_t count) {
        auto slice = std::make_shared<ItemSliceData>();
        slice->id = id;
        slice->count = count;
        g.achievementData->itemSliceDataList.push_back(slice);
    }
};

}  // namespace

TEST_F(CodexTest, TheWeaponTabOpensWithItsFirstItemSelectedLockedItemsFirst) {
    // Two of three fragments leave the sword locked, while three of three unlock the staff. Both
    // go in before ComeHome saves the record.
    ASSERT_NO_FATAL_FAILURE(ComeHome([](Game& g) {
        Collect(g, kIronSword, 2);
        Collect(g, kStaffFragments, 3);
    }));
    ASSERT_NO_FATAL_FAILURE(OpenCodex());
    ItemCollection* w = codex();
    EXPECT_EQ(w->m_LastType, Table::ITEM_TYPE_WEAPON_SLICE);
    const auto rows = Shown();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front()->id(), kIronSword) << "the one locked weapon comes first";
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->item_type(), Table::ITEM_TYPE_WEAPON_SLICE);
        // Row 0 has no predecessor, and rows 0 and 1 straddle the step from locked to unlocked,
        // where the chapter order starts afresh. Their type is still checked above.
        if (i < 2) continue;
        // Unlocked from the second on: by chapter, then by fragments needed.
        const Table::ITEM *a = rows[i - 1], *b = rows[i];
        // Fragments needed matter only within one chapter: chapter 1 needing 3 may precede chapter
        // 2 needing 0, but not chapter 1 needing 0. Full ties pass in either order.
        EXPECT_TRUE(
            a->random_pool() < b->random_pool() ||
            (a->random_pool() == b->random_pool() && a->unlock_slice_count() <= b->unlock_slice_count()))
            << a->id() << " before " << b->id();
    }

    // The first item is selected as soon as its cell shows it.
    EXPECT_EQ(ItemCollectionItem::selectedId, kIronSword);
    ASSERT_TRUE(w->RightBG->activeSelf());
    const Table::ITEM* sword = ItemTableManager::Instance().TryGetValue(kIronSword);
    EXPECT_EQ(w->ItemName->text(), L(sword->name()));
    // rfind with position 0 matches only at the start, so this checks the first line and leaves
    // the rest of the description free.
    EXPECT_EQ(w->ItemDesc->text().rfind(L("攻击") + " + 5\n", 0), 0u) << w->ItemDesc->text();
    EXPECT_EQ(w->DropInfo->text(),
              QNLocalizeEx::LocalizeFormat(std::string("第 <color=#00FF00FF>{0}</color> 章掉落"), 1));

    // Cells: 2 of 3 over a grey picture; fully collected in colour; none needed hides the count.
    struct Case {
        uint32_t id;
        const char* count;
        bool countShown, grey, checked;
    };
    const Case cases[] = {{kIronSword, "<color=#00FF00FF>2</color>/3", true, true, true},
                          {kStaffFragments, "<color=#00FF00FF>3</color>/3", true, false, false},
                          {kWoodSword, "<color=#00FF00FF>0</color>/0", false, false, false}};
    for (const Case& c : cases) {
        ItemCollectionItem* cell = CellOf(c.id);
        ASSERT_NE(cell, nullptr) << c.id;
        EXPECT_EQ(cell->count->text(), c.count) << c.id;
        // The text is compared even where the count is hidden: the wooden sword's cell still holds
        // 0/0, with the component disabled.
        EXPECT_EQ(cell->count->enabled(), c.countShown) << c.id;
        EXPECT_EQ(cell->icon->material == UIUtil::GrayMat(), c.grey) << c.id;
        EXPECT_EQ(cell->checkmark->enabled(), c.checked) << c.id;
    }

    // Another item takes the selection; tapping it again changes nothing.
    Tap(CellOf(kStaffFragments)->gameObject());
    EXPECT_EQ(ItemCollectionItem::selectedId, kStaffFragments);
    EXPECT_FALSE(CellOf(kIronSword)->checkmark->enabled());
    EXPECT_TRUE(CellOf(kStaffFragments)->checkmark->enabled());
    EXPECT_EQ(w->DropInfo->text(), L("<color=#00FF00FF>已解锁</color>"));
    // Taken after the first tap, so an unchanged id afterwards shows that tapping the selected
    // item started no further refresh.
    const int loads = w->loadId_RefreshCard;
    Tap(CellOf(kStaffFragments)->gameObject());
    EXPECT_EQ(w->loadId_RefreshCard, loads);

    // A tab switch shows that kind only and clears the selection.
    TapTab(Table::ITEM_TYPE_CARD_SLICE);
    EXPECT_EQ(w->m_LastType, Table::ITEM_TYPE_CARD_SLICE);
    for (const Table::ITEM* row : Shown()) EXPECT_EQ(row->item_type(), Table::ITEM_TYPE_CARD_SLICE);
    // Zero means no selection. Unlike the weapon tab on opening, a tab reached by switching
    // doesn't select its first item.
    EXPECT_EQ(ItemCollectionItem::selectedId, 0u);
    EXPECT_FALSE(w->RightBG->activeSelf());
}

TEST_F(CodexTest, EachTabKeepsItsScrollUntilTheHomeStateEnds) {
    ASSERT_NO_FATAL_FAILURE(ComeHome());
    ASSERT_NO_FATAL_FAILURE(OpenCodex());
    TapTab(Table::ITEM_TYPE_PASSIVE_SLICE);
    // Seven is the least that passes, which gives ScrollTo a positive range to work on.
    ASSERT_GT(codex()->layout->DirLen(), 6) << "enough passive items to scroll";
    ScrollTo(0.5f);
    // The measured progress is kept, not the 0.5 asked for, so the later comparisons can be held
    // to 0.001 although the scroll itself may miss by 0.02.
    const float kept = codex()->layout->CurProgress();
    ASSERT_NEAR(kept, 0.5f, 0.02f);
    TapTab(Table::ITEM_TYPE_ACTIVE_SLICE);
    EXPECT_NEAR(codex()->layout->CurProgress(), 0.f, 0.001f) << "a tab never scrolled starts at the top";
    TapTab(Table::ITEM_TYPE_PASSIVE_SLICE);
    EXPECT_NEAR(codex()->layout->CurProgress(), kept, 0.001f);

    // Closed and reopened: the weapon tab again, the passive tab where it was left.
    Tap(Child(codex(), "CloseBtn"));
    EXPECT_FALSE(codex()->IsVisible());
    // Closing resets the tab but not the scroll positions, which is why the reopened codex starts
    // on weapons and still finds the passive tab's place.
    EXPECT_EQ(codex()->m_LastType, Table::ITEM_TYPE_INVALID);
    ASSERT_NO_FATAL_FAILURE(OpenCodex());
    EXPECT_EQ(codex()->m_LastType, Table::ITEM_TYPE_WEAPON_SLICE);
    EXPECT_NE(ItemCollectionItem::selectedId, 0u) << "its first item selected again";
    TapTab(Table::ITEM_TYPE_PASSIVE_SLICE);
    EXPECT_NEAR(codex()->layout->CurProgress(), kept, 0.001f);

    // Leaving home forgets the positions and the cells.
    Tap(Child(codex(), "CloseBtn"));
    ASSERT_FALSE(HomeWindows::IsNull());
    // Called directly, so the test needs no real state switch. No frame runs before the next two
    // checks: the layout and its cells must be gone when the call returns, and reopening has to
    // build them again.
    HomeWindows::Get().LeaveCodex();
    EXPECT_FALSE(codex()->layout->Inited());
    EXPECT_EQ(codex()->content->childCount(), 0u);
    ASSERT_NO_FATAL_FAILURE(OpenCodex());
    TapTab(Table::ITEM_TYPE_PASSIVE_SLICE);
    EXPECT_NEAR(codex()->layout->CurProgress(), 0.f, 0.001f);
}
