#pragma once

// What the move picture runners share: the first run's room with its hero, monsters loaded into it
// with their skills, and casting as soon as the state machine takes it (a move the tree began before
// it stopped may still run).
#include <cstdio>
#include <string>

#include "app/Game.h"
#include "dungeon/Room.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/scene/Level.h"
#include "monsters/Monster.h"
#include "monsters/MonsterSpawn.h"
#include "tests/e2e/ShotRunner.h"
#include "tests/monsters/SkillCast.h"

namespace move_shot {

// Boots to the title, starts the first run and lets the fade-in and the camera settle; false (with a
// line) when any of it is missing. Frames are of a fixed length from here on: a move's animation events
// go by time and some of its pieces by frames, so on a busy machine's long frames a hook struck before it
// was out.
inline bool EnterFirstRoom(framework::Level*& level, framework::AvatarBase*& hero) {
    engine::Time::SetCaptureDeltaTime(1.f / 40.f);
    if (!shotrun::BootToTitle() || !shotrun::StartFirstRun()) return false;
    for (int i = 0; i < 60; ++i) engine::Engine::Instance().RunFrame();
    level = framework::Level::Instance.get();
    engine::GameObject* heroGo = engine::GameObject::FindWithTag("TagFriend");
    hero = heroGo ? heroGo->GetComponent<framework::AvatarBase>() : nullptr;
    if (level && hero && Tamble::Game::current() && Tamble::Game::current()->curRoom()) return true;
    std::fprintf(stderr, "no level, hero or room in the first run\n");
    return false;
}

// The monster of the row in the current room at `at`, its skills loaded; null when none came.
inline Tamble::Monster* Spawn(uint32_t row, glm::vec3 at) {
    Tamble::Monster* got = nullptr;
    bool done = false;
    Tamble::LoadMonster(row, at, Tamble::Game::current()->curRoom(), [&](Tamble::Monster* m) {
        got = m;
        done = true;
    });
    shotrun::RunUntil([&] { return done && (!got || got->allSkillLoaded()); }, 200);
    return got;
}

// Casts within 120 frames; false, with a line naming the skill, when it was not cast.
inline bool CastWhenReady(framework::AvatarBase* caster, framework::AvatarBase* hero, const std::string& name) {
    if (skillcast::CastWhenReady(caster, hero, name, 120, [] { shotrun::Frames(1); })) return true;
    std::fprintf(stderr, "%s was not cast\n", name.c_str());
    return false;
}

}  // namespace move_shot
