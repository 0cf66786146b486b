/*
 * Checks the ClientUtil helpers that turn item data into display text, convert save data, name the
 * bundles of a game state and place card digits. Helpers that work from their arguments alone are
 * tested without a fixture, mostly through tables of input and expected output. Tooltip lines also
 * depend on the current hero and on the static item pool, so ClientUtilTip installs a fresh hero
 * and clears both afterwards.
 */
#include <memory>

#include "UiGameSupport.h"
#include "app/Game.h"
#include "engine/render/Renderer.h"
#include "hero/HeroData.h"
#include "items/ItemPoolManager.h"
#include "ui/ClientUtil.h"

using namespace Tamble;
using uigame::UiGameFixture;

namespace {

// Builds the expected image tag. The size is the one passed in, while the width stays 1.
std::string Quad(const std::string& name, int size) {
    return "<quad name=UI/ImageText/" + name + " size=" + std::to_string(size) + " width=1 />";
}

TEST(ClientUtilMarkup, TokensBecomeQuadsInTableOrder) {
    struct Case {
        std::string desc;
        int size;
        std::string expected;
    };
    // The brackets belong to the token, so [BKHX] is not mistaken for [HX]. A repeated token is
    // replaced each time, and an unknown one stays in the text with its brackets.
    const std::vector<Case> cases = {
        {"[JB]x3", 50, Quad("jinbi", 50) + "x3"},
        {"[HX][BKHX]", 60, Quad("xin2", 60) + Quad("xin2_half", 60)},
        {"[JX][BKJX]", 70, Quad("jinxin2", 70) + Quad("jinxin2_half", 70)},
        {"[FW] [XZRQ] [DC] [ZD]", 50,
         Quad("fuwen", 50) + " " + Quad("kongxin", 50) + " " + Quad("dianchi", 50) + " " + Quad("bomb", 50)},
        // the heavy-attack token is its own text, not a gold heart inside brackets
        {"[ZJJ][PTGJJ][DBJ]", 50, Quad("attack_heavy", 50) + Quad("attack", 50) + Quad("duobi", 50)},
        {"[JB][JB]", 50, Quad("jinbi", 50) + Quad("jinbi", 50)},
        {"[ABC] stays", 50, "[ABC] stays"},
        {"", 50, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ClientUtil::ItemDescProcess(c.desc, c.size), c.expected) << c.desc;
}

TEST(ClientUtilSaveText, HexBothWaysAndBase64) {
    EXPECT_EQ(ClientUtil::SaveBytes2String({}), "");
    EXPECT_EQ(ClientUtil::SaveBytes2String({0x0A, 0xFF, 0x00, 0x7B}), "0AFF007B");

    struct Case {
        const char* text;  // null = no text
        std::optional<std::vector<uint8_t>> bytes;
    };
    // Outer blanks are trimmed before the length counts. Letters run on past F, so Z is 35: ZZ
    // gives 35 * 16 + 35 = 595, which wraps to 83 in a byte, and G1 gives 257, which wraps to 1.
    // Text with nothing left after trimming gives no value instead of an empty list.
    const std::vector<Case> cases = {
        {" 0AFF\t", std::vector<uint8_t>{0x0A, 0xFF}},
        {"0af", std::nullopt},                     // odd length
        {"0a", std::vector<uint8_t>{0x00}},        // lower case counts as 0
        {"ZZ", std::vector<uint8_t>{(35 * 16 + 35) % 256}},
        {"G1", std::vector<uint8_t>{(16 * 16 + 1) % 256}},
        {"  ", std::nullopt},
        {"", std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        // The string is kept in a local because the function takes a pointer, which lets null and
        // empty text be told apart.
        std::string s = c.text ? c.text : "";
        EXPECT_EQ(ClientUtil::SaveString2Bytes(c.text ? &s : nullptr), c.bytes) << (c.text ? c.text : "null");
    }
    // Each byte value must survive the way to hex and back.
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    std::string hex = ClientUtil::SaveBytes2String(all);
    EXPECT_EQ(ClientUtil::SaveString2Bytes(&hex), all);

    // Encoding works on raw bytes: the two Chinese characters are six UTF-8 bytes and need no
    // padding, and \xff\xfe is encoded although it is not valid UTF-8.
    const std::vector<std::pair<std::string, std::string>> base64 = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"},
        {"存档", "5a2Y5qGj"}, {"\xff\xfe", "//4="},
    };
    for (auto& [text, expected] : base64) EXPECT_EQ(ClientUtil::Base64Encode(text), expected) << text;
}

TEST(ClientUtilBundles, StateListsAndResidentList) {
    struct Case {
        const char* state;
        size_t count;
        const char* first;
        const char* last;
    };
    // Length plus first and last entry pin each list down. Home and dungeon agree in length and
    // first entry and are told apart here by the last one.
    const std::vector<Case> cases = {
        {"Tamble::StartState", 5, "table", "scene/kaichang"},
        {"Tamble::ChangeChapterState", 1, "ui/chapter_change", "ui/chapter_change"},
        {"Tamble::HomeState", 12, "assets_game_common", "skill/zhujue_jian"},
        {"Tamble::DungeonState", 12, "assets_game_common", "skill/zhujue_dajian"},
    };
    for (const Case& c : cases) {
        auto list = ClientUtil::GetPreLoadBundles(c.state);
        ASSERT_EQ(list.size(), c.count) << c.state;
        EXPECT_EQ(list.front(), c.first);
        EXPECT_EQ(list.back(), c.last);
    }
    EXPECT_TRUE(ClientUtil::GetPreLoadBundles("Tamble::Unknown").empty());
    // A copy each call: changing one leaves the table alone.
    auto a = ClientUtil::GetPreLoadBundles("Tamble::StartState");
    a.push_back("extra");
    EXPECT_EQ(ClientUtil::GetPreLoadBundles("Tamble::StartState").size(), 5u);

    const auto& resident = ClientUtil::MemoryResidentBundleList();
    ASSERT_EQ(resident.size(), 16u);
    EXPECT_EQ(resident[4], "assets/common");
    EXPECT_EQ(resident[15], "skill/zhujue_dajian");

    EXPECT_EQ(ClientUtil::SceneBundle2SceneAssetsBundle("scene/room_01"), "assets/room_01");
    // Both occurrences are replaced, not just the leading one.
    EXPECT_EQ(ClientUtil::SceneBundle2SceneAssetsBundle("scene/a/scene/b"), "assets/a/assets/b");
    EXPECT_EQ(ClientUtil::SceneBundle2SceneAssetsBundle("char/x"), "char/x");
}

TEST(ClientUtilGuard, LoadIdDecidesWhetherASpriteIsKept) {
    int current = 3;
    // Captures the variable by reference, so the change to 4 further down is seen through the same
    // function.
    ClientUtil::CurLoadId cur = [&] { return current; };
    EXPECT_TRUE(ClientUtil::IsLoadIdUsefull(3, cur));
    EXPECT_FALSE(ClientUtil::IsLoadIdUsefull(2, cur));
    // An id of -1 is accepted whatever the current id is, and so is any id when there is no
    // function to ask.
    EXPECT_TRUE(ClientUtil::IsLoadIdUsefull(-1, cur));
    EXPECT_TRUE(ClientUtil::IsLoadIdUsefull(2, nullptr));
    current = 4;  // refilled: the id asked for earlier no longer counts
    EXPECT_FALSE(ClientUtil::IsLoadIdUsefull(3, cur));
}

class ClientUtilTip : public UiGameFixture {
protected:
    void SetUp() override {
        UiGameFixture::SetUp();
        // The expected lines below build on these numbers: luck 0, attack 10 and health 6.
        hero = std::make_shared<HeroData>();
        hero->set_luck(std::make_unique<framework::FixedStat>(0));
        hero->set_atk(std::make_unique<framework::FixedStat>(10));
        hero->set_hp(std::make_unique<framework::FluidStat>(6, false));
        Game::SetCurHeroData(hero);
    }
    void TearDown() override {
        Game::SetCurHeroData(nullptr);
        // The pool is static, so weights added by one row would shift the bomb rate of a later
        // one.
        ItemPoolManager::additionConsumablePool.clear();
        UiGameFixture::TearDown();
    }
    static Table::ITEM Row(Table::ItemTipExt ext, const std::string& desc = "说明") {
        Table::ITEM row;
        // The same id is the key of the attack bonus in the "coins" row, which ties that bonus to
        // this item.
        row.set_id(30001);
        row.set_desc(desc);
        row.set_tip_ext_id(ext);
        return row;
    }
    std::shared_ptr<HeroData> hero;
};

TEST_F(ClientUtilTip, ExtraLinesFromTheHeroRecord) {
    struct Case {
        const char* what;
        Table::ItemTipExt ext;
        // Runs after the fixture's SetUp and changes only what the row needs.
        std::function<void(HeroData&)> setUp;
        std::string line;
    };
    // Luck 3 shows 1.50%, so one point is worth half a percent. For bombs the weights 10 and 30
    // give 10 / 40 = 25%.
    const std::vector<Case> cases = {
        {"luck 3", Table::ITEM_TIP_EXT_LUCK_TO_RATE, [](HeroData& h) { h.luck()->SetBase(3); },
         "\n(当前概率：<color=#00FF00FF>1.50%</color>)"},
        {"luck 0", Table::ITEM_TIP_EXT_LUCK_TO_RATE, [](HeroData&) {}, "\n(当前概率：<color=#00FF00FF>0.00%</color>)"},
        {"no coins", Table::ITEM_TIP_EXT_COIN_TO_ATK, [](HeroData&) {}, "\n(当前攻击力 <color=#00FF00FF>+ 0</color>)"},
        // 50 coins x 0.01 x (10 + 4 - 4 of this item) = 5
        {"coins", Table::ITEM_TIP_EXT_COIN_TO_ATK,
         [](HeroData& h) {
             h.set_coin(50);
             // The item's own bonus is taken out again before the line is worked out. Left in, the
             // result would be 50 x 0.01 x 14 = 7 instead of 5.
             h.atk()->SetBonus(30001, 4);
         },
         "\n(当前攻击力 <color=#00FF00FF>+ 5</color>)"},
        // 25 coins x 0.01 x 10 = 2.5: the half goes to the even neighbour
        {"coins half", Table::ITEM_TIP_EXT_COIN_TO_ATK, [](HeroData& h) { h.set_coin(25); },
         "\n(当前攻击力 <color=#00FF00FF>+ 2</color>)"},
        {"full health", Table::ITEM_TIP_EXT_HP_TO_ATK, [](HeroData&) {}, "\n(当前攻击力 <color=#00FF00FF>+ 0</color>)"},
        // half the health gone: 0.5 x 10
        {"half health", Table::ITEM_TIP_EXT_HP_TO_ATK, [](HeroData& h) { h.hp()->SetCurrent(3); },
         "\n(当前攻击力 <color=#00FF00FF>+ 5</color>)"},
        // bombs weigh 10 of 40
        {"bomb rate", Table::ITEM_TIP_EXT_BOMB_DROP_RATE,
         [](HeroData&) {
             ItemPoolManager::addWeight(Table::ITEM_TYPE_BOMB, 10);
             ItemPoolManager::addWeight(Table::ITEM_TYPE_COIN, 30);
         },
         "\n(当前概率：<color=#00FF00FF>25%</color>)"},
        {"none", Table::ITEM_TIP_EXT_INVALID, [](HeroData&) {}, ""},
    };
    for (const Case& c : cases) {
        // SetUp and TearDown are called by hand so each row starts with a new hero and an empty
        // pool. GoogleTest calls them around the whole test as well, so both must bear being
        // repeated.
        SetUp();
        c.setUp(*hero);
        Table::ITEM row = Row(c.ext);
        EXPECT_EQ(ClientUtil::ItemDescProcess(&row), "说明" + c.line) << c.what;
        TearDown();
    }
}

TEST_F(ClientUtilTip, ParametersAndMissingHero) {
    // The row asks for the luck line, but without a hero no line is added. The parameter and the
    // token are still replaced, the token at size 50 although no size is passed.
    Table::ITEM row = Row(Table::ITEM_TIP_EXT_LUCK_TO_RATE, "暴击率提高{0}%[JB]");
    row.add_desc_parameters(15);
    Game::SetCurHeroData(nullptr);
    EXPECT_EQ(ClientUtil::ItemDescProcess(&row), "暴击率提高15%" + Quad("jinbi", 50));
    // The cast selects the overload for an item row, since the function also takes a text.
    EXPECT_EQ(ClientUtil::ItemDescProcess(static_cast<const Table::ITEM*>(nullptr)), "");
    Table::ITEM empty;
    EXPECT_EQ(ClientUtil::ItemDescProcess1(&empty), "");
}

TEST_F(ClientUtilTip, KindLabelsAndIconTexts) {
    // A slice carries the label of its full item, as the active pair shows, and kinds without a
    // label give an empty text.
    const std::vector<std::pair<Table::ItemType, std::string>> labels = {
        {Table::ITEM_TYPE_ACTIVE, "[<color=#2FFFFBFF>主动</color>]"},
        {Table::ITEM_TYPE_ACTIVE_SLICE, "[<color=#2FFFFBFF>主动</color>]"},
        {Table::ITEM_TYPE_PASSIVE_SLICE, "[<color=#15FF3DFF>被动</color>]"},
        {Table::ITEM_TYPE_TRINKET, "[<color=#F4FF2FFF>饰品</color>]"},
        {Table::ITEM_TYPE_CARD_SLICE, "[<color=#1F92CAFF>卡片</color>]"},
        {Table::ITEM_TYPE_WEAPON, ""},
        {Table::ITEM_TYPE_COIN, ""},
    };
    for (auto& [type, label] : labels) EXPECT_EQ(ClientUtil::ItemTypeName(type), label) << type;

    auto item = [](const char* n) { return std::string("<quad name=UI/Item/") + n + " size=50 width=1 />"; };
    // Both heart kinds give the same text, two icons joined by the word for "or".
    const std::vector<std::pair<Table::ItemType, std::string>> icons = {
        {Table::ITEM_TYPE_COIN, item("jinbi")},
        {Table::ITEM_TYPE_GREEN_CRYSTAL, item("fuwen")},
        {Table::ITEM_TYPE_BOMB, item("bomb")},
        {Table::ITEM_TYPE_RED_HEART, item("jinxin2") + "或" + item("xin2")},
        {Table::ITEM_TYPE_GRAY_HEART, item("jinxin2") + "或" + item("xin2")},
        {Table::ITEM_TYPE_BATTERY, ""},
    };
    for (auto& [type, text] : icons) EXPECT_EQ(ClientUtil::ItemTypeToIconText(type, 50), text) << type;

    // An unknown name gives an empty text, and so does a null pointer.
    const std::vector<std::pair<std::string, std::string>> props = {
        {"GJ", "攻击"}, {"FY", "防御"}, {"BJ", "暴击"}, {"XX", ""}};
    for (auto& [name, shown] : props) EXPECT_EQ(ClientUtil::ItemPropInfoName2ShowName(&name), shown);
    EXPECT_EQ(ClientUtil::ItemPropInfoName2ShowName(nullptr), "");
}

TEST_F(ClientUtilTip, CardDigitsInARoom) {
    struct Case {
        int value;
        std::vector<glm::vec3> positions;
    };
    // One digit sits near the middle; with two, the tens go left and the ones right. The value is
    // split by ten: 12 gives 1 and 2, while 110 gives 11 and 0.
    const std::vector<Case> cases = {
        {7, {{0.006f, -0.068f, -0.05f}}},
        {12, {{-0.09f, -0.068f, -0.05f}, {0.1f, -0.068f, -0.05f}}},
        {110, {{0.1f, -0.068f, -0.05f}}},  // 11 has no digit sprite: only the 0 is made
    };
    for (const Case& c : cases) {
        // A new card for each row, so the child count starts from zero.
        engine::GameObject* card = engine::GameObject::Create("Card");
        ClientUtil::AddCardNum(c.value, card->transform());
        // Stops the test on a wrong count, so that GetChild below is not asked for a child that
        // does not exist.
        ASSERT_EQ(card->transform()->childCount(), static_cast<int>(c.positions.size())) << c.value;
        for (size_t i = 0; i < c.positions.size(); ++i) {
            engine::Transform* t = card->transform()->GetChild(static_cast<int>(i));
            EXPECT_EQ(t->gameObject()->name, "Sprite");
            EXPECT_EQ(t->localPosition(), c.positions[i]) << c.value;
            EXPECT_NE(t->gameObject()->GetComponent<engine::SpriteRenderer>(), nullptr);
        }
    }
}

}  // namespace
