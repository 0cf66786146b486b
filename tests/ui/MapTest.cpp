// The minimap on its shipped layout: which cells show and with what, the item icon's rank, the reveal
// predicates, the enlarging and the teleport taps with their toasts, and the slide in and out.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "UiGameSupport.h"
#include "UiItemRows.h"
#include "app/CharLevelData.h"
#include "app/Game.h"
#include "dungeon/Chapter.h"
#include "dungeon/DungeonWindows.h"
#include "dungeon/RoomBoss.h"
#include "dungeon/RoomHide.h"
#include "dungeon/RoomNormal.h"
#include "dungeon/RoomNull.h"
#include "dungeon/RoomShop.h"
#include "dungeon/RoomStart.h"
#include "engine/core/Paths.h"
#include "engine/core/Transform.h"
#include "items/ItemData.h"
#include "table.pb.h"
#include "ui/Map.h"
#include "ui/Tip.h"
#include "ui/UGUIEventListener.h"

namespace {

namespace fs = std::filesystem;
using namespace Tamble;

// Item ids put into rooms through Give. Gold, hot wax and fragment together give a cell no item
// icon; how the others rank against each other is pinned down by the cases of the item icon test.
constexpr uint32_t kGold = 140, kHotWax = 160, kFragment = 1004, kChest = 120, kCoin = 101, kPassive = 31000,
                   kBattery = 103, kRedHeart = 111, kCard = 61003, kMachine = 130;

// Fixture with one chapter whose grid is filled with RoomNull, and the hero in a normal room at
// (3, 2). A test swaps in the rooms it needs with Put, then calls Open and reads the cells. The
// current game and the three predicate lists are static, so they outlive a test unless TearDown
// resets them.
class MapTest : public uigame::UiGameFixture {
protected:
    void SetUp() override {
        UiGameFixture::SetUp();
        engine::Paths::SetPackageDir(std::string(TAMBLE_BINARY_DIR) + "/package");  // the sprites by path
        uigame::LoadUiItemRows();
        // The process id keeps test processes that run side by side from sharing one save file.
        savePath = fs::temp_directory_path() / ("tamble_map_" + std::to_string(::getpid()) + ".save");
        Game::SetSaveFileFullPath(savePath.string());
        game = std::make_shared<Game>();
        Game::SetCurrent(game);
        chapter = std::make_shared<Chapter>(10, 1, 1);
        chapter->roomArray =
            std::make_shared<Chapter::RoomGrid>(Chapter::ROOM_COLUMN_COUNT, Chapter::ROOM_ROW_COUNT);
        game->chapterList = {chapter};
        game->curChapterIndex = 0;
        // Each cell gets a room object first, so a test that places a single room leaves RoomNull
        // around it and no empty pointer in the grid.
        for (int y = 0; y < Chapter::ROOM_ROW_COUNT; ++y)
            for (int x = 0; x < Chapter::ROOM_COLUMN_COUNT; ++x) Put<RoomNull>(x, y);
        // This replaces the RoomNull at (3, 2). The hero's position is copied from the room, so
        // curPos and the grid agree from the start.
        here = Put<RoomNormal>(3, 2);
        here->viewable = here->entered = true;
        game->curPos = here->pos;
        tip = LoadWindow<Tip>("Tip");
        map = LoadWindow<Map>("Map");
        // A fatal failure in SetUp keeps the test body from running, so the tests can use both
        // pointers without checking them.
        ASSERT_TRUE(map && tip);
        Frame();  // the map's tweens are made when it first runs
    }
    // Predicates may capture a test's locals by reference, as the on flag is captured below, so
    // the lists must be emptied before another test draws a map. Removing the save file is no
    // error when the test never wrote one.
    void TearDown() override {
        Map::showLayoutFuncList().Clear();
        Map::showAllSpecRoomIconFuncList().Clear();
        Map::showHideRoomFuncList().Clear();
        Game::SetCurrent(nullptr);
        Game::SetSaveFileFullPath(std::nullopt);
        fs::remove(savePath);
        UiGameFixture::TearDown();
    }
    // Puts a new R into the cell in place of what was there. The returned pointer and the grid
    // share the same object, so flags set on it later are seen the next time the cell is drawn.
    template <class R>
    std::shared_ptr<R> Put(int x, int y) {
        auto room = std::make_shared<R>();
        room->pos = Vec(x, y);
        room->chapter = chapter;
        (*chapter->roomArray)[Vec(x, y)] = room;
        return room;
    }
    void Give(Room& room, uint32_t id) {
        room.itemDataList.push_back(std::make_shared<ItemData>(id, glm::vec3(0.f)));
    }
    // Unlocks the talent in the game's own record. The tests that call this hide and reopen the
    // map before they tap.
    void GiveTransfer() { game->UnlockAttrNode(std::make_shared<AttrNodeData>(Map::kTransferNode, 1)); }
    // The cell object itself stays in the grid; its "Node" child is the part that is switched on
    // and off, so the tests read activeSelf there.
    engine::GameObject* Node(int x, int y) const { return FindChildDeep(map->CellAt(x, y), "Node"); }
    // Returns the very pointer the image holds, so a test can compare it with the map's own sprite
    // fields by identity. The cell, the named child and its Image must exist, as nothing is
    // checked on the way.
    std::shared_ptr<engine::Sprite> Sprite(int x, int y, const char* image) const {
        return FindChildDeep(Node(x, y), image)->GetComponent<engine::Image>()->sprite;
    }
    // An empty string stands for a hidden tip, so one comparison covers both whether a toast is up
    // and what it says.
    std::string Toast() const { return tip->IsVisible() ? tip->Desc->text() : std::string(); }
    void Open() {
        map->Show();
        Frame();
    }

