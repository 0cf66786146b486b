// The game in a window: in the first run's room the shield monster's hook reaches for the hero, the
// bouncer's missile climbs and the summoner's orb comes out at its staff. Writes --screenshot FILE and
// prints the screen points of what it shows, one "name x y" line each.
#include <cstdio>
#include <string>

#include "app/Game.h"
#include "dungeon/Room.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillInfo.h"
#include "framework/scene/Level.h"
#include "hero/SkillDelayKinds.h"
#include "hero/SkillHock.h"
#include "hero/SkillProjectiles.h"
#include "monsters/Monster.h"
#include "monsters/MovementTasks.h"
#include "tests/e2e/ShotRunner.h"
#include "tests/e2e/monsters/MoveShotRoom.h"
#include "ui/hud/UIGuider.h"

using namespace Tamble;
using move_shot::CastWhenReady;

namespace {

template <class T>
engine::GameObject* LooseCopy() {
    for (engine::GameObject* go : engine::GameObject::AllObjects())
        if (go->GetComponent<T>() && !go->transform()->parent() && !go->IsDestroyPending()) return go;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    shotrun::Runner r;
    if (const int rc = shotrun::Start(argc, argv, r)) return rc;
    framework::Level* level = nullptr;
    framework::AvatarBase* hero = nullptr;
    if (!move_shot::EnterFirstRoom(level, hero)) return 1;
    const glm::vec3 c = level->centerPos();
    PlaceAvatar(hero, c + glm::vec3(1.f, 0.f, 0.f));
    // Only the runner casts: the monsters come with their trees stopped.
    Game::current()->curRoom()->SetAIRunning(false);
    Monster* shield = move_shot::Spawn(100012, c + glm::vec3(-4.f, 0.f, 0.f));
    Monster* bouncer = move_shot::Spawn(400017, c + glm::vec3(4.f, 0.f, 2.f));
    Monster* summoner = move_shot::Spawn(500018, c + glm::vec3(-1.5f, 0.f, 3.f));
    if (!shield || !bouncer || !summoner) {
        std::fprintf(stderr, "a monster did not come\n");
        return 1;
    }
    shotrun::Frames(10);
    // The summoner first: its orb lives longest.
    if (!CastWhenReady(summoner, hero, "S_summoner_orbs")) return 1;
    shotrun::Frames(40);  // its orb is on its way, clear of the summoner
    if (!CastWhenReady(bouncer, hero, "S_bouncer_volley") || !CastWhenReady(shield, hero, "S_shield_hook"))
        return 1;
    auto* hook = shield->GetComponentInChildren<SkillHock>(true);
    // The hook out at the hero, before it strikes.
    bool out = false;
    for (int i = 0; i < 60 && !out; ++i) {
        shotrun::Frames(1);
        out = hook && hook->endGo && hook->hockState == SkillHock::HockState::HOCK_NONE &&
              glm::distance(hook->endGo->transform()->position(), shield->transform()->position()) > 2.f;
    }
    engine::GameObject* missile = LooseCopy<missileControl>();
    engine::GameObject* orb = LooseCopy<SkillFollowToPlayer>();
    if (!out || !missile || !orb) {
        std::fprintf(stderr, "hook out %d, missile %p, orb %p\n", out, static_cast<void*>(missile),
                     static_cast<void*>(orb));
        return 1;
    }
    // The first room's weapon-skill bubble would stand over the summoner.
    if (UIGuider* guide = UIGuider::Instance()) guide->ClearGuider();
    shotrun::RequestShot(r.shot);
    shotrun::Frames(1);
    const glm::vec3 end = hook->endGo->transform()->position(),
                    start = hook->startFxGo->transform()->position();
    shotrun::PrintPoint("hookEnd", end);
    shotrun::PrintPoint("hookEnd.beside", end + glm::vec3(0.f, 0.f, 1.f));
    shotrun::PrintPoint("hookLine", (start + end) * 0.5f);
    shotrun::PrintPoint("hookLine.beside", (start + end) * 0.5f + glm::vec3(0.f, 0.f, 1.f));
    shotrun::PrintPoint("missile", missile->transform()->position());
    shotrun::PrintPoint("missile.beside", missile->transform()->position() + glm::vec3(1.f, 0.f, 0.f));
    shotrun::PrintPoint("orb", orb->transform()->position());
    shotrun::PrintPoint("orb.beside", orb->transform()->position() + glm::vec3(0.f, 0.f, 1.2f));
    const bool ok = shotrun::ShotWritten();
    engine::Engine::Instance().Shutdown();
    return ok ? 0 : 1;
}
