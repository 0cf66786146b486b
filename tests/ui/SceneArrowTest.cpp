// The off-screen arrows on their shipped layout under a camera looking down on a small scene: the
// monster arrow towards the nearest unseen monster, the gate arrows of a cleared room with their
// fade-in, the once-a-second rhythm and the room-change handler that follows the current run.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "UiGameSupport.h"
#include "app/Game.h"
#include "dungeon/Chapter.h"
#include "dungeon/Gate.h"
#include "dungeon/RoomHide.h"
#include "dungeon/RoomNormal.h"
#include "dungeon/RoomShop.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/scene/Level.h"
#include "hero/HeroData.h"
#include "monsters/MonsterData.h"
#include "ui/SceneArrow.h"

namespace {

using namespace Tamble;

// Sets up a run with one current room, a hero at the origin and a camera right above him, so world
// x runs across the screen and world z up it. Tests place monsters or doors, let the window's
// one-second update come round, and read the arrows' local positions. Expected places lie on an
// ellipse with half axes 600 and 320 around the centre; angle 0 points right and 90 up.
class SceneArrowTest : public uigame::UiGameFixture {
protected:
    void SetUp() override {
        UiGameFixture::SetUp();
        auto* cam = engine::GameObject::Create("Main Camera");
        // The camera carries the main camera tag and is placed before the window loads, as what
        // counts as on screen depends on its view.
        cam->tag = "MainCamera";
        cam->transform()->SetPosition({0.f, 20.f, 0.f});
        cam->transform()->SetLocalEulerAngles({90.f, 0.f, 0.f});  // straight down, +z up the screen
        cam->AddComponent<engine::Camera>();
        game = std::make_shared<Game>();
        Game::SetCurrent(game);
        chapter = std::make_shared<Chapter>(10, 1, 1);
        chapter->roomArray =
            std::make_shared<Chapter::RoomGrid>(Chapter::ROOM_COLUMN_COUNT, Chapter::ROOM_ROW_COUNT);
        game->chapterList = {chapter};
        game->curChapterIndex = 0;
        room = std::make_shared<RoomNormal>();
        room->pos = Vec(3, 2);
        room->chapter = chapter;
        (*chapter->roomArray)[room->pos] = room;
        // The run's position has to match the room's cell, since the window works on the current
        // room and this is the only cell filled.
        game->curPos = room->pos;
        hero = std::make_shared<HeroData>();
        Game::SetCurHeroData(hero);
        hero->avatar = Creature("MainPlayer", {0.f, 0.f, 0.f});
        window = LoadWindow<SceneArrow>("SceneArrow");
        ASSERT_TRUE(window);
        // Arrow() indexes this list without a check. A fatal failure in SetUp keeps the test body
        // from running, so a layout with fewer arrows stops here.
        ASSERT_EQ(window->arrowList.size(), 4u);
    }
    void TearDown() override {
        // The room holds bare pointers to records owned by the monsters vector, so its list is
        // emptied before those records go.
        room->enemyDataList.clear();
        Game::SetCurHeroData(nullptr);
        Game::SetCurrent(nullptr);
        UiGameFixture::TearDown();
    }
    // A creature that stays where it is put.
    framework::AvatarBase* Creature(const std::string& name, glm::vec3 at) {
        auto* go = engine::GameObject::Create(name);
        go->transform()->SetPosition(at);
        // Kinematic, so neither gravity nor contacts move it and the distances chosen by the tests
        // hold over many frames.
        go->AddComponent<engine::Rigidbody>()->isKinematic = true;
        return go->AddComponent<framework::AvatarBase>();
    }
    // The vector owns the record, while the room's list only points to it. The returned pointer
    // stays valid when the vector grows, because the record itself does not move.
    MonsterData* Monster(glm::vec3 at) {
        auto md = std::make_unique<MonsterData>();
        md->SetAvatar(Creature("Monster", at));
        room->enemyDataList.push_back(md.get());
        monsters.push_back(std::move(md));
        return monsters.back().get();
    }
    // A level with the four doors at the given spots; a door without a room leads nowhere.
    void Doors(glm::vec3 top, std::shared_ptr<Room> topRoom, glm::vec3 right, std::shared_ptr<Room> rightRoom,
               glm::vec3 down, std::shared_ptr<Room> downRoom) {
        auto* level = engine::GameObject::Create("Level");
        auto door = [&](const char* name, glm::vec3 at, const std::shared_ptr<Room>& dest) {
            auto* go = engine::GameObject::Create(name);
            go->transform()->SetParent(level->transform(), false);
            go->transform()->SetPosition(at);
            go->AddComponent<Gate>()->SetDestRoom(dest);
        };
        // The doors are made in the order of the arrows: 0 top, 1 right, 2 down, 3 left.
        door("GateTop", top, topRoom);
        door("GateRight", right, rightRoom);
        door("GateDown", down, downRoom);
        // The left door never gets a room, so arrow 3 has nowhere to lead in any test.
        door("GateLeft", {-40.f, 0.f, 0.f}, nullptr);
        // Added last, when all four gates are already children of the level object.
        level->AddComponent<framework::Level>();
    }
    engine::GameObject* Arrow(int i) const { return window->arrowList[static_cast<size_t>(i)]->gameObject(); }
    static void ExpectPlaced(engine::GameObject* arrow, glm::vec2 pos, float degrees) {
        const glm::vec3 p = arrow->transform()->localPosition();
        EXPECT_NEAR(p.x, pos.x, 0.5f);
        EXPECT_NEAR(p.y, pos.y, 0.5f);
        // Brings the angle into the range from -180 up to but not including 180, so it compares
        // with signed degrees. A stored 270 gives 810, then 90 after the modulo, and -90 at the
        // end.
        float z = std::fmod(arrow->transform()->localEulerAngles().z + 540.f, 360.f) - 180.f;
        EXPECT_NEAR(z, degrees, 0.5f);
    }
    void Open() {
        window->Show();
        // Frames are a fortieth of a second here, so 42 of them cross one update but not two.
        Frame(42);  // a little over the second between two updates
    }

