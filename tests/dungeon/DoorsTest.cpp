// Doors of a room scene built in code around a hand-made floor: their look, when they show and
// open, the contact rules, challenge entry, walls blown up, and where the hero enters the next room.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FloorContent.h"
#include "app/Game.h"
#include "app/state/GameStateManager.h"
#include "dungeon/Chapter.h"
#include "dungeon/Gate.h"
#include "dungeon/RoomBossChallenge.h"
#include "dungeon/RoomChallenge.h"
#include "dungeon/RoomHide.h"
#include "dungeon/RoomNormal.h"
#include "dungeon/RoomNull.h"
#include "dungeon/RoomShop.h"
#include "dungeon/RoomStart.h"
#include "dungeon/RoomTreasure.h"
#include "dungeon/SceneEntityManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/scene/Level.h"
#include "hero/HeroServices.h"
#include "tables/DungeonTableManagers.h"
#include "tables/QNLocalize.h"
#include "tests/support/AskedDialogs.h"
#include "tests/support/LogRule.h"
#include "tests/support/OwnDataFolder.h"
#include "tests/support/ShownTips.h"

namespace {

namespace fs = std::filesystem;
using namespace Tamble;
using framework::Direction;

// Door objects in the level's order: north, east, south, west.
constexpr const char* kDoorNames[] = {"GateTop", "GateRight", "GateDown", "GateLeft"};
// Same index order as kDoorNames and the fixture's doors array, so index 1 is the east door in all
// three. North and south lie along z at 5 and -5, east and west along x at 8 and -8; the entry
// positions tested further down are worked out from these numbers.
const glm::vec3 kDoorPos[] = {{0, 0, 5}, {8, 0, 0}, {0, 0, -5}, {-8, 0, 0}};

engine::GameObject* Child(engine::GameObject* parent, const std::string& name) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    return go;
}

// Gives null when the door has no child of that name. The tests use the result unchecked, which
// holds for the five part names BuildScene creates under each door.
engine::GameObject* Part(engine::GameObject* door, const char* name) {
    engine::Transform* t = door->transform()->Find(name);
    return t ? t->gameObject() : nullptr;
}

// Stands for the chest or machine whose scene holds the room.
struct SceneHolder : engine::MonoBehaviour {};

