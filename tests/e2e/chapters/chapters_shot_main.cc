// The game in a window: in each chapter of the first run, a monster room with its monsters standing,
// and the twin boss's room with both bodies. For every room five pictures of one frame: FILE with
// "_c<chapter>_hud" (or "_twins_hud") before the extension, as it plays; "_c<chapter>", the same without
// the controls; "_c<chapter>_bare", without the controls and with the monsters hidden; "_c<chapter>_solo",
// the monsters alone; and "_c<chapter>_void", nothing drawn but the background. The twins' room also
// gives "_twins_nobar": as played, with the boss bar hidden. Prints "room <suffix>" and then one
// "m <id> <model> x0 y0 x1 y1" line per monster: where it shows, in screen pixels with the origin at the
// bottom left; for the twins also "heart <i> x0 y0 x1 y1" per heart cell and "bossbar x0 y0 x1 y1".
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "app/Game.h"
#include "dungeon/Chapter.h"
#include "dungeon/Room.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/tween/DOTween.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/Shadow.h"
#include "framework/scene/Level.h"
#include "hero/HeroData.h"
#include "hero/HudLink.h"
#include "monsters/HazardData.h"
#include "monsters/MonsterData.h"
#include "monsters/TimeManager.h"
#include "tests/e2e/FloorRooms.h"
#include "tests/e2e/ShotRunner.h"
#include "ui/UIStory.h"
#include "ui/hud/DungeonControlPanelUGUI.h"

