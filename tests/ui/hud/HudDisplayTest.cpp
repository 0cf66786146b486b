// What the HUD shows: hearts, the boss bar, extra lives, stamina, cooldowns and the item slots.
#include "HudFixture.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "framework/avatar/SkillCoolDown.h"
#include "framework/avatar/SkillInfo.h"
#include "monsters/HazardData.h"
#include "monsters/MonsterData.h"
#include "table.pb.h"
#include "ui/UIUtil.h"

using namespace Tamble;
using hudtest::HudFixture;

namespace {

// Starts each test with the HUD shown and one frame run. The tests then set the data, call a
// refresh method and read the widgets back; what runs over time is moved on by Frames, 0.025 s
// each, or by direct calls to a step.
class HudDisplayTest : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        hud->Show();
        Frames(1);
    }
    // Cells of the heart row once the destroyed ones are gone: (red?, heart shown, fill).
    struct Cell {
        bool red;
        bool heart;
        float fill;
        bool operator==(const Cell&) const = default;
    };
    // Reads the row as it stands, in child order, so a caller must let a frame pass after a
    // refresh or the old cells are counted too.
    std::vector<Cell> Cells() {
        std::vector<Cell> out;
        for (engine::Transform* t : hud->HeartGrid->transform()->children()) {
            engine::GameObject* heart = FindChildDeep(t->gameObject(), "HeartImage");
            auto* img = heart->GetComponent<engine::Image>();
            // The red channel tells the hearts of hit points from those of armour, so a changed
            // tint has to stay on its side of 0.8.
            out.push_back({img->color().r > 0.8f, heart->activeSelf(), img->fillAmount});
        }
        return out;
    }
};

TEST_F(HudDisplayTest, TheHeartRowHasOneCellPerTwoPointsAndItsWidthFollowsTheFormula) {
    struct Case {
        int hp, hpMax, armour;
        std::vector<Cell> cells;
        float width;
    };
    // Two points fill a cell and an odd one half of it: 5 of 6 gives 1, 1, 0.5. An empty cell
    // hides its heart, but the first one stays with fill 0, as 0 of 2 shows. The widths fit 53 per
    // red cell less 5, so 48 for one and 154 for three; the two armour cells add 41 each, giving
    // 236.
    const Case cases[] = {
        {5, 6, 0, {{true, true, 1.f}, {true, true, 1.f}, {true, true, 0.5f}}, 154.f},
        {6,
         6,
         3,
         {{true, true, 1.f}, {true, true, 1.f}, {true, true, 1.f}, {false, true, 1.f}, {false, true, 0.5f}},
         236.f},
        {3, 6, 0, {{true, true, 1.f}, {true, true, 0.5f}, {true, false, 1.f}}, 154.f},
        {0, 2, 0, {{true, true, 0.f}}, 48.f},
    };
    for (const Case& c : cases) {
        // Armour has maximum 0 and true as its flag, and has to hold a current value above that
        // maximum, 3 in the second case.
        framework::FluidStat hp(c.hpMax, false), armour(0, true);
        hp.SetCurrent(c.hp);
        armour.SetCurrent(c.armour);
        hud->RefreshMyHP(&hp, &armour);
        Frames(1);  // the old cells go at the end of the frame
        EXPECT_EQ(Cells(), c.cells) << c.hp << "/" << c.hpMax << " + " << c.armour;
        EXPECT_EQ(engine::RectTransform::Of(hud->HeartGrid.get())->sizeDelta, glm::vec2(c.width, 42.f));
    }
}

