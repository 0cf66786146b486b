// The game in a window: a new player's first room with what a cleared room leaves lying about (a coin,
// a red heart, a gray heart, a bomb pickup), a breakable prop and a lit bomb. Writes --screenshot FILE
// and prints the screen points of what it shows, one "name x y" line each.
#include <cstdio>
#include <optional>
#include <string>

#include "app/Game.h"
#include "dungeon/BombAvatar.h"
#include "dungeon/BreakableFragment.h"
#include "dungeon/Room.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/scene/Level.h"
#include "table.pb.h"
#include "tests/e2e/ShotRunner.h"
#include "ui/hud/UIGuider.h"

using namespace Tamble;

int main(int argc, char** argv) {
    shotrun::Runner r;
    if (const int rc = shotrun::Start(argc, argv, r)) return rc;
    auto& eng = engine::Engine::Instance();
    if (!shotrun::BootToTitle() || !shotrun::StartFirstRun()) return 1;
    for (int i = 0; i < 60; ++i) eng.RunFrame();  // the fade-in and the camera settle
    framework::Level* level = framework::Level::Instance.get();
    if (!level) return 1;
    const glm::vec3 c = level->centerPos();
    struct Laid {
        const char* name;
        uint32_t id;
        glm::vec3 at;
    };
    const Laid laid[] = {{"coin", Table::ITEM_TYPE_COIN, c + glm::vec3(-3.f, 0.f, -1.5f)},
                         {"heart", Table::ITEM_TYPE_RED_HEART, c + glm::vec3(-1.5f, 0.f, -1.5f)},
                         {"grayheart", Table::ITEM_TYPE_GRAY_HEART, c + glm::vec3(1.5f, 0.f, -1.5f)},
                         {"bombitem", Table::ITEM_TYPE_BOMB, c + glm::vec3(3.f, 0.f, -1.5f)}};
    for (const Laid& l : laid)
        if (!Room::DropItem(l.id, l.at, false, std::nullopt, true)) {
            std::fprintf(stderr, "%s was not dropped\n", l.name);
            return 1;
        }
    // A prop as the normal levels place them, and a bomb with a long fuse.
    const glm::vec3 propAt = c + glm::vec3(-2.f, 0.5f, 2.f);
    engine::GameObject* prop = engine::GameObject::Create("Prop");
    prop->transform()->SetPosition(propAt);
    auto* sr = prop->AddComponent<engine::SpriteRenderer>();
    sr->sprite = engine::UISystem::Instance().LoadPackagedSprite("Props/mutong");
    prop->AddComponent<BreakableFragment>();
    const glm::vec3 bombAt = c + glm::vec3(2.f, 0.f, 2.f);
    bool lit = false;
    BombAvatar::Create(bombAt, nullptr, [&lit](BombAvatar* b) {
        b->bombDelay = 60.f;
        lit = true;
    });
    for (int i = 0; i < 40; ++i) eng.RunFrame();  // the pickups land, the bomb arrives
    if (!lit || !sr->sprite) {
        std::fprintf(stderr, "no bomb or no prop picture\n");
        return 1;
    }
    // The first room's weapon-skill bubble would stand over the pickups.
    if (UIGuider* guide = UIGuider::Instance()) guide->ClearGuider();
    shotrun::Frames(1);
    shotrun::RequestShot(r.shot);
    shotrun::Frames(1);
    // Each pickup's picture stands on the floor: its middle half a unit up and its upper part (0.65)
    // show, not only the top half of a picture sunk into the floor; the floor just behind it is the
    // background to tell them from.
    for (const Laid& l : laid) {
        shotrun::PrintPoint(l.name, l.at + glm::vec3(0.f, 0.5f, 0.f));
        shotrun::PrintPoint(std::string(l.name) + ".upper", l.at + glm::vec3(0.f, 0.65f, 0.f));
        shotrun::PrintPoint(std::string(l.name) + ".beside", l.at + glm::vec3(0.f, 0.f, 0.6f));
    }
    shotrun::PrintPoint("prop", propAt + glm::vec3(0.f, 0.2f, 0.f));
    shotrun::PrintPoint("bomb", bombAt + glm::vec3(0.f, 0.3f, 0.f));
    shotrun::PrintPoint("floor", c + glm::vec3(0.f, 0.f, 3.5f));
    const bool ok = shotrun::ShotWritten();
    eng.Shutdown();
    return ok ? 0 : 1;
}
