// The shop, a bronze chest and a coin machine in the booted game, on the first run's seeded floors:
// buying spends coins and leaves the item to collect, the chest pays at least two consumables, the
// machine breaks on the play after its work number, and no door lets the hero out during a play.
#include <algorithm>
#include <memory>

#include "dungeon/Chapter.h"
#include "dungeon/Gate.h"
#include "dungeon/Room.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/gameplay/random/GameRandom.h"
#include "framework/gameplay/random/ItemEntityRandom.h"
#include "framework/scene/Level.h"
#include "hero/HeroData.h"
#include "items/ItemBase.h"
#include "items/ItemChest.h"
#include "items/ItemData.h"
#include "items/ItemEffectLinks.h"
#include "items/ItemMachine.h"
#include "table.pb.h"
#include "tests/e2e/walk/WalkFixture.h"
#include "ui/ConfirmTip.h"
#include "ui/PayInfo.h"

namespace walk {
namespace {

Room* CurRoom() {
    return Game::current() ? Game::current()->curRoom() : nullptr;
}

std::shared_ptr<Room> FindRoom(Room::SceneType kind) {
    Chapter* chapter = Game::current()->curChapter();
    for (int y = 0; y < Chapter::ROOM_ROW_COUNT; ++y)
        for (int x = 0; x < Chapter::ROOM_COLUMN_COUNT; ++x)
            if (auto r = (*chapter->roomArray)[Vec(x, y)]; r && r->sceneType() == kind) return r;
    return nullptr;
}

class ShopRun : public WalkFixture {
protected:
    // The first run's chapter 1, standing in its room of `kind`.
    std::shared_ptr<Room> EnterChapterOneRoom(Room::SceneType kind) {
        BootToTitle();
        StartFirstRun();
        Game::current()->ChangeToNewChapter(1);
        EXPECT_GT(RunUntil(InDungeon, 600), 0);
        std::shared_ptr<Room> room = FindRoom(kind);
        if (!room) return nullptr;
        room->TryToUnlock(true);
        EXPECT_TRUE(Game::current()->ChangeRoom(room->pos));
        EXPECT_GT(RunUntil(InDungeon, 600), 0);
        Frames(10);  // the models arrive
        return room;
    }
    // The second curated seed's chapter index 7, standing in its gamble room.
    std::shared_ptr<Room> EnterSecondSeedGambleRoom() {
        BootToTitle();
        StartFirstRun();
        Game::current()->gameRandom = std::make_shared<framework::GameRandom>(222222);
        Game::current()->ChangeToNewChapter(7);
        EXPECT_GT(RunUntil(InDungeon, 600), 0);
        std::shared_ptr<Room> room = FindRoom(Room::SCENE_TYPE_ROLLING);
        if (!room) return nullptr;
        EXPECT_TRUE(Game::current()->ChangeRoom(room->pos));
        EXPECT_GT(RunUntil(InDungeon, 600), 0);
        Frames(10);
        return room;
    }
};

TEST_F(ShopRun, BuyingGoodsSpendsCoinsAndLeavesTheItemWhereTheyStood) {
    std::shared_ptr<Room> shop = EnterChapterOneRoom(Room::SCENE_TYPE_SHOP);
    ASSERT_TRUE(shop) << "the first run's chapter 1 has a shop";
    EXPECT_TRUE(shop->passed);
    std::vector<std::shared_ptr<ItemData>> goods;
    for (const auto& r : shop->itemDataList)
        if (r->sellingGoods) goods.push_back(r);
    ASSERT_EQ(goods.size(), 6u);
    PayInfo* tags = PayInfo::Instance();
    ASSERT_TRUE(tags->IsVisible());
    EXPECT_EQ(tags->itemPriceDic.size(), 6u);
    // The attribute item at (0, 0, 5.5) from the centre.
    const std::shared_ptr<ItemData> item = goods[3];
    ItemBase* pickup = ItemBase::Of(item.get());
    ASSERT_TRUE(pickup);
    HeroData* hero = Game::curHeroData();
    hero->set_coin(2);
    pickup->OnPickUp();
    EXPECT_EQ(hero->coin(), 2) << "too few coins: nothing changes";
    EXPECT_TRUE(ItemBase::Of(item.get()));
    hero->set_coin(40);
    const int32_t price = item->Price();
    ASSERT_GT(price, 0);
    pickup->OnPickUp();
    Frames(2);
    EXPECT_EQ(hero->coin(), 40 - price);
    const auto& list = CurRoom()->itemDataList;
    EXPECT_EQ(std::find(list.begin(), list.end(), item), list.end()) << "the goods record left the room";
    EXPECT_EQ(tags->itemPriceDic.size(), 5u) << "its tag went with it";
    auto bought = std::find_if(list.begin(), list.end(), [&](const auto& r) {
        return r->tableID() == item->tableID() && !r->sellingGoods;
    });
    ASSERT_NE(bought, list.end()) << "the item lies there to be collected";
    EXPECT_TRUE(ItemBase::Of(bought->get())) << "as an ordinary pickup";
}

// What a bronze chest's pool gives: five-coin stacks, crystals, bombs (half red hearts while bombs are
// locked).
bool BronzePoolPickup(int32_t type) {
    return type == Table::ITEM_TYPE_COIN5 || type == Table::ITEM_TYPE_GREEN_CRYSTAL ||
           type == Table::ITEM_TYPE_BOMB || type == Table::ITEM_TYPE_RED_HEART_HALF;
}

TEST_F(ShopRun, ABronzeChestPaysAtLeastTwoConsumables) {
    std::shared_ptr<Room> shop = EnterChapterOneRoom(Room::SCENE_TYPE_SHOP);
    ASSERT_TRUE(shop);
    const glm::vec3 at = framework::Level::Instance->centerPos() + glm::vec3(-5.f, 0.f, 1.f);
    std::shared_ptr<ItemData> record = shop->DropItem(Table::ITEM_TYPE_CHEST_BRONZE, at, false);
    ASSERT_TRUE(record);
    record->chestKeyType = Table::ITEM_TYPE_GREEN_CRYSTAL;
    Frames(10);
    auto* chest = dynamic_cast<ItemChestBronze*>(ItemBase::Of(record.get()));
    ASSERT_TRUE(chest && chest->loaded);
    HeroData* hero = Game::curHeroData();
    hero->greenCrystal = 1;
    const size_t before = shop->itemDataList.size();
    chest->OnPickUp();
    ConfirmTip* tip = ConfirmTip::Instance();
    ASSERT_TRUE(tip->IsVisible());
    tip->OnOKClick();
    EXPECT_EQ(hero->greenCrystal, 0);
    EXPECT_TRUE(Room::CurRoomBusy()) << "the opening holds the room";
    // Counted the frame it pays, before the hero can walk over anything.
    ASSERT_GT(RunUntil([chest] { return chest->opened; }, 40), 0);
    const auto& list = shop->itemDataList;
    EXPECT_EQ(std::find(list.begin(), list.end(), record), list.end()) << "the chest's record left the room";
    ASSERT_GE(list.size() + 1, before + 2) << "at least two drops";
    for (size_t i = before - 1; i < list.size(); ++i)
        EXPECT_TRUE(BronzePoolPickup(list[i]->iTbl()->item_type())) << list[i]->tableID();
    Frames(2);
    EXPECT_FALSE(Room::CurRoomBusy());
}

TEST_F(ShopRun, ACoinMachineBreaksOnPlayWorkNumberPlusOneAndTheRoomKeepsTheHeroDuringAPlay) {
    std::shared_ptr<Room> gamble = EnterSecondSeedGambleRoom();
    ASSERT_TRUE(gamble) << "the second seed's chapter index 7 has a gamble room";
    EXPECT_TRUE(gamble->passed);
    std::shared_ptr<ItemData> record;
    for (const auto& r : gamble->itemDataList)
        if (r->tableID() == static_cast<uint32_t>(Table::ITEM_TYPE_MACHINE_COIN)) record = r;
    ASSERT_TRUE(record) << "the row's coin machine";
    auto* machine = dynamic_cast<ItemMachineCoin*>(ItemBase::Of(record.get()));
    ASSERT_TRUE(machine && machine->loaded);
    // The second seed sets chapter index 7's coin machine up from MACHINE_BOMB row 3: 5 plays, prize 51001.
    const int32_t work = machine->DoworkNumber();
    EXPECT_EQ(work, 5);
    HeroData* hero = Game::curHeroData();
    hero->set_coin(30);
    const Vec here = Game::current()->curPos;
    for (int32_t play = 1; play <= work; ++play) {
        SCOPED_TRACE(play);
        machine->OnPickUp();
        ASSERT_TRUE(machine->running);
        if (play == 1) {
            // A second into the scene the hero's gesture is over: only the play keeps him in.
            Frames(40);
            ASSERT_TRUE(machine->running);
            EXPECT_TRUE(ItemEffectLinks::roomBusy && ItemEffectLinks::roomBusy())
                << "teleports are refused too";
            for (const auto& g : framework::Level::Instance->gateList)
                if (Gate* gate = g ? g->GetComponent<Gate>() : nullptr)
                    gate->OnTriggerEnter(framework::AvatarBase::mainAvatar->HurtCollider());
            EXPECT_EQ(Game::current()->curPos, here);
            EXPECT_FALSE(GameStateManager::Instance()->IsLoading());
        }
        ASSERT_GT(RunUntil([machine] { return !machine->running; }, 200), 0);
    }
    EXPECT_EQ(record->useCount, work);
    EXPECT_FALSE(machine->bombed);
    const int32_t coins = hero->coin();
    machine->OnPickUp();
    EXPECT_TRUE(machine->bombed) << "play " << work + 1 << " breaks it";
    EXPECT_FALSE(machine->running) << "with no roll and no scene";
    EXPECT_EQ(hero->coin(), coins - 1) << "the paid coin buys the prize";
    EXPECT_EQ(record->useCount, work + 1);
    const auto& list = gamble->itemDataList;
    EXPECT_EQ(std::find(list.begin(), list.end(), record), list.end()) << "the record leaves at the break";
    Frames(60);
    EXPECT_FALSE(Room::CurRoomBusy());
    EXPECT_TRUE(std::any_of(list.begin(), list.end(), [](const auto& r) { return r->tableID() == 51001u; }))
        << "the seed's prize lies in the room";
}

}  // namespace
}  // namespace walk
