// The shop, a bronze chest and a coin machine in the booted game, on seeded floors: buying spends coins
// and leaves the item to collect, the chest pays at least two consumables, the machine breaks on the
// play after its work number, no door lets the hero out during a play, and the advertisement offer
// asks before it shows an advertisement and pays coins only for one watched to the end.
#include <algorithm>
#include <memory>

#include "app/services/SDKMgr.h"
#include "app/services/Services.h"
#include "dungeon/Chapter.h"
#include "dungeon/Gate.h"
#include "dungeon/Room.h"
#include "e2e/FloorRooms.h"
#include "e2e/ScriptedAds.h"
#include "engine/ui/Text.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/gameplay/random/GameRandom.h"
#include "framework/gameplay/random/ItemEntityRandom.h"
#include "framework/scene/Level.h"
#include "hero/HeroData.h"
#include "items/ItemBase.h"
#include "items/ItemChest.h"
#include "items/ItemData.h"
#include "items/ItemMachine.h"
#include "engine/anim/Animator.h"
#include "items/ItemSell.h"
#include "table.pb.h"
#include "tables/QNLocalize.h"
#include "tests/e2e/walk/WalkFixture.h"
#include "ui/ConfirmTip.h"
#include "ui/PayInfo.h"
#include "ui/Tip.h"

