// The rooms without a fight: where the hidden room lays out its row, the gamble room's machine slots
// and seed work numbers, and the shop's goods with the advertisement offer's chance.
#include "ShopFixture.h"
#include "app/services/SDKMgr.h"
#include "dungeon/RoomGamble.h"
#include "dungeon/RoomHide.h"
#include "dungeon/RoomNormal.h"
#include "dungeon/RoomShop.h"
#include "engine/core/Random.h"
#include "framework/gameplay/random/ItemEntityRandom.h"
#include "items/ItemSell.h"
#include "items/ItemUi.h"
#include "table.pb.h"
#include "tests/support/LogRule.h"

namespace shoptest {
namespace {

// A generator that makes a random choice predictable and counts the requests. Both Range overloads
// return their lower bound, value() returns the number given at construction, and Seed changes
// nothing, so reseeding cannot disturb a case. The count goes through a pointer to the caller's
// variable, so it can still be read after the generator has been replaced; that variable must
// outlive the generator.
class FixedValue : public engine::IRandom {
public:
    FixedValue(float v, int* asked) : v_(v), asked_(asked) {}
    int Range(int minInclusive, int) override { return minInclusive; }
    float Range(float a, float) override { return a; }
    float value() override {
        // Only value() counts; calls to Range leave the number alone, so a case's expected draws
        // are its value() calls and nothing else.
        ++*asked_;
        return v_;
    }
    void Seed(std::uint64_t) override {}

private:
    float v_;
    int* asked_;
};

using Rooms = ShopFixture;

TEST_F(Rooms, TheHiddenRoomPlacesFourteenItemsAroundTheCentreAndTheRestOnIt) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error, "Drop Failed ID");
    auto room = EnterRoom<RoomHide, framework::HideRoomRandom>(Room::SCENE_TYPE_HIDE);
    // Fifteen coins, then a passive item's id: its kind (4) has no row, so nothing more.
    std::vector<uint32_t> ids(15, Table::ITEM_TYPE_COIN);
    ids.push_back(31997);
    ids.push_back(Table::ITEM_TYPE_RED_HEART);
    RowItems rows(*room, ids);
    room->LoadLevelConfig();
    const auto& list = room->itemDataList;
    // A fatal check, because the lines below index up to list[15]. The 17 ids give 16 records: the
    // passive at ids[15] leaves no gap, so the heart from ids[16] ends up at list[15].
    ASSERT_EQ(list.size(), 16u) << "15 coins and the red heart; the passive's kind names no row";
    for (size_t i = 0; i < 14; ++i) EXPECT_EQ(list[i]->pos, RoomHide::itemPost[i]) << i;
    EXPECT_EQ(list[14]->pos, glm::vec3(0.0f)) << "the 15th lies at the centre";
    EXPECT_EQ(list[15]->pos, glm::vec3(0.0f));
    EXPECT_EQ(list[15]->tableID(), static_cast<uint32_t>(Table::ITEM_TYPE_RED_HEART));
}

TEST_F(Rooms, TheGambleRowSkipsTheItemMarkerAndTakesItsWorkNumberFromTheSeed) {
    struct Slot {
        int32_t n;
        float x;
    };
    // Slots fan out from the middle: an even n lies at +n and an odd n at -(n - 1), so 4 gives 4
    // and 5 gives -4.
    for (const Slot& s : {Slot{1, 0}, Slot{2, 2}, Slot{3, -2}, Slot{4, 4}, Slot{5, -4}})
        EXPECT_EQ(RoomGamble::SlotOffset(s.n), s.x) << s.n;

    auto room = EnterRoom<RoomGamble, framework::GambleRoomRandom>(Room::SCENE_TYPE_ROLLING);
    // The first id is the marker that yields nothing. It uses up no slot either: the machine,
    // second in the row, still gets slot 1 at x = 0, and the consumable gets slot 2 at x = 2.
    RowItems rows(*room, {ItemPoolManager::LEVEL_CONFIG_ITEM_ID, Table::ITEM_TYPE_MACHINE_COIN,
                          ItemPoolManager::LEVEL_CONFIG_CONSUMABLE_ID});
    StandAsChapterIndex(1);  // the first seed's coin machine set-up of chapter 1 is row 3 (5 plays)
    ASSERT_TRUE(run->stbl);
    room->LoadLevelConfig();
    const auto& list = room->itemDataList;
    ASSERT_EQ(list.size(), 2u) << (list.empty() ? 0u : list[0]->tableID());
    EXPECT_EQ(list[0]->tableID(), static_cast<uint32_t>(Table::ITEM_TYPE_MACHINE_COIN));
    EXPECT_EQ(list[0]->pos, glm::vec3(0.0f)) << "the machine takes slot 1";
    EXPECT_EQ(list[1]->pos, glm::vec3(2.0f, 0.0f, 0.0f)) << "the consumable slot 2";
    auto* machine = dynamic_cast<framework::MachineEntityRandom*>(list[0]->ItemRandom());
    ASSERT_TRUE(machine);
    EXPECT_EQ(machine->DoWrolkNumber, 5);
    EXPECT_TRUE(machine->OwnerIsRoom);

    // Chapter index 0 lists 0: the machine keeps the number its stream drew (5 to 20).
    room->itemDataList.clear();
    // The list was emptied first, so that itemDataList[0] after the second load is the machine
    // made under this chapter index and not the one checked above.
    game->curChapterIndex = 0;
    room->LoadLevelConfig();
    auto* own = dynamic_cast<framework::MachineEntityRandom*>(room->itemDataList[0]->ItemRandom());
    ASSERT_TRUE(own);
    EXPECT_GE(own->DoWrolkNumber, 5);
    EXPECT_LE(own->DoWrolkNumber, 20);
    EXPECT_TRUE(own->OwnerIsRoom);
}