// The engine and sample content start once for the suite, while game, hero, chapter and scene are
// made afresh for each test. A test places neighbour rooms, calls BuildScene, then
// Gate::InitGates, and then drives the doors by ShowGates or Touch. Room records live in the
// chapter grid and scene objects in the engine, so a test can check both sides of a door.
class Doors : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(floortest::StartEngineWithSampleContent("doors")); }
    static void TearDownTestSuite() { engine::Engine::Instance().Shutdown(); }

    void SetUp() override {
        // Entering a room tries to save, so the path points into the tests' own data folder before
        // a game exists.
        Game::SetSaveFileFullPath((testsupport::OwnDataFolder() / "doors" / "save.save").string());
        game = std::make_shared<Game>();
        Game::SetCurrent(game);
        hero = std::make_shared<HeroData>();
        hero->Init(0, *game);
        Game::SetCurHeroData(hero);
        chapter = std::make_shared<Chapter>(10, 0, 0);
        // The grid starts without room records and holds just the cells a test places. That is why
        // the tests that move the hero expect the error about an absent cell when the save is
        // attempted.
        chapter->roomArray =
            std::make_shared<Chapter::RoomGrid>(Chapter::ROOM_COLUMN_COUNT, Chapter::ROOM_ROW_COUNT);
        game->chapterList = {chapter};
        game->curChapterIndex = 0;
        // The start room sits at column 3, row 2. Its neighbours are (3, 1) to the north, (4, 2)
        // east, (3, 3) south and (2, 2) west, so going north lowers the second coordinate.
        game->curPos = Vec(3, 2);
        current = Place<RoomStart>(Vec(3, 2), Room::SCENE_TYPE_START);
        dialogs.reset();  // the one before puts back what it replaced first
        dialogs = std::make_unique<testsupport::AskedDialogs>(asked, pendingOk);
        shownTips.reset();
        shownTips = std::make_unique<testsupport::ShownTips>(tips);
    }
    void TearDown() override {
        dialogs.reset();
        shownTips.reset();
        Gate::lastTeleportDir = Direction::None();
        framework::AvatarBase::mainAvatar = nullptr;
        engine::Engine::Instance().Reset();
        Game::SetCurrent(nullptr);
        Game::SetCurHeroData(nullptr);
        Game::SetSaveFileFullPath(std::nullopt);
    }

    // A room record of kind K with a scene row of its type (chapter 0), placed in the grid.
    template <class K>
    std::shared_ptr<K> Place(Vec pos, Room::SceneType type) {
        auto room = std::make_shared<K>();
        room->pos = pos;
        room->chapter = chapter;
        // An empty cell gets no scene id, as there is no scene row for the invalid type to point
        // at.
        if (type != Room::SCENE_TYPE_INVALID) room->set_sceneID(SceneTableManager::MakeKey(0, type, 0, 1));
        room->locked = type == Room::SCENE_TYPE_INVALID;  // an empty cell stays locked for the whole run
        (*chapter->roomArray)[pos] = room;
        // The grid shares ownership with the caller. Placing a second room on the same position
        // replaces the first record, which the challenge test relies on when it reuses (4, 2).
        return room;
    }
    // The level with its four doors (each with the parts the look switches) and the hero beside it.
    framework::Level* BuildScene(bool nullFirstEntry = false) {
        // Rooms must be placed before the gates are set up, but this method itself reads no room
        // record: it builds the same four doors whatever lies behind them.
        engine::GameObject* root = engine::GameObject::Create("Room");
        Child(root, "Floor")->transform()->SetLocalScale({1.6f, 1.f, 1.f});
        for (int i = 0; i < 4; ++i) {
            engine::GameObject* door = Child(root, kDoorNames[i]);
            door->transform()->SetPosition(kDoorPos[i]);
            for (const char* part : {"Normal", "Rune", "GateOpening", "Block", "Shadow"}) Child(door, part);
            // As the room scenes lay them out: the plain frame and its shadow show, the rest waits.
            for (const char* part : {"Rune", "GateOpening", "Block"}) Part(door, part)->SetActive(false);
            doors[i] = door;
        }
        level = root->AddComponent<framework::Level>();
        // Comes after the door loop because the level's gateList is expected to hold these doors,
        // and nothing else in this method puts them there.
        level->ResetLevel();
        // With the extra entry the list begins null, north, east, and so on. The doors array keeps
        // its own indices, so GateOf(0) is still the north door.
        if (nullFirstEntry)
            level->gateList.insert(level->gateList.begin(), engine::Ref<engine::GameObject>());
        engine::GameObject* h = engine::GameObject::Create("MainPlayer");
        heroAvatar = h->AddComponent<framework::AvatarBase>();
        framework::AvatarBase::mainAvatar = heroAvatar;
        return level;
    }
    // Null until Gate::InitGates has run, unless the test put a Gate on the door itself;
    // BuildScene adds none.
    Gate* GateOf(int i) { return doors[i]->GetComponent<Gate>(); }
    // Calls the contact handler directly with the hero's collider, so no physics step is needed
    // and the result can be checked on the next line.
    void Touch(int i) { GateOf(i)->OnTriggerEnter(heroAvatar->HurtCollider()); }

    std::shared_ptr<Game> game;
    std::shared_ptr<HeroData> hero;
    std::shared_ptr<Chapter> chapter;
    std::shared_ptr<Room> current;
    framework::Level* level = nullptr;
    // Plain pointers into the current scene. They are stale after an engine reset until BuildScene
    // fills them again.
    engine::GameObject* doors[4] = {};
    framework::AvatarBase* heroAvatar = nullptr;
    std::vector<std::string> asked, tips;
    std::unique_ptr<testsupport::ShownTips> shownTips;
    // The OK action of the latest question. Calling it plays the part of the player pressing OK,
    // at whatever moment the test chooses.
    std::function<void()> pendingOk;
    std::unique_ptr<testsupport::AskedDialogs> dialogs;
};

