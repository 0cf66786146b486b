// The small pickups, the breakable props and the bombs of a room of chapter index 1, driven by hand:
// hearts, gray hearts and batteries that refuse are put back where they lay, the fragment that completes
// its item drops it once, props are keyed by position and recorded with their own streams, their drops
// come from those streams, only the hits a prop's kind accepts break it, and a bomb keeps its fuse,
// holds under remote control, goes off once with one sound a frame and is cleared away at a switch.
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ShopFixture.h"
#include "app/AchievementData.h"
#include "app/services/SDKMgr.h"
#include "app/state/GameStateManager.h"
#include "dungeon/BombAvatar.h"
#include "dungeon/BreakableFragment.h"
#include "dungeon/LevelMarkers.h"
#include "dungeon/RoomNormal.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Random.h"
#include "engine/core/Template.h"
#include "engine/nav/NavBake.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/AvatarResourceBase.h"
#include "framework/core/CoroutineManager.h"
#include "framework/geometry/Direction.h"
#include "hero/Hero.h"
#include "items/ItemEffectLinks.h"
#include "items/ItemPickups.h"
#include "items/ItemPoolManager.h"
#include "monsters/MonsterData.h"
#include "table.pb.h"
#include "tables/ItemTableManager.h"
#include "tables/QNLocalize.h"
#include "tests/support/LogRule.h"

namespace shoptest {
namespace {

// Puts one normal room under test and drives it by hand. Helpers lay pickups, props, creatures and
// bombs into the scene. Tests then call the game's own entry points, step frames, and compare the
// room's records with the objects that are left. Records are shared pointers and can outlive their
// scene objects, so the tests hold records directly and watch objects through engine::Ref wherever
// these may be destroyed.
class RoomLoot : public ShopFixture {
protected:
    void SetUp() override {
        room = EnterRoom<RoomNormal, framework::NormalRoomRandom>(Room::SCENE_TYPE_NORMAL);
        // The same chapter fills both slots, so a test can set curChapterIndex to 0 to get the
        // first chapter's no-drop rules while the room and its records stay the same.
        game->chapterList = {chapter, chapter};
        game->curChapterIndex = 1;
        BombAvatar::InstallRoomHooks();
    }
    void TearDown() override {
        // Tests raise this drop rate to force or balance outcomes, and the manager holding it is
        // reached through a static Instance(). The rate is put back here so that a later test does
        // not inherit 0.5 or 1.1.
        if (SDKMgr* sdk = SDKMgr::Instance()) sdk->RemoteSettings_BreakableDropConsumableRate = 0.02f;
        ShopFixture::TearDown();
    }
    // A pickup of row `id` dropped exactly at `at`, as a level marker lays it.
    ItemBase* Lay(uint32_t id, glm::vec3 at) {
        // The last argument forces the spot, which skips the search for a free one. Tests can
        // therefore compare positions exactly and lay several pickups without one pushing another
        // aside.
        const auto record = Room::DropItem(id, at, false, std::nullopt, true);
        // A refused drop returns no record, and this passes that on as null, so callers assert on
        // the result before using it.
        return record ? ItemBase::Of(record.get()) : nullptr;
    }
    // Compares shared pointers, not table ids or positions. A replacement record on the same spot,
    // even one of the same row, does not count as the original still lying there.
    bool Lies(const std::shared_ptr<ItemData>& record) const {
        const auto& list = room->itemDataList;
        return std::find(list.begin(), list.end(), record) != list.end();
    }
    // The position is set before the component is added because a prop's key is made from where it
    // stands. Two calls with positions in the same tenth give props with one key, and the later
    // one is removed as a duplicate.
    static BreakableFragment* Prop(glm::vec3 at, int32_t kind = BreakableFragment::Skill) {
        engine::GameObject* go = engine::GameObject::Create("Prop");
        go->transform()->SetPosition(at);
        auto* prop = go->AddComponent<BreakableFragment>();
        prop->breakableType = kind;
        return prop;
    }
    static framework::AvatarBase* Creature(const char* name, glm::vec3 at) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->transform()->SetPosition(at);
        return go->AddComponent<framework::AvatarBase>();
    }
    // AddComponent already enters the bomb into the current room's list, before the fuse, sound
    // and creator are filled in. The creator decides whether remote control holds the bomb, and it
    // may be null for a bomb that belongs to nobody.
    static BombAvatar* Bomb(glm::vec3 at, framework::AvatarBase* creator, float fuse) {
        engine::GameObject* go = engine::GameObject::Create("Bomb");
        go->transform()->SetPosition(at);
        go->AddComponent<engine::Rigidbody>();
        go->AddComponent<engine::SphereCollider>()->radius = 0.3f;
        auto* bomb = go->AddComponent<BombAvatar>();
        bomb->bombDelay = fuse;
        bomb->m_BoomAudio = "se_bomb";
        bomb->creatorRef = creator;
        return bomb;
    }

