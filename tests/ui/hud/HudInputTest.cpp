// Taps and holds on the item slots, the tutorial bubbles and pickups flying into the HUD.
#include "HudFixture.h"
#include "app/state/GameStateManager.h"
#include "engine/render/RenderSystem.h"
#include "tables/ItemTableManager.h"
#include "ui/UIUtil.h"

using namespace Tamble;
using hudtest::HudFixture;

namespace {

class HudInputTest : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        ItemData::handlers().use["HUD_TEST_USE"] = [this](ItemData&) {
            ++uses;
            return true;
        };
        hud->Show();
        Frames(1);
    }
    void TearDown() override {
        ItemData::handlers().use.erase("HUD_TEST_USE");
        HudFixture::TearDown();
    }
    // Presses the slot, holds it `frames` frames (1/40 s each), releases it; `during` runs each held frame.
    template <class During>
    void Hold(engine::GameObject* slot, int frames, During during) {
        const glm::vec2 at = CenterOf(slot);
        engine::ScriptedInput::MoveMouse(at);
        engine::ScriptedInput::PressMouse(0, at);
        Frames(1);
        for (int f = 1; f < frames; ++f) {
            Frames(1);
            during(f);
        }
        engine::ScriptedInput::ReleaseMouse(0, at);
        Frames(1);
    }
    int uses = 0;
};

TEST_F(HudInputTest, AShortHoldOnTheActiveItemShowsItsTooltipThenUsesIt) {
    struct Case {
        int frames;
        bool used;
    };
    for (const Case& c : {Case{10, true}, Case{20, false}}) {  // 0.25 s and 0.5 s
        uses = 0;
        auto item = Item(hudtest::kActive);
        hero->set_activeItem(item);
        hud->RefreshActiveItem(item.get());
        Frames(40);  // the slot's cooldown of the previous case is over
        int tooltipFrom = -1;
        Hold(hud->itemActive.get(), c.frames, [&](int f) {
            if (tooltipFrom < 0 && info->IsVisible()) tooltipFrom = f;
            EXPECT_EQ(uses, 0) << "nothing is used while held";
        });
        EXPECT_EQ(tooltipFrom, 8) << "the tooltip shows 0.2 s after the press";
        EXPECT_FALSE(info->IsVisible()) << "and goes with the release";
        EXPECT_EQ(uses, c.used ? 1 : 0) << c.frames;
        EXPECT_EQ(hud->m_ItemActiveCoolDown->CoolingDown(), c.used);
    }
    // A tap during the 0.8 s cooldown does nothing at all.
    Frames(40);
    uses = 0;
    Hold(hud->itemActive.get(), 2, [](int) {});
    Hold(hud->itemActive.get(), 2, [](int) {});
    EXPECT_EQ(uses, 1);
}

TEST_F(HudInputTest, ACardTapUsesTheCardAndAReleaseBeforeTheDelayShowsNoTooltip) {
    hero->card = Item(hudtest::kCard);
    bool tooltip = false;
    Hold(hud->Card->gameObject(), 4, [&](int) { tooltip = tooltip || info->IsVisible(); });
    EXPECT_FALSE(tooltip);
    EXPECT_EQ(uses, 1);
    EXPECT_EQ(hero->card, nullptr) << "a card that worked leaves the slot";
    uses = 0;
    Hold(hud->Card->gameObject(), 4, [](int) {});
    EXPECT_EQ(uses, 0) << "no card held: the slot does nothing";
}

TEST_F(HudInputTest, ALateReleaseOfAnOlderRequestLeavesTheNewerTooltip) {
    Table::ITEM a, b;
    const uint32_t first = ItemInfo::ShowItemInfoDelay(&a, 0.f);
    const uint32_t second = ItemInfo::ShowItemInfoDelay(&b, 0.f);
    ItemInfo::CancelShowItemInfoDelay(first);
    EXPECT_TRUE(info->IsVisible());
    EXPECT_EQ(info->shownRow(), &b);
    ItemInfo::CancelShowItemInfoDelay(second);
    EXPECT_FALSE(info->IsVisible());
}