TEST_F(Doors, EachDoorTakesTheLookOfTheRoomBehindItAndOpensOnlyIntoUnlockedRooms) {
    auto treasure = Place<RoomTreasure>(Vec(3, 1), Room::SCENE_TYPE_TREASURE);  // north, unlocked
    Place<RoomNormal>(Vec(4, 2), Room::SCENE_TYPE_NORMAL);                      // east
    auto hidden = Place<RoomHide>(Vec(3, 3), Room::SCENE_TYPE_HIDE);            // south, locked
    // Place leaves a room with a real scene type unlocked, so a locked one has to be marked by
    // hand.
    hidden->locked = true;
    Place<RoomNull>(Vec(2, 2), Room::SCENE_TYPE_INVALID);  // west: an empty cell behind a decoy wall
    // The wall list holds grid offsets, not directions. West here refers to (2, 2), the empty cell
    // placed just above.
    current->blockGateList.push_back(Direction::W().Offset());
    BuildScene();
    Gate::InitGates();
    for (engine::GameObject* d : doors) EXPECT_FALSE(d->activeSelf()) << d->name << ": doors start hidden";
    // Set before ShowGates, because the openings expected below belong to a cleared room.
    current->passed = true;
    current->ShowGates();

    struct Expect {
        const char* normal;  // "1" shown, "0" hidden
        bool rune, block, opening, shown;
    };
    // Rows follow the door order north, east, south, west. The last two doors look alike although
    // one hides a real room and the other nothing: both show the plain frame with a wall and no
    // opening.
    const Expect expect[4] = {
        {"0", true, false, true, true},   // treasure: rune door, open
        {"1", false, false, true, true},  // normal room: plain door, open
        {"1", false, true, false, true},  // locked hidden room: wall, no opening
        {"1", false, true, false, true},  // decoy wall over an empty cell: shown for its wall only
    };
    const Direction dirs[4] = {Direction::N(), Direction::E(), Direction::S(), Direction::W()};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(kDoorNames[i]);
        ASSERT_TRUE(GateOf(i));
        EXPECT_EQ(GateOf(i)->dir, dirs[i]);
        EXPECT_EQ(doors[i]->activeSelf(), expect[i].shown);
        EXPECT_EQ(Part(doors[i], "Normal")->activeSelf(), std::string(expect[i].normal) == "1");
        EXPECT_EQ(Part(doors[i], "Rune")->activeSelf(), expect[i].rune);
        EXPECT_EQ(Part(doors[i], "Block")->activeSelf(), expect[i].block);
        EXPECT_EQ(Part(doors[i], "GateOpening")->activeSelf(), expect[i].opening);
    }
    current->HideGates();
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Part(doors[i], "GateOpening")->activeSelf()) << kDoorNames[i];
    EXPECT_TRUE(doors[0]->activeSelf()) << "hiding the gates closes them, it does not remove them";
    // Compares the pointers, so the north door must lead to the very record placed at (3, 1), not
    // to an equal one.
    EXPECT_EQ(treasure.get(), GateOf(0)->destRoom().get());
}

