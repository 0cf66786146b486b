// The game in a window: the first room of a new run with the staff in hand. It writes a picture of the
// room as it is (FILE.before.png), then lays a ground marker ahead of the hero through SkillRange and
// raises the god shield with a scripted LeftShift, and writes --screenshot FILE. It prints the screen
// points the check reads, one "name x y" line each.
#include <cstdio>
#include <memory>
#include <string>

#include "app/Game.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "hero/Hero.h"
#include "hero/HeroController_FaZhang.h"
#include "hero/HeroData.h"
#include "hero/SkillRange.h"
#include "items/ItemData.h"
#include "tests/e2e/ShotRunner.h"

namespace {

using namespace Tamble;

// Where the marker lies relative to the hero (toward the room's middle, clear of the hero's shield).
const glm::vec3 kMarkerOffset{1.8f, 0.f, -1.2f};
constexpr float kMarkerLength = 3.f, kMarkerWidth = 1.2f;

int Run(const shotrun::Runner& r) {
    auto& eng = engine::Engine::Instance();
    if (!shotrun::BootToTitle() || !shotrun::StartFirstRun()) return 1;
    if (!shotrun::RunUntil([] { return Hero::instance.get() != nullptr; }, 600)) {
        std::fprintf(stderr, "no hero in the first room\n");
        return 1;
    }
    Game::curHeroData()->set_weaponData(std::make_shared<ItemData>(22011, glm::vec3(0.f)));
    auto staff = [] { return dynamic_cast<HeroController_FaZhang*>(HeroControllerBase::instance.get()); };
    if (!shotrun::RunUntil([&] { return staff() && Hero::instance && !Hero::instance->loadingWeapon; },
                           300)) {
        std::fprintf(stderr, "the staff never came into the hand\n");
        return 1;
    }
    for (int i = 0; i < 60; ++i) eng.RunFrame();  // the fade-in and the camera settle
    if (!shotrun::Shoot(r.shot + ".before.png")) return 1;

    const glm::vec3 at = Hero::instance->transform()->position();
    SkillRange::SkillRangeData data;
    data.startPos = glm::vec3(at.x, 0.f, at.z) + kMarkerOffset;
    data.dir = glm::vec3(1.f, 0.f, 0.f);
    data.length = kMarkerLength;
    data.width = kMarkerWidth;
    data.life = 0.f;
    engine::Ref<SkillRange> marker(SkillRange::AddSkillRange(data));
    if (!shotrun::RunUntil([&] { return marker && marker->m_Plane; }, 60)) {
        std::fprintf(stderr, "the marker's plane never arrived\n");
        return 1;
    }
    engine::ScriptedInput::PressKey(engine::KeyCode::LeftShift);
    eng.RunFrame();
    engine::ScriptedInput::ReleaseKey(engine::KeyCode::LeftShift);
    if (!shotrun::RunUntil([&] { return staff() && staff()->fxGodShield; }, 20) || !staff()->usingGodShield) {
        std::fprintf(stderr, "no shield rose\n");
        return 1;
    }
    eng.RunFrame();
    if (!shotrun::Shoot(r.shot)) return 1;
    if (!staff()->usingGodShield) {
        std::fprintf(stderr, "the shield was down when the picture was taken\n");
        return 1;
    }
    shotrun::PrintPoint("marker", data.startPos + glm::vec3(kMarkerLength * 0.5f, 0.f, 0.f));
    shotrun::PrintPoint("past", data.startPos + glm::vec3(kMarkerLength + 0.8f, 0.f, 0.f));
    shotrun::PrintPoint("shield", at + glm::vec3(0.9f, 1.f, 0.f));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    shotrun::Runner r;
    if (const int rc = shotrun::Start(argc, argv, r)) return rc;
    const int rc = Run(r);
    engine::Engine::Instance().Shutdown();
    return rc;
}