namespace {

using namespace Tamble;

// Every frame lasts this long whatever the machine's load, so each run plays the same rooms the same way
// and the pictures can be compared from run to run.
constexpr float kFrame = 1.f / 40.f;

std::vector<MonsterData*> Standing(Room* room) {
    std::vector<MonsterData*> out;
    if (!room) return out;
    for (MonsterData* md : room->enemyDataListCopy())
        if (md && md->avatar && md->avatar->gameObject()->activeInHierarchy() && md->hp &&
            md->hp->Current() > 0)
            out.push_back(md);
    return out;
}

// The hero cannot fall while the pictures are taken.
void KeepHeroUp() {
    if (HeroData* h = Game::curHeroData(); h && h->hp() && !h->hp()->IsMax())
        h->hp()->SetCurrent(h->hp()->Max());
}

// Frames for `seconds` of the game's clock.
void RunFor(float seconds) {
    for (int i = 0; i < int(seconds / kFrame); ++i) {
        KeepHeroUp();
        engine::Engine::Instance().RunFrame();
    }
}

bool EnterRoom(Vec pos) {
    Game* game = Game::current().get();
    return game->ChangeRoom(pos) && shotrun::RunUntil(shotrun::InDungeon, 600);
}

// The monsters once they stand and the story (a boss's) has played; empty after a few seconds
// without.
std::vector<MonsterData*> WaitForMonsters(size_t atLeast) {
    Room* room = Game::current()->curRoom();
    auto up = [&] {
        KeepHeroUp();
        const UIStory* story = UIStory::Instance();
        return Standing(room).size() >= atLeast && !(story && story->IsVisible());
    };
    if (!shotrun::RunUntil(up, 40 * 30)) return {};
    RunFor(1.5f);  // their entrance plays and the room fades in
    // They stand for the pictures: a late chapter's blows would end the run between two frames.
    room->SetAIRunning(false);
    return Standing(room);
}

// The current room's monsters struck down, and frames until the room has passed and they are gone.
bool Clear() {
    Room* room = Game::current()->curRoom();
    auto done = [room] {
        KeepHeroUp();
        for (MonsterData* md : room->enemyDataListCopy())
            if (md && md->hp && md->hp->Current() > 0) md->hp->SetCurrent(0);
        return room->passed;
    };
    if (shotrun::RunUntil(done, 40 * 30)) {
        RunFor(1.f);
        return true;
    }
    std::fprintf(stderr, "a room did not pass once its monsters fell\n");
    return false;
}

size_t Kinds(const std::vector<MonsterData*>& ms) {
    std::set<std::string> kinds;
    for (MonsterData* md : ms) kinds.insert(md->mTbl.model_name());
    return kinds.size();
}

// The heart cells and the boss bar where they show, and the picture as played without the bar.
bool ShootBossBar(const shotrun::Runner& r, const std::string& suffix) {
    DungeonControlPanelUGUI* hud = DungeonControlPanelUGUI::Instance();
    if (!hud || !hud->HeartGrid || !hud->BossInfo || !hud->BossInfo->activeSelf()) {
        std::fprintf(stderr, "no boss bar over the room\n");
        return false;
    }
    int i = 0;
    for (engine::Transform* cell : hud->HeartGrid->transform()->children())
        if (cell->gameObject()->activeSelf() && !cell->gameObject()->IsDestroying())
            shotrun::PrintRect("heart " + std::to_string(i++), cell->gameObject());
    shotrun::PrintRect("bossbar", hud->BossInfo.get());
    std::fflush(stdout);
    hud->BossInfo->SetActive(false);
    const bool shot = shotrun::Shoot(r.Named("_" + suffix + "_nobar"));
    hud->BossInfo->SetActive(true);
    return shot;
}

// Both pictures of the current room and the monsters' places.
bool ShootRoom(const shotrun::Runner& r, const std::string& suffix, const std::vector<MonsterData*>& ms,
               bool bossBar = false) {
    // The room frozen before the places are read, through the game's own clock as its pause does: the
    // time manager puts its scale on the engine every frame, so a bouncer frozen on the engine's alone
    // flies on. Tweens follow real time once a window has shown: a rushing roller's dash is paused too.
    TimeManager* tm = TimeManager::Instance();
    const float scale = tm ? tm->timeScale : engine::Time::timeScale();
    auto setScale = [tm](float s) { tm ? tm->SetTimeScale(s) : engine::Time::SetTimeScale(s); };
    setScale(0.f);
    for (MonsterData* md : ms) engine::DOTween::Pause(md->avatar->transform());
    shotrun::Frames(2);
    std::printf("room %s\n", suffix.c_str());
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return false;
    for (MonsterData* md : ms) {
        // The screen box of what its renderers draw: a body may stand off its object's origin (the
        // bouncer's model rolls on its own).
        glm::vec2 lo(1e9f), hi(-1e9f);
        for (engine::Renderer* rd : md->avatar->gameObject()->GetComponentsInChildren<engine::Renderer>()) {
            if (!rd->isVisible()) continue;
            const engine::Bounds b = rd->bounds();
            for (int c = 0; c < 8; ++c) {
                const glm::vec3 corner(c & 1 ? b.max().x : b.min().x, c & 2 ? b.max().y : b.min().y,
                                       c & 4 ? b.max().z : b.min().z);
                const glm::vec3 at = cam->WorldToScreenPoint(corner);
                lo = glm::min(lo, glm::vec2(at));
                hi = glm::max(hi, glm::vec2(at));
            }
        }
        if (lo.x > hi.x) {
            // Nothing drawn: a small box where it stands, which the check finds empty.
            const glm::vec3 foot = cam->WorldToScreenPoint(md->avatar->transform()->position());
            lo = glm::vec2(foot) - 8.f;
            hi = glm::vec2(foot) + 8.f;
        }
        std::printf("m %u %s %.1f %.1f %.1f %.1f\n", md->mTbl.id(), md->mTbl.model_name().c_str(), lo.x, lo.y,
                    hi.x, hi.y);
    }
    // Shadow discs shown, and the shadow components that own one.
    int discs = 0, owners = 0;
    for (engine::GameObject* go : engine::GameObject::AllObjects()) {
        if (!go || !go->activeInHierarchy()) continue;
        if (go->name.size() > 7 && go->name.compare(go->name.size() - 7, 7, " Shadow") == 0) ++discs;
        for (framework::Shadow* sh : go->GetComponents<framework::Shadow>())
            if (sh->enabled()) ++owners;
    }
    std::printf("shadows %d owners %d\n", discs, owners);
    std::fflush(stdout);
    // The last picture differs from the one before only by the monsters.
    const bool played = shotrun::Shoot(r.Named("_" + suffix + "_hud"));
    if (bossBar && !ShootBossBar(r, suffix)) return false;
    // The pair for the check without the controls: a monster behind a button is hidden from the player
    // as well as from the check.
    HudLink::HideDungeonHud();
    const bool shot = shotrun::Shoot(r.Named("_" + suffix));
    std::vector<engine::GameObject*> hidden;
    for (MonsterData* md : ms) {
        engine::GameObject* go = md->avatar->gameObject();
        go->SetActive(false);
        hidden.push_back(go);
    }
    const bool bare = shotrun::Shoot(r.Named("_" + suffix + "_bare"));
    // The pair for the check of each body: everything else undrawn, so that a monster behind a wall or a
    // crate from the camera's side still shows whether its model draws where it stands.
    std::vector<engine::Renderer*> scenery;
    for (engine::GameObject* go : engine::GameObject::AllObjects())
        if (go && go->activeInHierarchy())
            for (engine::Renderer* rd : go->GetComponents<engine::Renderer>())
                if (rd->enabled()) {
                    rd->SetEnabled(false);
                    scenery.push_back(rd);
                }
    const bool empty = shotrun::Shoot(r.Named("_" + suffix + "_void"));
    for (engine::GameObject* go : hidden) go->SetActive(true);
    const bool solo = shotrun::Shoot(r.Named("_" + suffix + "_solo"));
    for (engine::Renderer* rd : scenery) rd->SetEnabled(true);
    HudLink::ShowDungeonHud();
    for (MonsterData* md : ms) engine::DOTween::Play(md->avatar->transform());
    setScale(scale);
    return played && shot && bare && empty && solo;
}

}  // namespace