TEST_F(Doors, ANullFirstEntryUsesUpNoDirectionAndAKeptComponentIsReported) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error, "关卡传送门配置错误!");
    Place<RoomNormal>(Vec(3, 1), Room::SCENE_TYPE_NORMAL);
    BuildScene(true);
    // The component is added before InitGates and faces south although the door stands in the
    // east. The mismatch makes it visible which values InitGates keeps and which it sets.
    doors[1]->AddComponent<Gate>()->dir = Direction::S();  // a door that came with a component of its own
    // The capture has to begin before InitGates, which is where the message is logged.
    engine::Log::Capture cap;
    Gate::InitGates();
    // Had the null entry counted as a direction, the north door would have received east.
    EXPECT_EQ(GateOf(0)->dir, Direction::N());
    EXPECT_EQ(GateOf(1)->dir, Direction::S()) << "a door set up in the scene keeps its own direction";
    // The start room at (3, 2) plus one step east gives (4, 2). The kept south direction would
    // have given (3, 3).
    EXPECT_EQ(GateOf(1)->teleportPos, Vec(4, 2)) << "but leads where the walk says";
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "关卡传送门配置错误!"));
}

TEST_F(Doors, TheHeroEntersOneStepInsideTheDoorOppositeTheOneHeUsed) {
    BuildScene();
    Gate::InitGates();
    struct Case {
        Direction moved;
        glm::vec3 expected;
    };
    // A move north enters by the south door at z = -5, and 2 inwards gives -3. A move east enters
    // by the west door at x = -8, and 1.5 inwards gives -6.5. The other two sides mirror this.
    const Case cases[] = {
        {Direction::N(), {0, 0, -3}},        // by the south door, z + 2
        {Direction::E(), {-6.5f, 0, 0}},     // by the west door, x + 1.5
        {Direction::S(), {0, 0, 3}},         // by the north door, z - 2
        {Direction::W(), {6.5f, 0, 0}},      // by the east door, x - 1.5
        {Direction::None(), {-6.5f, 0, 0}},  // no door used: as if from the west
    };
    for (const Case& c : cases) {
        // Has to be set anew on each pass, since GetPos resets it to none.
        Gate::lastTeleportDir = c.moved;
        const glm::vec3 p = SceneEntityManager::GetPos();
        EXPECT_NEAR(p.x, c.expected.x, 1e-4f) << c.moved.Offset().X << "," << c.moved.Offset().Y;
        EXPECT_NEAR(p.z, c.expected.z, 1e-4f) << c.moved.Offset().X << "," << c.moved.Offset().Y;
        EXPECT_EQ(p.y, 0.f);
        EXPECT_EQ(Gate::lastTeleportDir, Direction::None()) << "the placement uses the direction up";
    }
    // Without a door of the needed side the hero stands at the level's centre.
    doors[3]->GetComponent<Gate>()->dir = Direction::None();
    Gate::lastTeleportDir = Direction::E();
    const glm::vec3 centre = SceneEntityManager::GetPos();
    EXPECT_NEAR(centre.x, 0.f, 1e-4f);
    EXPECT_NEAR(centre.z, 0.f, 1e-4f);
}

TEST_F(Doors, ContactMovesOnlyALivingHeroOutOfAClearedRoom) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error,
                                          "Save not written (a room grid holds an absent cell");
    Place<RoomNormal>(Vec(4, 2), Room::SCENE_TYPE_NORMAL);
    BuildScene();
    Gate::InitGates();
    // The fields are independent: the avatar and the saved hero record carry separate dead flags,
    // and either one is enough to stop the move.
    struct Case {
        const char* name;
        bool passed, heroDead, recordDead, foreignCollider;
        bool moves;
    };
    // Each refusing row differs from the last row in one condition, so a failure points at the
    // rule that broke. ShowGates is not called in this test: contact goes by the room's passed
    // flag, not by how the door looks.
    const Case cases[] = {
        {"room not cleared", false, false, false, false, false},
        {"hero avatar dead", true, true, false, false, false},
        {"hero record dead", true, false, true, false, false},
        {"another creature", true, false, false, true, false},
        {"cleared, alive", true, false, false, false, true},
    };
    // A second avatar with its own collider, while mainAvatar still names the hero. The door has
    // to tell the two apart.
    engine::GameObject* other = engine::GameObject::Create("Monster");
    auto* otherAvatar = other->AddComponent<framework::AvatarBase>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that moves changes the position, so the start is restored before each one. The
        // dead flags are likewise written on every pass, which brings the hero back to life after
        // the dead cases.
        game->curPos = Vec(3, 2);
        current->passed = c.passed;
        heroAvatar->SetDead(c.heroDead);
        hero->dead = c.recordDead;
        GateOf(1)->OnTriggerEnter(c.foreignCollider ? otherAvatar->HurtCollider()
                                                    : heroAvatar->HurtCollider());
        EXPECT_EQ(game->curPos, c.moves ? Vec(4, 2) : Vec(3, 2));
        // The switch the move started must not refuse the next case's move.
        if (GameStateManager::Instance()->IsLoading()) GameStateManager::Instance()->isLoading = false;
    }
}

