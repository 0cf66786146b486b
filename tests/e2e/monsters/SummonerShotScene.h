#pragma once

// Where the summoner screenshot puts things, shared by the runner and its check.
#include <glm/vec3.hpp>

#include "tests/e2e/monsters/MonsterShotScene.h"

namespace summoner_shot {

// The summoner lays its seal where it stands, then is moved aside so the floor shows the seal.
inline const glm::vec3 kSealAt{0.f, 0.f, 0.f};
inline const glm::vec3 kSummonerAside{1.8f, 0.f, 0.f};
inline constexpr float kSealRadius = 0.35f;

}  // namespace summoner_shot
