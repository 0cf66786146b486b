// The shop's price tags against the shipped layout: the one-off half-price draw (value, then index
// over every record of the room), the tag texts and colours, and a sold item's tag going away.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <vector>

#include "UiGameSupport.h"
#include "UiItemRows.h"
#include "app/Game.h"
#include "dungeon/Chapter.h"
#include "dungeon/RoomNull.h"
#include "dungeon/RoomShop.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/ui/Text.h"
#include "hero/HeroData.h"
#include "items/ItemData.h"
#include "items/ItemUi.h"
#include "table.pb.h"
#include "tables/ItemTableManager.h"
#include "tests/tables/TableTestSupport.h"
#include "ui/PayInfo.h"

namespace {

namespace fs = std::filesystem;
using namespace Tamble;

constexpr uint32_t kBomb = 104;         // price 6 in these rows
constexpr uint32_t kSoldPassive = 970001;  // price 15
constexpr uint32_t kUnsoldChest = 120;     // not for sale

// Answers the engine random from scripted values and counts what was asked.
class ScriptedRandom : public engine::IRandom {
public:
    ScriptedRandom(float value, int index, int* valueDraws, int* indexDraws)
        : value_(value), index_(index), valueDraws_(valueDraws), indexDraws_(indexDraws) {}
    int Range(int minInclusive, int maxExclusive) override {
        ++*indexDraws_;
        lastMax = maxExclusive;
        return std::clamp(index_, minInclusive, maxExclusive - 1);
    }
    float Range(float a, float) override { return a; }
    float value() override {
        ++*valueDraws_;
        return value_;
    }
    void Seed(std::uint64_t) override {}
    static inline int lastMax = -1;

private:
    float value_;
    int index_;
    int* valueDraws_;
    int* indexDraws_;
};

class PayInfoTest : public uigame::UiGameFixture {
protected:
    void SetUp() override {
        UiGameFixture::SetUp();
        uigame::LoadUiItemRows();
        // The shop reaches the tags through the items' window interface the game's start-up installs.
        ASSERT_FALSE(ItemUi::IsNull());
        savePath = fs::temp_directory_path() / ("tamble_payinfo_" + std::to_string(::getpid()) + ".save");
        Game::SetSaveFileFullPath(savePath.string());
        game = std::make_shared<Game>();
        Game::SetCurrent(game);
        hero = std::make_shared<HeroData>();
        Game::SetCurHeroData(hero);
        chapter = std::make_shared<Chapter>(10, 0, 0);
        chapter->roomArray = std::make_shared<Chapter::RoomGrid>(Chapter::ROOM_COLUMN_COUNT, Chapter::ROOM_ROW_COUNT);
        game->chapterList = {chapter};
        game->curChapterIndex = 0;
        game->curPos = Vec(3, 2);
        shop = std::make_shared<RoomShop>();
        shop->pos = game->curPos;
        shop->chapter = chapter;
        // Every cell holds a record, as a built floor's do, so the run can be saved.
        for (int y = 0; y < Chapter::ROOM_ROW_COUNT; ++y)
            for (int x = 0; x < Chapter::ROOM_COLUMN_COUNT; ++x) {
                auto empty = std::make_shared<RoomNull>();
                empty->pos = Vec(x, y);
                empty->chapter = chapter;
                (*chapter->roomArray)[Vec(x, y)] = empty;
            }
        (*chapter->roomArray)[game->curPos] = shop;
        window = LoadWindow<PayInfo>("PayInfo");
        ASSERT_TRUE(window);
    }
    void TearDown() override {
        engine::Random::SetGenerator(nullptr);
        Game::SetCurHeroData(nullptr);
        Game::SetCurrent(nullptr);
        Game::SetSaveFileFullPath(std::nullopt);
        fs::remove(savePath);
        UiGameFixture::TearDown();
    }
    // The shop's list as the room lays it out, with a chest first that is not for sale.
    void Stock() {
        auto add = [&](uint32_t id, bool goods) {
            auto item = std::make_shared<ItemData>(id, glm::vec3(static_cast<float>(shop->itemDataList.size()), 0, 0));
            item->sellingGoods = goods;
            shop->itemDataList.push_back(item);
        };
        add(kUnsoldChest, false);
        add(kBomb, true);
        add(kSoldPassive, true);
        add(kBomb, true);
    }
    std::vector<int32_t> Flags() const {
        std::vector<int32_t> f;
        for (const auto& i : shop->itemDataList) f.push_back(i->randomDiscountFlag);
        return f;
    }
    // Tag texts in the window's order.
    std::vector<std::string> Texts() const {
        std::vector<std::string> t;
        for (const auto& tag : window->itemPriceDic) {
            auto* text = tag.go->transform()->Find("text")->gameObject()->GetComponent<engine::Text>();
            t.push_back(text->text());
        }
        return t;
    }

