// The hero record's side of a hit: the cost by the attacker's damage kind, armour before hearts, the
// first chapter's protection of the last red heart, hooks that change the damage, death at no hearts
// and the revive counters.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/state/DungeonState.h"
#include "dungeon/Chapter.h"
#include "dungeon/Room.h"
#include "dungeon/RoomNormal.h"
#include "dungeon/RoomNull.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "framework/avatar/AvatarBase.h"
#include "hero/HeroData.h"
#include "hero/HeroServices.h"
#include "monsters/TimeManager.h"

namespace {

using namespace Tamble;
namespace fs = std::filesystem;

// An attacker's record: a damage kind and an attack.
class Attacker : public StoredStatsAvatarData {
public:
    // Defence and both crit stats are fixed at zero, so two attackers differ only in the kind and
    // attack given here.
    Attacker(int32_t kind, int32_t attack) : kind_(kind) {
        set_atk(std::make_unique<framework::FixedStat>(attack));
        set_def(std::make_unique<framework::FixedStat>(0));
        set_crit(std::make_unique<framework::FixedStat>(0));
        set_crit_damage(std::make_unique<framework::FixedStat>(0));
    }
    int32_t damageType() const override { return kind_; }

private:
    int32_t kind_;
};

// Stands a hero in a normal room of a minimal game built by hand. Tests then set hearts and
// chapter and hit the record either through OnDamage, with an attacker's avatar, or through
// MakeDamage, with a finished amount.
class HeroDeath : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Instance().Reset();
        // The process id keeps test processes that run side by side from sharing one save file.
        save = fs::temp_directory_path() / ("tamble_herodeath_" + std::to_string(::getpid()) + ".save");
        Game::SetSaveFileFullPath(save.string());
        game = std::make_shared<Game>();
        Game::SetCurrent(game);
        hero = std::make_shared<HeroData>();
        game->heroData = hero;
        Game::SetCurHeroData(hero);
        hero->Init(0, *game);
        auto chapter = std::make_shared<Chapter>(1, 1, 0);
        chapter->roomArray =
            std::make_shared<Chapter::RoomGrid>(Chapter::ROOM_COLUMN_COUNT, Chapter::ROOM_ROW_COUNT);
        // Every cell gets a RoomNull first, so that no grid entry is a null pointer; the hero's
        // own room then replaces the one at (2, 3).
        for (int32_t y = 0; y < Chapter::ROOM_ROW_COUNT; ++y)
            for (int32_t x = 0; x < Chapter::ROOM_COLUMN_COUNT; ++x)
                (*chapter->roomArray)[Vec(x, y)] = std::make_shared<RoomNull>();
        room = std::make_shared<RoomNormal>();
        (*chapter->roomArray)[Vec(2, 3)] = room;
        // The same chapter fills both entries, so switching the chapter index changes the chapter
        // rules while the hero stays in the same room with the same hurt count.
        game->chapterList = {chapter, chapter};
        game->curPos = Vec(2, 3);
        SetChapter(1);
        heroAvatar = engine::GameObject::Create("HeroBody")->AddComponent<framework::AvatarBase>();
        // The link is made in both directions: the record reaches its avatar, and the avatar reads
        // the record through a raw pointer, which the fixture's shared pointer keeps valid.
        hero->SetAvatar(heroAvatar);
        heroAvatar->SetAvatarData(hero.get());
    }
    void TearDown() override {
        // The game, hero and save path are static, so they are cleared here or the next test would
        // inherit them.
        Game::SetCurrent(nullptr);
        Game::SetCurHeroData(nullptr);
        Game::SetSaveFileFullPath(std::nullopt);
        engine::Engine::Instance().Reset();
        fs::remove(save);
    }
    void SetChapter(int32_t index) { game->curChapterIndex = index; }
    // Amounts are in half hearts. The maximum of 12 is set before the current value, so a full 12
    // fits even after a test has lowered the maximum. A red value of 0 leaves the hero dead at
    // once.
    void Hearts(int32_t red, int32_t armour) {
        hero->hp()->SetBase(12);
        hero->hp()->SetCurrent(red);
        hero->armour()->SetCurrent(armour);
    }
    // The caller keeps ownership of the record; the avatar gets only a pointer, so the record must
    // live through the hit.
    framework::AvatarBase* MakeAttacker(Attacker* record) {
        auto* av = engine::GameObject::Create("Foe")->AddComponent<framework::AvatarBase>();
        av->SetAvatarData(record);
        return av;
    }

    fs::path save;
    std::shared_ptr<Game> game;
    std::shared_ptr<HeroData> hero;
    std::shared_ptr<RoomNormal> room;
    framework::AvatarBase* heroAvatar = nullptr;
};

