// The bosses' own moves as the package ships them, cast by each boss's state machine in the monster
// test room: the sand king's vortex drags the hero in and the ice queen's gust blows him away, each for
// its copy's life only, and not at all once she is dead; the ice beam hits on its own side; the spider
// queen's eggs land round the spot ahead of her, lie still and go; the twins' slash leaves after-images,
// carries them in and, past its window, leaves their drive alone.
#include <gtest/gtest.h>

#include <map>

#include "framework/avatar/Ballistic.h"
#include "framework/avatar/Model.h"
#include "framework/avatar/Shadow.h"
#include "hero/SkillBallistic.h"
#include "monsters/MovementTasks.h"
#include "tests/monsters/CastingRoomTest.h"

using namespace Tamble;
using framework::PlayerState;

namespace {

using monster_room::Room;
using skillcast::Cast;
using skillcast::SkillOf;

class BossMovesRoomTest : public CastingRoomTest {
protected:
    // The boss of the row at the room's centre.
    Monster* Boss(uint32_t row) { return Caster(row, {0.f, 0.f, 0.f}); }
    int Hearts() const { return room.heroData->hearts->Current(); }
};

TEST_F(BossMovesRoomTest, TheVortexDragsAndTheGustBlowsTheHeroForTheirCopysLifeOnly) {
    struct Case {
        uint32_t row;
        const char* skill;
        float sign;  // of the hero's move along x, away from the boss at x 0
    };
    for (const Case c : {Case{200099, "S_sand_vortex", -1.f}, Case{500099, "S_ice_gust", 1.f}}) {
        SCOPED_TRACE(c.skill);
        std::string why;
        if (c.row != 200099) {
            room.Close();
            ASSERT_TRUE(room.Open(why, "level/monster_test", "MonsterTestRoom")) << why;
        }
        Monster* boss = Boss(c.row);
        ASSERT_NE(boss, nullptr);
        framework::AvatarBase* hero = room.MakeHero({3.f, 0.f, 0.f}, 1);
        Place(hero, {3.f, 0.f, 0.f});
        ASSERT_TRUE(Cast(boss, hero, c.skill));
        Room::Frames(120);  // 3 s: the cast, the delay and the copy's whole life
        const float moved = hero->transform()->position().x - 3.f;
        EXPECT_GT(moved * c.sign, 1.f) << "moved " << moved;
        const float at = hero->transform()->position().x;
        Room::Frames(80);
        EXPECT_NEAR(hero->transform()->position().x, at, 0.05f) << "the copy is gone, and its force with it";
    }
}

TEST_F(BossMovesRoomTest, TheIceBeamHitsOnlyOnItsOwnSide) {
    Monster* queen = Boss(500099);
    ASSERT_NE(queen, nullptr);
    framework::AvatarBase* hero = room.MakeHero({4.f, 0.f, 0.f}, 1);
    Place(hero, {4.f, 0.f, 0.f});
    struct Case {
        const char* skill;
        bool hits;
    };
    for (const Case c : {Case{"S_ice_ray_l", false}, Case{"S_ice_ray_r", true}}) {
        SCOPED_TRACE(c.skill);
        const int before = Hearts();
        ASSERT_TRUE(CastWhenReady(queen, hero, c.skill));
        ASSERT_TRUE(Room::Until([&] { return queen->PsmNoAdd()->CurStateType() == PlayerState::Idle; }, 200));
        EXPECT_EQ(Hearts() < before, c.hits) << "hearts " << before << " -> " << Hearts();
        Place(hero, {4.f, 0.f, 0.f});
    }
    // No obstacle on the way: the beam's box keeps its whole reach.
    auto* box = SkillOf(queen, "S_ice_ray_r")
                    ->transform()
                    ->Find("HitBox")
                    ->gameObject()
                    ->GetComponent<engine::BoxCollider>();
    EXPECT_NEAR(box->size.z, 12.f, 0.01f);
}

TEST_F(BossMovesRoomTest, TheSpiderQueensEggsLandAheadOfHer) {
    Monster* queen = Boss(600099);
    ASSERT_NE(queen, nullptr);
    framework::AvatarBase* hero = room.MakeHero({3.f, 0.f, 0.f}, 1);
    Place(hero, {3.f, 0.f, 0.f});
    framework::SkillInfo* eggs = SkillOf(queen, "S_spider_eggs");
    ASSERT_NE(eggs, nullptr);
    ASSERT_TRUE(Cast(queen, hero, "S_spider_eggs"));
    // Where each egg comes down: its lowest point over the flight.
    std::map<const void*, glm::vec3> landed;
    for (int i = 0; i < 120; ++i) {
        Room::Frames(1);
        for (const auto& g : eggs->groups()) {
            if (!g) continue;
            const glm::vec3 p = g->transform()->position();
            auto [it, fresh] = landed.try_emplace(g.get(), p);
            if (!fresh && p.y < it->second.y) it->second = p;
        }
    }
    ASSERT_FALSE(landed.empty()) << "at least one egg found floor to land on";
    EXPECT_LE(landed.size(), 4u);
    for (const auto& [egg, p] : landed) {
        // Within the 2.5 round the point 2.5 ahead (the queen faces the hero on +x), on the floor.
        EXPECT_LE(glm::length(glm::vec2(p.x - 2.5f, p.z)), 2.5f + 0.01f) << p.x << "," << p.z;
        EXPECT_NEAR(p.y, 0.f, 0.05f);
    }
}

TEST_F(BossMovesRoomTest, TheTwinsSlashLeavesThreeAfterImages) {
    Monster* twin = Boss(400099);
    ASSERT_NE(twin, nullptr);
    framework::AvatarBase* hero = room.MakeHero({3.f, 0.f, 0.f}, 1);
    Place(hero, {3.f, 0.f, 0.f});
    ASSERT_TRUE(Cast(twin, hero, "S_twin_slash"));
    size_t images = 0;
    for (int i = 0; i < 120; ++i) {
        Room::Frames(1);
        size_t now = 0;
        for (engine::GameObject* go : engine::GameObject::AllObjects())
            if (go && !go->IsDestroying() && go->name == twin->gameObject()->name + " AfterImage") ++now;
        images = std::max(images, now);
    }
    EXPECT_EQ(images, 3u) << "the slash's clip asks for three after-images";
    EXPECT_EQ(twin->GetComponent<framework::SkillShadow>(), nullptr) << "the trail goes once it is made";
    EXPECT_GT(twin->transform()->position().x, 0.5f) << "the slash carries the twin toward the hero";
}

// The spider queen's eggs lie where they fell for a moment and go. Under her skill object they went
// along with her every turn after landing, and left lying each stayed an unseen hurting spot.
TEST_F(BossMovesRoomTest, TheEggsRestWhereTheyFellAndGo) {
    Monster* queen = Boss(600099);
    ASSERT_NE(queen, nullptr);
    framework::AvatarBase* hero = room.MakeHero({3.f, 0.f, 1.f}, 1);
    Place(hero, {3.f, 0.f, 1.f});
    ASSERT_TRUE(Cast(queen, hero, "S_spider_eggs"));
    // Each egg's landing spot, and how far it strayed from it afterwards.
    std::map<const engine::GameObject*, std::pair<glm::vec3, float>> landed;
    int lying = 0;
    for (int i = 0; i < 120; ++i) {
        Room::Frames(1);
        if (i == 60) Place(hero, {-3.f, 0.f, 1.f});  // she turns to follow him
        if (i == 60) queen->PsmNoAdd()->SetDir(glm::vec3(-1.f, 0.f, 0.f));
        lying = 0;
        for (engine::GameObject* go : engine::GameObject::AllObjects()) {
            auto* egg = go && !go->IsDestroying() ? go->GetComponent<framework::Ballistic>() : nullptr;
            if (!egg || !egg->landed()) continue;
            ++lying;
            const glm::vec3 p = go->transform()->position();
            auto [it, fresh] = landed.try_emplace(go, p, 0.f);
            it->second.second = std::max(it->second.second, glm::length(p - it->second.first));
        }
    }
    ASSERT_FALSE(landed.empty()) << "an egg was thrown and came down";
    for (const auto& [egg, at] : landed) {
        EXPECT_NEAR(at.first.y, 0.f, 0.05f) << "on the floor";
        EXPECT_LT(at.second, 0.05f) << "it lay still";
    }
    EXPECT_EQ(lying, 0) << "3 s on, a landed egg still lies in the room";
}

// A caster that dies before its repeat's copy comes casts nothing more: the ice queen's gust does
// not blow once she is dead.
TEST_F(BossMovesRoomTest, AQueenWhoDiesBeforeHerGustBlowsNothing) {
    Monster* queen = Boss(500099);
    ASSERT_NE(queen, nullptr);
    framework::AvatarBase* hero = room.MakeHero({3.f, 0.f, 0.f}, 1);
    Place(hero, {3.f, 0.f, 0.f});
    ASSERT_TRUE(Cast(queen, hero, "S_ice_gust"));
    queen->SetDead(true);
    Room::Frames(120);
    EXPECT_NEAR(hero->transform()->position().x, 3.f, 0.05f) << "the wind of a dead queen blew";
}

// Past its window the slash leaves the twin's extra velocity to what else drives it (its tree's rush
// sets it): zeroed every frame after the window, a twin that rushed after a slash stood still.
TEST_F(BossMovesRoomTest, PastTheSlashsWindowTheTwinsOtherDriveStands) {
    Monster* twin = Boss(400099);
    ASSERT_NE(twin, nullptr);
    framework::AvatarBase* hero = room.MakeHero({3.f, 0.f, 0.f}, 1);
    Place(hero, {3.f, 0.f, 0.f});
    ASSERT_TRUE(Cast(twin, hero, "S_twin_slash"));
    Room::Frames(40);  // the window is the slash's first quarter second
    framework::Model* model = twin->PsmNoAdd()->CurModel();
    ASSERT_NE(model, nullptr);
    model->addtionVeloccity = glm::vec3(2.f, 0.f, 0.f);
    Room::Frames(10);
    EXPECT_EQ(model->addtionVeloccity, glm::vec3(2.f, 0.f, 0.f));
}


// The pharaoh's lob comes down where the hero stood when she threw it: it costs him hearts there and
// none a few steps aside, and its hit zone goes a moment after landing. Stopped with its skill's end,
// which comes before the landing, the shell never hurt; left lying, it would hurt there for good.
TEST_F(BossMovesRoomTest, ThePharaohsLobHurtsWhereItLandsAndGoes) {
    struct Case {
        glm::vec3 stepTo;  // where the hero goes once the shell is thrown
        bool hurts;
    };
    for (const Case c : {Case{{4.f, 0.f, 0.f}, true}, Case{{4.f, 0.f, 3.f}, false}}) {
        SCOPED_TRACE(c.hurts ? "at the landing point" : "aside");
        std::string why;
        room.Close();
        ASSERT_TRUE(room.Open(why, "level/monster_test", "MonsterTestRoom")) << why;
        Monster* pharaoh = Boss(300099);
        ASSERT_NE(pharaoh, nullptr);
        framework::AvatarBase* hero = room.MakeHero({4.f, 0.f, 0.f}, 1);
        Place(hero, {4.f, 0.f, 0.f});
        framework::SkillInfo* lob = SkillOf(pharaoh, "S_pharaoh_lob");
        ASSERT_NE(lob, nullptr);
        auto* shell = lob->GetComponent<SkillBallistic>();
        ASSERT_NE(shell, nullptr);
        const int before = Hearts();
        ASSERT_TRUE(Cast(pharaoh, hero, "S_pharaoh_lob"));
        ASSERT_TRUE(Room::Until([&] { return bool(shell->hbg); }, 80)) << "the shell is thrown";
        Place(hero, c.stepTo);
        const engine::Ref<framework::HitBoxGroup> zone = shell->hbg;
        auto* flight = zone->GetComponent<framework::Ballistic>();
        ASSERT_NE(flight, nullptr);
        ASSERT_TRUE(Room::Until([&] { return !zone || flight->landed(); }, 120)) << "it comes down";
        ASSERT_TRUE(zone) << "a landed shell hurts for a moment";
        EXPECT_NEAR(flight->landPoint().x, 4.f, 0.05f);
        EXPECT_NEAR(flight->landPoint().z, 0.f, 0.05f);
        Room::Frames(20);  // half a second
        EXPECT_FALSE(zone) << "half a second after landing its hit zone still lies there";
        EXPECT_EQ(Hearts() < before, c.hurts) << "hearts " << before << " -> " << Hearts();
    }
}

// An egg hurts the hero it comes down on, also when it lands after the queen's throw has ended.
TEST_F(BossMovesRoomTest, AnEggHurtsTheHeroItLandsOn) {
    Monster* queen = Boss(600099);
    ASSERT_NE(queen, nullptr);
    framework::AvatarBase* hero = room.MakeHero({-4.f, 0.f, 3.f}, 1);
    Place(hero, {-4.f, 0.f, 3.f});
    ASSERT_TRUE(Cast(queen, hero, "S_spider_eggs"));
    const int before = Hearts();
    // The hero steps under the first egg that comes down.
    std::map<const engine::GameObject*, float> height;
    glm::vec3 under{0.f};
    bool found = false;
    for (int i = 0; i < 120 && !found; ++i) {
        Room::Frames(1);
        for (engine::GameObject* go : engine::GameObject::AllObjects()) {
            auto* b = go && !go->IsDestroying() ? go->GetComponent<framework::Ballistic>() : nullptr;
            if (!b || b->landed()) continue;
            const glm::vec3 p = go->transform()->position();
            auto [it, fresh] = height.try_emplace(go, p.y);
            if (!fresh && p.y < it->second && p.y < 1.f) {
                under = p;
                found = true;
                break;
            }
            it->second = p.y;
        }
    }
    ASSERT_TRUE(found) << "an egg comes down";
    Place(hero, {under.x, 0.f, under.z});
    Room::Frames(40);
    EXPECT_LT(Hearts(), before) << "hearts " << before << " -> " << Hearts();
}

}  // namespace
