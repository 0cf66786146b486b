// The talent tree and the shop's advertisement reward, opened from the home screen's buttons.
#include "HomeFixture.h"
#include "app/CharLevelData.h"
#include "app/services/SDKMgr.h"
#include "menus/UIShop.h"
#include "menus/UITalent.h"
#include "ui/UIGetGold.h"

using namespace Tamble;
using hometest::HomeFixture;

namespace {

// Drives the talent window and the shop by taps from the home screen, and checks each purchase or
// reward in the window's text, the live record and the save file. The talent helpers work on the
// open window: a node is selected first, and the price and the buy button then refer to that node.
// The shop test repeats one advertisement cell through a day's limit and into the next day.
// Amounts are exact, so each test sets its starting gold before the record is first saved.
class TalentTest : public HomeFixture {
protected:
    UITalent* OpenTalents() {
        Tap(Child(Home::Instance(), "Talent"));
        UITalent* w = UITalent::Instance();
        EXPECT_TRUE(w->IsVisible());
        return w;
    }
    // A failed ASSERT only leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test as well. Otherwise they would go on to buy whichever node was selected before.
    void SelectNode(Table::AttrNodeType id) {
        UITalent::AttrNode* node = UITalent::Instance()->FindNode(id);
        ASSERT_TRUE(node && node->m_NodeGo);
        Tap(FindChildDeep(node->m_NodeGo.get(), "Btn"));
        ASSERT_EQ(UITalent::Instance()->m_SelectNode, node) << "tapped node " << int(id);
    }
    std::string Price() { return TextOf(UITalent::Instance(), "LevUp_GoldCnt"); }
    void Buy() { Tap(Child(UITalent::Instance(), "LevUpBtn")); }
    static const AttrNodeData* SavedNode(Table::AttrNodeType id) {
        const auto saved = Saved();
        if (!saved) return nullptr;
        for (const auto& n : saved->attrNodeDataList)
            if (n && n->id == int32_t(id)) return n.get();
        return nullptr;
    }
};

}  // namespace

TEST_F(TalentTest, PurchasesAreSavedAtOnceAndEachOwnedLevelAddsTenToOtherPrices) {
    ASSERT_NO_FATAL_FAILURE(ComeHome([](Game& g) { g.set_gold(1000); }));
    UITalent* w = OpenTalents();
    // The silver-chest node is selected on opening.
    ASSERT_TRUE(w->m_SelectNode);
    EXPECT_EQ(w->m_SelectNode->data->id, int32_t(Table::ATTR_NODE_TYPE_WEAPON_CNT));
    EXPECT_EQ(TextOf(w, "Lev"), L("未解锁"));
    EXPECT_EQ(Price(), "200");

    ASSERT_NO_FATAL_FAILURE(SelectNode(Table::ATTR_NODE_TYPE_CRIT));
    // Gold is enough here (1000 against 200), so the refusal can only come from the locked node
    // before it.
    Buy();
    EXPECT_EQ(Toast(), L("请先解锁<color=#00FF00FF>左侧</color>天赋")) << "its chain begins with attack";
    HideToast();

    ASSERT_NO_FATAL_FAILURE(SelectNode(Table::ATTR_NODE_TYPE_ATTACK));
    EXPECT_EQ(Price(), "200");
    Buy();
    EXPECT_EQ(game().gold(), 800);
    EXPECT_EQ(TextOf(w, "Lev"), "1/5");
    ASSERT_TRUE(w->IsVisible());
    const AttrNodeData* saved = SavedNode(Table::ATTR_NODE_TYPE_ATTACK);
    ASSERT_TRUE(saved) << "the purchase is in the save file while the window is open";
    EXPECT_EQ(saved->lev, 1);
    // Gold and talentCost must reach the file together: 1000 - 200 leaves 800, with 200 recorded
    // as spent.
    EXPECT_EQ(Saved()->gold(), 800);
    EXPECT_EQ(Saved()->talentCost, 200);
    // Its own level never raises its level-up price: the level-1 upgrade cost, 200.
    EXPECT_EQ(Price(), "200");
    Buy();
    EXPECT_EQ(SavedNode(Table::ATTR_NODE_TYPE_ATTACK)->lev, 2);
    EXPECT_EQ(game().gold(), 600);
    // The next node of the chain is available at once.
    UITalent::AttrNode* crit = w->FindNode(Table::ATTR_NODE_TYPE_CRIT);
    // Checked without reopening the window, so buying attack must also refresh the node after it.
    EXPECT_TRUE(crit->m_di2->activeSelf());
    EXPECT_FALSE(crit->m_di1->activeSelf());

    Tap(Child(w, "CloseBtn"));
    EXPECT_FALSE(w->IsVisible());
    EXPECT_EQ(game().lastSaveTag, "UITalent.OnClose");
    Tap(Child(Home::Instance(), "Talent"));
    ASSERT_TRUE(w->IsVisible());
    // Both levels belong to attack. Another node therefore costs 200 + 2 * 10 = 220, while attack
    // shows its own next cost, 300, with nothing added.
    EXPECT_EQ(w->m_TotalLev, 2);
    struct Case {
        Table::AttrNodeType node;
        const char* price;
    };
    // Two levels owned elsewhere: +20 on every other node, attack's own price unchanged.
    for (const Case& c :
         {Case{Table::ATTR_NODE_TYPE_WEAPON_CNT, "220"}, Case{Table::ATTR_NODE_TYPE_CRIT, "220"},
          Case{Table::ATTR_NODE_TYPE_ATTACK, "300"}}) {
        ASSERT_NO_FATAL_FAILURE(SelectNode(c.node));
        EXPECT_EQ(Price(), c.price) << int(c.node);
    }
}

