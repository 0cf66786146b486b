/*
 * Checks what a monster record does with a hit: how attack, critical chance, skill scale and
 * defence become damage, and what then reaches the damage numbers, boss bar, achievements and the
 * attacker's hooks. The fixture routes those outputs into vectors and pins the engine's random to
 * one value, so tests can state exact numbers and count draws. A typical test builds a record from
 * a row, binds it to an avatar, strikes it through a hit box under an attacker and reads the
 * vectors. Later tests cover hazards, charge time, the thunder buff and totems that lend a buff in
 * their room.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Game.h"
#include "dungeon/Chapter.h"
#include "dungeon/RoomNormal.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/CreatureComponents.h"
#include "framework/avatar/HitBox.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillInfo.h"
#include "framework/stats/FixedStat.h"
#include "hero/Hero.h"
#include "hero/HudLink.h"
#include "hero/NullDungeonHud.h"
#include "hero/SkillBase.h"
#include "monsters/DamageNumbers.h"
#include "monsters/HazardData.h"
#include "monsters/Monster.h"
#include "monsters/MonsterData.h"
#include "table.pb.h"
#include "tables/OtherTableManagers.h"
#include "tables/TblLoader.h"
#include "tests/support/LogRule.h"
#include "tests/support/ShownTips.h"
#include "tests/tables/TableTestSupport.h"

using namespace Tamble;

namespace {

// A hit from SnowBallData is expected to leave this buff on its target.
constexpr uint32_t kSnowBuff = 100012;
constexpr uint32_t kThunder = 100011;
// Doubles as the marker for these rows: LoadBuffRows takes its presence to mean that the table
// still holds them.
constexpr uint32_t kTotemBuff = 900100;

// Once per process, and again after a room test of this program has put the package's tables in their
// place (a table is handled once per manager).
void LoadBuffRows() {
    if (BuffTableManager::Instance().TryGetValue(kTotemBuff, false)) return;
    // The managers must be dropped before OnResLoaded below, since a manager that has already
    // handled its table would not take these rows.
    TblLoader::Instance().DropManagers();
    Table::BUFF_ARRAY rows;
    Table::BUFF* snow = rows.add_rows();
    snow->set_id(kSnowBuff);
    snow->set_buff_type(Table::BUFF_TYPE_SPEED);
    snow->set_duration(1.f);
    Table::BUFF* thunder = rows.add_rows();
    thunder->set_id(kThunder);
    thunder->set_buff_type(Table::BUFF_TYPE_THUNDER_HURT);
    // The thunder test expects its strike halfway through this one second.
    thunder->set_duration(1.f);
    Table::BUFF* totem = rows.add_rows();
    totem->set_id(kTotemBuff);
    totem->set_buff_type(Table::BUFF_TYPE_CONNECT_PROTECT);
    // Long enough to outlast a totem test, so a totem buff that disappears there was taken back
    // and did not run out.
    totem->set_duration(9999.f);
    const std::string bytes = tabletest::AssetBytes(rows);
    BuffTableManager::Instance().OnResLoaded(&bytes);
}

// Engine random that hands out one fixed value and counts the draws.
class FixedRandom : public engine::IRandom {
public:
    // The counter belongs to the caller and must outlive the generator, which the engine keeps
    // until another one replaces it.
    FixedRandom(float v, int* draws) : v_(v), draws_(draws) {}
    // Both Range overloads return the lower bound and leave the counter alone, so the counter
    // measures calls of value(), the draw that decides a critical.
    int Range(int lo, int /*hi*/) override { return lo; }
    float Range(float lo, float /*hi*/) override { return lo; }
    float value() override {
        ++*draws_;
        return v_;
    }
    // Seeding is ignored, so code that seeds the engine cannot move the fixed value.
    void Seed(std::uint64_t) override {}

private:
    float v_;
    int* draws_;
};