TEST_F(HudInputTest, AShownRowHidesAfterThreeSecondsUnlessAHeldSlotTakesOver) {
    Table::ITEM a, b;
    ItemInfo::ShowItemInfo(&a);
    ASSERT_TRUE(info->IsVisible());
    Frames(110);  // 2.75 s
    EXPECT_TRUE(info->IsVisible());
    Frames(20);
    EXPECT_FALSE(info->IsVisible()) << "gone after 3 s of game time";

    ItemInfo::ShowItemInfo(&a);
    Frames(40);
    const uint32_t held = ItemInfo::ShowItemInfoDelay(&b, 0.f);
    Frames(120);
    EXPECT_TRUE(info->IsVisible()) << "a held slot's tooltip stays until its release";
    EXPECT_EQ(info->shownRow(), &b);
    ItemInfo::CancelShowItemInfoDelay(held);
    EXPECT_FALSE(info->IsVisible());
}

TEST_F(HudInputTest, AGuideStepShowsOnceAndEndsLearnedResetOrInterrupted) {
    engine::GameObject* bombBut = hud->bombBut();
    bombBut->SetActive(true);
    ASSERT_TRUE(UIGuider::Show(Table::GUIDER_ID_BOMB));
    engine::GameObject* bubble = FindChildDeep(bombBut, "GUIDER_ID_BOMB");
    ASSERT_NE(bubble, nullptr) << "attached to its target, named after its step";
    EXPECT_EQ(bubble->transform()->GetSiblingIndex(),
              static_cast<int>(bombBut->transform()->childCount()) - 1);
    EXPECT_TRUE(FindChildDeep(bubble, "arrow2")->activeSelf());
    EXPECT_FALSE(FindChildDeep(bubble, "arrow1")->activeSelf());
    // Right of its target: (37, 0) plus the row's (0, 4).
    EXPECT_EQ(bubble->transform()->localPosition(), glm::vec3(37.f, 4.f, 0.f));
    const glm::vec2 text = engine::RectTransform::Of(FindChildDeep(bubble, "Text"))->sizeDelta;
    EXPECT_GT(text.x, 40.f) << "the text was fitted";
    EXPECT_EQ(engine::RectTransform::Of(FindChildDeep(bubble, "Image"))->sizeDelta,
              text + glm::vec2(30.f, 20.f));
    EXPECT_TRUE(UIGuider::IsGuiderDone(Table::GUIDER_ID_BOMB));
    EXPECT_FALSE(UIGuider::Show(Table::GUIDER_ID_BOMB)) << "a done step is not shown again";

    // Reset: hidden, not done, and the same bubble comes back.
    UIGuider::ClearPending(Table::GUIDER_ID_BOMB);
    EXPECT_FALSE(bubble->activeSelf());
    EXPECT_FALSE(UIGuider::IsGuiderDone(Table::GUIDER_ID_BOMB));
    ASSERT_TRUE(UIGuider::Show(Table::GUIDER_ID_BOMB));
    EXPECT_TRUE(bubble->activeSelf());
    EXPECT_EQ(guider->m_LiveGuiders.size(), 1u) << "no second bubble";

    // Learned: the bubble goes, the step stays done. The bomb button's throw is what teaches it.
    UIGuider::ClearLearned(Table::GUIDER_ID_BOMB);
    Frames(1);
    EXPECT_EQ(FindChildDeep(bombBut, "GUIDER_ID_BOMB"), nullptr);
    EXPECT_TRUE(UIGuider::IsGuiderDone(Table::GUIDER_ID_BOMB));

    // Interrupted: a state change takes a bubble on screen away and the step shows again later.
    UIGuider::SetGuiderNotDone(Table::GUIDER_ID_BOMB);
    ASSERT_TRUE(UIGuider::Show(Table::GUIDER_ID_BOMB));
    guider->ClearGuider();
    Frames(1);
    EXPECT_EQ(FindChildDeep(bombBut, "GUIDER_ID_BOMB"), nullptr);
    EXPECT_FALSE(UIGuider::IsGuiderDone(Table::GUIDER_ID_BOMB));
    EXPECT_EQ(game->guiderState, 0);
}

