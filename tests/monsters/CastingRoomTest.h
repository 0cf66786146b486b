#pragma once

// The monster test room for tests that cast monsters' skills themselves: a monster of a row stands
// where asked with its skills loaded and the trees stopped, so that only the test casts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/core/Random.h"
#include "monsters/MovementTasks.h"
#include "tests/monsters/MonsterRoomTest.h"
#include "tests/monsters/SkillCast.h"

class CastingRoomTest : public testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!room.Open(why, "level/monster_test", "MonsterTestRoom")) GTEST_SKIP() << why;
        engine::Random::Seed(7);
    }
    void TearDown() override { room.Close(); }

    // The monster of the row at `at`, or null when it did not come or its skills did not load.
    Tamble::Monster* Caster(uint32_t row, glm::vec3 at) {
        Tamble::Monster* m = room.Spawn(row, at);
        if (!m || !monster_room::Room::Until([&] { return m->allSkillLoaded(); })) return nullptr;
        room.room->SetAIRunning(false);
        Place(m, at);
        return m;
    }
    static void Place(framework::AvatarBase* a, glm::vec3 at) {
        Tamble::PlaceAvatar(a, at);
        monster_room::Room::Frames(2);
    }
    // Casts as soon as the state machine takes it, within 300 frames.
    static bool CastWhenReady(framework::AvatarBase* caster, framework::AvatarBase* hero,
                              const std::string& name) {
        return skillcast::CastWhenReady(caster, hero, name, 300, [] { monster_room::Room::Frames(1); });
    }

    monster_room::Room room;
};