// An attacker record that notes what the damage rule tells it.
class Attacker : public StoredStatsAvatarData {
public:
    // Fixed stats stand for the whole attack side. Defence is 0 because this record deals hits in
    // these tests and takes none.
    Attacker(int atk, int crit, int critDamage) {
        set_atk(std::make_unique<framework::FixedStat>(atk));
        set_def(std::make_unique<framework::FixedStat>(0));
        set_crit(std::make_unique<framework::FixedStat>(crit));
        set_crit_damage(std::make_unique<framework::FixedStat>(critDamage));
    }
    // The attack arrives by reference, so adding here changes the damage still to be worked out.
    // The pair kept is the target's health as the rule reports it at that moment.
    void ChangeATKValue(int32_t cur, int32_t max, int32_t& a) override {
        seenHp.emplace_back(cur, max);
        a += atkChange;
    }
    // Replaces the computed damage when a value is set. An empty optional leaves the rule's own
    // result, which is different from forcing 0.
    void BeforeAttackDamage(int32_t& d) override {
        if (forceDamage) d = *forceDamage;
    }
    void OnAttack(AvatarData*, bool isCrit) override { attacks.push_back(isCrit); }
    // Keeps the address of the beaten record, so a test can check both which record fell and that
    // it was reported once.
    void OnKill(AvatarData* d) override { kills.push_back(d); }

    int atkChange = 0;
    std::optional<int> forceDamage;
    std::vector<std::pair<int, int>> seenHp;
    std::vector<bool> attacks;
    std::vector<AvatarData*> kills;
};

struct Shown {
    int value;
    bool critical;
};

// The damage numbers as the records show them.
struct ShownNumbers final : IDamageNumbers {
    // Writes into the fixture's vector and does not own it, so clearing that vector in SetUp is
    // enough to start a new case.
    explicit ShownNumbers(std::vector<Shown>* out) : out(out) {}
    // A monster's loss has to arrive marked as damage and as not the hero's. The checks sit here
    // so that they hold for each number shown in any test.
    void ShowDamageNumber(engine::Transform*, int32_t v, bool c, bool isHero, bool isDamage) override {
        EXPECT_FALSE(isHero);
        EXPECT_TRUE(isDamage);
        out->push_back({v, c});
    }
    std::vector<Shown>* out;
};

// The HUD's boss bar as the records refresh it.
class BossBarHud final : public engine::MonoBehaviour, public NullDungeonHud {
public:
    // Narrowed to int so that the pairs compare directly with literals such as {4, 10}.
    void RefreshBossInfo(int64_t hp, int64_t hpMax) override {
        bars->emplace_back(static_cast<int>(hp), static_cast<int>(hpMax));
    }
    // SetUp points this at its vector right after adding the component. It has to be set before
    // the first refresh, which writes through it unchecked.
    std::vector<std::pair<int, int>>* bars = nullptr;
};

