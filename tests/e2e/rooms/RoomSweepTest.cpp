// Room after room of one run in one process, every monster killed by the hero's own swings (scripted
// keys): the dead go with their hit boxes, so a later room costs no more than the first.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "dungeon/BombAvatar.h"
#include "dungeon/Chapter.h"
#include "dungeon/Gate.h"
#include "dungeon/Room.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Collider.h"
#include "framework/avatar/AvatarBase.h"
#include "hero/Hero.h"
#include "hero/HeroData.h"
#include "items/ItemBase.h"
#include "monsters/Monster.h"
#include "monsters/MonsterData.h"
#include "tests/e2e/FloorRooms.h"
#include "tests/e2e/walk/WalkFixture.h"

namespace walk {
namespace {

using engine::KeyCode;

// What carries over from room to room, where every later frame pays for it: what lies outside the
// level scenes (a room's own scene goes when it is left), and the creatures that are dead but still
// there.
struct Remains {
    int deadCreatures = 0;  // dead creature objects, the hero aside
    int monsters = 0;       // monster objects in any state
    int bombs = 0;          // lit bombs, of the room's monsters or the hero's items
    int triggers = 0;       // enabled trigger volumes on active objects outside the level scenes
    int creatures = 0;      // active creature objects outside the level scenes
    std::string names;      // those creatures and triggers, for the failure message
};

// The current room's pickups lie outside its scene too, and differ from room to room.
bool InPickup(engine::GameObject* go) {
    for (engine::Transform* t = go->transform(); t; t = t->parent())
        if (t->gameObject()->GetComponent<ItemBase>()) return true;
    return false;
}

Remains Count() {
    Remains r;
    engine::Scene* kept = engine::SceneManager::BootScene();
    for (engine::GameObject* go : engine::GameObject::AllObjects()) {
        if (go->IsDestroying()) continue;
        if (auto* a = go->GetComponent<framework::AvatarBase>();
            a && a->Dead() && a != framework::AvatarBase::mainAvatar.get())
            ++r.deadCreatures;
        if (go->GetComponent<Monster>()) ++r.monsters;
        if (go->GetComponent<BombAvatar>()) ++r.bombs;
        if (go->scene() != kept || !go->activeInHierarchy() || InPickup(go)) continue;
        if (go->GetComponent<framework::AvatarBase>()) {
            ++r.creatures;
            r.names += go->name + " ";
        }
        for (engine::Collider* c : go->GetComponents<engine::Collider>())
            if (c->enabled() && c->isTrigger()) {
                ++r.triggers;
                r.names += "trigger:" + go->name + " ";
            }
    }
    return r;
}

class RoomSweep : public WalkFixture {
protected:
    void SetUp() override {
        WalkFixture::SetUp();
        if (IsSkipped()) return;
        ASSERT_NO_FATAL_FAILURE(BootIntoFirstRunWithHero());
        hero = Tamble::Hero::instance.get();
        // Hits from either side are blocked: the walk is about the monsters' bodies, not about
        // surviving them.
        hero->SetGodFrontNumber(1);
        hero->SetGodBackNumber(1);
    }
    void TearDown() override {
        ReleaseAll();
        WalkFixture::TearDown();
    }