    std::shared_ptr<Game> game;
    std::shared_ptr<Chapter> chapter;
    std::shared_ptr<RoomNormal> room;
    std::shared_ptr<HeroData> hero;
    std::vector<std::unique_ptr<MonsterData>> monsters;
    SceneArrow* window = nullptr;
};

TEST_F(SceneArrowTest, TheMonsterArrowPointsAtTheNearestUnseenMonsterOnTheEllipse) {
    // The nearer one at distance 40 lies to the right, the other at 70 up the screen, so an arrow
    // aimed at the wrong one would stand at the top.
    MonsterData* right = Monster({40.f, 0.f, 0.f});
    Monster({0.f, 0.f, 70.f});  // farther, up the screen
    Open();
    engine::GameObject* arrow = window->MonsterArrow.get();
    ASSERT_TRUE(arrow->activeSelf());
    ExpectPlaced(arrow, {600.f, 0.f}, 0.f);
    EXPECT_EQ(window->selAvatarBase.get(), right->LiveAvatar());

    // Distance 30 against the other's 70, so the target stays the same and only the direction
    // changes.
    right->LiveAvatar()->transform()->SetPosition({0.f, 0.f, -30.f});  // now below, still the nearest
    Frame(20);
    ExpectPlaced(arrow, {600.f, 0.f}, 0.f);  // it moves once a second, not every frame
    // With the 20 frames before, this makes 42, enough to reach the next update. Straight down is
    // the lower end of the ellipse, 320 below the centre.
    Frame(22);
    ExpectPlaced(arrow, {0.f, -320.f}, -90.f);

    // The two unseen monsters are still in the room, so the arrow has to go because of this one,
    // not for want of a target.
    Monster({3.f, 0.f, 2.f});  // in sight
    Frame(42);
    EXPECT_FALSE(arrow->activeSelf()) << "any monster on screen hides the arrow";
    room->enemyDataList.clear();
    Frame(42);
    EXPECT_FALSE(arrow->activeSelf()) << "no live monsters: no arrow";
}

TEST_F(SceneArrowTest, GateArrowsShowForUsableUnseenDoorsOfAClearedRoomAndFadeIn) {
    auto shop = std::make_shared<RoomShop>();
    auto lockedHidden = std::make_shared<RoomHide>();
    lockedHidden->locked = true;
    // Each door tests one condition: the top one is unseen and usable, the right one is close
    // enough to be on screen, and the down one is unseen but leads to a locked room.
    Doors({0.f, 0.f, 30.f}, shop, {5.f, 0.f, 0.f}, shop, {0.f, 0.f, -30.f}, lockedHidden);
    Open();
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(Arrow(i)->activeSelf()) << "an uncleared room has no gate arrows";

    // Nothing but this flag changes, so the arrows that follow depend on the room being cleared.
    room->passed = true;
    Frame(42);
    ASSERT_TRUE(Arrow(0)->activeSelf());
    ExpectPlaced(Arrow(0), {0.f, 320.f}, 90.f);
    EXPECT_FALSE(Arrow(1)->activeSelf()) << "a door on screen";
    EXPECT_FALSE(Arrow(2)->activeSelf()) << "a locked room behind it";
    EXPECT_FALSE(Arrow(3)->activeSelf()) << "no room behind it";
    auto* image = FindChildDeep(Arrow(0), "image")->GetComponent<engine::Image>();
    auto* back = FindChildDeep(Arrow(0), "backGround")->GetComponent<engine::Image>();
    // The arrow appeared within the 42 frames just run, so its five-second fade, 200 frames long,
    // has barely started.
    EXPECT_LT(image->color().a, 0.2f) << "a new arrow fades in";
    // 100 frames are 2.5 seconds, about half the fade, so the alpha should be near 0.5; the bounds
    // leave room for the frame it began on.
    Frame(100);
    EXPECT_GT(image->color().a, 0.4f);
    EXPECT_LT(image->color().a, 0.9f) << "over five seconds";
    // 220 frames have now passed since the arrow was first seen, more than the 200 the fade takes,
    // so both images are fully opaque.
    Frame(120);
    EXPECT_FLOAT_EQ(image->color().a, 1.f);
    EXPECT_FLOAT_EQ(back->color().a, 1.f);
    // Crosses another update with the arrow still valid. Starting the fade again there would drop
    // the alpha well below 1.
    Frame(42);
    EXPECT_FLOAT_EQ(image->color().a, 1.f) << "one that stays visible only moves";

    // No frame runs before the check, so the handler itself must hide the arrow, not the next
    // timed update.
    game->onChangeRoom.Invoke();
    EXPECT_FALSE(Arrow(0)->activeSelf()) << "a room change hides the gate arrows";
}

TEST_F(SceneArrowTest, TheRoomChangeHandlerFollowsTheCurrentRun) {
    auto shop = std::make_shared<RoomShop>();
    // Only the top door has a room behind it, so arrow 0 alone tells whether the window reacted.
    Doors({0.f, 0.f, 30.f}, shop, {0.f, 0.f, 31.f}, nullptr, {0.f, 0.f, 32.f}, nullptr);
    room->passed = true;
    Open();
    ASSERT_TRUE(Arrow(0)->activeSelf());
    window->Hide();
    // A new run: the dead run's record must no longer drive the arrows, the new one must.
    std::shared_ptr<Game> old = game;
    // The new run shares the chapters and position, so the same cleared room is current and the
    // arrow can show again. The local pointer keeps the old run alive, so its event can still be
    // raised.
    game = std::make_shared<Game>();
    game->chapterList = old->chapterList;
    game->curChapterIndex = 0;
    game->curPos = room->pos;
    Game::SetCurrent(game);
    // Hiding and reopening is what must move the handler from the old run to the new one; the
    // window object itself stays the same.
    Open();
    ASSERT_TRUE(Arrow(0)->activeSelf());
    old->onChangeRoom.Invoke();
    EXPECT_TRUE(Arrow(0)->activeSelf()) << "the old record's event reaches nothing";
    game->onChangeRoom.Invoke();
    EXPECT_FALSE(Arrow(0)->activeSelf());
}

}  // namespace