    std::shared_ptr<RoomNormal> room;
};

// ---- pickups that refuse ----

TEST_F(RoomLoot, RefusedHeartsAndBatteriesArePutBackAndTakenOnesAddOnlyWhatFits) {
    // Amounts are in half hearts. `taken` says whether the record leaves the room, and `tip`
    // whether a message is shown. The two are independent: a red heart at full health is refused
    // silently, while a gray heart at the limit is refused with a message.
    struct Case {
        const char* name;
        uint32_t id;
        int32_t red, redMax, armour;
        bool taken;
        int32_t redAfter, armourAfter;
        bool tip;
    };
    // The gray-heart rows probe a shared limit of 24 for red and gray together. With 20 red and 4
    // gray the pickup is refused. With 20 and 3 there is room for one half, so a full gray heart
    // is taken but adds 1 instead of 2, ending at 4.
    const Case cases[] = {
        {"a red heart at full health stays", 111, 6, 6, 0, false, 6, 0, false},
        {"a full red heart half a heart short adds the half", 111, 5, 6, 0, true, 6, 0, false},
        {"a half red heart adds one", 113, 2, 6, 0, true, 3, 0, false},
        {"a gray heart at 24 is refused with its tip", 112, 20, 20, 4, false, 20, 4, true},
        {"a full gray heart at 23 adds only one", 112, 20, 20, 3, true, 20, 4, false},
        {"a half gray heart adds one", 114, 6, 6, 0, true, 6, 1, false},
        {"a battery without an active item stays", 103, 6, 6, 0, false, 6, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hero->hp()->SetBase(c.redMax);
        hero->hp()->SetCurrent(c.red);
        hero->armour()->SetCurrent(c.armour);
        tips.clear();
        const glm::vec3 at(1.5f, 0.f, -2.f);
        ItemBase* pickup = Lay(c.id, at);
        ASSERT_NE(pickup, nullptr);
        // The record is held separately because the pickup is replaced when the collection is
        // refused. After this point the old `pickup` pointer is used just for an address
        // comparison and is not dereferenced once the frame has run.
        const std::shared_ptr<ItemData> record = pickup->data;
        pickup->OnPickUp();
        Frames(1);
        EXPECT_EQ(hero->hp()->Current(), c.redAfter);
        EXPECT_EQ(hero->armour()->Current(), c.armourAfter);
        EXPECT_EQ(!tips.empty(), c.tip);
        if (c.id == 112 && c.tip)
            EXPECT_EQ(tips[0], QNLocalizeEx::Localize(std::string("血量已达最大值，无法拾取[JX]")));
        EXPECT_EQ(Lies(record), !c.taken);
        if (!c.taken) {
            // The same record, unmoved, with a fresh pickup that can be tried again.
            EXPECT_EQ(record->pos, at);
            ItemBase* again = ItemBase::Of(record.get());
            ASSERT_NE(again, nullptr);
            EXPECT_NE(again, pickup);
            EXPECT_FALSE(again->collecting);
            // A refused record is still in the room with a live pickup on the same spot. Both have
            // to go, the record from the room and the object from the scene, or they would be left
            // over for the next case.
            Room::RemoveItem(record);
            engine::Destroy(again->gameObject());
            Frames(1);
        }
    }
}

// The three collections walk the counter past its goal. The first brings it to 1 of 2 and drops
// nothing, the second completes the item and drops it, and the third raises the count to 3 without
// a second drop. This gives 0, 1, 1 whole items in the room.
TEST_F(RoomLoot, TheFragmentThatCompletesItsItemDropsItOnce) {
    // Item 32001 unlocks with 2 fragments; its fragment is its id plus 1000000.
    const uint32_t fragment = 1032001;
    const Table::ITEM* row = ItemTableManager::Instance().TryGetValue(fragment, false);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->unlock_slice_count(), 2u);
    std::vector<size_t> whole;
    for (int pick = 1; pick <= 3; ++pick) {
        SCOPED_TRACE(pick);
        tips.clear();
        auto* slice = dynamic_cast<ItemSlice*>(Lay(fragment, glm::vec3(-2.f, 0.f, 1.f)));
        ASSERT_NE(slice, nullptr);
        const std::shared_ptr<ItemData> record = slice->data;
        slice->OnPickUp();
        slice->OnPickUp();  // one collection per pickup
        EXPECT_FALSE(Lies(record)) << "a fragment leaves the room at once";
        size_t items = 0;
        // Counts the whole items lying in the room so far, not those dropped by this pick, so the
        // expected value stays at 1 after the completing fragment.
        for (const auto& item : room->itemDataList)
            if (item->tableID() == 32001u) ++items;
        whole.push_back(items);
        EXPECT_EQ(!tips.empty(), pick == 2);
        const std::string unlocked =
            QNLocalizeEx::Localize(std::string("解锁道具 <color=#2FFFFBFF>{0}</color>"));
        // The tip has the item's name filled in where the text has {0}, so just the part before
        // the placeholder is compared. rfind with position 0 can match at the start alone, which
        // makes it a prefix test.
        if (pick == 2) EXPECT_EQ(tips[0].rfind(unlocked.substr(0, unlocked.find("{0}")), 0), 0u) << tips[0];
        Frames(1);
    }
    EXPECT_EQ(whole, (std::vector<size_t>{0, 1, 1})) << "the item drops on the completing fragment only";
    ASSERT_FALSE(game->achievementData->itemSliceDataList.empty());
    EXPECT_EQ(game->achievementData->itemSliceDataList.front()->count, 3);
}

// ---- where drops land ----

TEST_F(RoomLoot, DropsTakeTheRingPatternsFreeSpotsAndTheOwnersSpotWhenNoneIsWalkable) {
    // A 14 x 14 floor around the origin, its top at y = 0.
    const char* floor = R"({"name": "f", "roots": [{"name": "Floor", "layer": "Floor",
        "transform": {"position": [0, -0.5, 0]}, "components": [{"type": "BoxCollider", "size": [14, 1, 14]}]}]})";
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(engine::BakeLevelNavMesh(floor, bytes, &error)) << error;
    engine::NavMesh::SetCurrent(engine::NavMeshData::FromBytes(bytes, &error));
    ASSERT_TRUE(engine::NavMesh::Current()) << error;

    // Coins dropped one after another from one spot: each takes the next free spot, in flight or not.
    const glm::vec3 owner(0.f, 0.7f, 0.f);
    // Ten drops cover the owner's spot, the six used directions of ring 1 and the first three of
    // ring 2. The coins are left lying, as it is their occupied spots that push the next coin
    // further along the pattern.
    std::vector<glm::vec3> spots;
    for (int i = 0; i < 10; ++i) {
        const auto coin = Room::DropItem(Table::ITEM_TYPE_COIN, owner, false, std::nullopt, false);
        ASSERT_TRUE(coin);
        spots.push_back(coin->pos);
    }
    // The owner's spot, then counter-clockwise from south-west on ring 1 (never south, never west),
    // then ring 2 from the west.
    using D = framework::Direction;
    std::vector<glm::vec3> expected{glm::vec3(0.f)};
    const std::pair<D, int> pattern[] = {{D::SW(), 1}, {D::SE(), 1}, {D::E(), 1},  {D::NE(), 1}, {D::N(), 1},
                                         {D::NW(), 1}, {D::W(), 2},  {D::SW(), 2}, {D::SE(), 2}};
    // A direction's offset is multiplied by its ring, so a diagonal on ring 2 lies two units away
    // on both axes. The height is 0 although the owner stands at 0.7, because drops come to rest
    // on the floor.
    for (const auto& [d, ring] : pattern)
        expected.emplace_back(static_cast<float>(d.Offset().X * ring), 0.f,
                              static_cast<float>(d.Offset().Y * ring));
    EXPECT_EQ(spots, expected);

    // Off the mesh every spot is refused: the owner's own spot, on the floor plane.
    const auto far =
        Room::DropItem(Table::ITEM_TYPE_COIN, glm::vec3(40.f, 2.f, 40.f), false, std::nullopt, false);
    ASSERT_TRUE(far);
    EXPECT_EQ(far->pos, glm::vec3(40.f, 0.f, 40.f));
    // The current mesh is global to the engine. Other tests here expect a drop without a mesh to
    // land on its owner's spot, so it must not stay set after this one.
    engine::NavMesh::Clear();
}