TEST_F(HudInputTest, AGuideStepWithoutATargetOrWithADeepClimbStillBehaves) {
    EXPECT_FALSE(UIGuider::Show(Table::GUIDER_ID_TRINKET)) << "empty target";
    EXPECT_FALSE(UIGuider::IsGuiderDone(Table::GUIDER_ID_TRINKET)) << "the bit is untouched";
    EXPECT_FALSE(UIGuider::Show(Table::GUIDER_ID_OPEN_CHEST)) << "no row";
    // Fifty levels up from the card: the climb stops at the topmost object.
    ASSERT_TRUE(UIGuider::Show(Table::GUIDER_ID_CARD));
    EXPECT_EQ(guider->m_LiveGuiders.back().go->transform()->parent(), client->transform());
    // A hidden target cannot be pointed at.
    hud->Hide();
    UIGuider::SetGuiderNotDone(Table::GUIDER_ID_BOMB);
    EXPECT_FALSE(UIGuider::Show(Table::GUIDER_ID_BOMB));
}

TEST_F(HudInputTest, AWeaponTooltipComparesItsFirstPropertyWithTheHeldWeapon) {
    hero->atk()->SetBonus(Table::ITEM_TYPE_WEAPON, 12);  // the held weapon's attack
    hero->def()->SetBonus(Table::ITEM_TYPE_WEAPON, 3);
    struct Case {
        uint32_t row;
        const char* atkDiff;
        const char* defDiff;
        bool atkShown, defShown;
        engine::Color colour;  // of the compared value
    };
    const engine::Color green(0, 1, 0, 1), red(1, 0, 0, 1), white(1, 1, 1, 1);
    const Case cases[] = {
        {hudtest::kAttack15, "↑3", "0", true, false, green},
        {hudtest::kAttack12, "--", "0", true, false, white},
        {hudtest::kDefence1, "0", "↓2", false, true, red},
        {hudtest::kCritWeapon, "0", "0", false, true, white},  // no comparison: the rows stay as they were
    };
    for (const Case& c : cases) {
        ItemInfo::ShowItemInfoDelay(ItemTableManager::Instance().TryGetValue(c.row), 0.f);
        EXPECT_EQ(info->atk_diff->text(), c.atkDiff) << c.row;
        EXPECT_EQ(info->def_diff->text(), c.defDiff) << c.row;
        EXPECT_EQ(info->ATK->activeSelf(), c.atkShown) << c.row;
        EXPECT_EQ(info->DEF->activeSelf(), c.defShown) << c.row;
        const engine::Text* compared = c.defShown ? info->def_diff.get() : info->atk_diff.get();
        EXPECT_EQ(compared->color(), c.colour) << c.row;
        EXPECT_TRUE(info->PropGrid->activeSelf());
        EXPECT_FALSE(info->Desc->gameObject()->activeSelf());
    }
    // A fragment never collected: 0 in green over the required count.
    ItemInfo::ShowItemInfoDelay(ItemTableManager::Instance().TryGetValue(hudtest::kFragment), 0.f);
    EXPECT_TRUE(info->Desc->gameObject()->activeSelf());
    EXPECT_NE(info->Desc->text().find("<color=#00FF00FF>0</color>/5"), std::string::npos)
        << info->Desc->text();
    EXPECT_NE(info->Name->text().find("碎片"), std::string::npos);
}

class FlightTest : public HudInputTest {
protected:
    engine::GameObject* Pickup() {
        auto* go = engine::GameObject::Create("PickupVisual");
        go->transform()->SetPosition({1.f, 0.f, 2.f});
        return go;
    }
};

