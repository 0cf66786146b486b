// The game in a window: in the first run's room each boss in turn, its tree stopped, casts a move of
// its own at the hero: the sand king's vortex, the ice queen's beam, the spider queen's eggs in flight,
// the twin's slash with its after-images, the pharaoh's lob with the mark where it comes down. Writes
// one picture per boss, FILE with "_<boss>" before the extension, and prints the screen points of what
// each shows, "<boss>.<name> x y", each with a point just beside it ("<boss>.<name>.beside").
#include <cstdio>
#include <functional>
#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "app/Game.h"
#include "dungeon/Room.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/Ballistic.h"
#include "framework/scene/Level.h"
#include "hero/SkillBallistic.h"
#include "hero/SkillRaycast.h"
#include "monsters/Monster.h"
#include "monsters/MonsterData.h"
#include "monsters/MovementTasks.h"
#include "tests/e2e/ShotRunner.h"
#include "tests/e2e/monsters/MoveShotRoom.h"
#include "ui/hud/UIGuider.h"

using namespace Tamble;

namespace {

// A point of the picture and one just beside it, on the floor's side away from the boss.
struct Spot {
    std::string name;
    glm::vec3 at, beside;
};

struct Move {
    const char* boss;
    uint32_t row;
    const char* skill;
    // What the move shows once it is under way, or nothing yet.
    std::function<std::vector<Spot>(Monster*)> shows;
};

engine::GameObject* Flying(const std::string& prefix) {
    for (engine::GameObject* go : engine::GameObject::AllObjects()) {
        auto* b = go && !go->IsDestroyPending() ? go->GetComponent<framework::Ballistic>() : nullptr;
        if (b && !b->landed() && b->flyEffect() && go->name.rfind(prefix, 0) == 0 &&
            go->transform()->position().y > 1.f)
            return b->flyEffect();
    }
    return nullptr;
}

engine::GameObject* Named(const std::string& name) {
    for (engine::GameObject* go : engine::GameObject::AllObjects())
        if (go && !go->IsDestroyPending() && go->activeInHierarchy() && go->name == name) return go;
    return nullptr;
}

// The monsters of the room struck down and frames until they are gone.
void ClearRoom() {
    Room* room = Game::current()->curRoom();
    for (MonsterData* md : room->enemyDataListCopy())
        if (md && md->hp && md->hp->Current() > 0) md->hp->SetCurrent(0);
    shotrun::Frames(120);
}

}  // namespace

int main(int argc, char** argv) {
    shotrun::Runner r;
    if (const int rc = shotrun::Start(argc, argv, r)) return rc;
    framework::Level* level = nullptr;
    framework::AvatarBase* hero = nullptr;
    if (!move_shot::EnterFirstRoom(level, hero)) return 1;
    const glm::vec3 c = level->centerPos();
    // The first room's weapon-skill bubble would stand over the bosses.
    if (UIGuider* guide = UIGuider::Instance()) guide->ClearGuider();
    const glm::vec3 up(0.f, 1.f, 0.f), side(0.f, 0.f, -1.5f);
    const std::vector<Move> moves = {
        {"sandking", 200099, "S_sand_vortex", [&](Monster* b) {
             return std::vector<Spot>{{"boss", b->transform()->position() + up * 1.5f,
                                       b->transform()->position() + up * 1.5f + glm::vec3(0.f, 0.f, -3.f)}};
         }},
        {"icequeen", 500099, "S_ice_ray_r", [&](Monster* b) {
             std::vector<Spot> out;
             for (engine::GameObject* go : engine::GameObject::AllObjects())
                 if (auto* ray = go ? go->GetComponent<SkillRaycast>() : nullptr;
                     ray && ray->fxGo && ray->fxGo->activeInHierarchy() && ray->skillInfo &&
                     ray->skillInfo->avatar() == b)
                     if (engine::Transform* core = ray->fxGo->transform()->Find("Core"))
                         out.push_back({"beam", core->position(), core->position() + side});
             return out;
         }},
        {"spiderqueen", 600099, "S_spider_eggs", [&](Monster*) {
             std::vector<Spot> out;
             if (engine::GameObject* egg = Flying("HitBoxDynamic"))
                 out.push_back({"egg", egg->transform()->position(), egg->transform()->position() + up * 1.2f});
             return out;
         }},
        {"twins", 400099, "S_twin_slash", [&](Monster* b) {
             // Its after-images come as the slash begins, over the twin where it stands.
             std::vector<Spot> out;
             if (Named(b->gameObject()->name + " AfterImage"))
                 out.push_back({"boss", b->transform()->position() + up * 0.5f,
                                b->transform()->position() + up * 0.5f + side * 2.f});
             return out;
         }},
        {"pharaoh", 300099, "S_pharaoh_lob", [&](Monster*) {
             std::vector<Spot> out;
             engine::GameObject* shell = Flying("HitBoxDynamic");
             engine::GameObject* mark = Named("Mark(Clone)");
             if (shell && mark) {
                 out.push_back({"shell", shell->transform()->position(), shell->transform()->position() + up * 1.2f});
                 // Its rim beside the hero, who stands on its middle.
                 const glm::vec3 rim = mark->transform()->position() + glm::vec3(0.7f, 0.f, 0.f);
                 out.push_back({"mark", rim, rim + glm::vec3(0.9f, 0.f, 0.f)});
             }
             return out;
         }},
    };
    bool ok = true;
    for (const Move& m : moves) {
        PlaceAvatar(hero, c + glm::vec3(3.f, 0.f, 0.f));
        // Only the runner casts: the boss comes with its tree stopped.
        Game::current()->curRoom()->SetAIRunning(false);
        Monster* boss = move_shot::Spawn(m.row, c + glm::vec3(-2.f, 0.f, 0.f));
        if (!boss) {
            std::fprintf(stderr, "%s did not come\n", m.boss);
            return 1;
        }
        Game::current()->curRoom()->SetAIRunning(false);
        shotrun::Frames(20);
        PlaceAvatar(hero, c + glm::vec3(3.f, 0.f, 0.f));
        if (!move_shot::CastWhenReady(boss, hero, m.skill)) return 1;
        std::vector<Spot> spots;
        for (int i = 0; i < 120 && spots.empty(); ++i) {
            shotrun::Frames(1);
            spots = m.shows(boss);
        }
        if (spots.empty()) {
            std::fprintf(stderr, "%s showed nothing\n", m.skill);
            return 1;
        }
        shotrun::RequestShot(r.Named(std::string("_") + m.boss));
        shotrun::Frames(1);
        // Where they are in the frame of the picture: a shell moves far in one.
        if (std::vector<Spot> now = m.shows(boss); now.size() == spots.size()) spots = now;
        for (const Spot& s : spots) {
            shotrun::PrintPoint(std::string(m.boss) + "." + s.name, s.at);
            shotrun::PrintPoint(std::string(m.boss) + "." + s.name + ".beside", s.beside);
        }
        ok = shotrun::ShotWritten() && ok;
        ClearRoom();
    }
    engine::Engine::Instance().Shutdown();
    return ok ? 0 : 1;
}