    fs::path savePath;
    std::shared_ptr<Game> game;
    std::shared_ptr<Chapter> chapter;
    // The hero's room. SetUp leaves passed alone, and tests that need a cleared room set it
    // themselves.
    std::shared_ptr<RoomNormal> here;
    Map* map = nullptr;
    Tip* tip = nullptr;
};

// The 48 cells are 8 columns by 6 rows, with x running fastest: cell (x, y) is child x + 8 * y, so
// (5, 4) is child 37.
TEST_F(MapTest, CellsRunAlongXFirstAndCarryTheirPosition) {
    ASSERT_EQ(map->RoomGrid->transform()->children().size(), 48u);
    // Without this, a sprite that failed to load would be null on both sides of the later
    // comparisons and they would still pass.
    ASSERT_TRUE(map->mask && map->Current && map->Shop) << "the packaged map sprites";
    auto shop = Put<RoomShop>(5, 4);
    shop->viewable = true;
    Open();
    engine::GameObject* child = map->RoomGrid->transform()->children()[5 + 8 * 4]->gameObject();
    EXPECT_EQ(child, map->CellAt(5, 4));
    EXPECT_TRUE(Node(5, 4)->activeSelf());
    EXPECT_EQ(Sprite(5, 4, "Icon_C"), map->Shop);
    // The node carries its cell as two ints, x then y. The type must be exactly int, because
    // any_cast throws on anything else.
    const auto data = UGUIEventListener::GetData(Node(5, 4));
    ASSERT_TRUE(data && data->size() == 2u);
    EXPECT_EQ(std::any_cast<int>((*data)[0]), 5);
    EXPECT_EQ(std::any_cast<int>((*data)[1]), 4);
    // The grid's rows run downwards: the cell below has the larger y.
    glm::vec2 upper[4], lower[4];
    // The same corner of both cells is compared. Screen y grows upwards, so the cell with the
    // smaller grid y has the larger screen y.
    engine::RectTransform::Of(map->CellAt(5, 3))->GetScreenCorners(upper);
    engine::RectTransform::Of(map->CellAt(5, 4))->GetScreenCorners(lower);
    EXPECT_GT(upper[0].y, lower[0].y);
}

// Each case puts its room into the same cell, (6, 1), sets flags and predicates, and reopens the
// map. The cell lies away from the hero's room, so "Current" never interferes.
TEST_F(MapTest, WhatACellRevealsFollowsTheRoomAndThePredicates) {
    enum Kind { Normal, Shop, Boss, Hide, Start };
    struct Case {
        const char* what;
        Kind kind;
        // The first three flags are copied to the room; layout, allSpec and hidden each register
        // one predicate that answers true.
        bool viewable, entered, locked, layout, allSpec, hidden;
        bool shown;
        // A null name skips the sprite check, as for the locked hidden room, whose node is not
        // shown at all.
        const char* bg;    // "Current", "Touched", "UnTouched", "mask"
        const char* icon;  // the centre image: "Shop", "Boss", "Hide", "mask"
    };
    // The three boss cases show the steps: with no predicate the cell is off, with layout it gets
    // a background but no kind icon, and with allSpec it gets both. The locked hidden room ignores
    // viewable, layout and allSpec; only the hidden rooms predicate brings it out while it is
    // locked.
    const Case cases[] = {
        {"entered normal room", Normal, true, true, false, false, false, false, true, "Touched", "mask"},
        {"neighbour not entered", Normal, true, false, false, false, false, false, true, "UnTouched", "mask"},
        {"known shop", Shop, true, false, false, false, false, false, true, "UnTouched", "Shop"},
        {"unknown boss room", Boss, false, false, false, false, false, false, false, "mask", "mask"},
        {"layout only: no kind icon", Boss, false, false, false, true, false, false, true, "UnTouched",
         "mask"},
        {"all special rooms", Boss, false, false, false, false, true, false, true, "UnTouched", "Boss"},
        {"all special rooms skip normal ones", Normal, false, false, false, false, true, false, false, "mask",
         "mask"},
        {"start room: background only", Start, false, false, false, false, true, false, true, "UnTouched",
         "mask"},
        {"locked hidden room stays invisible", Hide, true, false, true, true, true, false, false, nullptr,
         nullptr},
        {"hidden rooms predicate", Hide, false, false, true, false, false, true, true, "UnTouched", "Hide"},
        {"opened hidden room", Hide, true, true, false, false, false, false, true, "Touched", "Hide"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<Room> room;
        switch (c.kind) {
            case Normal:
                room = Put<RoomNormal>(6, 1);
                break;
            case Shop:
                room = Put<RoomShop>(6, 1);
                break;
            case Boss:
                room = Put<RoomBoss>(6, 1);
                break;
            case Hide:
                room = Put<RoomHide>(6, 1);
                break;
            case Start:
                room = Put<RoomStart>(6, 1);
                break;
        }
        room->viewable = c.viewable;
        room->entered = c.entered;
        room->locked = c.locked;
        // The lists are static, so without clearing them the layout predicate of one case would
        // still reveal the room of the next.
        Map::showLayoutFuncList().Clear();
        Map::showAllSpecRoomIconFuncList().Clear();
        Map::showHideRoomFuncList().Clear();
        if (c.layout) Map::AddShowLayoutFunc(this, "t", [] { return true; });
        if (c.allSpec) Map::AddShowAllSpecRoomIconFunc(this, "t", [] { return true; });
        if (c.hidden) Map::AddShowHideRoomFunc(this, "t", [] { return true; });
        map->Hide();
        Open();
        EXPECT_EQ(Node(6, 1)->activeSelf(), c.shown);
        // Turns a name from the table into the map's sprite. Anything not listed falls through to
        // map->mask, which is how "mask" itself is resolved.
        auto named = [&](const char* n) -> std::shared_ptr<engine::Sprite> {
            const std::string s = n;
            if (s == "Current") return map->Current;
            if (s == "Touched") return map->Touched;
            if (s == "UnTouched") return map->UnTouched;
            if (s == "Shop") return map->Shop;
            if (s == "Boss") return map->Boss;
            if (s == "Hide") return map->HideRoom;
            return map->mask;
        };
        if (c.bg) EXPECT_EQ(Sprite(6, 1, "BG"), named(c.bg));
        if (c.icon) EXPECT_EQ(Sprite(6, 1, "Icon_C"), named(c.icon));
        // These rooms hold no items, so the kind icon stays in the centre and the left image keeps
        // the mask.
        if (c.icon) EXPECT_EQ(Sprite(6, 1, "Icon_L"), map->mask);
    }
    // This room was entered in SetUp and would otherwise be "Touched"; being the hero's room takes
    // precedence.
    EXPECT_EQ(Sprite(3, 2, "BG"), map->Current) << "the hero's room";
}

// The first half asks Map::ShownItem directly which item wins; the second half draws two shops to
// see where the kind icon ends up.
TEST_F(MapTest, TheItemIconTakesTheBestRankedKindAndMovesTheKindIconAside) {
    struct Case {
        std::vector<uint32_t> items;
        uint32_t shown;  // 0: none
    };
    // The winner depends on rank and not on list order: the card wins from second place behind a
    // chest, the red heart from between a battery and gold, and the chest from first place.
    const Case cases[] = {
        {{kGold, kHotWax, kFragment}, 0},
        {{kChest, kCard}, kCard},        // kinds missing from the order rank first
        {{kChest, kMachine}, kMachine},  // machines too
        {{kCoin, kPassive}, kPassive},
        {{kBattery, kRedHeart, kGold}, kRedHeart},
        {{kChest, kCoin}, kChest},
    };
    for (const Case& c : cases) {
        // ShownItem needs only the room's item list, so this room has no position or chapter. It
        // lives until the end of the round, so the raw item pointer stays valid while it is read.
        RoomShop room;
        for (uint32_t id : c.items) Give(room, id);
        ItemData* item = Map::ShownItem(room);
        EXPECT_EQ(item ? item->tableID() : 0u, c.shown)
            << "first of " << c.items.size() << ": " << c.items[0];
    }
    auto onlyGold = Put<RoomShop>(1, 1);
    onlyGold->viewable = true;
    Give(*onlyGold, kGold);
    Give(*onlyGold, kFragment);
    auto withChest = Put<RoomShop>(2, 1);
    withChest->viewable = true;
    Give(*withChest, kChest);
    Open();
    EXPECT_EQ(Sprite(1, 1, "Icon_C"), map->Shop) << "no item: the kind icon in the centre";
    EXPECT_EQ(Sprite(1, 1, "Icon_L"), map->mask);
    EXPECT_EQ(Sprite(1, 1, "Icon_R"), map->mask);
    EXPECT_EQ(Sprite(2, 1, "Icon_L"), map->Shop) << "an item: the kind icon beside it";
    EXPECT_EQ(Sprite(2, 1, "Icon_C"), map->mask);
}

// An entry is matched by owner and name together. The fixture and the address of on serve as two
// different owners.
TEST_F(MapTest, PredicatesAreKeptByOwnerAndNameAndANewRunEmptiesThem) {
    bool on = true;
    // Adding the same owner and name twice keeps two entries. After one removal the other still
    // answers true, so the layout stays revealed.
    Map::AddShowLayoutFunc(this, "layout", [&on] { return on; });
    Map::AddShowLayoutFunc(this, "layout", [&on] { return on; });
    Map::AddShowHideRoomFunc(this, "hide", [] { return true; });
    Map::AddShowAllSpecRoomIconFunc(&on, "spec", [] { return false; });
    Open();
    EXPECT_TRUE(map->showLayout);
    EXPECT_TRUE(map->showHideRoom);
    EXPECT_FALSE(map->showAllSpecRoomIcon) << "a predicate answering false reveals nothing";
    Map::RemoveShowLayoutFunc(this, "layout");
    EXPECT_EQ(Map::showLayoutFuncList().size(), 1u) << "one removal takes out one entry";
    Map::RemoveShowLayoutFunc(&on, "layout");
    EXPECT_EQ(Map::showLayoutFuncList().size(), 1u) << "another owner's removal takes out nothing";
    map->Refresh(false);
    EXPECT_TRUE(map->showLayout);
    // A new run's hero record resets the reveal rules.
    DungeonWindows::Get().ResetMapAttr();
    EXPECT_TRUE(Map::showLayoutFuncList().empty());
    EXPECT_TRUE(Map::showHideRoomFuncList().empty());
    EXPECT_TRUE(Map::showAllSpecRoomIconFuncList().empty());
    // The map's own flags are worked out from the lists during a refresh, so they are checked
    // after one, not straight after the reset.
    map->Refresh(false);
    EXPECT_FALSE(map->showLayout);
    EXPECT_FALSE(map->showHideRoom);
}

// Refreshing with true redraws the hero's cell at (3, 2) alone, with false the whole grid. The
// shop at (0, 0) tells the two apart.
TEST_F(MapTest, RefreshesRedrawOnlyWhileShownAndTheRoomCallRedrawsTheCurrentCell) {
    auto other = Put<RoomShop>(0, 0);
    Open();
    EXPECT_FALSE(Node(0, 0)->activeSelf());
    other->viewable = true;
    DungeonWindows::Get().RefreshMap(true);
    EXPECT_FALSE(Node(0, 0)->activeSelf()) << "only the current room's cell";
    DungeonWindows::Get().RefreshMap(false);
    EXPECT_TRUE(Node(0, 0)->activeSelf());
    map->Hide();
    // Were the hidden map redrawn, this would switch the node off; the node staying on proves that
    // the refresh was skipped.
    other->viewable = false;
    map->Refresh(false);
    EXPECT_TRUE(Node(0, 0)->activeSelf()) << "a hidden map is not redrawn";
}

// topMask takes the tap that enlarges and bottomMask the one that shrinks, and one gives way to
// the other at once while the scale follows over time. Enlarging needs both the talent and a
// cleared current room.
TEST_F(MapTest, MasksEnlargeAndShrinkOnlyWithTheTalentInAClearedRoom) {
    Open();
    engine::Transform* panel = map->panel->transform();
    Click(map->topMask.get());
    EXPECT_TRUE(map->topMask->activeSelf()) << "no talent: the tap does nothing";
    GiveTransfer();
    map->Hide();
    Open();
    ASSERT_TRUE(map->HaveTransfer());
    EXPECT_TRUE(DungeonWindows::Get().MapHaveTransfer());
    Click(map->topMask.get());
    EXPECT_TRUE(map->topMask->activeSelf()) << "the room is not cleared";
    // The map is not reopened after this, so the tap itself has to look at the room's present
    // state.
    here->passed = true;
    Click(map->topMask.get());
    EXPECT_FALSE(map->topMask->activeSelf());
    EXPECT_TRUE(map->bottomMask->activeSelf());
    EXPECT_FALSE(map->bottomMaskImage->enabled()) << "the backdrop comes with the end of the enlargement";
    // 24 frames at 30 a second are 0.8 s, enough for the scaling to reach its end value.
    Frame(24);
    EXPECT_FLOAT_EQ(panel->localScale().x, Map::kBigScale);
    EXPECT_TRUE(map->bottomMaskImage->enabled());
    // Shrinking does not mirror enlarging: the backdrop goes off straight away here, before the
    // panel has scaled back.
    map->OnClickBottomMask();
    EXPECT_TRUE(map->topMask->activeSelf());
    EXPECT_FALSE(map->bottomMask->activeSelf());
    EXPECT_FALSE(map->bottomMaskImage->enabled());
    Frame(24);
    EXPECT_FLOAT_EQ(panel->localScale().x, 1.f);
}

// The cases fix the order of the checks: first whether the hero's own room is cleared, whatever
// cell was tapped, and only then what is in the tapped cell.
TEST_F(MapTest, CellTapsTeleportToClearedRoomsOrSayWhyNot) {
    auto cleared = Put<RoomShop>(4, 2);
    cleared->viewable = cleared->passed = true;
    auto unCleared = Put<RoomBoss>(3, 3);
    unCleared->viewable = true;
    Open();
    map->OnClickNode(Node(4, 2));
    EXPECT_EQ(Toast(), "") << "without the talent a tap does nothing";
    EXPECT_EQ(game->curPos, here->pos);

    GiveTransfer();
    map->Hide();
    Open();
    struct Case {
        Vec cell;
        bool herePassed;
        const char* toast;
    };
    // The toasts say, in order of appearance, that teleporting works only after clearing the room,
    // that this is the current room, and that uncleared rooms cannot be teleported to. Cells (0,
    // 5) and (7, 0) both hold a RoomNull: the first still gives a toast because the hero's room is
    // uncleared, the second gives none.
    const Case cases[] = {
        {Vec(4, 2), false, "通过后才可以传送"},
        {Vec(0, 5), false, "通过后才可以传送"},  // any cell, even an empty one
        {Vec(3, 2), true, "这是当前房间"},
        {Vec(3, 3), true, "未通过的房间不能传送"},
        {Vec(7, 0), true, ""},  // no room there
    };
    for (const Case& c : cases) {
        here->passed = c.herePassed;
        // A toast left from the previous case would otherwise be read as the answer to this one,
        // above all in the last case, which expects none.
        tip->Hide();
        map->OnClickNode(Node(c.cell.X, c.cell.Y));
        EXPECT_EQ(Toast(), c.toast) << c.cell.X << "," << c.cell.Y;
        EXPECT_EQ(game->curPos, here->pos);
    }
    here->passed = true;
    // No frame is run before the check, so the tap has to change curPos within the call.
    map->OnClickNode(Node(4, 2));
    EXPECT_EQ(game->curPos, Vec(4, 2)) << "a cleared room: the hero goes there";
}

// Frames run at 30 a second: 22 of them cover one slide of about 0.7 s, and 60 cover the two
// seconds before the panel leaves.
TEST_F(MapTest, ThePanelSlidesInOnShowAndOutTwoSecondsLaterUnlessTheRoomKeepsIt) {
    engine::Transform* panel = map->panel->transform();
    const float rest = 0.f;  // where the layout puts it
    // The waiting place is worked out from the layout's own offset, which must be negative for the
    // result to lie above the resting place. If it were near zero, the two places would coincide
    // and the test would pass without any slide, hence the assertion that follows.
    const float away = map->panel->anchoredPosition.y * -20.f;
    ASSERT_GT(away, 100.f);
    EXPECT_FLOAT_EQ(panel->localPosition().y, away) << "it waits out of view";
    Open();
    Frame(22);
    EXPECT_FLOAT_EQ(panel->localPosition().y, rest);
    Frame(60);  // 2 s: an uncleared normal room lets it go
    Frame(22);
    EXPECT_FLOAT_EQ(panel->localPosition().y, away);

    here->passed = true;  // a cleared room keeps it in view
    map->Hide();
    Open();
    Frame(22);
    EXPECT_FLOAT_EQ(panel->localPosition().y, rest);
    // 90 frames are 3 s, past the two seconds after which the uncleared room let the panel go.
    Frame(90);
    EXPECT_FLOAT_EQ(panel->localPosition().y, rest);
    // With the panel already in view, popping the map must not throw it back to the start of its
    // slide.
    DungeonWindows::Get().PopMap();
    EXPECT_FLOAT_EQ(panel->localPosition().y, rest);
}

}  // namespace
