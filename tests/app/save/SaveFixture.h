/*
 * Builds a filled-in Game by assigning fixed values, with nothing read from a clock or a random
 * source, so equal arguments give equal field values. MakeLateRunGame is the entry point: it fills
 * the hero, has BuildGrid lay rooms into the first chapters, and attaches the stream tree from
 * MakeStreamTree. Items come from MakeItem, where a salt varies the fields from one item to the
 * next. Some objects are deliberately reachable by two paths, and lists mix zeros, negatives and
 * empty entries with ordinary values.
 */
#pragma once

// A late-run record holding every saved class, shared by the save tests and
// the save benchmark.
#include <memory>

#include "app/Game.h"
#include "framework/gameplay/random/ChapterRandom.h"
#include "dungeon/RoomBoss.h"
#include "dungeon/RoomBossChallenge.h"
#include "dungeon/RoomChallenge.h"
#include "dungeon/RoomGamble.h"
#include "dungeon/RoomHide.h"
#include "dungeon/RoomHotWax.h"
#include "dungeon/RoomNormal.h"
#include "dungeon/RoomNull.h"
#include "dungeon/RoomShop.h"
#include "dungeon/RoomStart.h"
#include "dungeon/RoomTreasure.h"
#include "framework/gameplay/random/ChestSilverEntityPool.h"
#include "framework/gameplay/random/RoomStreams.h"
#include "framework/gameplay/random/GameRandom.h"
#include "framework/gameplay/random/RoomRandom.h"