// Shared world of the record tests. Table-driven tests call SetUp again for each case, so it must
// clear all that an earlier case recorded and work when run twice without a TearDown between.
class MonsterDataTest : public testing::Test {
protected:
    void SetUp() override {
        LoadBuffRows();
        // Comes before any object is created, because it clears the engine's world, including what
        // an earlier case left behind.
        engine::Engine::Instance().Reset();
        draws = 0;
        shown.clear();
        bossBar.clear();
        progress.clear();
        engine::Time::SetTimeScale(1.f);
        framework::RegisterCreatureComponents();
        // What the damage intake shows: the numbers, the HUD's boss bar and the achievements.
        numbers.reset();
        numbers.emplace(&shownNumbers);
        // The HUD object is made after the engine reset and belongs to the engine. The fixture
        // keeps no pointer to it, only the vector it fills.
        auto* hud = engine::GameObject::Create("Hud")->AddComponent<BossBarHud>();
        hud->bars = &bossBar;
        // The same object is passed twice: once as the interface to call and once as the engine
        // component behind it.
        HudLink::Install(static_cast<IDungeonHud*>(hud), hud);
        // The old reporter must go first. In the assignment below, make_unique would otherwise
        // build the new one while the old one still lives, and the old one's destructor would run
        // last.
        reports.reset();
        reports = std::make_unique<testsupport::ShownTips>(tips, &progress);
        // The hero's skill slot "S_hero" as its loading registers it, at the scale its row gives.
        auto* slot = engine::GameObject::Create("HeroSkillSlot")->AddComponent<Skill>();
        // The slot gets a row of its own, so a case can change the attack scale through heroSlot
        // without touching a shared table.
        slot->sTbl = std::make_unique<Table::SKILL>();
        slot->sTbl->set_attack_scale(1.f);
        // Skills are found by name, and the index operator overwrites the entry, so a repeated
        // SetUp replaces the slot of the earlier case.
        SkillBase::skillDic()[heroSkill] = engine::Ref<SkillBase>(slot);
        heroSlot = slot;
        // A draw this high misses any critical chance below 99 percent, so tests that set no draw
        // get plain hits from attackers with chance 0.
        SetDraw(0.99f);
    }
    void TearDown() override {
        reports.reset();
        numbers.reset();
        // Removes the generator that holds a pointer to this fixture's draw counter before the
        // fixture itself is destroyed.
        engine::Random::SetGenerator(nullptr);
        Game::SetCurrent(nullptr);
        engine::Engine::Instance().Reset();
    }
    // A new generator takes over the same counter, so changing the draw in mid-test does not
    // restart the count.
    void SetDraw(float v) { engine::Random::SetGenerator(std::make_unique<FixedRandom>(v, &draws)); }

    // Defence is set to a high 50 on purpose. If the record took it from the row, an attack of 7
    // would do 1 point and the damage table would fail at once. Tests that want defence set it on
    // the record.
    static Table::MONSTER Row(int hp, int atk = 1, Table::MonsterType type = Table::MONSTER_TYPE_NORMAL) {
        Table::MONSTER r;
        r.set_id(1);
        r.set_hp(hp);
        r.set_atk(atk);
        r.set_def(50);  // never read
        r.set_type(type);
        return r;
    }
    // Makes an avatar with a state machine and ties it to the record. The engine owns the avatar
    // and the caller owns the record, so the two lifetimes are independent. Pass Monster or Hero
    // when a test needs what that type adds, such as hpPercentage or isCrit.
    template <class Avatar = framework::AvatarBase>
    static Avatar* Bind(AvatarData& rec, const char* name) {
        auto* go = engine::GameObject::Create(name);
        auto* a = go->AddComponent<Avatar>();
        go->AddComponent<framework::PlayerStateManager>();
        // The link is needed both ways: OnDamage reaches the attacker's stats through its avatar,
        // and a record reaches its own avatar to signal hurt and death.
        a->SetAvatarData(&rec);
        rec.SetAvatar(a);
        return a;
    }
    // A hit box of a skill object named `skill` under the attacker.
    static framework::HitBox* Box(framework::AvatarBase* attacker, const char* skill,
                                  float damageScale = 1.f) {
        // The object's name decides the scaling: "S_hero" matches the registered slot and takes
        // its attack scale, while "S_mob" and the like have no slot.
        auto* go = engine::GameObject::Create(skill);
        go->transform()->SetParent(attacker->transform(), false);
        auto* s = go->AddComponent<framework::SkillInfo>();
        auto* boxGo = engine::GameObject::Create("HitBox");
        boxGo->transform()->SetParent(go->transform(), false);
        auto* box = boxGo->AddComponent<framework::HitBox>();
        // Linked by hand here. A box whose skillInfo is empty is refused by OnDamage, as the test
        // of missing pieces shows.
        box->skillInfo = s;
        box->damageScale = damageScale;
        return box;
    }

    std::string heroSkill = "S_hero";
    // Lets a case reach the slot that SetUp made last; SetUp assigns it anew each time.
    engine::Ref<Skill> heroSlot;
    int draws = 0;
    std::vector<Shown> shown;
    // Pairs in order of arrival: current and maximum health for the boss bar, kind and amount for
    // achievement progress.
    std::vector<std::pair<int, int>> bossBar, progress;
    ShownNumbers shownNumbers{&shown};
    std::optional<DamageNumbers::Scoped> numbers;
    std::vector<std::string> tips;
    std::unique_ptr<testsupport::ShownTips> reports;
    // A monster's death effects come from a bundle that a world built in code lacks.
    testsupport::UnlistedBundles unlisted_{"fx"};
};