// A stored record whose row is gone stays in the room unseen; a thrown-back record outside a level
// lands on its owner's spot.
TEST_F(RoomLoot, ARecordWithoutARowIsKeptUnseenAndAThrowBackWithoutAMeshLandsOnItsOwner) {
    // The record is pushed into the list by hand because Room::DropItem refuses an unknown row.
    // This is the state a stored record can be in when its row no longer exists: making the scene
    // item then yields no pickup, and using it reports false.
    auto lost = std::make_shared<ItemData>(987654u, glm::vec3(1.f, 0.f, 1.f));
    room->itemDataList.push_back(lost);
    lost->CreatSceneItem();
    EXPECT_EQ(room->itemDataList, std::vector<std::shared_ptr<ItemData>>{lost});
    EXPECT_EQ(ItemBase::Of(lost.get()), nullptr);
    EXPECT_FALSE(lost->OnUse());

    auto weapon = std::make_shared<ItemData>(21001u, glm::vec3(0.f));
    Room::ReDropItem(weapon, glm::vec3(-2.f, 1.f, 3.f));
    EXPECT_EQ(weapon->pos, glm::vec3(-2.f, 0.f, 3.f));
    EXPECT_NE(ItemBase::Of(weapon.get()), nullptr);
}

// ---- re-rolls ----