    static Room* CurRoom() { return Game::current()->curRoom(); }
    static void Hold(KeyCode k, bool down) {
        if (down)
            engine::ScriptedInput::PressKey(k);
        else
            engine::ScriptedInput::ReleaseKey(k);
    }
    static void ReleaseAll() {
        for (KeyCode k :
             {KeyCode::LeftArrow, KeyCode::RightArrow, KeyCode::UpArrow, KeyCode::DownArrow, KeyCode::J})
            engine::ScriptedInput::ReleaseKey(k);
    }
    // What reaches the hero past the blocks (hazards under his feet) leaves his hearts full.
    void KeepHeroUp() {
        HeroData* record = Game::curHeroData();
        if (record->hp()->Current() < record->hp()->Max()) record->hp()->SetCurrent(record->hp()->Max());
    }
    // The live monster of the room nearest to the hero, or null.
    framework::AvatarBase* Nearest() const {
        framework::AvatarBase* best = nullptr;
        float bestD = 0.f;
        const glm::vec3 at = hero->transform()->position();
        for (MonsterData* md : CurRoom()->enemyDataListCopy()) {
            framework::AvatarBase* a = md ? md->LiveAvatar() : nullptr;
            if (!a || a->Dead()) continue;
            const glm::vec3 d = a->transform()->position() - at;
            const float dd = d.x * d.x + d.z * d.z;
            if (!best || dd < bestD) best = a, bestD = dd;
        }
        return best;
    }
    // Walks the hero at the nearest monster with the arrow keys and swings at it with J until the room
    // has no live monster; the number of frames it took, or -1 past `budget`.
    int Fight(int budget) {
        bool swing = false;
        engine::Ref<framework::AvatarBase> foe;
        glm::vec3 last(0.f);
        int stuck = 0;
        for (int frame = 1; frame <= budget; ++frame) {
            KeepHeroUp();
            if (hero->Dead()) break;
            // One foe at a time, so that two at the same distance do not pull the hero to and fro.
            if (!foe || foe->Dead()) foe = Nearest();
            if (!foe && CurRoom()->EnemyDataCount() == 0) {
                ReleaseAll();
                return frame;
            }
            if (foe) {
                const glm::vec3 from = hero->transform()->position(), to = foe->transform()->position();
                const glm::vec3 d = to - from;
                const bool closeX = std::abs(d.x) < 1.3f, closeZ = std::abs(d.z) < 0.7f;
                const bool facing = (d.x >= 0.f) == (hero->lookAt() > 0.f);
                // Pinned against bodies or a wall for a while: the hero is put beside his foe (the
                // blows stay his own).
                stuck = !(closeX && closeZ) && glm::distance(from, last) < 0.01f ? stuck + 1 : 0;
                last = from;
                if (stuck > 15) {
                    hero->transform()->SetPosition(to - glm::vec3(d.x >= 0.f ? 0.9f : -0.9f, 0.f, 0.f));
                    stuck = 0;
                }
                if (closeX && closeZ) {
                    // Turn round when behind it, else swing on every other frame.
                    Hold(KeyCode::RightArrow, !facing && d.x > 0.f);
                    Hold(KeyCode::LeftArrow, !facing && d.x < 0.f);
                    Hold(KeyCode::UpArrow, false);
                    Hold(KeyCode::DownArrow, false);
                    swing = facing && !swing;
                } else {
                    // Round the room's obstacles along the navigation path.
                    glm::vec3 aim = to;
                    engine::NavMeshPath path;
                    if (engine::NavMesh::CalculatePath(from, to, engine::NavMesh::AllAreas, path) &&
                        path.corners.size() > 2)
                        aim = path.corners[1];
                    const glm::vec3 step = aim - from;
                    const float slack = 0.15f;
                    Hold(KeyCode::RightArrow, step.x > slack || (step.x > 0.f && !closeX));
                    Hold(KeyCode::LeftArrow, step.x < -slack || (step.x < 0.f && !closeX));
                    Hold(KeyCode::UpArrow, step.z > slack);
                    Hold(KeyCode::DownArrow, step.z < -slack);
                    swing = false;
                }
                Hold(KeyCode::J, swing);
            }
            Frames(1);
        }
        ReleaseAll();
        EXPECT_FALSE(hero->Dead());
        return -1;
    }
    // Into `pos`, every monster of it fought down, and the remains counted a little later; nothing
    // when the room has no monsters.
    std::optional<Remains> Visit(Vec pos, const std::string& what) {
        Gate::lastTeleportDir = framework::Direction::None();
        if (Game::current()->curPos != pos) {
            EXPECT_TRUE(Game::current()->ChangeRoom(pos)) << what;
            EXPECT_GT(RunUntil(InDungeon, 600), 0) << what;
        }
        Room* room = CurRoom();
        EXPECT_GT(RunUntil([room] { return room->aiRunning; }, 200), 0) << what;
        if (room->EnemyDataCount() == 0) return std::nullopt;  // a room without monsters
        EXPECT_GT(Fight(4000), 0) << what << ": monsters left " << room->EnemyDataCount();
        EXPECT_TRUE(room->passed) << what;
        // The dead go when their death has played out, and a lit bomb (a monster's, or one the hero's
        // blows drop) when its fuse has burnt; a slow machine may need more frames than a quick one, so
        // the wait is for that, within a budget. A bomb that never goes off fails it.
        EXPECT_GT(RunUntil(
                      [] {
                          const Remains r = Count();
                          return r.deadCreatures == 0 && r.monsters == 0 && r.bombs == 0;
                      },
                      2000),
                  0)
            << what << ": the dead or a lit bomb stayed";
        return Count();
    }

    Tamble::Hero* hero = nullptr;
};

TEST_F(RoomSweep, TenRoomsFoughtByTheHeroLeaveNoDeadMonsterAndNoGrowingCost) {
    engine::Log::Capture cap;
    std::vector<Remains> after;
    // The normal rooms of the first chapters in turn, the next chapter as each runs out.
    for (int chapter = 0; after.size() < 10; ++chapter) {
        ASSERT_LT(chapter, 4) << "too few normal rooms";
        if (chapter > 0) {
            Game::current()->ChangeToNewChapter(chapter);
            ASSERT_GT(RunUntil(InDungeon, 600), 0);
        }
        for (Vec pos : e2e::PosOfRooms(Room::SCENE_TYPE_NORMAL)) {
            if (after.size() == 10) break;
            const std::string what = "room " + std::to_string(after.size() + 1) + " (chapter " +
                                     std::to_string(chapter) + ", " + std::to_string(pos.X) + "," +
                                     std::to_string(pos.Y) + ")";
            const std::optional<Remains> left = Visit(pos, what);
            ASSERT_FALSE(HasFatalFailure());
            if (!left) continue;
            after.push_back(*left);
            EXPECT_EQ(after.back().deadCreatures, 0) << what;
            EXPECT_EQ(after.back().monsters, 0) << what;
        }
    }
    // What stays in play from room to room does not pile up. The hero's swing may still be on when a room
    // is counted, and a monster's last shot still in flight (one trigger or two); a leak adds its share in
    // every one of the ten rooms.
    EXPECT_LE(after.back().triggers, after.front().triggers * 1.2 + 2) << "triggers: " << after.back().names;
    EXPECT_LE(after.back().creatures, after.front().creatures * 1.2) << "creatures: " << after.back().names;
    EXPECT_EQ(cap.Count(engine::LogLevel::Error), 0);
}

}  // namespace
}  // namespace walk