// One hit per row, from attack to the number shown. A draw under the chance makes a critical, a
// registered skill multiplies the attack, fractions are cut, and the result is at least 1.
TEST_F(MonsterDataTest, DamageRuleTable) {
    struct Case {
        const char* what;
        int atk, crit, critDamage, def;
        float draw;
        const char* skill;
        // The skill's scale is written to the "S_hero" slot and the box's scale to the hit box.
        // The box scale counts only together with a registered skill: 4 x 2 x 0.5 gives 4, while
        // "S_mob" with box scale 3 also stays at 4.
        float skillScale, boxScale;
        int damage;
        bool critical;
    };
    // A critical on 7 gives 7 x 1.5 = 10.5, cut to 10. With critical damage 100 the result is 21,
    // twice the uncut 10.5, so the fraction has to survive until the end. A draw of 0.5 against a
    // chance of 50 is no critical, because the comparison is strict. In the last row 2 - 9 is
    // negative, so the floor lifts it to 1 and the hit still counts as critical.
    const Case cases[] = {
        {"plain", 7, 0, 0, 0, 0.f, "S_mob", 1.f, 1.f, 7, false},
        {"critical raw 7", 7, 100, 0, 0, 0.5f, "S_mob", 1.f, 1.f, 10, true},
        {"critical damage 100", 7, 100, 100, 0, 0.5f, "S_mob", 1.f, 1.f, 21, true},
        {"draw equal to the chance", 7, 50, 0, 0, 0.5f, "S_mob", 1.f, 1.f, 7, false},
        {"draw under the chance", 7, 50, 0, 0, 0.49f, "S_mob", 1.f, 1.f, 10, true},
        {"hero skill 2.5 on 10", 10, 0, 0, 0, 0.f, "S_hero", 2.5f, 1.f, 25, false},
        {"hero skill 2.5 on 3", 3, 0, 0, 0, 0.f, "S_hero", 2.5f, 1.f, 7, false},
        {"hero skill with box scale", 4, 0, 0, 0, 0.f, "S_hero", 2.f, 0.5f, 4, false},
        {"box scale alone is not read", 4, 0, 0, 0, 0.f, "S_mob", 1.f, 3.f, 4, false},
        {"defence above the attack", 2, 0, 0, 5, 0.f, "S_mob", 1.f, 1.f, 1, false},
        {"negative raw critical", 2, 100, 0, 9, 0.f, "S_mob", 1.f, 1.f, 1, true},
    };
    for (const Case& c : cases) {
        // Starts the case with empty vectors and no draws counted; without it the size check on
        // the shown numbers would fail from the second row on. It also puts back the default draw,
        // so SetDraw has to follow it.
        SetUp();
        heroSlot->sTbl->set_attack_scale(c.skillScale);
        SetDraw(c.draw);
        MonsterData target(Row(100));
        target.def()->SetBase(c.def);
        Attacker from(c.atk, c.crit, c.critDamage);
        // Bound as a Monster because the last check reads hpPercentage, which must follow the loss
        // of health.
        auto* self = Bind<Monster>(target, "Slime");
        auto* attacker = Bind(from, "Hero");
        target.OnDamage(self, attacker, Box(attacker, c.skill, c.boxScale));
        ASSERT_EQ(shown.size(), 1u) << c.what;
        EXPECT_EQ(shown[0].value, c.damage) << c.what;
        EXPECT_EQ(shown[0].critical, c.critical) << c.what;
        EXPECT_EQ(target.hp->Current(), 100 - c.damage) << c.what;
        EXPECT_EQ(from.attacks, std::vector<bool>{c.critical}) << c.what;
        // One draw per hit, even where the chance is 0, so the random sequence does not depend on
        // the attacker's stats.
        EXPECT_EQ(draws, 1) << c.what;
        EXPECT_FLOAT_EQ(self->hpPercentage(), (100.f - c.damage) / 100.f) << c.what;
    }
}