namespace savetest {

using namespace Tamble;

// The salt alone makes two items of one id differ. Salt 3, for example, gives position (4.5, 0.25,
// -6), killNum 3, useCount 0, randomDiscountFlag -1 and chestKeyType 102, while an even salt gives
// flag 1 and key type 0.
inline std::shared_ptr<ItemData> MakeItem(uint32_t id, int salt) {
    auto item = std::make_shared<ItemData>(id, glm::vec3(1.5f * salt, 0.25f, -2.0f * salt));
    // The low 16 bits hold the salt, so salts below 65536 give distinct ids; salt 1 gives
    // 0x03010001. From salt 256 up, the shifted salt also reaches the bits of the leading 3.
    item->UniquteId = (3 << 24) | (salt << 16) | salt;
    item->killNum = salt % 4;
    item->useCount = salt % 3;
    item->randomDiscountFlag = salt % 2 ? -1 : 1;
    item->tmpFloatVal0 = 0.5f * salt;
    item->chestKeyType = salt % 2 ? 102 : 0;
    return item;
}

// Picks the room class from the last decimal digit of kind, so a running counter cycles through
// the classes. Digits 0 and 9 both give RoomNormal, as does a negative remainder. Start and empty
// rooms are not made here; BuildGrid places those itself.
inline std::shared_ptr<Room> MakeRoomOfKind(int kind, Vec pos, int32_t id,
                                            const std::shared_ptr<Chapter>& c) {
    switch (kind % 10) {
        case 0:
            return std::make_shared<RoomNormal>(pos, id, c);
        case 1:
            return std::make_shared<RoomBoss>(pos, id, c);
        case 2:
            return std::make_shared<RoomTreasure>(pos, id, c);
        case 3:
            return std::make_shared<RoomShop>(pos, id, c);
        case 4:
            return std::make_shared<RoomHide>(pos, id, c);
        case 5:
            return std::make_shared<RoomHotWax>(pos, id, c);
        case 6:
            return std::make_shared<RoomChallenge>(pos, id, c);
        case 7:
            return std::make_shared<RoomBossChallenge>(pos, id, c);
        case 8:
            return std::make_shared<RoomGamble>(pos, id, c);
        default:
            return std::make_shared<RoomNormal>(pos, id, c);
    }
}

// A generated-looking chapter: a row of rooms through the middle, a column
// down from the start room, every other cell an empty room.
inline void BuildGrid(const std::shared_ptr<Chapter>& c, int itemsPerRoom) {
    // Each cell receives a room object in the loops below, so no entry of the grid stays null.
    c->roomArray = std::make_shared<Chapter::RoomGrid>(Chapter::ROOM_COLUMN_COUNT, Chapter::ROOM_ROW_COUNT);
    int32_t nextId = 1;
    // Starting at chapterID times 100 keeps the salts of different chapters apart as long as one
    // chapter makes at most 100 items.
    int salt = c->chapterID() * 100;
    for (int y = 0; y < Chapter::ROOM_ROW_COUNT; ++y) {
        for (int x = 0; x < Chapter::ROOM_COLUMN_COUNT; ++x) {
            Vec p(x, y);
            std::shared_ptr<Room> room;
            if (x == 3 && y == 2) {
                room = std::make_shared<RoomStart>(p, 0, c);
                // The start room is held by the chapter and by its grid cell: one object under two
                // references.
                c->set_startRoom(room);
            } else if (y == 2 || x == 3) {
                // The id doubles as the kind, so the first room, id 1, is a RoomBoss. Start and
                // empty rooms take id 0 and do not advance the counter.
                room = MakeRoomOfKind(nextId, p, nextId, c);
                ++nextId;
                // nextId has already moved on, so from here it is the room's id plus one. Room 1
                // gets low bits 2 in its scene id, passed true and heroHurtCount 2. The casts to
                // int64_t are needed because a shift by 40 does not fit a 32-bit int.
                room->set_sceneID((int64_t(c->chapterID()) << 40) | (int64_t(room->sceneType()) << 24) |
                                  nextId);
                room->passed = nextId % 2 == 0;
                room->viewable = true;
                room->entered = room->passed;
                room->heroHurtCount = nextId % 3;
                for (int i = 0; i < itemsPerRoom; ++i)
                    room->itemDataList.push_back(MakeItem(30000 + i, ++salt));
                auto prop = std::make_shared<ItemBreakableData>();
                // The cell (4, 2) gives "x_40,y_0,z_-20" with position (4, 0, -2): the text uses
                // ten times the cell's coordinates, the vector the plain ones. In row 0 the text
                // says z_0 while the float is negative zero.
                prop->id = "x_" + std::to_string(x * 10) + ",y_0,z_" + std::to_string(-y * 10);
                prop->pos = glm::vec3(float(x), 0.0f, -float(y));
                prop->scale = glm::vec3(1.0f);
                prop->randIndex = nextId;
                room->breakableDataList.push_back(prop);
                if (x == 3 && y == 0) room->blockGateList = {Vec(0, -1), Vec(1, 0)};
            } else {
                room = std::make_shared<RoomNull>(p, 0, c);
            }
            (*c->roomArray)[p] = room;
        }
    }
}

// T cannot be deduced and must be named by the caller; it needs a default constructor and the two
// fields. step counts draws already taken from the seed, but only the number is stored and nothing
// is drawn.
template <class T>
std::shared_ptr<T> Seeded(int32_t seed, int32_t step) {
    auto r = std::make_shared<T>();
    r->seed = seed;
    r->step = step;
    return r;
}

inline std::shared_ptr<framework::EntityPool> Pool(int32_t seed, std::vector<uint32_t> ids) {
    // The size is read here because the next line moves the list away. An empty list gives step 0.
    auto p = Seeded<framework::EntityPool>(seed, int32_t(ids.size()));
    p->listEntityPool = std::move(ids);
    // Both indexes are the same for any list length, so in a pool of one id curIndex already
    // equals the size.
    p->curIndex = 1;
    p->ExpectIndex = 2;
    return p;
}

// A stream tree with every stream kind, built as a loaded one would be (no generators).
inline std::shared_ptr<framework::GameRandom> MakeStreamTree(int chapters) {
    using namespace framework;
    auto root = Seeded<GameRandom>(111111, 17);
    root->AllItemPool = Pool(11, {24001, 24002, 24003});
    root->PassiveEntityPool = root->AllItemPool;  // one pool under two names
    root->shopEntityPool = Pool(12, {25001});
    root->bossRoomEntityPool = Pool(13, {23001, 0});
    root->WeaponEntityPool = Pool(14, {});
    root->ChestSilverEntityPool = std::make_shared<ChestSilverEntityPool>();
    root->ExpectItemGroup = {24001, 0, 24002};
    for (int i = 0; i < chapters; ++i) {
        auto c = Seeded<ChapterRandom>(1000 + i, 3);
        // Ownership runs downward through shared pointers, while parent comes from get() and owns
        // nothing. Whoever keeps a chapter or room stream must keep the root alive too.
        c->parent = root.get();
        c->chapterIndex = i;
        c->roomRandom = Seeded<BaseRandom>(2000 + i, 40);
        c->sceneTableRandom = Seeded<BaseRandom>(3000 + i, 0);
        // One stream of each room kind per chapter, with the same seeds in each chapter.
        std::vector<std::shared_ptr<RoomRandom>> rooms = {
            Seeded<NormalRoomRandom>(1, 5),   Seeded<ShopRoomRandom>(2, 5),
            Seeded<TreasureRoomRandom>(3, 5), Seeded<BossRoomRandom>(4, 5),
            Seeded<StartRoomRandom>(5, 5),    Seeded<HideRoomRandom>(6, 5),
            Seeded<HotWaxRoomRandom>(7, 6),   Seeded<BossChallengeRoomRandom>(8, 5),
            Seeded<GambleRoomRandom>(9, 5),   Seeded<ChallengeRoomRandom>(10, 5)};
        int32_t id = 0;
        for (auto& r : rooms) {
            r->parent = c.get();
            // The increment happens here, so the lines below see roomId plus one. The first room
            // has roomId 0, itemUniqueId 1 and a plain item stream seeded 71.
            r->roomId = id++;
            r->itemUniqueId = id % 3;
            // The entity lists are used without being created, so the room stream's constructor
            // has to supply them.
            r->monsterEntityList->Add(std::make_shared<MonsterRandom>());
            r->monsterEntityList->curIndex = 1;
            r->consumableEntityList->Add(std::make_shared<ConsumableRandom>());
            auto plain = Seeded<ItemEntityRandom>(70 + id, 1);
            plain->parent = r.get();
            plain->uniqueId = (i << 24) | (id << 16) | 1;
            plain->OwnerIsRoom = true;
            auto coin = Seeded<CoinMachinEntityRandom>(80 + id, 2);
            coin->parent = r.get();
            coin->DoWrolkNumber = 3;
            auto bomb = Seeded<BombMachineEntityRandom>(90 + id, 2);
            bomb->parent = r.get();
            r->itemEntityList->Add(plain);
            r->itemEntityList->Add(coin);
            r->itemEntityList->Add(bomb);
            auto prop = Seeded<BreakableRandom>(60 + id, 0);
            prop->uniqute = id;
            r->breakableEntityList->Add(prop);
            r->monsterGroupRandom = Seeded<BaseRandom>(50 + id, 1);
            // Only the hot wax stream has this extra member, and the list holds base pointers,
            // hence the cast.
            if (auto* hw = dynamic_cast<HotWaxRoomRandom*>(r.get()))
                hw->hotWaxRandom = Seeded<BaseRandom>(44, 2);
            c->listRoom.push_back(r);
        }
        root->listChapter.push_back(c);
    }
    return root;
}

// chaptersWithRooms sets both the number of grids, at most 10, and the number of chapter streams.
// Ten chapters are made in any case. The weapon shared between hero and room needs a value above
// 3, because it is placed in the grid of chapter 3.
inline std::shared_ptr<Game> MakeLateRunGame(int passiveItems = 30, int chaptersWithRooms = 10,
                                             int itemsPerRoom = 1) {
    auto g = std::make_shared<Game>();
    g->set_gold(1234);
    g->saveTime = engine::DateTime{2026, 12, 27, 14, 30, 5, 250};
    g->pickUpFirstGreenCrystal = true;
    g->passGameCount = 2;
    g->tryCount = 7;
    g->failedCount = 4;
    g->curPetID = 200001;
    g->talentCost = 310;
    g->lastDailyAwardTime = "2026-12-27";
    g->dailyAwardCnt = 3;
    g->gameLogicVersion = "1.0.0";
    // Equals 1099511627781, which needs more than 32 bits, so a field narrowed to 32 bits would
    // lose the high part.
    g->guiderState = (int64_t(1) << 40) | 5;
    g->lockBomb = true;
    g->HasFreeRebornCard = true;
    g->lastAd2GoldTime = "2026-12-26";
    g->todayAd2GoldCnt = 1;
    g->everGoComment = true;
    g->ExtensionData1 = "";
    g->ExtensionData2 = "扩展";

    auto h = std::make_shared<HeroData>();
    h->Init(100002, *g);
    h->hp()->AddBonus(31001, 4);
    h->hp()->SetCurrent(7);
    h->armour()->SetCurrent(3);
    h->atk()->SetBonus(2, 5);
    h->atk()->SetBonus(109, 0);
    // A negative key with a negative amount, next to the zero bonus on atk above, covers signs and
    // zeros in the bonus entries.
    h->crit()->AddBonus(-7, -3);
    h->luck()->AddBonus(108, 2);
    h->set_coin(42);
    h->greenCrystal = 5;
    h->bomb = 3;
    h->weaponData = MakeItem(21012, 1);
    auto active = MakeItem(23001, 2);
    // MakeItem leaves energy alone, so the active item is the only one given a charge here.
    active->energy = std::make_unique<framework::FluidStat>(6, false);
    active->energy->SetCurrent(2);
    h->set_activeItem(active);
    // Salts start at 10 to stay clear of 1 to 4, used by the hero's other items, so the held items
    // have distinct UniquteId values.
    for (int i = 0; i < passiveItems; ++i) h->passiveItemList.push_back(MakeItem(24000 + i, 10 + i));
    h->trinket = MakeItem(25003, 3);
    h->card = MakeItem(26001, 4);
    // Keys go in as 2 then 1, and key 1 maps to an empty list: cases that an ascending, filled map
    // would not cover. The slice list below adds a negative key.
    h->itemPoolManager->equipPoolDic.Set(2, {22011, 22012, 0});
    h->itemPoolManager->equipPoolDic.Set(1, {});
    h->itemPoolManager->equipDropCount = 3;
    h->itemPoolManager->chapterToItemSliceList.Set(-1, {1024001});
    h->itemPoolManager->chapterToItemSliceList.Set(3, {1021012, 1023001});
    h->itemPoolManager->cardItemPool = {26001, 26002};
    h->itemPoolManager->skillCardItemPool = {27001};
    h->adsRebornCount = 1;
    h->dead = false;
    h->emptyChargeUseActiveItemCount = 2;
    h->itemMachineSuccessRateBonus = 15;
    h->showBossNameList = {"boss_1", ""};
    g->heroData = h;

    // Drops whatever the constructor may have put there, so that index i is the chapter made in
    // pass i of the loop.
    g->chapterList.clear();
    const int32_t counts[10] = {6, 10, 10, 11, 11, 8, 18, 20, 10, 10};
    const int32_t difficulty[10] = {0, 0, 0, 0, 0, 1, 2, 3, 4, 5};
    for (int i = 0; i < 10; ++i) {
        auto c = std::make_shared<Chapter>(counts[i], i, difficulty[i]);
        if (i < chaptersWithRooms) BuildGrid(c, itemsPerRoom);
        g->chapterList.push_back(c);
    }
    // Fixed at 3 whatever the arguments are; with chaptersWithRooms of 3 or less, BuildGrid has
    // not run for this chapter. The position (3, 2) is the cell where BuildGrid puts the start
    // room.
    g->curChapterIndex = 3;
    g->curPos = Vec(3, 2);
    // One item both held and lying in a room: one object after loading.
    if (chaptersWithRooms > 3)
        (*g->chapterList[3]->roomArray)[Vec(4, 2)]->itemDataList.push_back(h->weaponData);

    for (uint32_t id : {1021012u, 1023001u}) {
        auto s = std::make_shared<ItemSliceData>();
        s->id = id;
        s->count = 2;
        g->itemSliceDataList.push_back(s);
    }
    g->charLevelDataList = {std::make_shared<CharLevelData>(100001), std::make_shared<CharLevelData>(100002)};
    // Index 1 is character 100002, the one the hero was initialised with.
    g->charLevelDataList[1]->level = 3;
    g->petLevelDataList = {std::make_shared<CharLevelData>(200001)};
    g->petData = std::make_shared<PetData>(200001);

    g->gameRandom = MakeStreamTree(chaptersWithRooms);

    g->attrNodeDataList = {std::make_shared<AttrNodeData>(104, 2), std::make_shared<AttrNodeData>(109, 1)};
    g->playDataStatistics = std::make_shared<PlayDataStatistics>();
    g->playDataStatistics->gameTime = 912;
    g->playDataStatistics->killEnemyCnt = 77;
    g->playDataStatistics->cleanRoomCnt = 9;

    // The object is not created here, so Game itself must provide it.
    auto& a = *g->achievementData;
    a.Init();
    a.Achievement[3] = 120;
    a.Achievement[7] = -1;
    a.UnlockAchievementId = {1, 5, 9};
    a.curUnlockAchievementId = {9};
    a.curUnlockItemId = {1021012};
    // A separate object from the slice of the same id in the game's own list, with count 3 against
    // 2, so mixing up the two lists would show.
    auto slice = std::make_shared<ItemSliceData>();
    slice->id = 1021012;
    slice->count = 3;
    slice->bUnlock = true;
    a.itemSliceDataList.push_back(slice);
    a.AchievementAward = {2};
    a.CurGameAttack = 15;
    return g;
}

}  // namespace savetest