TEST_F(Rooms, TheShopLaysOutSixGoodsAndOffersTheAdvertisementByCount) {
    struct Case {
        const char* name;
        bool ads;
        int32_t offersBefore;
        float value;
        bool offered;
        int draws;
    };
    // The rows pin a chance of 0.7 with no earlier offer and 0.1 after one, both compared with a
    // strict "less than", hence a value on each side of the limit. The last two rows use 0.0,
    // which would win against any positive chance, so the missing offer must come from the count
    // or the switch; zero draws confirms that the generator was not even asked.
    const Case cases[] = {
        {"first offer, 0.69 < 0.7", true, 0, 0.69f, true, 1},
        {"first offer, 0.7 is not below", true, 0, 0.7f, false, 1},
        {"second offer, 0.09 < 0.1", true, 1, 0.09f, true, 1},
        {"second offer, 0.1", true, 1, 0.1f, false, 1},
        {"two placed: no draw", true, 2, 0.0f, false, 0},
        {"advertisements off: no draw", false, 0, 0.0f, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto room = EnterRoom<RoomShop, framework::ShopRoomRandom>(Room::SCENE_TYPE_SHOP);
        SDKMgr::showAdWithoutBoot = c.ads;
        hero->shopAdsDropCount = c.offersBefore;
        int draws = 0;
        // Installed only after the room is entered, so that draws made while entering are not
        // counted and only those of CreatGoods are.
        engine::Random::SetGenerator(std::make_unique<FixedValue>(c.value, &draws));
        room->CreatGoods();
        // The generator holds a pointer to the local draws, so it has to go before this pass ends.
        // Both this and the static advertisement switch are put back ahead of the first ASSERT,
        // since a failing ASSERT leaves the test at once and would skip any later clean-up.
        engine::Random::SetGenerator(nullptr);
        SDKMgr::showAdWithoutBoot = false;
        const auto& list = room->itemDataList;
        ASSERT_EQ(list.size(), c.offered ? 7u : 6u);
        // The order matters as well as the places: the front three run left to right, while the
        // back three start in the middle. The crit item at index 3 therefore stands at x = 0, with
        // luck to its left and attack to its right.
        const glm::vec3 spots[6] = {{-3, 0, -3.3f}, {0, 0, -3.3f}, {3, 0, -3.3f},
                                    {0, 0, 5.5f},   {-3, 0, 5.5f}, {3, 0, 5.5f}};
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(list[i]->pos, spots[i]) << i;
            EXPECT_TRUE(list[i]->sellingGoods) << i;
        }
        EXPECT_EQ(list[3]->tableID(), ItemPoolManager::ADD_CRIT_ID);
        EXPECT_EQ(list[4]->tableID(), ItemPoolManager::ADD_LUCKY_ID);
        EXPECT_EQ(list[5]->tableID(), ItemPoolManager::ADD_ATTACK_ID);
        if (c.offered) {
            EXPECT_EQ(list[6]->tableID(), static_cast<uint32_t>(Table::ITEM_TYPE_SHOP_ADS));
            EXPECT_FALSE(list[6]->sellingGoods);
        }
        // The count moves only when the offer is placed. A lost draw, such as 0.7 on the first
        // offer, leaves it at 0.
        EXPECT_EQ(hero->shopAdsDropCount, c.offersBefore + (c.offered ? 1 : 0));
        EXPECT_EQ(draws, c.draws);
        // Each pass enters a room of its own, so the engine is reset before the next one starts.
        engine::Engine::Instance().Reset();
    }
}