namespace walk {
namespace {

// Null while no game is running.
Room* CurRoom() {
    return Game::current() ? Game::current()->curRoom() : nullptr;
}

// Brings a booted game into one particular room. Both helpers go through the title and the first
// run, change chapter, wait until the dungeon is playable and then move to the room. They can
// return null, so a test has to assert the result before using it.
class ShopRun : public WalkFixture {
protected:
    // The first run's chapter 1, standing in its room of `kind`.
    std::shared_ptr<Room> EnterChapterOneRoom(Room::SceneType kind) {
        BootToTitle();
        StartFirstRun();
        Game::current()->ChangeToNewChapter(1);
        EXPECT_GT(RunUntil(InDungeon, 600), 0);
        // A floor without such a room gives null and records no failure here, leaving the caller's
        // assertion to say which room was expected.
        if (!e2e::FirstRoomOfKind(kind)) return nullptr;
        std::shared_ptr<Room> room = gameboot::EnterRoomOfKind(kind);
        EXPECT_TRUE(room) << "the room did not load";
        Frames(10);  // the models arrive
        return room;
    }
    // The second curated seed's chapter index 7, standing in its gamble room.
    std::shared_ptr<Room> EnterSecondSeedGambleRoom() {
        BootToTitle();
        StartFirstRun();
        // The generator has to be replaced before the chapter change, because the new chapter's
        // floor is drawn from it. Set afterwards, it would leave the first run's floor in place.
        Game::current()->gameRandom = std::make_shared<framework::GameRandom>(222222);
        Game::current()->ChangeToNewChapter(7);
        EXPECT_GT(RunUntil(InDungeon, 600), 0);
        std::shared_ptr<Room> room = e2e::FirstRoomOfKind(Room::SCENE_TYPE_ROLLING);
        if (!room) return nullptr;
        // Goes straight to the room's position on the floor map, then waits a second time because
        // changing rooms loads again.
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
    // Shared pointers keep a record alive after the purchase takes it out of the room, so it can
    // still be searched for and asked for its table ID below.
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
    // The refusal needs a price above 2. At a price of 1 or 2 this first pick-up would already buy
    // the item.
    hero->set_coin(2);
    pickup->OnPickUp();
    EXPECT_EQ(hero->coin(), 2) << "too few coins: nothing changes";
    EXPECT_TRUE(ItemBase::Of(item.get()));
    hero->set_coin(40);
    // Read before the purchase, while the item is still on sale. It has to be at most 40 for the
    // second pick-up to go through.
    const int32_t price = item->Price();
    ASSERT_GT(price, 0);
    pickup->OnPickUp();
    Frames(2);
    EXPECT_EQ(hero->coin(), 40 - price);
    const auto& list = CurRoom()->itemDataList;
    EXPECT_EQ(std::find(list.begin(), list.end(), item), list.end()) << "the goods record left the room";
    EXPECT_EQ(tags->itemPriceDic.size(), 5u) << "its tag went with it";
    // The purchase swaps the goods record for another one with the same table ID that is not for
    // sale, so the search goes by ID and flag instead of by pointer.
    auto bought = std::find_if(list.begin(), list.end(), [&](const auto& r) {
        return r->tableID() == item->tableID() && !r->sellingGoods;
    });
    ASSERT_NE(bought, list.end()) << "the item lies there to be collected";
    EXPECT_TRUE(ItemBase::Of(bought->get())) << "as an ordinary pickup";
}

// The tag text of every goods record, in the window's order.
std::vector<std::string> TagTexts() {
    std::vector<std::string> texts;
    for (const PayInfo::Tag& tag : PayInfo::Instance()->itemPriceDic) {
        engine::Transform* t = tag.go ? tag.go->transform()->Find("text") : nullptr;
        auto* text = t ? t->gameObject()->GetComponent<engine::Text>() : nullptr;
        texts.push_back(text ? text->text() : std::string("(no text)"));
    }
    return texts;
}

// Works out from the items what the tags ought to say now. A tag that was not redrawn after a
// price change therefore differs from TagTexts(). Each tag must have an item, as it is
// dereferenced unchecked.
std::vector<std::string> PriceTexts() {
    std::vector<std::string> texts;
    for (const PayInfo::Tag& tag : PayInfo::Instance()->itemPriceDic)
        texts.push_back(PayInfo::PriceText(*tag.item));
    return texts;
}

TEST_F(ShopRun, TheSaleRedrawsEveryTagAtTheNewPriceWhenTakenAndWhenGone) {
    constexpr uint32_t kSteamSale = 32039;
    std::shared_ptr<Room> shop = EnterChapterOneRoom(Room::SCENE_TYPE_SHOP);
    ASSERT_TRUE(shop);
    HeroData* hero = Game::curHeroData();
    ASSERT_TRUE(hero && PayInfo::Instance()->IsVisible());
    const std::vector<std::string> full = TagTexts();
    ASSERT_FALSE(full.empty());
    ASSERT_EQ(full, PriceTexts());

    auto sale = std::make_shared<ItemData>(kSteamSale, glm::vec3(0.f));
    // No frame runs between this call and the comparison, nor after Dispose() below, so the tags
    // have to be redrawn inside those calls and not in a later update.
    hero->AddPassiveItem(sale);
    ASSERT_FLOAT_EQ(hero->ShopDiscount(), 0.5f);
    EXPECT_EQ(TagTexts(), PriceTexts()) << "taken: the tags show the halved prices";
    // Without this check the test would also pass if the discount changed neither the tags nor the
    // computed prices.
    EXPECT_NE(TagTexts(), full);

    sale->Dispose();
    ASSERT_FLOAT_EQ(hero->ShopDiscount(), 0.f);
    EXPECT_EQ(TagTexts(), full) << "gone: the tags show the full prices again";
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
    // Fixes the cost to green crystals whatever the drop chose, so the single crystal given below
    // is enough to open the chest and its count goes from 1 to 0.
    record->chestKeyType = Table::ITEM_TYPE_GREEN_CRYSTAL;
    Frames(10);
    auto* chest = dynamic_cast<ItemChestBronze*>(ItemBase::Of(record.get()));
    ASSERT_TRUE(chest && chest->loaded);
    HeroData* hero = Game::curHeroData();
    hero->greenCrystal = 1;
    // This count includes the chest's own record, which matters for the arithmetic after the
    // opening.
    const size_t before = shop->itemDataList.size();
    // Picking up only asks the question. The crystal is spent and the opening starts once OK is
    // clicked.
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
    // The chest's record has gone, so one is added back before comparing. With 10 records before,
    // two drops give 10 - 1 + 2 = 11, and 11 + 1 >= 10 + 2 just holds.
    ASSERT_GE(list.size() + 1, before + 2) << "at least two drops";
    // Drops are appended and the chest's removal moved the older records down by one, so the new
    // ones start at index before - 1. With 10 before, indices 0 to 8 are old and 9 is the first
    // drop.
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
    // Its model's animator found its controller: the machine's spin plays.
    ASSERT_TRUE(machine->anim);
    EXPECT_NE(machine->anim->runtimeAnimatorController(), nullptr) << "duboji_ctrl never reached the animation library";
    // The second seed sets chapter index 7's coin machine up from MACHINE_BOMB row 3: 5 plays, prize 51001.
    const int32_t work = machine->DoworkNumber();
    EXPECT_EQ(work, 5);
    HeroData* hero = Game::curHeroData();
    hero->set_coin(30);
    const Vec here = Game::current()->curPos;
    // Each play has to finish before the next pick-up, so every round ends by waiting up to 200
    // frames for `running` to clear.
    for (int32_t play = 1; play <= work; ++play) {
        SCOPED_TRACE(play);
        machine->OnPickUp();
        ASSERT_TRUE(machine->running);
        if (play == 1) {
            // A second into the scene the hero's gesture is over: only the play keeps him in.
            Frames(40);
            ASSERT_TRUE(machine->running);
            EXPECT_TRUE(Room::CurRoomBusy()) << "teleports are refused too";
            // Triggers each gate directly with the hero's collider instead of walking him there.
            // List entries may be null or lack a Gate, and those are passed over. A gate that let
            // him through would change curPos or start loading, which the next two checks rule
            // out.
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
    // Read after the five plays instead of being worked out from 30, so whatever those plays cost
    // or paid out does not affect the check on the breaking play.
    const int32_t coins = hero->coin();
    // The use count stands at 5, equal to the work number, so this sixth pick-up takes it to 6 and
    // breaks the machine. The checks follow without a frame in between, so the break has to happen
    // inside the call.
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

using e2e::ScriptedAds;

// Runs the shop with a scripted advertisement service in place of the packaged one, so a test
// decides whether an advertisement is available and how it ends, and can count the calls. The
// service container owns the script, and `ads` only borrows it until TearDown resets the services.
class ShopAds : public ShopRun {
protected:
    void SetUp() override {
        ShopRun::SetUp();
        // The base SetUp may have skipped for lack of a package. Its skip does not end this
        // function, so it has to be checked here.
        if (IsSkipped()) return;
        auto fake = std::make_unique<ScriptedAds>();
        // The raw pointer must be taken before the move, which leaves `fake` empty.
        ads = fake.get();
        SDKMgr::services().ads = std::move(fake);
    }
    void TearDown() override {
        // These are static and outlive the test, so a case that ended on mobile data would
        // otherwise carry over into the next test. The services are reset last, after the game
        // that uses them is down.
        SDKMgr::reachability = SDKMgr::Reachability::ViaLocalAreaNetwork;
        SDKMgr::AD_AllowCarrierDataNetworkPlayAds = false;
        ShopRun::TearDown();
        SDKMgr::ResetServices();
    }
    // The game shows localized text, so expected messages go through the same lookup before they
    // are compared.
    static std::string Text(const char* source) { return QNLocalizeEx::Localize(std::string(source)); }
    // The question on screen, or an empty string when no dialog is visible, so a missing dialog
    // shows up as a failed comparison and not as a null access.
    static std::string Asked() {
        ConfirmTip* tip = ConfirmTip::Instance();
        return tip && tip->IsVisible() && tip->Desc ? tip->Desc->text() : std::string();
    }
    ScriptedAds* ads = nullptr;
};

TEST_F(ShopAds, TheOfferAsksFirstAndPaysCoinsOnlyForAnAdvertisementWatchedToTheEnd) {
    using End = ScriptedAds::End;
    std::shared_ptr<Room> shop = EnterChapterOneRoom(Room::SCENE_TYPE_SHOP);
    ASSERT_TRUE(shop);
    ASSERT_TRUE(SDKMgr::ShowAd());
    // One row per visit to the offer. The rows share one shop and run in order, because consent to
    // mobile data is remembered: the fifth row declines it, the sixth grants it, and only then
    // does the seventh get the usual question on the same network.
    struct Case {
        const char* name;
        bool mobileData;
        const char* question;  // the first question asked
        bool ok;               // the answer to it
        bool available;
        End end;
        // `shows` counts advertisements actually started and `shown` counts offers reported as
        // presented. They part when the player declines or nothing is available: both give 0 and
        // 1, but only declining raises `rejected`.
        int shows, shown, rejected;
        bool paid;
        const char* message;  // an alert or tip afterwards, or null
    };
    const char* kAsk = ItemShopAds::kAsk;
    const char* kData = ItemShopAds::kAskMobileData;
    const Case cases[] = {
        {"local network, watched", false, kAsk, true, true, End::Reward, 1, 1, 0, true, nullptr},
        {"local network, declined", false, kAsk, false, true, End::Reward, 0, 1, 1, false, nullptr},
        {"interrupted", false, kAsk, true, true, End::Interrupted, 1, 1, 0, false, ItemShopAds::kInterrupted},
        {"cannot be shown", false, kAsk, true, false, End::Reward, 0, 1, 0, false, ItemShopAds::kCannotShow},
        {"mobile data, declined", true, kData, false, true, End::Reward, 0, 1, 1, false, nullptr},
        {"mobile data, accepted: shown at once", true, kData, true, true, End::Reward, 1, 1, 0, true,
         nullptr},
        {"mobile data once accepted asks the usual question", true, kAsk, true, true, End::Reward, 1, 1, 0,
         true, nullptr},
    };
    const glm::vec3 at = framework::Level::Instance->centerPos() + glm::vec3(-5.f, 0.f, 1.f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDKMgr::reachability = c.mobileData ? SDKMgr::Reachability::ViaCarrierDataNetwork
                                             : SDKMgr::Reachability::ViaLocalAreaNetwork;
        ads->available = c.available;
        ads->end = c.end;
        // The script lives through all the rows, so its counters are cleared to make the expected
        // numbers hold per row.
        ads->shows = ads->shown = ads->rejected = 0;
        std::shared_ptr<ItemData> offer = shop->DropItem(Table::ITEM_TYPE_SHOP_ADS, at, false);
        ASSERT_TRUE(offer);
        Frames(30);  // thrown, landed
        ItemBase* pickup = ItemBase::Of(offer.get());
        ASSERT_TRUE(dynamic_cast<ItemShopAds*>(pickup));
        // Coins from earlier paid rows may still lie in the shop, so the award is measured as a
        // difference. With 5 coin records before and 8 after, it is 3.
        const size_t coinsBefore = std::count_if(shop->itemDataList.begin(), shop->itemDataList.end(),
                                                 [](const auto& r) { return r->tableID() == 101u; });
        pickup->OnPickUp();
        ASSERT_EQ(Asked(), Text(c.question));
        if (c.ok)
            ConfirmTip::Instance()->OnOKClick();
        else
            ConfirmTip::Instance()->OnCancelClick();
        const auto& list = shop->itemDataList;
        // A reward may need a few frames to take effect. In the unpaid rows the offer should stay,
        // so the full five frames pass and a late payment would still be noticed.
        const bool gone =
            RunUntil([&] { return std::find(list.begin(), list.end(), offer) == list.end(); }, 5) > 0;
        EXPECT_EQ(gone, c.paid) << "only a reward takes the offer away";
        const size_t coins =
            std::count_if(list.begin(), list.end(), [](const auto& r) { return r->tableID() == 101u; });
        const size_t award = coins - coinsBefore;
        if (c.paid) {
            // The size of the award is not fixed, so any of the listed sizes passes. Each coin
            // lies in the room as its own record, which is why counting records gives the amount.
            EXPECT_TRUE(award == 2 || award == 3 || award == 4 || award == 5 || award == 10 || award == 15)
                << award;
            EXPECT_FALSE(ItemBase::Of(offer.get()));
        } else {
            EXPECT_EQ(award, 0u);
            EXPECT_TRUE(ItemBase::Of(offer.get())) << "the offer stays for another try";
        }
        EXPECT_EQ(ads->shows, c.shows);
        EXPECT_EQ(ads->shown, c.shown) << "the offer is reported as shown";
        EXPECT_EQ(ads->rejected, c.rejected);
        // The two messages use different windows. An interruption opens the confirm dialog, which
        // has to be closed here or the next row would find it still open, while the other message
        // appears as a passing tip.
        if (c.message && std::string(c.message) == ItemShopAds::kInterrupted) {
            EXPECT_EQ(Asked(), Text(c.message));
            ConfirmTip::Instance()->OnOKClick();
        } else if (c.message) {
            Tip* tip = Tip::Instance();
            ASSERT_TRUE(tip && tip->IsVisible() && tip->Desc);
            EXPECT_EQ(tip->Desc->text(), Text(c.message));
        }
        // Consent is expected on mobile data if it was just given or if the usual question came
        // first, which means it was given before. The fifth row gives false, the sixth true
        // through `ok`, the seventh true. Local rows expect false, so they have to come before the
        // sixth.
        EXPECT_EQ(SDKMgr::AD_AllowCarrierDataNetworkPlayAds,
                  c.mobileData && (c.ok || std::string(c.question) == kAsk));
        // An unpaid offer is still in the room. Its record and its object are both removed so that
        // the next row starts with a single fresh offer. `offer` keeps the record alive for the
        // lookup after it has left the list.
        if (!gone) Room::RemoveItem(offer);
        if (ItemBase* left = ItemBase::Of(offer.get())) engine::Destroy(left->gameObject());
        Frames(2);
    }
}

}  // namespace
}  // namespace walk