TEST_F(HeroDeath, AHitCostsByTheAttackersDamageKindAndAtLeastHalfAHeart) {
    struct Case {
        int32_t kind, attack, defence, cost;
    };
    // Normal hits cost attack minus defence with a floor of 1: 7 against 2 costs 5, while 3
    // against 5 and 5 against 5 both cost 1. Bomb, trap and touch cost 1 however high the attack,
    // and hot wax costs 2 even with attack 1 against defence 50.
    const Case cases[] = {
        {HeroData::kDamageBomb, 300, 0, 1}, {HeroData::kDamageTrap, 9, 0, 1},
        {HeroData::kDamageTouch, 9, 0, 1},  {HeroData::kDamageHotWax, 1, 50, 2},
        {HeroData::kDamageNormal, 3, 5, 1}, {HeroData::kDamageNormal, 7, 2, 5},
        {HeroData::kDamageNone, 4, 0, 4},   {HeroData::kDamageSnowBall, 0, 0, 1},
        {HeroData::kDamageNormal, 5, 5, 1},
    };
    for (const Case& c : cases) {
        // Refilled for each case and without armour, so the whole cost shows as 12 minus the red
        // hearts left.
        Hearts(12, 0);
        hero->def()->SetBase(c.defence);
        Attacker record(c.kind, c.attack);
        // No cost is negative, so -1 left here would show that the hook never ran.
        int32_t seen = -1;
        hero->afterDamage.Add(this, "seen", [&](int32_t d, int32_t) { seen = d; });
        hero->OnDamage(heroAvatar, MakeAttacker(&record), nullptr);
        // The hook captures a variable of this loop pass, so it has to go before the pass ends.
        hero->afterDamage.RemoveFirst(this, "seen");
        EXPECT_EQ(12 - hero->hp()->Current(), c.cost)
            << "kind " << c.kind << " atk " << c.attack << " def " << c.defence;
        EXPECT_EQ(seen, c.cost);
    }
}

TEST_F(HeroDeath, ArmourGoesFirstAndTheFirstChapterKeepsTheLastRedHeart) {
    struct Case {
        int32_t chapter, red, armour, hit;
        int32_t redAfter, armourAfter;
    };
    // Chapter index 0 is the first chapter. Its protection compares the hit with the red hearts
    // alone: 2 against 2 red is dropped whole, though 4 armour could have paid. A hit of 3 against
    // 6 red and 1 armour is below that, so armour pays 1 and red pays 2, leaving 4.
    const Case cases[] = {
        {1, 4, 4, 2, 4, 2},  // armour first
        {0, 2, 4, 2, 2, 4},  // the hit reaches the red hearts' count: nothing is taken, armour neither
        {1, 2, 4, 2, 2, 2}, {1, 6, 1, 3, 4, 0},  // armour runs out, the rest from the red hearts
        {0, 6, 1, 3, 4, 0},  // below the red hearts: the first chapter takes it as any other
        {0, 1, 0, 5, 1, 0},
    };
    for (const Case& c : cases) {
        SetChapter(c.chapter);
        Hearts(c.red, c.armour);
        // Goes in below the attacker and defence step, so the amount in the table is exactly what
        // armour and hearts have to pay.
        hero->MakeDamage(c.hit, HeroData::kDamageNormal);
        EXPECT_EQ(hero->hp()->Current(), c.redAfter) << "chapter " << c.chapter << " hit " << c.hit;
        EXPECT_EQ(hero->armour()->Current(), c.armourAfter) << "chapter " << c.chapter << " hit " << c.hit;
        EXPECT_FALSE(hero->dead);
    }
    // Red hearts first when an effect pays with them.
    SetChapter(1);
    Hearts(2, 4);
    // Of the 3 to pay, red gives its 2 and armour the remaining 1, going from 4 to 3.
    hero->SubtractHPOrAramour(3);
    EXPECT_EQ(hero->hp()->Current(), 0);
    EXPECT_EQ(hero->armour()->Current(), 3);
}