TEST_F(Doors, ABusyRoomKeepsTheHeroUntilItsHolderLetsGoOrIsDestroyed) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error,
                                          "Save not written (a room grid holds an absent cell");
    Place<RoomNormal>(Vec(4, 2), Room::SCENE_TYPE_NORMAL);
    auto shop = Place<RoomShop>(Vec(3, 1), Room::SCENE_TYPE_SHOP);
    shop->locked = true;
    BuildScene();
    Gate::InitGates();
    current->passed = true;
    current->ShowGates();
    // A machine play or a chest opening holds the room through its scene object.
    engine::GameObject* machine = engine::GameObject::Create("Item_132");
    // The room is held in the name of this component, and the later release passes the same one.
    auto* holder = machine->AddComponent<SceneHolder>();
    current->SetBusy(holder, true);
    EXPECT_TRUE(Room::CurRoomBusy());
    Touch(1);
    EXPECT_EQ(game->curPos, Vec(3, 2)) << "a door refuses while the room is busy";
    // One crystal in hand means the shop could be paid for, so the refusals that follow come from
    // the busy room and not from an empty purse.
    hero->greenCrystal = 1;
    Touch(0);
    EXPECT_TRUE(asked.empty()) << "a locked door does not even ask";
    current->SetBusy(holder, false);
    EXPECT_FALSE(current->Busy());
    // A question asked before the play began is refused when its OK comes during the play.
    Touch(0);
    // An assertion that ends the test, because without a question there is no OK action to call
    // below.
    ASSERT_EQ(asked.size(), 1u);
    // The room becomes busy between question and answer. The OK action must therefore check again
    // when it runs, not rely on the check made at contact.
    current->SetBusy(holder, true);
    pendingOk();
    EXPECT_TRUE(shop->locked) << "nothing paid";
    EXPECT_EQ(hero->greenCrystal, 1);
    // A scene cut short (its object destroyed) never keeps the room shut.
    engine::DestroyImmediate(machine);
    EXPECT_FALSE(current->Busy());
    Touch(1);
    EXPECT_EQ(game->curPos, Vec(4, 2));
}