// Every way out shuts the engine down: objects left to the process's exit outlive the tables and events
// their destructors reach.
int Fail(const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    engine::Engine::Instance().Shutdown();
    return 1;
}

int main(int argc, char** argv) {
    shotrun::Runner r;
    if (const int rc = shotrun::Start(argc, argv, r)) return rc;
    engine::Time::SetCaptureDeltaTime(kFrame);
    if (!shotrun::BootToTitle() || !shotrun::StartFirstRun()) return Fail("no first run");
    Game* game = Game::current().get();
    const char* from = std::getenv("CHAPTERS_SHOT_FROM");  // to look at later rooms alone
    // A first pass ends after chapter 6 (chapter 7 opens to a player who has passed once): 7 comes
    // before 6.
    for (int chapter : {0, 1, 2, 3, 4, 5, 7, 6}) {
        if (from && chapter < std::atoi(from)) continue;
        if (chapter > 0) {
            game->ChangeToNewChapter(chapter);
            if (!shotrun::RunUntil(shotrun::InDungeon, 600))
                return Fail("chapter " + std::to_string(chapter) + " did not load");
        }
        // The first of the chapter's monster rooms that fields three kinds (or the last of the first
        // few). A room looked at and passed over is cleared first, as a player would: a room left with
        // its monsters standing keeps their objects, and their shadows would stand in the next rooms.
        const std::vector<Vec> rooms = e2e::PosOfRooms(Room::SCENE_TYPE_NORMAL);
        std::vector<MonsterData*> ms;
        for (size_t i = 0; i < rooms.size() && i < 6; ++i) {
            if (!EnterRoom(rooms[i]))
                return Fail("a room of chapter " + std::to_string(chapter) + " did not load");
            ms = WaitForMonsters(1);
            if (Kinds(ms) >= 3 || i + 1 == std::min<size_t>(rooms.size(), 6)) break;
            if (!Clear()) return Fail("a room of chapter " + std::to_string(chapter) + " did not pass");
        }
        if (ms.empty()) return Fail("chapter " + std::to_string(chapter) + ": no monster room");
        if (!ShootRoom(r, "c" + std::to_string(chapter), ms))
            return Fail("no picture of chapter " + std::to_string(chapter));
        if (!Clear())
            return Fail("the pictured room of chapter " + std::to_string(chapter) + " did not pass");
        if (chapter == 4) {
            // Both groups of the chapter's boss pool field the twins; in and out again should a load
            // bring them late.
            const Vec boss = e2e::PosOfFirstRoom(Room::SCENE_TYPE_BOSS);
            std::vector<MonsterData*> twins;
            for (int tries = 0; tries < 8 && twins.size() < 2; ++tries) {
                if (boss == Vec(-1, -1) || !EnterRoom(rooms.front()) || !EnterRoom(boss))
                    return Fail("no boss room");
                // The bosses rise when the hero walks into the middle of the room; beside them, not into
                // their bodies (they stand at the centre).
                if (auto* hero = framework::AvatarBase::mainAvatar.get())
                    hero->transform()->SetPosition(framework::Level::Instance->centerPos() +
                                                   glm::vec3(-2.5f, 0.f, 0.f));
                twins.clear();
                for (MonsterData* md : WaitForMonsters(1))
                    if (md->mTbl.model_name().rfind("boss_twin", 0) == 0) twins.push_back(md);
                if (twins.size() < 2) {
                    std::fprintf(stderr, "boss room %d:", tries);
                    for (MonsterData* md : game->curRoom()->enemyDataListCopy())
                        std::fprintf(stderr, " %s", md->mTbl.model_name().c_str());
                    // A room passed without a fight tells the fault apart from a slow load.
                    if (RoomBoss* br = e2e::CurBossRoom())
                        std::fprintf(stderr, " (passed %d)", br->passed ? 1 : 0);
                    std::fprintf(stderr, "\n");
                }
            }
            if (twins.size() < 2) return Fail("the twins did not both stand");
            // The longest heart row a hero can have (gray hearts up to the cap) under the twins' bar,
            // struck to a quarter of their pool.
            if (HeroData* h = Game::curHeroData()) h->AddArmour(HeroData::MAX_HEART);
            if (MonsterData* md = twins.front(); md->hp && md->hp->Current() > md->hp->Max() / 4)
                md->MakeDamage(md->hp->Current() - md->hp->Max() / 4, DamageTypeNormal, false);
            if (!ShootRoom(r, "twins", twins, true)) return Fail("no picture of the twins");
            // Left standing, the twins would follow the hero's run into the next chapters.
            if (!Clear()) return Fail("the twins' room did not pass");
        }
    }
    engine::Engine::Instance().Shutdown();
    return 0;
}