TEST_F(HudDisplayTest, TheBossBarShowsTheValueHidesAtZeroAndTheTrailingBarDrains) {
    EXPECT_FALSE(hud->BossInfo->activeSelf()) << "hidden on show";
    {
        // A boss's damage intake puts its hit points on the bar.
        Table::MONSTER row;
        row.set_id(1);
        row.set_hp(5000);
        row.set_type(Table::MONSTER_TYPE_BOSS);
        MonsterData boss(row);
        auto* body = engine::GameObject::Create("Boss")->AddComponent<framework::AvatarBase>();
        body->SetAvatarData(&boss);
        boss.SetAvatar(body);
        // 5000 - 3766 = 1234, the value expected on the bar below, so the damage must arrive
        // unreduced.
        boss.MakeDamage(3766, DamageTypeNormal, false);
        engine::DestroyImmediate(body->gameObject());  // before its record goes
    }
    EXPECT_TRUE(hud->BossInfo->activeSelf());
    EXPECT_EQ(hud->bossHP->text(), "1234/5000");
    EXPECT_FLOAT_EQ(hud->bossHPBar->fillAmount, 1234.f / 5000.f);
    hud->RefreshBossInfo(0, 5000);
    EXPECT_FALSE(hud->BossInfo->activeSelf()) << "a hit to exactly 0 hides it";
    hud->RefreshBossInfo(100, 5000);
    EXPECT_TRUE(hud->BossInfo->activeSelf()) << "a later hit shows it again";

    // A refresh without a switch drains the trailing bar a tenth of the gap per frame, at least 1.
    DungeonBloodControllerUGUI& bar = *hud->bossUpdateHp;
    bar.SwitchBoss(0, 1000, 1000);
    bar.Refresh(500);
    // 500 / 10 = 50, set once by the refresh. Ten updates of 50 close the gap; a tenth
    // recalculated on each update would take more.
    EXPECT_EQ(bar.m_lnSpeed, 50);
    int frames = 0;
    while (bar.m_blIsNeedUpdate && frames < 100) {
        bar.Update();
        ++frames;
    }
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(bar.m_lnCurrHp, 500);
    bar.Refresh(495);
    // The gap is 5, and 5 / 10 is 0 in whole numbers, which would leave the bar stuck.
    EXPECT_EQ(bar.m_lnSpeed, 1) << "a gap below ten still moves";
    bar.Refresh(800);
    EXPECT_EQ(bar.m_lnCurrHp, 800) << "healing jumps";

    // Another boss may not take the bar within 2 s of the last accepted refresh.
    engine::Time::SetNow(engine::DateTime::FromSecondsSinceEpoch(10));
    bar.SwitchBoss(7, 1, 1);
    EXPECT_TRUE(bar.IsNeedSwitchBoss(7));
    engine::Time::SetNow(engine::DateTime::FromSecondsSinceEpoch(12));
    // Exactly 2 s later is still too early; the limit has to be passed, and the next check goes
    // just beyond it.
    EXPECT_FALSE(bar.IsNeedSwitchBoss(8));
    engine::Time::SetNow(engine::DateTime::FromSecondsSinceEpoch(12, 1));
    EXPECT_TRUE(bar.IsNeedSwitchBoss(8));
}

TEST_F(HudDisplayTest, TheExtraLifeLabelCountsCertainAndPossibleLives) {
    struct Case {
        int certain, possible;
        bool reset;
        const char* label;
    };
    const Case cases[] = {{1, 2, false, "x1+2?"},
                          {2, 0, false, "x2"},
                          {0, 1, false, "x1?"},
                          {0, 0, false, ""},
                          {1, 2, true, ""}};
    for (const Case& c : cases) {
        // The list lives as long as the hero, so the last case's function has to go or both would
        // count.
        hero->rebornCountFuncList.Clear();
        hero->rebornCountFuncList.Add(this, "lives", [&] {
            // The functions add to the counts, so RefreshLifeCount has to start them from zero:
            // otherwise the second case would show 3 certain lives, not 2.
            hud->LifeCount() += c.certain;
            hud->RandomLifeCount() += c.possible;
        });
        hud->RefreshLifeCount(c.reset);
        EXPECT_EQ(hud->m_LifeCount->text(), c.label) << c.certain << " " << c.possible << " " << c.reset;
    }
}

TEST_F(HudDisplayTest, TheStaminaBarRefillsOnTheSixthFixedStepAndPunchesWhenTooLow) {
    Strength& s = *hud->strengthBar;
    s.ReduceStrength(50.f);
    // Drops the time gathered in earlier frames, so the step count starts from zero.
    s.passedTime = 0.f;
    EXPECT_FLOAT_EQ(s.strengthCur(), 50.f);
    // Count fixed steps (0.02 s each) until the first refill of 0.7.
    int steps = 0;
    while (s.strengthCur() == 50.f && steps < 20) {
        s.Step(0.02f);
        ++steps;
    }
    EXPECT_EQ(steps, 6) << "the single-precision sum of five 0.02 s steps is not above 0.1";
    EXPECT_FLOAT_EQ(s.strengthCur(), 50.7f);

    // Not clipped: 99.5 refills to 100.2 and stays there.
    s.SetStrengthCur(99.5f);
    s.passedTime = 0.f;
    for (int i = 0; i < 6; ++i) s.Step(0.02f);
    EXPECT_FLOAT_EQ(s.strengthCur(), 100.2f);
    // Five more refill intervals pass without a change, since the value is already past 100.
    for (int i = 0; i < 30; ++i) s.Step(0.02f);
    EXPECT_FLOAT_EQ(s.strengthCur(), 100.2f);
    EXPECT_FLOAT_EQ(s.slider->value(), 1.f) << "the bar shows full";

    s.SetStrengthCur(29.9f);
    // Asking has a side effect: a refusal starts the punch tween checked next.
    EXPECT_FALSE(s.CanUse(30.f));
    EXPECT_TRUE(engine::DOTween::IsTweening(s.slider->transform())) << "the bar punches";
    s.SetStrengthCur(30.f);
    // Exactly the cost is enough, while a reduction above what is left, 40 of 30, empties the bar
    // instead of going below 0.
    EXPECT_TRUE(s.CanUse(30.f));
    s.ReduceStrength(40.f);
    EXPECT_EQ(s.strengthCur(), 0.f);

    // The game refills it in its fixed steps; a time scale of 0 runs none.
    s.SetStrengthCur(10.f);
    engine::Time::SetTimeScale(0.f);
    Frames(20);
    EXPECT_EQ(s.strengthCur(), 10.f);
    engine::Time::SetTimeScale(1.f);
    Frames(20);  // 0.5 s: about 5.8 points a second
    // 0.5 s is 25 fixed steps, and one refill every 6 steps gives 4, at steps 6, 12, 18 and 24: 4
    // * 0.7 = 2.8.
    EXPECT_NEAR(s.strengthCur(), 10.f + 0.7f * 4, 0.01f);
}