// The chance is 0 here, so the critical comes from the hero's flag alone. The draw is still taken,
// which keeps a seeded sequence the same whether or not the flag is set.
TEST_F(MonsterDataTest, ForcedCriticalStillDrawsAndHooksSeeTheTarget) {
    MonsterData target(Row(40));
    Attacker from(6, 0, 0);
    from.atkChange = 2;
    auto* self = Bind(target, "Slime");
    Hero* attacker = Bind<Hero>(from, "Hero");
    attacker->isCrit = true;  // the hero's forced critical
    target.OnDamage(self, attacker, Box(attacker, "S_mob"));
    EXPECT_EQ(draws, 1);
    // The attack hook sees the target at full health, which shows that it runs before this hit is
    // taken off.
    EXPECT_EQ(from.seenHp, (std::vector<std::pair<int, int>>{{40, 40}}));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].value, 12);  // (6 + 2) x 1.5
    EXPECT_TRUE(shown[0].critical);

    from.forceDamage = -5;  // a hook may lower the damage; the floor of 1 comes after it
    target.OnDamage(self, attacker, Box(attacker, "S_mob"));
    EXPECT_EQ(shown.back().value, 1);
    EXPECT_EQ(target.hp->Current(), 40 - 12 - 1);
}

// Each call lacks one thing the rule needs: the target's avatar, the attacker, the hit box, the
// box's skill and finally the attacker's record. A refused hit must leave health, shown numbers
// and the random sequence as they were.
TEST_F(MonsterDataTest, MissingPiecesAreRefusedWithoutADraw) {
    MonsterData target(Row(10));
    Attacker from(3, 0, 0);
    auto* self = Bind(target, "Slime");
    auto* attacker = Bind(from, "Hero");
    auto* box = Box(attacker, "S_mob");
    target.OnDamage(nullptr, attacker, box);
    target.OnDamage(self, nullptr, box);
    target.OnDamage(self, attacker, nullptr);
    auto* bare = engine::GameObject::Create("Loose")->AddComponent<framework::HitBox>();
    target.OnDamage(self, attacker, bare);  // a box without its skill
    // Takes the record away from an otherwise complete attacker, so this has to come after the
    // other calls.
    attacker->SetAvatarData(nullptr);
    target.OnDamage(self, attacker, box);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(draws, 0);
    EXPECT_EQ(target.hp->Current(), 10);
}

// Two hits of 6 on 10 health: the first leaves 4, the second would leave -2 and is held at 0.
// Death, achievement progress and the attacker's kill hook must each come once, however many hits
// follow.
TEST_F(MonsterDataTest, TheKillingHitCountsOnceAndLaterHitsAreRefused) {
    struct Case {
        Table::MonsterType type;
        // Expected reports in order. A boss counts as a monster as well, so it reports twice, the
        // general kill first.
        std::vector<std::pair<int, int>> progress;
    };
    const Case cases[] = {
        {Table::MONSTER_TYPE_NORMAL, {{Table::KILL_MONSTER, 1}}},
        {Table::MONSTER_TYPE_BOSS, {{Table::KILL_MONSTER, 1}, {Table::KILL_BOSS, 1}}},
    };
    for (const Case& c : cases) {
        SetUp();
        MonsterData target(Row(10, 1, c.type));
        Attacker from(6, 0, 0);
        auto* self = Bind(target, "Slime");
        auto* attacker = Bind(from, "Hero");
        int deaths = 0;
        self->onAvatarDead.Add(this, "count", [&](framework::AvatarBase*) { ++deaths; });
        auto* box = Box(attacker, "S_mob");
        target.OnDamage(self, attacker, box);
        // The first hit leaves the target alive, so nothing may have been reported yet.
        EXPECT_TRUE(progress.empty());
        target.OnDamage(self, attacker, box);
        EXPECT_EQ(target.hp->Current(), 0);
        EXPECT_TRUE(self->Dead());
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(progress, c.progress);
        EXPECT_EQ(from.kills, std::vector<AvatarData*>{&target});

        target.OnDamage(self, attacker, box);
        target.MakeDamage(5, DamageTypeNormal, false);  // a late strike of a buff
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(progress, c.progress);
        EXPECT_EQ(from.kills.size(), 1u);
        // Two numbers for four strikes: those that land on a dead monster show nothing.
        EXPECT_EQ(shown.size(), 2u);
        if (c.type == Table::MONSTER_TYPE_BOSS) {
            // One refresh of the bar per effective hit, with the health after it; an ordinary
            // monster leaves the bar untouched.
            EXPECT_EQ(bossBar, (std::vector<std::pair<int, int>>{{4, 10}, {0, 10}}));
            EXPECT_FALSE(target.playHurtAnimation());
        } else {
            EXPECT_TRUE(bossBar.empty());
            EXPECT_TRUE(target.playHurtAnimation());
        }
    }
}