TEST_F(TalentTest, TooLittleGoldAndFullLevelsChangeNothing) {
    ASSERT_NO_FATAL_FAILURE(ComeHome([](Game& g) {
        // One short of the base price of 200, and the two levels owned below raise the price to
        // 220.
        g.set_gold(199);
        g.attrNodeDataList.push_back(
            std::make_shared<AttrNodeData>(int32_t(Table::ATTR_NODE_TYPE_TRANSFER), 1));
        g.attrNodeDataList.push_back(
            std::make_shared<AttrNodeData>(int32_t(Table::ATTR_NODE_TYPE_ROOM_CLEAN), 1));
    }));
    UITalent* w = OpenTalents();
    EXPECT_EQ(w->m_TotalLev, 2);
    ASSERT_NO_FATAL_FAILURE(SelectNode(Table::ATTR_NODE_TYPE_LUCK));
    EXPECT_EQ(Price(), "220");
    Buy();
    EXPECT_EQ(Toast(), L("坦布币不足"));
    EXPECT_EQ(game().gold(), 199);
    // A refused purchase must not leave an entry for the node in the record.
    EXPECT_FALSE(game().GetAttrNodeDataById(Table::ATTR_NODE_TYPE_LUCK));
    HideToast();
    // A node at its last level hides the price and the button.
    ASSERT_NO_FATAL_FAILURE(SelectNode(Table::ATTR_NODE_TYPE_TRANSFER));
    EXPECT_EQ(TextOf(w, "LevUpBtnTex"), L("满 级"));
    EXPECT_FALSE(Child(w, "LevUpBtn")->activeSelf());
    // Closing twice within 3 s saves once.
    const int64_t before = game().saveCount;
    w->OnClickClose();
    w->Show();
    w->OnClickClose();
    EXPECT_EQ(game().saveCount, before + 1);
}

namespace {

class ShopTest : public HomeFixture {
protected:
    engine::GameObject* AdCell() { return Child(UIShop::Instance(), "Ad"); }
};

}  // namespace

TEST_F(ShopTest, FiveAdvertisementsADayPay200Then100AndTheSixthIsRefused) {
    ASSERT_NO_FATAL_FAILURE(ComeHome([](Game& g) { g.set_gold(0); }));
    Tap(Child(Home::Instance(), "Shop"));
    UIShop* shop = UIShop::Instance();
    ASSERT_TRUE(shop->IsVisible());
    ASSERT_TRUE(AdCell()->activeSelf()) << "advertisements are on in this build";
    EXPECT_EQ(TextOf(AdCell()->GetComponent<UIShopItem>(), "TambleMoneyCnt"), "200");
    // The first reward is 200 and the other four are 100, so the day's total is 600.
    const int paid[] = {200, 100, 100, 100, 100};
    int gold = 0;
    for (int i = 0; i < 5; ++i) {
        Tap(FindChildDeep(AdCell(), "BuyBtn"));
        UIGetGold* popup = UIGetGold::Instance();
        // The reward does not have to arrive in the frame of the tap, so up to 40 frames are
        // allowed for the popup.
        ASSERT_GT(RunUntil([popup] { return popup->IsVisible(); }, 40), 0) << "advertisement " << i + 1;
        gold += paid[i];
        EXPECT_EQ(game().gold(), gold) << "advertisement " << i + 1;
        EXPECT_EQ(popup->m_Cnt->text(), std::to_string(paid[i]));
        EXPECT_EQ(TextOf(shop, "tambleGold"), std::to_string(gold));
        EXPECT_EQ(Saved()->todayAd2GoldCnt, i + 1) << "each reward is saved";
        // The label gives the next reward, so it already reads 100 after the first 200 is paid,
        // and it stays at 100 after the fifth.
        EXPECT_EQ(TextOf(AdCell()->GetComponent<UIShopItem>(), "TambleMoneyCnt"), "100");
        // The popup has to be closed in each round, or the next wait would end at once on the old
        // one.
        Tap(Child(popup, "Close"));
    }
    Tap(FindChildDeep(AdCell(), "BuyBtn"));
    Frames(5);
    EXPECT_EQ(Toast(), QNLocalizeEx::LocalizeFormat(std::string("今日{0}次机会已用完"), 5));
    EXPECT_EQ(game().gold(), 600);
    // The refused tap is not counted: the count stays at 5.
    EXPECT_EQ(game().todayAd2GoldCnt, 5);

    // The next day starts the count again, and the first advertisement pays 200 once more.
    HideToast();
    // The shop stays open across the change of date, so the new day must be noticed at the tap and
    // not only on opening. 600 + 200 gives 800, and the count is 1 again.
    engine::Time::SetNow({2026, 3, 15, 8, 0, 0, 0});
    Tap(FindChildDeep(AdCell(), "BuyBtn"));
    ASSERT_GT(RunUntil([] { return UIGetGold::Instance()->IsVisible(); }, 40), 0);
    EXPECT_EQ(game().gold(), 800);
    EXPECT_EQ(game().todayAd2GoldCnt, 1);
    EXPECT_EQ(game().lastAd2GoldTime.value_or(""), "2026-03-15");
}