TEST_F(RoomLoot, RerollsReplaceTheMatchingRecordsAtTheirSpotsAndLeaveTheOthers) {
    const glm::vec3 weaponAt(-3.f, 0.f, 1.f), coinAt(2.f, 0.f, -1.f), heartAt(4.f, 0.f, 2.f);
    // Returns the item kind of the record lying exactly at a spot, or 0 when none does. Records
    // without a table row are skipped, since they have no kind. Exact float comparison works
    // because replacements take over the old position unchanged.
    auto kindAt = [&](glm::vec3 at) {
        int32_t kind = 0;
        for (const auto& i : room->itemDataList)
            if (i->pos == at && i->iTbl()) kind = static_cast<int32_t>(i->iTbl()->item_type());
        return kind;
    };
    struct Case {
        const char* name;
        std::function<void()> roll;
        int32_t weaponAfter;  // kind lying on each spot afterwards; 0 for none
        bool coinKept, heartKept;
    };
    auto user = std::make_shared<ItemData>(41008u, glm::vec3(0.f));
    const Case cases[] = {
        {"weapons become active items", [&] { room->RollItemByType(Table::ITEM_TYPE_WEAPON); },
         Table::ITEM_TYPE_ACTIVE, true, true},
        {"consumables redraw on the user's stream", [&] { room->RollConsumableItem(*user); },
         Table::ITEM_TYPE_WEAPON, false, false},
        {"by kind, only what the predicate takes",
         [&] { room->RollItem([](int32_t t) { return t == 101; }); }, Table::ITEM_TYPE_WEAPON, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        room->itemDataList.clear();
        game->pickUpFirstGreenCrystal = true;
        ItemBase* weapon = Lay(21001, weaponAt);
        ItemBase* coin = Lay(Table::ITEM_TYPE_COIN, coinAt);
        ItemBase* heart = Lay(Table::ITEM_TYPE_RED_HEART, heartAt);
        ASSERT_TRUE(weapon && coin && heart);
        const auto weaponRecord = weapon->data, coinRecord = coin->data, heartRecord = heart->data;
        // A raw pointer cannot tell whether its object still exists. These references turn false
        // once the pickup is destroyed, so they can be tested after the roll and the frame that
        // follows it.
        engine::Ref<ItemBase> weaponPickup(weapon), coinPickup(coin), heartPickup(heart);
        c.roll();
        Frames(1);
        EXPECT_EQ(kindAt(weaponAt), c.weaponAfter);
        // A re-roll puts a new record in place of the old one and does not change the old one's
        // kind. The weapon's original record is therefore expected to stay exactly when its kind
        // is unchanged.
        EXPECT_EQ(Lies(weaponRecord), c.weaponAfter == Table::ITEM_TYPE_WEAPON);
        EXPECT_EQ(static_cast<bool>(weaponPickup), c.weaponAfter == Table::ITEM_TYPE_WEAPON)
            << "a re-rolled pickup goes";
        EXPECT_EQ(Lies(coinRecord), c.coinKept);
        EXPECT_EQ(static_cast<bool>(coinPickup), c.coinKept);
        EXPECT_EQ(Lies(heartRecord), c.heartKept);
        if (!c.coinKept) EXPECT_NE(kindAt(coinAt), 0) << "a replacement lies where the coin lay";
        if (!c.heartKept) EXPECT_NE(kindAt(heartAt), 0);
    }
}

// ---- what item effects call ----

TEST_F(RoomLoot, ItemEffectsReachTheHeroRecordTheRoomAndTheBombs) {
    // Six red and two gray halves make 8. Asking about damage takes nothing. Subtracting 1 with
    // red first gives 5 and 2. Subtracting 3 with gray first uses both gray halves and takes the
    // last one from red, giving 4 and 0. The final hit finds no gray left and takes red down to 3.
    hero->hp()->SetBase(6);
    hero->hp()->SetCurrent(6);
    hero->armour()->SetCurrent(2);
    EXPECT_TRUE(hero->TryMakeDamage(7, HeroData::kDamageNormal)) << "8 half hearts outlast 7";
    EXPECT_FALSE(hero->TryMakeDamage(8, HeroData::kDamageNormal));
    hero->SubtractHPOrAramour(1);
    EXPECT_EQ(hero->hp()->Current(), 5);
    EXPECT_EQ(hero->armour()->Current(), 2);
    hero->SubtractAramourOrHP(3);
    EXPECT_EQ(hero->armour()->Current(), 0);
    EXPECT_EQ(hero->hp()->Current(), 4);
    hero->MakeDamage(1, HeroData::kDamageNormal);
    EXPECT_EQ(hero->hp()->Current(), 3);

    EXPECT_FALSE(Room::CurRoomBusy());
    ItemBase* holder = Lay(Table::ITEM_TYPE_COIN, glm::vec3(-4.f, 0.f, -4.f));
    // The room is marked busy on behalf of a holder, so the same pointer has to be passed again to
    // release it.
    room->SetBusy(holder, true);
    EXPECT_TRUE(Room::CurRoomBusy());
    room->SetBusy(holder, false);

    const size_t before = room->itemDataList.size();
    ItemPoolManager::DropItem_Trinket(glm::vec3(3.f, 0.f, 3.f));
    ASSERT_EQ(room->itemDataList.size(), before + 1);
    EXPECT_EQ(room->itemDataList.back()->pos, glm::vec3(3.f, 0.f, 3.f));

    std::vector<glm::vec3> heard;
    ItemEffectLinks::onBombLater.Add(this, "heard",
                                     [&heard](RoomBomb*, glm::vec3 at) { heard.push_back(at); });
    // The ten-second fuse cannot run out within the single frame that follows, so the one
    // announcement heard must come from BombNow.
    BombAvatar* bomb = Bomb({1.f, 0.f, 2.f}, nullptr, 10.f);
    Frames(1);
    bomb->BombNow();
    EXPECT_TRUE(bomb->m_Exploded);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_NEAR(heard[0].x, 1.f, 1e-3f) << "the explosion is heard where it went off";
    EXPECT_NEAR(heard[0].z, 2.f, 1e-3f);
    // The listener captures the local vector by reference and the event outlives this test. Left
    // in place, a bomb in a later test would write to a vector that no longer exists.
    ItemEffectLinks::onBombLater.Remove(this, "heard");
}

// ---- breakable props ----

TEST_F(RoomLoot, ALevelsDarkeningPassMakesItsTargetWhenCreated) {
    const nlohmann::json t = {{"name", "Dark"},
                              {"components", {{{"type", "Transform"}}, {{"type", "DarkScene"}}}}};
    engine::GameObject* go = engine::Instantiate(engine::Template(t), nullptr);
    auto* dark = go ? go->GetComponent<DarkScene>() : nullptr;
    ASSERT_TRUE(dark) << "a level naming the component gets it";
    ASSERT_TRUE(dark->_renderTarget);
    EXPECT_EQ(dark->_renderTarget->width(), 1280);
    EXPECT_EQ(dark->_renderTarget->height(), 720);
    EXPECT_EQ(dark->_renderTarget->depth(), 24);
}

TEST_F(RoomLoot, PropsAreKeyedByTheirPositionInTenthsTruncatedTowardZero) {
    struct Case {
        glm::vec3 at;
        const char* key;
    };
    const Case cases[] = {
        {{0.05f, -0.05f, 0.f}, "x_0,y_0,z_0"},
        {{-0.09f, 0.099f, -0.2f}, "x_0,y_0,z_-2"},
        {{12.34f, 0.5f, -7.77f}, "x_123,y_5,z_-77"},
        {{-1.26f, 3.f, 1.99f}, "x_-12,y_30,z_19"},
    };
    for (const Case& c : cases) EXPECT_EQ(BreakableFragment::PositionKey(c.at), c.key);
    EXPECT_EQ(BreakableFragment::GetID(nullptr), "x_0,y_0,z_0");

    // A second prop on the same key goes; one a tenth further on stays.
    BreakableFragment* first = Prop({1.01f, 0.f, 2.f});
    // Here x 1.04 and z 2.05 give 10 and 20, the key the first prop already has, so this one is
    // removed. The next prop's x of 1.11 gives 11 and keeps it separate. The frame afterwards lets
    // the removal take effect before the references are read.
    engine::Ref<BreakableFragment> twin(Prop({1.04f, 0.f, 2.05f}));
    engine::Ref<BreakableFragment> next(Prop({1.11f, 0.f, 2.f}));
    Frames(1);
    EXPECT_FALSE(twin);
    ASSERT_TRUE(next);
    const auto& list = BreakableFragment::breakableList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].get(), first);
    EXPECT_EQ(list[1].get(), next.get());
    EXPECT_EQ(next->id, "x_11,y_0,z_20");
}