TEST_F(HudDisplayTest, ACooldownRunsOnGameTimeAndFlashesWhenItEnds) {
    hud->bombBut()->SetActive(true);
    ButtonCoolDown& bomb = *hud->bombButton;
    EXPECT_FLOAT_EQ(bomb.cdTotal, 0.5f);
    bomb.OnCDBegin();
    EXPECT_FALSE(bomb.Col()->enabled());
    EXPECT_FLOAT_EQ(bomb.CoolDownTex()->fillAmount, 1.f);
    Frames(10);  // 0.25 s
    // Half of the 0.5 s has passed. The tolerance covers the 0.02 s fixed steps, which do not
    // divide 0.25 s evenly: 12 steps give 0.24 s and a fill of 0.52.
    EXPECT_NEAR(bomb.CoolDownTex()->fillAmount, 0.5f, 0.05f);
    bomb.OnCDBegin();  // a restart: full again, still disabled
    EXPECT_FLOAT_EQ(bomb.CoolDownTex()->fillAmount, 1.f);
    EXPECT_FALSE(bomb.Col()->enabled());
    engine::Time::SetTimeScale(0.f);
    Frames(40);
    EXPECT_TRUE(bomb.CoolingDown()) << "paused: no cooldown advances";
    engine::Time::SetTimeScale(1.f);
    // 22 frames are 0.55 s, just past the 0.5 s counted from the restart.
    Frames(22);
    EXPECT_FALSE(bomb.CoolingDown());
    EXPECT_TRUE(bomb.Col()->enabled());
    EXPECT_EQ(bomb.CoolDownTex()->fillAmount, 0.f);

    // Begun further back than its length: it ends at the next fixed step.
    bomb.OnCDBeginWithBeginTime(engine::Time::time() - 5.f);
    Frames(1);
    EXPECT_FALSE(bomb.CoolingDown());
}

TEST_F(HudDisplayTest, AWeaponDroppedWithCooldownLeftResumesWhereItStopped) {
    MakeHero();
    HoldWeapon(hudtest::kRechargeWeapon);  // a 10 s recharge
    // The weapon keeps the time remaining, not the time passed: 10 - 3 puts the button at 7 s.
    hero->weaponData->weaponRemainCD = 3.f;
    hud->weaponSkillButton->Refresh();
    WeaponSkillButtonUGUI& button = *hud->weaponSkillButton;
    EXPECT_TRUE(button.CoolingDown());
    Frames(1);
    EXPECT_NEAR(button.passedTime, 7.f, 0.05f) << "7 s into the cooldown";
    EXPECT_NEAR(button.RemainCD(), 3.f, 0.05f);
    EXPECT_EQ(button.Num()->text(), "3");
    EXPECT_NEAR(hud->WeaponRemainCD(), 3.f, 0.05f);
}

TEST_F(HudDisplayTest, TheWeaponButtonLeavesTheOldSkillsCooldownBeforeTakingANewOne) {
    auto makeSkill = [](const char* name, float cd) {
        auto* go = engine::GameObject::Create(name);
        auto* info = go->AddComponent<framework::SkillInfo>();
        info->CD()->CdTotal = cd;
        return info;
    };
    framework::SkillInfo* oldSkill = makeSkill("S_old", 4.f);
    framework::SkillInfo* newSkill = makeSkill("S_new", 6.f);
    WeaponSkillButtonUGUI& button = *hud->weaponSkillButton;
    framework::SkillControlInfo a, b;
    a.skillInfo = oldSkill;
    b.skillInfo = newSkill;
    button.SetControlInfo(&a);
    // Taking the second skill has to drop the handler on the first; if it stayed, a cooldown of
    // the old skill would start the new one's 6 s on the button.
    button.SetControlInfo(&b);
    EXPECT_FLOAT_EQ(button.cdTotal, 6.f);
    oldSkill->CD()->onCDBegin.Invoke();
    EXPECT_FALSE(button.CoolingDown()) << "the old skill no longer starts the button";
    newSkill->CD()->onCDBegin.Invoke();
    EXPECT_TRUE(button.CoolingDown());
}