TEST_F(Doors, ALockedShopAsksForACrystalAndOpensOnlyWhenOneIsPaid) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error,
                                          "Save not written (a room grid holds an absent cell");
    auto shop = Place<RoomShop>(Vec(4, 2), Room::SCENE_TYPE_SHOP);
    shop->locked = true;  // as the floor builder makes every shop
    BuildScene();
    Gate::InitGates();
    current->passed = true;
    current->ShowGates();
    EXPECT_TRUE(Part(doors[1], "Rune")->activeSelf());
    EXPECT_FALSE(Part(doors[1], "GateOpening")->activeSelf()) << "a locked shop's door stays closed";
    hero->greenCrystal = 0;
    Touch(1);
    ASSERT_EQ(asked.size(), 1u);
    // The localized sentence has a {0} placeholder that the game fills in before asking, so only
    // the text after the closing brace is compared. If a translation had no brace, find would
    // return npos, adding 1 would wrap to 0, and the whole sentence would be compared.
    const std::string question = QNLocalizeEx::Localize(std::string("开启传送门需要消耗1个{0}，是否开启？"));
    EXPECT_NE(asked[0].find(question.substr(question.find('}') + 1)), std::string::npos) << asked[0];
    // The question is asked even with no crystal in hand; the price is checked when OK is pressed,
    // and here it leaves the shop locked and the hero in place.
    pendingOk();
    EXPECT_TRUE(shop->locked) << "no crystal, no entry";
    EXPECT_EQ(game->curPos, Vec(3, 2));
    // Two crystals, so that the count of 1 afterwards shows that a single one was taken rather
    // than the whole stock.
    hero->greenCrystal = 2;
    Touch(1);
    // One OK does the whole entry: it takes the crystal, unlocks the shop, opens the door's look
    // and moves the hero.
    pendingOk();
    EXPECT_FALSE(shop->locked);
    EXPECT_EQ(hero->greenCrystal, 1);
    EXPECT_TRUE(Part(doors[1], "GateOpening")->activeSelf());
    EXPECT_EQ(game->curPos, Vec(4, 2));
}

TEST_F(Doors, TheFreeOpeningAbilityUnlocksANeighbouringShopWithoutACrystal) {
    auto shop = Place<RoomShop>(Vec(4, 2), Room::SCENE_TYPE_SHOP);
    shop->locked = true;
    BuildScene();
    Gate::InitGates();
    hero->abilityOfOpenGreenCrystalGate = 1;
    // A crystal is available on purpose: the count staying at 1 proves that the ability was used
    // instead of payment.
    hero->greenCrystal = 1;
    current->passed = true;
    current->ShowGates();
    // Works without contact or question, and must also refresh the door's look, as ShowGates is
    // not called again before the opening is checked.
    current->TryAutoUnlockGates();
    EXPECT_FALSE(shop->locked);
    EXPECT_EQ(hero->greenCrystal, 1);
    EXPECT_TRUE(Part(doors[1], "GateOpening")->activeSelf());
}

TEST_F(Doors, ChallengeRoomsAdmitByHearts) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error,
                                          "Save not written (a room grid holds an absent cell");
    // A negative halfHearts counts down from full health and a positive one is the exact value to
    // set.
    struct Case {
        const char* name;
        bool bossChallenge;
        int halfHearts;
        bool teleports, confirms;
    };
    const Case cases[] = {
        {"challenge, full hearts", false, -1, true, false},
        {"challenge, one heart missing", false, -2, false, false},
        {"boss challenge, one heart", true, 2, false, true},
        {"boss challenge, one and a half", true, 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's scene, so that the level and doors built below are the only
        // ones. The room records and the hero are not scene objects and carry over.
        engine::Engine::Instance().Reset();
        asked.clear();
        tips.clear();
        game->curPos = Vec(3, 2);
        // Both branches are converted to the base pointer, since the two operands of the
        // conditional need a common type.
        std::shared_ptr<Room> dest =
            c.bossChallenge
                ? std::shared_ptr<Room>(Place<RoomBossChallenge>(Vec(4, 2), Room::SCENE_TYPE_BOSS_CHALLENGE))
                : std::shared_ptr<Room>(Place<RoomChallenge>(Vec(4, 2), Room::SCENE_TYPE_CHALLENGE));
        BuildScene();
        Gate::InitGates();
        current->passed = true;
        framework::FluidStat& hp = *hero->hp();
        // For -1 this gives Base() + 1 - 1, the full value; for -2 it gives Base() - 1. The
        // positive cases set 2 and 3 directly, the two values on either side of the boss
        // challenge's limit.
        hp.SetCurrent(c.halfHearts < 0 ? hp.Base() + 1 + c.halfHearts : c.halfHearts);
        Touch(1);
        EXPECT_EQ(game->curPos == Vec(4, 2), c.teleports);
        EXPECT_EQ(asked.size(), c.confirms ? 1u : 0u);
        // The three outcomes exclude each other: the hero moves, or a question waits, or one tip
        // tells him why he is refused.
        EXPECT_EQ(tips.size(), (c.teleports || c.confirms) ? 0u : 1u);
        if (c.confirms) {
            // Contact alone has not moved the hero in this case; the OK action does.
            pendingOk();
            EXPECT_EQ(game->curPos, Vec(4, 2));
        }
        // A move leaves the state manager loading, and that would make the next case's door
        // refuse.
        if (GameStateManager::Instance()->IsLoading()) GameStateManager::Instance()->isLoading = false;
    }
}

