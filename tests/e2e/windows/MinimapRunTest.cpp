// The minimap and the arrows in a run booted from the built package: the map opens with each room,
// an owner of the TRANSFER talent enlarges it and taps a cleared room to go there (a second request
// while that switch loads is ignored), the arrows stand while a room is shown and go with the result.
#include <memory>
#include <string>

#include "app/CharLevelData.h"
#include "dungeon/Chapter.h"
#include "dungeon/Room.h"
#include "engine/ui/RectTransform.h"
#include "hero/HeroData.h"
#include "menus/UIPlayData.h"
#include "tests/e2e/walk/WalkFixture.h"
#include "ui/Map.h"
#include "ui/SceneArrow.h"
#include "ui/Tip.h"

namespace walk {
namespace {

Room* CurRoom() {
    return Game::current() ? Game::current()->curRoom() : nullptr;
}

class MinimapRun : public WalkFixture {
protected:
    // Chapter 1 of the first run, standing in its start room, with or without the talent.
    void EnterChapterOne(bool transfer) {
        BootToTitle();
        StartFirstRun();
        if (transfer) Game::current()->UnlockAttrNode(std::make_shared<AttrNodeData>(Map::kTransferNode, 1));
        Game::current()->ChangeToNewChapter(1);
        ASSERT_GT(RunUntil(InDungeon, 600), 0);
        Frames(30);
        map = Map::Instance();
        ASSERT_TRUE(map && map->IsVisible()) << "the map comes with the room";
    }
    // A room next to the start room, as if cleared earlier in the run.
    std::shared_ptr<Room> ClearedNeighbour(std::shared_ptr<Room> except = nullptr) {
        Chapter* chapter = Game::current()->curChapter();
        for (const auto& r : chapter->GetNeighborRoom(Game::current()->curPos))
            if (r && r != except && r->sceneType() != Room::SCENE_TYPE_INVALID) {
                r->viewable = r->entered = r->passed = true;
                return r;
            }
        return nullptr;
    }
    engine::GameObject* Node(Vec at) const { return FindChildDeep(map->CellAt(at.X, at.Y), "Node"); }

    Map* map = nullptr;
};

TEST_F(MinimapRun, ATapOnAClearedRoomOfTheEnlargedMapTakesTheHeroThere) {
    ASSERT_NO_FATAL_FAILURE(EnterChapterOne(true));
    Room* start = CurRoom();
    ASSERT_TRUE(start && start->passed);
    ASSERT_TRUE(map->HaveTransfer());
    std::shared_ptr<Room> target = ClearedNeighbour();
    std::shared_ptr<Room> second = ClearedNeighbour(target);
    ASSERT_TRUE(target && second);
    map->Refresh(false);

    Tap(map->topMask.get());
    EXPECT_TRUE(map->bottomMask->activeSelf()) << "enlarged";
    Frames(24);
    Tap(Node(start->pos));
    EXPECT_EQ(Tip::Instance()->Desc->text(), QNLocalizeEx::Localize(std::string("这是当前房间")));

    Tap(Node(target->pos));
    ASSERT_TRUE(GameStateManager::Instance()->IsLoading()) << "the switch to the tapped room began";
    EXPECT_EQ(Game::current()->curPos, target->pos);
    map->OnClickNode(Node(second->pos));  // a second request while it loads
    EXPECT_EQ(Game::current()->curPos, target->pos) << "ignored";
    ASSERT_GT(RunUntil(InDungeon, 600), 0);
    Frames(5);
    EXPECT_EQ(CurRoom(), target.get());
    EXPECT_TRUE(map->IsVisible());
    EXPECT_TRUE(map->topMask->activeSelf()) << "every show starts small";
}

TEST_F(MinimapRun, WithoutTheTalentTheMapStaysSmallAndTheArrowsGoWithTheResult) {
    ASSERT_NO_FATAL_FAILURE(EnterChapterOne(false));
    EXPECT_FALSE(map->HaveTransfer());
    Tap(map->topMask.get());
    EXPECT_FALSE(map->bottomMask->activeSelf());
    SceneArrow* arrows = SceneArrow::Instance();
    EXPECT_TRUE(arrows->IsVisible()) << "the arrows stand while a room is shown";
    EXPECT_TRUE(Node(Game::current()->curPos)->activeSelf());

    HeroData* hero = Game::curHeroData();
    hero->armour()->SetCurrent(0);
    hero->hp()->SetCurrent(0);
    hero->goldRebornCount = 1;  // the revive was used: the run ends with its result
    ASSERT_GT(RunUntil([] { return UIPlayData::Instance()->IsVisible(); }, 200), 0);
    EXPECT_FALSE(arrows->IsVisible());
    EXPECT_FALSE(map->IsVisible());
}

}  // namespace
}  // namespace walk