// A record can outlive its avatar. From then on neither a hit nor direct damage may change its
// health or show a number.
TEST_F(MonsterDataTest, AGoneAvatarTakesNoDamage) {
    MonsterData target(Row(10));
    Attacker from(3, 0, 0);
    auto* self = Bind(target, "Slime");
    auto* attacker = Bind(from, "Hero");
    auto* box = Box(attacker, "S_mob");
    engine::Destroy(self->gameObject());
    // Runs a frame so that the engine carries out the removal asked for by Destroy.
    engine::Engine::Instance().RunFrame();
    target.OnDamage(self, attacker, box);
    target.MakeDamage(3, DamageTypeNormal, false);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(target.hp->Current(), 10);
}

// With a maximum of 0 the fraction would be 0 divided by 0; the record has to answer 0 instead.
// The second record covers the normal case through direct damage, without attacker or hit box: 2
// off 8 leaves 6 / 8 = 0.75.
TEST_F(MonsterDataTest, NoMaximumGivesAZeroFraction) {
    MonsterData target(Row(0));
    Bind(target, "Slime");
    EXPECT_EQ(target.HealthFraction(), 0.f);
    MonsterData healthy(Row(8));
    auto* bat = Bind<Monster>(healthy, "Bat");
    healthy.MakeDamage(2, DamageTypeNormal, false);
    EXPECT_FLOAT_EQ(bat->hpPercentage(), 0.75f);
}

// Hazards are attackers with stats of their own and no table row. They have no defence and no
// critical chance, and the snowball alone has attack 0.
TEST_F(MonsterDataTest, HazardRecordsTable) {
    struct Case {
        std::unique_ptr<AvatarData> rec;
        int kind, atk;
    };
    Case cases[] = {
        {std::make_unique<TrapData>(), DamageTypeTrap, 1},
        {std::make_unique<TouchHurtData>(), DamageTypeTouch, 1},
        {std::make_unique<HotWaxData>(), DamageTypeHotWax, 1},
        {std::make_unique<SnowBallData>(), DamageTypeSnowBall, 0},
    };
    for (Case& c : cases) {
        EXPECT_EQ(c.rec->damageType(), c.kind);
        EXPECT_EQ(c.rec->atk()->Current(), c.atk);
        EXPECT_EQ(c.rec->def()->Current(), 0);
        EXPECT_EQ(c.rec->crit()->Current(), 0);
        EXPECT_EQ(c.rec->crit_damage()->Current(), 0);
    }
}