TEST_F(FlightTest, ACoinHoversFliesPunchesTheCounterAndIsCreditedOnce) {
    hero->set_coin(0);
    int credited = 0;
    engine::GameObject* coinIcon = hud->flyTarget_Coin.get();
    hud->PickUpCoin(Pickup(), [&] {
        ++credited;
        hero->set_coin(hero->coin() + 1);
    });
    // The counter hides while its copy punches, from when the 0.3 s hover and the 0.7 s flight are over.
    int hidden = -1;
    for (int f = 1; f <= 60 && hidden < 0; ++f) {
        Frames(1);
        if (!coinIcon->activeSelf()) hidden = f;
    }
    // A tween begun in a frame takes that frame's step: 1.0 s ends in frame 39 or 40.
    EXPECT_GE(hidden, 39);
    EXPECT_LE(hidden, 41);
    EXPECT_EQ(credited, 0);
    Frames(15);
    EXPECT_EQ(credited, 0) << "the punch lasts 0.4 s";
    Frames(3);
    EXPECT_EQ(credited, 1);
    EXPECT_TRUE(coinIcon->activeSelf());
    EXPECT_EQ(hud->coin()->text(), "x 01");
    Frames(40);
    EXPECT_EQ(credited, 1);
    EXPECT_EQ(engine::GameObject::Find("PickupVisual"), nullptr) << "the flown object is gone";
}

TEST_F(FlightTest, APickupWhoseVisualGoesAwayIsStillCreditedAfterLoading) {
    // The state manager loads a switch: the handlers wait for the end of it.
    auto* managerGo = engine::GameObject::Create("GameStateManager");
    auto* manager = managerGo->AddComponent<GameStateManager>();
    manager->SetIsLoading(true);
    int credited = 0;
    auto count = [&] { ++credited; };
    engine::GameObject* leftBehind = Pickup();
    hud->PickUpCoin(leftBehind, count);
    hud->PickUpHeart(nullptr, count);  // no visual at all
    hud->PickUpGold(Pickup(), count);
    Frames(5);
    engine::Destroy(leftBehind);  // the room was left during the hover
    Frames(80);
    EXPECT_EQ(credited, 0) << "nothing runs while a switch loads";
    manager->SetIsLoading(false);
    Frames(1);
    EXPECT_EQ(credited, 3);
    Frames(80);
    EXPECT_EQ(credited, 3) << "each once";
}

TEST_F(FlightTest, TheGoldNodeStaysUpUntilHalfASecondAfterTheLastGoldLands) {
    hud->PickUpGold(Pickup(), nullptr);
    Frames(4);
    hud->PickUpGold(Pickup(), nullptr);
    Frames(4);
    hud->PickUpGold(Pickup(), nullptr);
    engine::GameObject* node = hud->m_GoldNode->gameObject();
    EXPECT_TRUE(node->activeSelf());
    // The third lands 0.3 + 0.5 s after it began; the node goes 0.5 s later.
    Frames(50);
    EXPECT_TRUE(node->activeSelf());
    Frames(24);
    EXPECT_FALSE(node->activeSelf());
    EXPECT_EQ(hud->m_GoldCnt, 0);
}

TEST_F(FlightTest, PickupsShrinkOnScreensNarrowerThanSixteenByNine) {
    struct Case {
        glm::ivec2 screen;
        float factor;
    };
    for (const Case& c : {Case{{1024, 768}, 0.75f}, Case{{1280, 720}, 1.f}, Case{{2400, 1080}, 1.f}}) {
        engine::RenderSystem::Instance().SetScreenSize(c.screen);  // no boot object: the live size
        hud->flyObjSizeScaleForResolutionCaculated = false;
        EXPECT_NEAR(hud->FlyObjSizeScaleForResolution(), c.factor, 0.001f) << c.screen.x;
    }
    engine::RenderSystem::Instance().SetScreenSize({1280, 720});
}

TEST_F(FlightTest, APassiveItemFliesToACopyOfItsCellThatFadesAway) {
    auto item = Item(hudtest::kPassiveA);
    auto cell = hud->TryAddPassiveItemCell(item.get(), true);
    ASSERT_NE(cell, nullptr);
    int credited = 0;
    hud->PickUpPassiveItem(cell, item.get(), Pickup(), [&] { ++credited; });
    engine::GameObject* copy = FindChildDeep(hud->FlyObjs.get(), std::to_string(hudtest::kPassiveA));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(UIUtil::CalUIPosRelateToCanvas(copy->transform(), true),
              UIUtil::CalUIPosRelateToCanvas(cell->go->transform(), true))
        << "the copy covers the grid cell";
    Frames(42);
    EXPECT_EQ(credited, 1);
}

}  // namespace