TEST_F(HeroDeath, AHitHookedToZeroCountsAsAHitButTakesAndSavesNothing) {
    Hearts(6, 0);
    // The hook receives the damage by reference, so what it writes is the damage the rest of the
    // hit works with.
    hero->beforeDamage.Add(this, "zero", [](int32_t& d, int32_t) { d = 0; });
    std::vector<int32_t> after;
    hero->afterDamage.Add(this, "after", [&](int32_t d, int32_t) { after.push_back(d); });
    // Compared as a difference, since the setup may already have saved.
    const int64_t saves = game->saveCount;
    hero->MakeDamage(3, HeroData::kDamageNormal);
    EXPECT_EQ(hero->hp()->Current(), 6);
    EXPECT_EQ(room->heroHurtCount, 1);
    EXPECT_EQ(after, std::vector<int32_t>{0});
    EXPECT_EQ(game->saveCount, saves);
    EXPECT_TRUE(heroAvatar->isProtecting());

    // With the hook gone the trap hit takes 1 of the 6, which leaves the 5 half hearts that the
    // questions below start from.
    hero->beforeDamage.RemoveFirst(this, "zero");
    hero->MakeDamage(1, HeroData::kDamageTrap);
    EXPECT_EQ(game->saveCount, saves + 1) << "a hit that took hearts saves";
    EXPECT_EQ(room->heroHurtCount, 2);
    EXPECT_FALSE(hero->TryMakeDamage(5, HeroData::kDamageNormal)) << "5 of 5 half hearts would kill";
    // A hit of 4 leaves one half heart, so the answer is that the hero survives it.
    EXPECT_TRUE(hero->TryMakeDamage(4, HeroData::kDamageNormal));
    EXPECT_EQ(hero->hp()->Current(), 5) << "asking changes nothing";
}

TEST_F(HeroDeath, TheKillingHitMarksTheHeroDeadBeforeItsAfterDamageAndLaterHitsAreIgnored) {
    // Three half hearts in all against a hit of 5, in chapter index 1, where the last red heart is
    // not protected.
    Hearts(2, 1);
    bool deadInAfter = false;
    // Reads the flag while the hook runs; checking it only after the call could not show which
    // came first.
    hero->afterDamage.Add(this, "after", [&](int32_t, int32_t) { deadInAfter = hero->dead; });
    // What the death and the revive do to a pet is tried on a real one (DeathRun).
    hero->MakeDamage(5, HeroData::kDamageNormal);
    EXPECT_TRUE(hero->dead);
    EXPECT_TRUE(deadInAfter);
    EXPECT_TRUE(heroAvatar->Dead());
    // No room is shown here: the end of the slow motion waits for the next room's load end.
    EXPECT_TRUE(DungeonState::HasPendingDeathEnd());

    Attacker foe(HeroData::kDamageNormal, 9);
    const int32_t hurts = room->heroHurtCount;
    hero->OnDamage(heroAvatar, MakeAttacker(&foe), nullptr);
    EXPECT_EQ(room->heroHurtCount, hurts) << "a dead hero takes no hit";
    // Healing does not bring a dead hero back; the count stays at 0 until one of the revive calls
    // is made.
    hero->AddHp(2);
    EXPECT_EQ(hero->hp()->Current(), 0);
}

TEST_F(HeroDeath, PaidRevivesCountAndGiveOneHeartRaisingALowerHeartMaximum) {
    Hearts(0, 0);
    ASSERT_TRUE(hero->dead);
    // The maximum is put below one heart, so the revive has to raise it before it can give a full
    // heart.
    hero->hp()->SetBase(1);
    int reborn = 0;
    hero->afterReborn.Add(this, "reborn", [&reborn] { ++reborn; });
    room->aiRunning = true;
    // The flag picks the counter: false counts a gold revive, true an ads revive.
    hero->OneHeartHealthReborn(false);
    EXPECT_FALSE(hero->dead);
    EXPECT_FALSE(heroAvatar->Dead());
    EXPECT_EQ(hero->hp()->Base(), HeroData::ONE_HEART);
    EXPECT_EQ(hero->hp()->Current(), HeroData::ONE_HEART);
    EXPECT_EQ(hero->goldRebornCount, 1);
    EXPECT_EQ(reborn, 1);

    hero->hp()->SetCurrent(0);
    hero->OneHeartHealthReborn(true);
    EXPECT_EQ(hero->adsRebornCount, 1);

    // A revive source that restored nothing leaves half a heart.
    hero->hp()->SetCurrent(0);
    // Called with the hearts still at 0, so the half heart comes from this call's own minimum.
    hero->SetRebornState();
    EXPECT_EQ(hero->hp()->Current(), HeroData::HALF_HEART);
}

}  // namespace