// The trap's 1 against defence 3 would give -2 and is lifted to 1, so 10 becomes 9. The snowball
// is the exception to that floor: it takes no health and shows no number, but leaves its buff.
TEST_F(MonsterDataTest, HazardsHitMonstersThroughTheDamageRule) {
    MonsterData target(Row(10));
    target.def()->SetBase(3);
    TrapData trap;
    auto* self = Bind(target, "Slime");
    auto* hazard = Bind(trap, "Trap");
    target.OnDamage(self, hazard, Box(hazard, "S_trap"));
    EXPECT_EQ(target.hp->Current(), 9);  // at least one point per hit

    SnowBallData snow;
    auto* ball = Bind(snow, "SnowBall");
    target.OnDamage(self, ball, Box(ball, "S_roll"));
    EXPECT_EQ(target.hp->Current(), 9);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_NE(target.getBufById(kSnowBuff), nullptr);
    EXPECT_TRUE(progress.empty());
}

// Without a chapter the row's value is used as it is. With one, a value of 0 stays 0 and the other
// rows follow the difficulty: 0.6 at 0, 0.3 at 1, 0.2 at 2, and 0.1 for 3, 5 and -1.
TEST_F(MonsterDataTest, ChargeTimeFollowsTheChapterDifficulty) {
    struct Case {
        int rowValue;
        std::optional<int> difficulty;  // no chapter when empty
        float seconds;
    };
    const Case cases[] = {
        {3, std::nullopt, 3.f}, {0, 0, 0.f},  {1, 0, 0.6f}, {1, 1, 0.3f},
        {5, 2, 0.2f},           {1, 3, 0.1f}, {1, 5, 0.1f}, {1, -1, 0.1f},
    };
    for (const Case& c : cases) {
        // A new game for each case, so the chapter of an earlier row cannot leak into one that
        // expects none.
        auto game = std::make_shared<Game>();
        if (c.difficulty) {
            game->chapterList.push_back(std::make_shared<Chapter>(1, 1, *c.difficulty));
            game->curChapterIndex = 0;
        }
        Game::SetCurrent(game);
        Table::MONSTER row = Row(5);
        row.set_skill_charge_time(c.rowValue);
        EXPECT_FLOAT_EQ(MonsterData(row).skillChargeTime(), c.seconds) << c.rowValue;
    }
}

TEST_F(MonsterDataTest, ThunderStrikesAMonsterHalfwayThroughTheBuff) {
    MonsterData target(Row(30));
    Bind(target, "Slime");
    // The strike's strength travels in a std::any, which is read back by exact type, so it is
    // spelled out as an int.
    target.addBuff(kThunder, std::any(int{4}));
    // Stops at the first loss of health, so a single strike is measured: 30 - 4 = 26. The limit of
    // 80 frames keeps a missing strike from hanging the test.
    for (int i = 0; i < 80 && target.hp->Current() == 30; ++i) engine::Engine::Instance().RunFrame();
    EXPECT_EQ(target.hp->Current(), 26);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(shown[0].critical);
}

// A room of the current chapter at the hero's cell, holding totems and monsters of the buff table.
class TotemTest : public MonsterDataTest {
protected:
    void SetUp() override {
        // The base must run first, since it resets the engine that the room's monsters will live
        // in.
        MonsterDataTest::SetUp();
        game = std::make_shared<Game>();
        auto c = std::make_shared<Chapter>(1, 1, 0);
        c->roomArray = std::make_shared<Chapter::RoomGrid>(2, 1);
        room = std::make_shared<RoomNormal>(Vec(0, 0), 1, c);
        (*c->roomArray)[Vec(0, 0)] = room;
        game->chapterList.push_back(c);
        game->curChapterIndex = 0;
        // The game's position has to match the cell the room was stored under, because that is
        // what makes it the current room.
        game->curPos = Vec(0, 0);
        Game::SetCurrent(game);
    }
    static Table::MONSTER TotemRow() {
        Table::MONSTER r = Row(5);
        r.set_monsterdatatype(Table::MONSTER_DATA_TYPE_TOEMS);
        // The buff lent is named by the row, so a totem can lend any buff the table knows.
        r.set_buffid(kTotemBuff);
        return r;
    }
    // What the room does when it spawns a monster: bind both ways, raise, list an enemy.
    template <class Rec>
    Rec& Spawn(std::vector<std::unique_ptr<MonsterData>>& keep, const Table::MONSTER& row, const char* name) {
        auto rec = std::make_unique<Rec>(row);
        // The reference stays good after the pointer moves into keep, since the record itself does
        // not move on the heap. The room's list holds bare pointers, so keep has to live as long
        // as the room uses them.
        Rec& r = *rec;
        framework::AvatarBase* a = Bind(r, name);
        a->gameObject()->tag = "TagEnemy";
        room->onInitMonster.Invoke(&r);
        room->enemyDataList.push_back(&r);
        keep.push_back(std::move(rec));
        return r;
    }