// The first registration writes one record for each prop and numbers them in list order, and that
// number selects the prop's random stream. On a later visit the records are the truth: a prop of
// the reloaded level whose key has no record is removed, and no new record is made for it.
TEST_F(RoomLoot, TheFirstVisitRecordsThePropsAndALaterOneRemovesTheBrokenOnes) {
    Prop({-3.f, 0.f, 1.f});
    Prop({2.f, 0.f, 3.f});
    Prop({4.f, 0.f, -1.f});
    room->RegisterBreakables();
    ASSERT_EQ(room->breakableDataList.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(room->breakableDataList[i]->randIndex, i);
        EXPECT_EQ(room->breakableDataList[i]->id, BreakableFragment::breakableList()[i]->id);
        EXPECT_NE(stream->GetBreakableRandom(i), nullptr) << "each prop has its stream";
    }
    EXPECT_EQ(room->breakableDataList[1]->pos, glm::vec3(2.f, 0.f, 3.f));

    // The middle one broke earlier; the level comes back whole and the room keeps the others.
    const std::string broken = room->breakableDataList[1]->id.value_or("");
    // Erasing the record is all that marks a prop as broken. The remaining records keep their own
    // randIndex, so the list index and the stream index no longer agree after this.
    room->breakableDataList.erase(room->breakableDataList.begin() + 1);
    // Walks a copy so that changes to the live list during destruction cannot upset the loop. The
    // destruction is immediate because the props created next stand on the same keys and would
    // otherwise be taken for duplicates of the old ones.
    for (const auto& p : std::vector<engine::Ref<BreakableFragment>>(BreakableFragment::breakableList()))
        engine::DestroyImmediate(p->gameObject());
    // This flag makes the next registration compare the props with the stored records instead of
    // recording them afresh.
    room->entered = true;
    Prop({-3.f, 0.f, 1.f});
    engine::Ref<BreakableFragment> again(Prop({2.f, 0.f, 3.f}));
    Prop({4.f, 0.f, -1.f});
    room->RegisterBreakables();
    EXPECT_FALSE(again) << "a prop broken on an earlier visit is gone";
    EXPECT_EQ(room->breakableDataList.size(), 2u);
    for (const auto& p : BreakableFragment::breakableList())
        if (p) EXPECT_NE(p->id, broken);
}

// Predicts each drop from a second tree of random streams built the same way as the room's. The
// seed, the room id and the order in which children are added must match what the fixture and
// RegisterBreakables do, or the two trees draw different numbers.
TEST_F(RoomLoot, APropsDropIsDrawnOnItsOwnStream) {
    // Half the draws give a consumable, so both outcomes come up.
    SDKMgr::Instance()->RemoteSettings_BreakableDropConsumableRate = 0.5f;
    // The same run, room and props on a second tree of streams: what each prop's stream draws.
    framework::GameRandom twinRun(111111);
    framework::NormalRoomRandom twinRoom(room->roomID, twinRun.AddChild(0));
    constexpr int kProps = 12;
    std::vector<BreakableFragment*> props;
    for (int i = 0; i < kProps; ++i) props.push_back(Prop({-5.5f + static_cast<float>(i), 0.f, 2.f}));
    room->RegisterBreakables();
    ASSERT_EQ(room->breakableDataList.size(), static_cast<size_t>(kProps));
    // Adds the twin's children in the order in which the props were registered, since a prop's
    // stream is found by its index.
    for (int i = 0; i < kProps; ++i) twinRoom.AddChild_Breakable(i);

    int consumables = 0;
    for (int i = 0; i < kProps; ++i) {
        SCOPED_TRACE(i);
        // The first draw of a prop's stream decides on a consumable. With a rate of 0.5 the
        // threshold is 50, so a draw of 49 drops one and 50 does not. The twin has to make the
        // same draw once for each prop.
        const bool consumable = twinRoom.GetBreakableRandom(i)->Next(0, 100) < 50;
        const size_t before = room->itemDataList.size();
        room->OnBreakableExplode(props[i]);
        EXPECT_EQ(room->breakableDataList.size(), static_cast<size_t>(kProps - 1 - i)) << "its record goes";
        bool gotConsumable = false;
        // Looks just at records added by this burst. A record of another kind does not count as a
        // consumable, so the kind is tested and not merely whether the list grew.
        for (size_t k = before; k < room->itemDataList.size(); ++k) {
            const Table::ITEM* r = room->itemDataList[k]->iTbl();
            if (r && r->item_type() < 1003) gotConsumable = true;
        }
        EXPECT_EQ(gotConsumable, consumable);
        consumables += consumable;
        room->OnBreakableExplode(props[i]);  // a second burst finds no record and drops nothing
        EXPECT_EQ(room->breakableDataList.size(), static_cast<size_t>(kProps - 1 - i));
    }
    // Guards the test itself: if the seed gave one outcome for all twelve props, the comparison
    // above would pass without exercising the other branch.
    EXPECT_GT(consumables, 0);
    EXPECT_LT(consumables, kProps);
}

// Covers two bursts that drop nothing for different reasons. A record whose index leads to no
// stream stops the handling early and stays in the list. In the first chapter the record is
// removed as usual and just the drop is left out, so the count goes from 2 to 1.
TEST_F(RoomLoot, APropWithoutAStreamKeepsItsRecordAndTheFirstChapterDropsNothing) {
    // A rate of 1.1 puts the threshold at 110, above any result of a draw from 0 to 100. An empty
    // item list therefore cannot be down to an unlucky draw.
    SDKMgr::Instance()->RemoteSettings_BreakableDropConsumableRate = 1.1f;  // every draw would drop
    BreakableFragment* saved = Prop({1.f, 0.f, 1.f});
    BreakableFragment* fresh = Prop({3.f, 0.f, 1.f});
    room->RegisterBreakables();
    // A save made before the first prop existed: its record points at no stream.
    room->breakableDataList[0]->randIndex = 40;
    room->OnBreakableExplode(saved);
    EXPECT_EQ(room->breakableDataList.size(), 2u);
    EXPECT_TRUE(room->itemDataList.empty());

    game->curChapterIndex = 0;
    room->OnBreakableExplode(fresh);
    EXPECT_EQ(room->breakableDataList.size(), 1u) << "it stays broken";
    EXPECT_TRUE(room->itemDataList.empty()) << "no drop in the first chapter";
}