TEST_F(Doors, BlowingUpAWallOpensTheHiddenRoomOrRemovesADecoyForGood) {
    auto hidden = Place<RoomHide>(Vec(3, 3), Room::SCENE_TYPE_HIDE);
    hidden->locked = true;
    Place<RoomNull>(Vec(2, 2), Room::SCENE_TYPE_INVALID);
    // Both walls are listed, though only the south one has a room behind it. The west offset leads
    // to the empty cell.
    current->blockGateList = {Direction::S().Offset(), Direction::W().Offset()};
    BuildScene();
    Gate::InitGates();
    current->passed = true;
    current->ShowGates();
    EXPECT_FALSE(Part(doors[2], "GateOpening")->activeSelf());
    // Clears the hidden room's lock and shows the opening in the same call, with no further
    // ShowGates.
    GateOf(2)->GateBlockExplode();
    EXPECT_FALSE(hidden->locked);
    EXPECT_TRUE(Part(doors[2], "GateOpening")->activeSelf()) << "the room is cleared, so the way is open";
    // With no room to open, the blast takes away the frame and shadow instead, so nothing of the
    // doorway remains visible.
    GateOf(3)->GateBlockExplode();
    EXPECT_FALSE(Part(doors[3], "Normal")->activeSelf());
    EXPECT_FALSE(Part(doors[3], "Shadow")->activeSelf());
    EXPECT_FALSE(Part(doors[3], "GateOpening")->activeSelf()) << "a decoy leads nowhere";
    // The list belongs to the room record, which outlasts the scene. Both offsets must be gone
    // from it, the hidden room's as well as the decoy's.
    EXPECT_TRUE(current->blockGateList.empty()) << "no wall comes back on the next visit";
}

TEST_F(Doors, ClearingKeepsTheHeroUnlessAskedAndDestroysTheRest) {
    BuildScene();
    SceneEntityManager* mgr = SceneEntityManager::Instance();
    SceneEntityManager::Create(nullptr);  // null templates give nothing
    // The hero is put under the manager, so he is among the children that Clear goes through and
    // has to be spared explicitly.
    heroAvatar->transform()->SetParent(mgr->transform(), false);
    engine::GameObject* sword = Child(heroAvatar->gameObject(), "Sword");
    engine::GameObject* pickup = Child(mgr->gameObject(), "Coin");
    // These references turn false once their object is destroyed, so they can be tested afterwards
    // where the plain pointers could not.
    engine::Ref<engine::GameObject> swordRef = sword, pickupRef = pickup, heroRef = heroAvatar->gameObject();
    mgr->Clear(false);
    // A frame runs before the checks, so that destruction put off to the end of a frame has taken
    // place too.
    engine::Engine::Instance().RunFrame();
    EXPECT_TRUE(heroRef) << "the hero survives a room change";
    EXPECT_TRUE(swordRef) << "with everything he carries";
    EXPECT_FALSE(pickupRef);
    // Staying alive is not enough: the hero must still hang under the manager, or the second Clear
    // would not reach him.
    EXPECT_EQ(heroRef->transform()->parent(), mgr->transform());
    mgr->Clear(true);
    engine::Engine::Instance().RunFrame();
    EXPECT_FALSE(heroRef) << "going home takes the hero too";
}

}  // namespace