    fs::path savePath;
    std::shared_ptr<Game> game;
    std::shared_ptr<HeroData> hero;
    std::shared_ptr<Chapter> chapter;
    std::shared_ptr<RoomShop> shop;
    PayInfo* window = nullptr;
};

TEST_F(PayInfoTest, TheFirstShowDrawsTheHalfPriceOnceOverEveryRecord) {
    struct Case {
        const char* name;
        float value;
        int index;
        int32_t firstFlag;  // the first record's flag before the show
        std::vector<int32_t> flags;
        std::vector<std::string> texts;
        int indexDraws;
        bool saved;
    };
    const std::vector<Case> cases = {
        {"0.29 picks index 2", 0.29f, 2, 0, {-1, -1, 1, -1}, {"x6", "x7(打折)", "x6"}, 1, true},
        {"0.3 discounts nothing", 0.3f, 2, 0, {-1, -1, -1, -1}, {"x6", "x15", "x6"}, 0, true},
        {"an index on the chest shows no discount", 0.1f, 0, 0, {1, -1, -1, -1}, {"x6", "x15", "x6"}, 1, true},
        {"an earlier visit decided: no draw, no save", 0.0f, 1, -1, {-1, 0, 0, 0}, {"x6", "x15", "x6"}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shop->itemDataList.clear();
        Stock();
        shop->itemDataList.front()->randomDiscountFlag = c.firstFlag;
        int valueDraws = 0, indexDraws = 0;
        engine::Random::SetGenerator(std::make_unique<ScriptedRandom>(c.value, c.index, &valueDraws, &indexDraws));
        game->lastSaveTag.clear();  // each case is a shop of its own, not a repeat within 3 s
        const int64_t saves = game->saveCount;
        window->Hide();
        ItemUi::Get().RefreshPriceTags();
        EXPECT_EQ(Flags(), c.flags);
        EXPECT_EQ(Texts(), c.texts) << "one tag per item for sale, in list order";
        EXPECT_EQ(indexDraws, c.indexDraws);
        EXPECT_EQ(valueDraws, c.firstFlag == 0 ? 1 : 0);
        if (c.indexDraws > 0) EXPECT_EQ(ScriptedRandom::lastMax, 4) << "the index covers all four records";
        EXPECT_EQ(game->saveCount > saves, c.saved);
        if (c.saved) EXPECT_EQ(game->lastSaveTag, "PayInfo.CheckDiscountFlag");
    }
}

TEST_F(PayInfoTest, TheDiscountedTagIsGreenAndASoldItemsTagGoesAtOnce) {
    Stock();
    int valueDraws = 0, indexDraws = 0;
    engine::Random::SetGenerator(std::make_unique<ScriptedRandom>(0.0f, 2, &valueDraws, &indexDraws));
    ItemUi::Get().RefreshPriceTags();
    ASSERT_EQ(window->itemPriceDic.size(), 3u);
    for (const auto& tag : window->itemPriceDic) {
        auto* text = tag.go->transform()->Find("text")->gameObject()->GetComponent<engine::Text>();
        const bool discounted = tag.item->randomDiscountFlag == 1;
        EXPECT_EQ(text->color() == engine::Color::green(), discounted) << text->text();
        EXPECT_EQ(text->color() == engine::Color::white(), !discounted) << text->text();
        EXPECT_TRUE(tag.go->activeSelf());
    }
    EXPECT_FALSE(window->priceTemplate->activeSelf()) << "the template stays hidden";
    // Buying the discounted passive: the record's tag goes, the others stay.
    ItemData& sold = *shop->itemDataList[2];
    ItemUi::Get().RemovePriceTag(sold);
    ASSERT_EQ(window->itemPriceDic.size(), 2u);
    for (const auto& tag : window->itemPriceDic) EXPECT_NE(tag.item.get(), &sold);
    // A redraw (the shop-discount effect hides and shows again) keeps the decided flag.
    ItemUi::Get().RefreshPriceTags();
    EXPECT_EQ(indexDraws, 1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"x6", "x7(打折)", "x6"}));
}

}  // namespace