// Each of the three kinds is hit by a plain creature and by a bomb, with a new prop for each
// pairing. Every prop is hit twice: where the kind accepts the attacker, the first hit kills and
// the second must not raise the event again; where it does not, both hits leave the prop alive.
TEST_F(RoomLoot, OnlyTheHitsAPropsKindAcceptsBreakIt) {
    framework::AvatarBase* sword = Creature("Sword", {0.f, 0.f, 0.f});
    BombAvatar* bomb = Bomb({0.f, 0.f, 1.f}, nullptr, 10.f);
    struct Case {
        const char* name;
        int32_t kind;
        bool bySword, byBomb;
    };
    const Case cases[] = {
        {"any hit breaks a skill prop", BreakableFragment::Skill, true, true},
        {"only a bomb breaks a bomb prop", BreakableFragment::Bomb, false, true},
        {"nothing breaks a never prop", BreakableFragment::Never, false, false},
    };
    float x = -4.f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool byBomb : {false, true}) {
            // Moving x on by one unit before each prop gives all six their own position key, so
            // none is removed as a duplicate of an earlier one.
            BreakableFragment* prop = Prop({x += 1.f, 0.f, -3.f}, c.kind);
            int bursts = 0;
            prop->onExplode.Add(this, "burst", [&bursts](BreakableFragment*) { ++bursts; });
            auto* entity = prop->GetComponent<BreakableEntity>();
            ASSERT_NE(entity, nullptr);
            EXPECT_EQ(entity->Hp(), 1);
            framework::AvatarBase* attacker = byBomb ? static_cast<framework::AvatarBase*>(bomb) : sword;
            entity->OnDamage(attacker, nullptr, 0);
            entity->OnDamage(attacker, nullptr, 0);
            const bool breaks = byBomb ? c.byBomb : c.bySword;
            EXPECT_EQ(entity->Dead(), breaks) << (byBomb ? "bomb" : "sword");
            EXPECT_EQ(bursts, breaks ? 1 : 0) << "a dead prop takes no second hit";
        }
    }
}

// Runs the same scene mirrored, with the prop at x 2 or -2 and the attacker three units further
// out. The burst's origin shifts 0.76 toward the attacker while the pieces travel the other way,
// so the two signs are expected to differ.
TEST_F(RoomLoot, FragmentsFlyAwayFromTheAttacker) {
    for (float side : {1.f, -1.f}) {
        SCOPED_TRACE(side > 0 ? "attacker on the right" : "attacker on the left");
        engine::GameObject* go = engine::GameObject::Create("Prop");
        go->transform()->SetPosition({side * 2.f, 0.5f, 0.f});
        go->AddComponent<engine::SpriteRenderer>();
        auto* prop = go->AddComponent<BreakableFragment>();
        // A 20 by 20 pixel piece (0.2 units), as the level's fragment pictures are small.
        auto piece = std::make_shared<engine::Sprite>();
        piece->rect = glm::vec4(0.f, 0.f, 20.f, 20.f);
        // One picture is enough for all five pieces, as the sprites are reused when there are
        // fewer of them than fragments.
        prop->fragmentSprites = {piece};
        framework::AvatarBase* hitter = Creature("Hitter", {side * 2.f + side * 3.f, 0.f, 0.f});
        prop->GetComponent<BreakableEntity>()->OnDamage(hitter, nullptr, 0);
        EXPECT_FLOAT_EQ(prop->explodeOffset.x, side > 0 ? 0.76f : -0.76f)
            << "the burst moves to the attacker's side";
        ASSERT_EQ(prop->fragmentList.size(), 5u);
        Frames(4);
        // This adds up the offsets from the prop without dividing by the number of pieces. Just
        // the sign is tested, and the sum has the same sign as the mean. Single pieces may stray,
        // so they are not checked one by one.
        float meanX = 0.f;
        for (const auto& f : prop->fragmentList) {
            ASSERT_TRUE(f);
            meanX += f->transform()->position().x - side * 2.f;
        }
        EXPECT_LT(meanX * side, 0.f) << "the pieces fly away from the attacker";
        EXPECT_FALSE(prop->GetComponent<engine::BoxCollider>()->enabled()) << "a broken prop blocks nothing";
    }
}

// ---- bombs ----