TEST_F(HudDisplayTest, PassiveItemsGetOneCellPerKindWithACount) {
    // The equal items are not neighbours, so the grouping has to go by kind; the cells come in
    // order of first appearance.
    hero->passiveItemList = {Item(hudtest::kPassiveA), Item(hudtest::kPassiveB), Item(hudtest::kPassiveA)};
    hud->ItemGridParent->SetActive(false);  // the stat panel is closed
    hud->RefreshPassiveItem();
    ASSERT_EQ(hud->m_PassiveListItemData.size(), 2u);
    auto cnt = [](const std::shared_ptr<PassiveListItem>& cell) {
        return FindChildDeep(cell->go.get(), "Cnt");
    };
    EXPECT_EQ(hud->m_PassiveListItemData[0]->cnt, 2);
    EXPECT_TRUE(cnt(hud->m_PassiveListItemData[0])->activeSelf());
    EXPECT_EQ(cnt(hud->m_PassiveListItemData[0])->GetComponent<engine::Text>()->text(), "x2");
    EXPECT_FALSE(cnt(hud->m_PassiveListItemData[1])->activeSelf()) << "one item hides the label";
    EXPECT_FALSE(hud->ItemGridParent->activeSelf());
    // Laid out although the panel is hidden: the second cell sits right of the first.
    const glm::vec3 first =
        UIUtil::CalUIPosRelateToCanvas(hud->m_PassiveListItemData[0]->go->transform(), true);
    const glm::vec3 second =
        UIUtil::CalUIPosRelateToCanvas(hud->m_PassiveListItemData[1]->go->transform(), true);
    EXPECT_NEAR(second.x - first.x, 62.f, 0.01f);
}

TEST_F(HudDisplayTest, TheActiveItemSlotShowsItsChargeSegments) {
    // Open before anything runs, so an error logged later by a delayed call is counted too.
    engine::Log::Capture cap;
    auto item = Item(hudtest::kActive);
    hero->set_activeItem(item);
    item->energy = std::make_unique<framework::FluidStat>(3, false);
    item->energy->SetCurrent(1);
    hud->RefreshActiveItem(item.get());
    EXPECT_TRUE(hud->itemActive->activeSelf());
    EXPECT_FLOAT_EQ(hud->Energy->fillAmount, 1.f / 3.f);
    // The segment marks are children named by their number of segments; with a maximum of 3 the
    // one named 3 is on and the others are off.
    for (engine::Transform* c : hud->EnergyGrid->children())
        EXPECT_EQ(c->gameObject()->activeSelf(), c->gameObject()->name == "3") << c->gameObject()->name;
    // A second later the bar flashes dark and the recharge effect stops (delayed calls by name).
    hud->PlayActiveItemRechargeFX();
    const float start = engine::Time::time();
    const float before = hud->Energy->color().r;
    // The flash comes and goes, so the darkest value over all frames is kept; a reading at the end
    // could miss it.
    float darkest = before;
    // 1.8 s is about 72 frames; 2000 is a stop for a clock that does not move, which the next
    // check then reports.
    for (int i = 0; i < 2000 && engine::Time::time() - start < 1.8f; ++i) {
        Frames(1);
        darkest = std::min(darkest, hud->Energy->color().r);
    }
    EXPECT_GT(engine::Time::time() - start, 1.7f);
    EXPECT_LT(darkest, before - 0.2f) << "the charge bar does not flash";
    EXPECT_EQ(cap.Count(engine::LogLevel::Error), 0) << (cap.lines().empty() ? "" : cap.lines()[0].text);
    // A maximum of 0 would make the ratio 0 / 0, so it needs its own case.
    item->energy = std::make_unique<framework::FluidStat>(0, false);
    hud->RefreshActiveItem(item.get());
    EXPECT_FLOAT_EQ(hud->Energy->fillAmount, 1.f) << "no charge needed: a full bar";
    hud->RefreshActiveItem(nullptr);
    EXPECT_FALSE(hud->itemActive->activeSelf());
}

}  // namespace