    std::shared_ptr<Game> game;
    std::shared_ptr<RoomNormal> room;
};

// Covers monsters that were there before the totem and those that came later. A monster that dies
// loses the buff alone; when the totem dies, the living lose it and newcomers get none.
TEST_F(TotemTest, ATotemLendsItsBuffWhileItLives) {
    std::vector<std::unique_ptr<MonsterData>> keep;
    MonsterData& before = Spawn<MonsterData>(keep, Row(5), "Early");
    ToemsMonsterData& totem = Spawn<ToemsMonsterData>(keep, TotemRow(), "Totem");
    MonsterData& after = Spawn<MonsterData>(keep, Row(5), "Late");
    EXPECT_NE(before.getBufById(kTotemBuff), nullptr);
    EXPECT_NE(after.getBufById(kTotemBuff), nullptr);
    EXPECT_EQ(totem.getBufById(kTotemBuff), nullptr);  // never its own

    after.LiveAvatar()->SetDead(true);
    EXPECT_EQ(after.getBufById(kTotemBuff), nullptr);
    EXPECT_NE(before.getBufById(kTotemBuff), nullptr);

    totem.LiveAvatar()->SetDead(true);
    EXPECT_EQ(before.getBufById(kTotemBuff), nullptr);
    MonsterData& later = Spawn<MonsterData>(keep, Row(5), "AfterDeath");
    EXPECT_EQ(later.getBufById(kTotemBuff), nullptr);
    // The dead totem no longer listens for new monsters; a listener left behind would go on
    // lending.
    EXPECT_EQ(room->onInitMonster.Count(), 0);
}

// The first totem gave the buff, so the death of the second must not remove it. This fails if a
// totem takes back a buff by id without knowing whether it was the giver.
TEST_F(TotemTest, TwoTotemsShareOneBuffAndOnlyTheGiverTakesItBack) {
    std::vector<std::unique_ptr<MonsterData>> keep;
    MonsterData& mob = Spawn<MonsterData>(keep, Row(5), "Mob");
    ToemsMonsterData& first = Spawn<ToemsMonsterData>(keep, TotemRow(), "TotemA");
    ToemsMonsterData& second = Spawn<ToemsMonsterData>(keep, TotemRow(), "TotemB");
    ASSERT_NE(mob.getBufById(kTotemBuff), nullptr);
    second.LiveAvatar()->SetDead(true);
    EXPECT_NE(mob.getBufById(kTotemBuff), nullptr);
    first.LiveAvatar()->SetDead(true);
    EXPECT_EQ(mob.getBufById(kTotemBuff), nullptr);
}

// Here the totem's object is destroyed without a death, so the clean-up made on death cannot be
// relied on; its listener must be gone all the same.
TEST_F(TotemTest, ADestroyedTotemLendsNothingWhenTheRoomIsEnteredAgain) {
    std::vector<std::unique_ptr<MonsterData>> keep;
    ToemsMonsterData& totem = Spawn<ToemsMonsterData>(keep, TotemRow(), "Totem");
    engine::Destroy(totem.LiveAvatar()->gameObject());
    engine::Engine::Instance().RunFrame();
    room->enemyDataList.clear();  // the visit ended; the room spawns anew
    MonsterData& mob = Spawn<MonsterData>(keep, Row(5), "Mob");
    EXPECT_EQ(mob.getBufById(kTotemBuff), nullptr);
    EXPECT_EQ(room->onInitMonster.Count(), 0);
}

}  // namespace