TEST_F(RoomLoot, BombsKeepTheirFuseHoldUnderRemoteControlAndGoOffOnce) {
    // The clip is registered under the name that Bomb() assigns, so that a blast has a sound to
    // play and the counter can show it.
    framework::AvatarResourceBase::AddClip("se_bomb", std::make_shared<engine::AudioClip>());
    Hero* heroAvatar = engine::GameObject::Create("MainPlayer")->AddComponent<Hero>();
    hero->SetAvatar(heroAvatar);
    framework::AvatarBase* other = Creature("Other", {4.f, 0.f, 0.f});
    std::vector<BombAvatar*> later;
    BombAvatar::onBombLater.Add(this, "test", [&later](BombAvatar* b) { later.push_back(b); });

    // Two bombs whose fuses end in one frame make one sound; each goes off once.
    const int sounds = framework::AvatarResourceBase::soundsPlayed;
    BombAvatar* a = Bomb({-3.f, 0.f, 0.f}, other, 0.5f);
    BombAvatar* b = Bomb({3.f, 0.f, 0.f}, other, 0.5f);
    EXPECT_EQ(room->bombAvatarList.size(), 2u) << "every bomb joins the room's list when it wakes";
    Seconds(0.5f);
    EXPECT_TRUE(a->m_Exploded && b->m_Exploded);
    EXPECT_EQ(framework::AvatarResourceBase::soundsPlayed - sounds, 1);
    EXPECT_EQ(later, (std::vector<BombAvatar*>{a, b}));
    EXPECT_TRUE(room->bombAvatarList.empty());
    a->BombNow();
    EXPECT_EQ(later.size(), 2u) << "a second BombNow does nothing";

    // The hero's bomb under remote control waits; released, its fuse starts again from the full time.
    hero->set_HasCtrBombAbility(true);
    BombAvatar* held = Bomb({0.f, 0.f, 3.f}, heroAvatar, 0.5f);
    BombAvatar* foreign = Bomb({0.f, 0.f, -3.f}, other, 0.5f);
    // Twice the fuse passes while remote control is on. The bomb of the other creature goes off in
    // that time, which shows that the hero's bomb is being held and not that time stands still.
    Seconds(1.f);
    EXPECT_FALSE(held->m_Exploded);
    EXPECT_TRUE(foreign->m_Exploded) << "only the hero's bombs are held";
    hero->set_HasCtrBombAbility(false);
    // Twelve frames are 0.3 s, or 0.025 s a frame. Had the second spent waiting counted toward the
    // fuse, the bomb would go off here. The further 0.3 s brings the time since release to 0.6 s,
    // past the full 0.5 s.
    Frames(12);  // 0.3 s: still less than a full fuse
    EXPECT_FALSE(held->m_Exploded);
    Seconds(0.3f);
    EXPECT_TRUE(held->m_Exploded);

    // A held bomb still goes off on BombNow.
    hero->set_HasCtrBombAbility(true);
    BombAvatar* now = Bomb({2.f, 0.f, 3.f}, heroAvatar, 0.5f);
    Frames(2);
    now->BombNow();
    EXPECT_TRUE(now->m_Exploded);
    hero->set_HasCtrBombAbility(false);

    // Leaving the room clears a lit bomb away: announced, no blast, gone.
    later.clear();
    BombAvatar* lit = Bomb({-2.f, 0.f, 3.f}, other, 5.f);
    engine::Ref<BombAvatar> litRef(lit);
    Frames(2);
    const int before = framework::AvatarResourceBase::soundsPlayed;
    // Raises the event directly instead of changing the game state. The bomb is announced and
    // leaves the room's list during this call, while its object is gone a frame later. The
    // five-second fuse rules out an ordinary explosion.
    GameStateManager::Instance()->beforeCleanLastState.Invoke();
    EXPECT_EQ(later, std::vector<BombAvatar*>{lit});
    EXPECT_TRUE(room->bombAvatarList.empty());
    Frames(1);
    EXPECT_FALSE(litRef);
    EXPECT_EQ(framework::AvatarResourceBase::soundsPlayed, before) << "cleared away without a blast";
    // The listener holds a reference to the local `later`, so it has to be removed before that
    // vector goes out of scope.
    BombAvatar::onBombLater.Remove(this, "test");
}

// ---- monsters ----

class RoomFight : public RoomLoot {
protected:
    void SetUp() override {
        RoomLoot::SetUp();
        // Replaces the two slots set by the base with ten, so chapter indexes 0 to 9 are all
        // valid. It must run after the base SetUp, which assigns the list itself and creates the
        // chapter.
        game->chapterList.assign(10, chapter);
    }
    void TearDown() override {
        // Scripted generators are installed globally and some tests leave theirs in place.
        // Clearing it here also covers a test that ended early on a failed assertion.
        engine::Random::SetGenerator(nullptr);
        RoomLoot::TearDown();
    }
    // A creature standing for a monster of row `id`; its record lives as long as the test.
    framework::AvatarBase* Monster(uint32_t id) {
        // The avatar and the room get raw pointers while this vector owns the records. A record
        // therefore stays valid after its creature is destroyed, which the re-entry test depends
        // on.
        records.push_back(std::make_unique<MonsterData>(id));
        framework::AvatarBase* av = Creature("Monster", {2.f, 0.f, 1.f});
        av->SetAvatarData(records.back().get());
        return av;
    }
    static MonsterData* Record(framework::AvatarBase* av) {
        return dynamic_cast<MonsterData*>(av->avatarData());
    }
    size_t Gold() const {
        return static_cast<size_t>(std::count_if(room->itemDataList.begin(), room->itemDataList.end(),
                                                 [](const auto& i) { return i->tableID() == 140u; }));
    }
    // Runs a routine of the room to its end.
    static void Run(engine::Routine routine) {
        bool done = false;
        auto task =
            std::make_shared<framework::CorTask>(std::move(routine), true, [&done](bool) { done = true; });
        // The limit of 400 frames makes a routine that never finishes fail the test instead of
        // hanging it. A failed assertion here leaves just this helper, and the calling test goes
        // on.
        for (int i = 0; i < 400 && !done; ++i) Frames(1);
        ASSERT_TRUE(done);
    }
    std::vector<std::unique_ptr<MonsterData>> records;
};

TEST_F(RoomFight, ABossPaysGoldByChapterInSinglePrecisionAndNoneInTheFirst) {
    framework::AvatarBase* boss = Monster(99);  // the first chapter's boss row
    ASSERT_TRUE(Record(boss)->IsBoss());
    framework::AvatarBase* other = Monster(10);  // still alive: the room does not pass
    std::vector<size_t> pieces;
    for (int32_t ci = 0; ci <= 9; ++ci) {
        game->curChapterIndex = ci;
        room->itemDataList.clear();
        // The death removes the boss's record from the list, so both are put back for each chapter
        // index.
        room->enemyDataList = {Record(boss), Record(other)};
        room->OnMonsterDead(boss);
        // The amount is rounded up: chapter index 1 gives 6.5 and pays 7, and index 3 gives 9.5
        // and pays 10. Index 0 pays nothing although the formula would give 5. The rounding is
        // what makes the tiny float excess at index 6 cost a whole extra piece.
        pieces.push_back(Gold());
        EXPECT_EQ(room->enemyDataList, std::vector<MonsterData*>{Record(other)});
    }
    // (ci x 0.3 + 1) x 5 in floats: chapter index 6 gives 15 (14.000001), not 14.
    EXPECT_EQ(pieces, (std::vector<size_t>{0, 7, 8, 10, 11, 13, 15, 16, 17, 19}));
    EXPECT_FALSE(room->passed);
}