TEST_F(Rooms, OnlyTheShopOpensForAGreenCrystalOrForFree) {
    EnterRoom<RoomNormal, framework::NormalRoomRandom>(Room::SCENE_TYPE_NORMAL);
    EXPECT_TRUE(RoomHide(Vec(1, 1), 3, chapter).locked);
    EXPECT_FALSE(RoomGamble(Vec(1, 1), 3, chapter).locked);
    struct Case {
        const char* name;
        bool free;
        int32_t crystals;
        bool opens;
        int32_t crystalsAfter;
    };
    // A paid unlock takes one crystal (1 to 0) and fails at 0 without going negative. A free one
    // succeeds with or without crystals and leaves the number as it was.
    const Case cases[] = {
        {"one crystal", false, 1, true, 0},
        {"no crystal stays locked", false, 0, false, 0},
        {"free leaves the crystal", true, 1, true, 1},
        {"free without a crystal", true, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new shop for each case, because a successful unlock changes the room's locked state.
        RoomShop shop(Vec(2, 2), 4, chapter);
        ASSERT_TRUE(shop.locked);
        hero->greenCrystal = c.crystals;
        EXPECT_EQ(shop.TryToUnlock(c.free), c.opens);
        EXPECT_EQ(shop.locked, !c.opens);
        EXPECT_EQ(hero->greenCrystal, c.crystalsAfter);
    }
    RoomHide hidden(Vec(1, 1), 3, chapter);
    // With five crystals in hand, a refusal cannot be down to a lack of them; the number must also
    // still be 5 afterwards, so a failed try costs nothing.
    hero->greenCrystal = 5;
    EXPECT_FALSE(hidden.TryToUnlock(false)) << "the hidden room opens only by its wall";
    EXPECT_FALSE(hidden.TryToUnlock(true));
    EXPECT_TRUE(hidden.locked);
    EXPECT_EQ(hero->greenCrystal, 5);
}

TEST_F(Rooms, GoodsStandOnTheirSpotAndACardShowsItsNumber) {
    auto room = EnterRoom<RoomShop, framework::ShopRoomRandom>(Room::SCENE_TYPE_SHOP);
    // The card digits the goods ask the windows for; everything else goes to the installed windows.
    struct CardDigits final : IItemUi {
        // Bound when the object is built, which must happen before the fake is installed below.
        // Taken later, it could refer to this object itself, and each forwarded call would then
        // recurse without end.
        IItemUi& real = ItemUi::Get();
        std::vector<std::pair<int, engine::Transform*>> digits;
        void AddCardNum(int value, engine::Transform* parent) override { digits.push_back({value, parent}); }
        void RefreshPriceTags() override { real.RefreshPriceTags(); }
        void RemovePriceTag(ItemData& goods) override { real.RemovePriceTag(goods); }
        void RefreshItemInfo() override { real.RefreshItemInfo(); }
        void LoadItemSprite(engine::SpriteRenderer* sr, const Table::ITEM* row) override {
            real.LoadItemSprite(sr, row);
        }
        void LoadSprite(engine::SpriteRenderer* sr, const std::string& bundle,
                        const std::string& asset) override {
            real.LoadSprite(sr, bundle, asset);
        }
        std::string ItemIconText(int32_t type, int32_t size) override {
            return real.ItemIconText(type, size);
        }
    } windows;
    // Declared after windows, so it is destroyed first and the fake is uninstalled while the
    // object it points to still exists.
    const ItemUi::Scoped fake(&windows);
    std::vector<std::pair<int, engine::Transform*>>& digits = windows.digits;
    struct Case {
        const char* name;
        uint32_t id;
        int digits;  // -1: none
    };
    const Case cases[] = {
        {"a card", 61003, 3},
        {"a skill card has no number", 61001, -1},
        {"a bomb", Table::ITEM_TYPE_BOMB, -1},
        {"an attribute item", ItemPoolManager::ADD_CRIT_ID, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One recorder serves all cases, so the digits of an earlier card must not be counted for
        // the next item.
        digits.clear();
        const glm::vec3 spot(1.0f, 0.0f, -3.3f);
        std::shared_ptr<ItemData> record = room->DropItem(c.id, spot, true);
        ASSERT_TRUE(record);
        EXPECT_TRUE(record->sellingGoods);
        ItemBase* goods = ItemBase::Of(record.get());
        ASSERT_TRUE(dynamic_cast<ItemSell*>(goods)) << "goods get the selling component";
        EXPECT_EQ(goods->transform()->position(), spot) << "goods are not thrown";
        engine::Transform* sprite = goods->flyRoot->transform()->Find("Sprite");
        ASSERT_TRUE(sprite);
        EXPECT_EQ(sprite->localPosition(), glm::vec3(0.0f, 0.5f, 0.0f));
        if (c.digits < 0) {
            EXPECT_TRUE(digits.empty());
        } else {
            // Exactly one request is expected: card 61003 must ask for the number 3 once, with the
            // very transform found above as parent, compared by pointer.
            ASSERT_EQ(digits.size(), 1u);
            EXPECT_EQ(digits[0].first, c.digits);
            EXPECT_EQ(digits[0].second, sprite) << "the digits sit on the card's face";
        }
    }
}

}  // namespace
}  // namespace shoptest