TEST_F(RoomFight, AKillDropsOneOrTwoGoldBelowItsChaptersChance) {
    framework::AvatarBase* other = Monster(10);
    struct Case {
        int32_t chapterIndex, roll, count;
        size_t gold;
    };
    // The rolls sit on both sides of each chapter's chance, which is 20 at index 1, 30 at index 2
    // and 50 at 3 and 7. The comparison is strict: 19 pays at index 1 and 20 does not.
    const Case cases[] = {
        {1, 19, 2, 2}, {1, 20, 2, 0}, {2, 29, 1, 1}, {2, 30, 1, 0},
        {3, 49, 2, 2}, {3, 50, 2, 0}, {7, 49, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "chapter index " << c.chapterIndex << ", roll " << c.roll);
        game->curChapterIndex = c.chapterIndex;
        room->itemDataList.clear();
        framework::AvatarBase* victim = Monster(10);
        room->enemyDataList = {Record(victim), Record(other)};
        // The script supplies the numbers in the order they are drawn, first the chance and then
        // the amount of one or two pieces. With a failed chance the second number has no effect on
        // the result.
        engine::Random::SetGenerator(std::make_unique<ScriptedInts>(std::deque<int>{c.roll, c.count}));
        room->OnMonsterDead(victim);
        engine::Random::SetGenerator(nullptr);
        EXPECT_EQ(Gold(), c.gold);
        EXPECT_EQ(room->LastMonsterPos(), glm::vec3(2.f, 0.f, 1.f)) << "drops fall where it died";
    }
}

TEST_F(RoomFight, ThePassiveRerollsAttributeMapsTheHundredDrawsByTheirRemainder) {
    // Feeds the values 0 to 99 once each, so the result is an exact distribution and not a sample.
    // Remainder 0 modulo 3 means attack, 1 crit and 2 luck. Remainder 0 occurs 34 times, from 0 to
    // 99, and the others 33 times.
    std::deque<int> all;
    for (int v = 0; v < 100; ++v) all.push_back(v);
    engine::Random::SetGenerator(std::make_unique<ScriptedInts>(all));
    std::map<uint32_t, int> got;
    std::vector<uint32_t> firstSix;
    for (int v = 0; v < 100; ++v) {
        const uint32_t id = ItemPoolManager::DropItem_Attribute();
        ++got[id];
        if (v < 6) firstSix.push_back(id);
    }
    const uint32_t attack = ItemPoolManager::ADD_ATTACK_ID, crit = ItemPoolManager::ADD_CRIT_ID,
                   luck = ItemPoolManager::ADD_LUCKY_ID;
    EXPECT_EQ(firstSix, (std::vector<uint32_t>{attack, crit, luck, attack, crit, luck}));
    EXPECT_EQ(got, (std::map<uint32_t, int>{{attack, 34}, {crit, 33}, {luck, 33}}));
}

TEST_F(RoomFight, ARollThatFindsNoMonsterChangesNothing) {
    // The room starts out cleared with its gates open, so a failed roll that closed the gates or
    // put the room back into its fight would show.
    room->passed = true;
    room->ShowGates();
    // The row asks for two monsters, but rows that list monsters are never pooled, so the top-up draw
    // finds none: the room must stay open and the item keep its charge.
    ASSERT_EQ(room->MonsterCount(), 2);
    achievements.clear();
    EXPECT_FALSE(room->RollMonsters()) << "the item keeps its charge";
    EXPECT_TRUE(room->IsGateShowed());
    EXPECT_EQ(room->rollingLoads, 0);
    // A few frames give delayed work the chance to run. A second pass of the room would then show
    // up in the achievements list, which was emptied just before the roll.
    Frames(5);
    EXPECT_TRUE(room->passed);
    EXPECT_TRUE(achievements.empty()) << "not passed a second time";
}

TEST_F(RoomFight, ReenteringAnUnfinishedRoomDiscardsTheEarlierVisitsRecords) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error, "spawnPosList.Count ==");
    // Runs the re-entry once without a marker and once with a monster marker in the scene, since
    // the room can take its monsters from either source. Both must discard the old records and end
    // with a cleared room.
    for (bool markers : {false, true}) {
        SCOPED_TRACE(markers ? "monster markers" : "the row's monsters");
        engine::GameObject* marker = nullptr;
        if (markers) {
            marker = engine::GameObject::Create("MonsterConfig0");
            marker->AddComponent<MonsterConfig>();
        }
        room->passed = false;
        room->entered = true;
        // Left from the earlier visit: a monster record whose object went with the scene, and a bomb.
        framework::AvatarBase* gone = Monster(10);
        room->enemyDataList = {Record(gone)};
        // Destroys the creature but not its record, so the room's enemy list points at a monster
        // without an object. If the record survived the load, the room would wait for an enemy
        // that cannot be killed.
        engine::DestroyImmediate(gone->gameObject());
        BombAvatar* bomb = Bomb({0.f, 0.f, 0.f}, nullptr, 10.f);
        engine::DestroyImmediate(bomb->gameObject());
        // Confirms the starting state: destroying the bomb immediately does not take it off the
        // room's list, so the load itself has to clear the stale entry.
        ASSERT_EQ(room->bombAvatarList.size(), 1u);
        Run(room->OnLevelLoadRes());
        EXPECT_TRUE(room->enemyDataList.empty());
        EXPECT_TRUE(room->bombAvatarList.empty());
        // Whether the room is cleared is decided here, after the load routine has emptied both
        // lists. The order matters, because a leftover enemy record at this point would keep the
        // room unfinished.
        room->OnLoadEnd();
        EXPECT_TRUE(room->passed) << "nothing live: cleared at the load end";
        if (marker) engine::DestroyImmediate(marker);
    }
}

}  // namespace
}  // namespace shoptest
