/*
 * Pins the byte layout of a saved game and checks what the decoder accepts. The golden tests
 * encode small records and compare hex text, walking nested messages by field number with Child
 * and Fields. The date and round-trip tests encode, decode and compare, mostly on a game from
 * MakeLateRunGame, and the last group feeds hand-built or damaged bytes to the decoder. Shared
 * objects travel in wrappers: field 2 announces a new key with the object in field 10, and field 1
 * refers back to a key already known. WireWriter builds the inputs that the encoder would not
 * produce.
 */
#include <gtest/gtest.h>

#include "app/save/SaveCodec.h"
#include "app/save/SaveWire.h"
#include "tests/app/save/SaveFixture.h"
#include "tests/app/save/SaveTestUtil.h"

using namespace Tamble;
using namespace savetest;
using save::Span;

namespace {

// A refused write is recorded with its reason and yields an empty string, so the calling test goes
// on and fails on its own comparison too.
std::string Encode(const Game& g) {
    std::string why;
    auto bytes = save::EncodeGame(g, &why);
    EXPECT_TRUE(bytes) << why;
    return bytes.value_or("");
}

// Taking int values lets callers write 0xFF in braces without a narrowing error; the cast keeps
// the low eight bits. Appending one at a time also keeps zero bytes, which building from a C
// string would cut off.
std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int v : b) s.push_back(char(v));
    return s;
}

// ------------------------------------------------------------ golden bytes

TEST(SaveGoldenBytes, ConstructorRecord) {
    // A tag is the field number times 8 plus the wire type, in varint form. CA 01 is 202, or 25 *
    // 8 + 2, so field 25 with a length; E2 01 is 226, or 28 * 8 + 2, so field 28. In the last row
    // 10 01 gives key 1 and 52 00 an empty object.
    Game g;
    // saveTime is the smallest date; curPos is always written; curChapterIndex -1 takes ten
    // bytes; the empty version text is written with length 0; achievementData gets key 1.
    EXPECT_EQ(Hex(Encode(g)),
              "0A 04 08 01 10 0F "
              "1A 00 "
              "20 FF FF FF FF FF FF FF FF FF 01 "
              "CA 01 00 "
              "E2 01 04 10 01 52 00");
}

TEST(SaveGoldenBytes, GoldAndAbsentZeros) {
    Game g;
    g.set_gold(20);
    std::string bytes = Encode(g);
    auto gold = Fields(SpanOf(bytes), 8);
    ASSERT_EQ(gold.size(), 1u);
    EXPECT_EQ(gold[0].varint, 20u);
    // 40 is 8 * 8 + 0, the tag of field 8 as a varint, and 14 is 20 in hex.
    EXPECT_NE(Hex(bytes).find("40 14"), std::string::npos);
    EXPECT_TRUE(Fields(SpanOf(bytes), 13).empty());  // tryCount 0 is absent

    // Zero is left out even here, where the constructor's value is -1 and not 0, so the index
    // cannot survive a round trip.
    g.curChapterIndex = 0;
    EXPECT_TRUE(Fields(SpanOf(Encode(g)), 4).empty());
}

TEST(SaveGoldenBytes, AchievementUnderKeyFive) {
    Game g;
    // Keys are handed out in the order in which objects are first written. The four characters
    // take 1 to 4, so the achievement record, which had key 1 in the constructor record, gets 5.
    for (uint32_t id : {100001u, 100002u, 100003u, 100004u})
        g.charLevelDataList.push_back(std::make_shared<CharLevelData>(id));
    std::string bytes = Encode(g);
    EXPECT_NE(Hex(bytes).find("E2 01 04 10 05 52 00"), std::string::npos) << Hex(bytes);
}

TEST(SaveGoldenBytes, HeroFixedStatAndBonusEntry) {
    Game g;
    auto h = std::make_shared<HeroData>();
    h->set_atk(std::make_unique<framework::FixedStat>(10));
    g.heroData = h;
    std::string bytes = Encode(g);
    // Field 2: a wrapper with a new key whose object is an AvatarData message led by field 100.
    Span wrapper = Child(SpanOf(bytes), 2);
    // A value in field 2 marks a new object. It is the first one written, so its key is 1.
    ASSERT_EQ(Fields(wrapper, 2).size(), 1u);
    EXPECT_EQ(Fields(wrapper, 2)[0].varint, 1u);
    Span avatar = Child(wrapper, 10);
    Span hero = Child(avatar, 100);
    // 1A 05 is field 3, the attack stat, with five bytes. AA 06 is 810, or 101 * 8 + 2: an empty
    // field 101 that is still written because it tells the reader the class is FixedStat. 10 0A is
    // the base part, value 10.
    EXPECT_EQ(Hex(hero), "1A 05 AA 06 00 10 0A");

    // A bonus of 0 is written out in full: 08 6D is id 109 and 10 00 its value. Inside a bonus
    // entry a zero is not dropped as it is for plain members.
    h->atk()->SetBonus(109, 0);
    bytes = Encode(g);
    // The walk starts again at the root, because bytes now holds a new encoding.
    hero = Child(Child(Child(SpanOf(bytes), 2), 10), 100);
    EXPECT_EQ(Hex(Child(hero, 3)), "AA 06 00 10 0A 1A 04 08 6D 10 00");
}

TEST(SaveGoldenBytes, FluidStatFields) {
    Game g;
    auto h = std::make_shared<HeroData>();
    auto hp = std::make_unique<framework::FluidStat>(6, false);
    hp->set_baseMax(24);
    h->set_hp(std::move(hp));
    g.heroData = h;
    std::string bytes = Encode(g);
    // The hit points are field 1 of the hero. A2 06 is 802, or 100 * 8 + 2, so FluidStat is marked
    // by field 100 where FixedStat had 101, and this derived part comes before the base's field 2.
    Span hero = Child(Child(Child(SpanOf(bytes), 2), 10), 100);
    // {100: {1: 6, 3: 24}, 2: 6}
    EXPECT_EQ(Hex(Child(hero, 1)), "A2 06 04 08 06 18 18 10 06");
}

TEST(SaveGoldenBytes, RoomFields) {
    // The second argument is the number of chapters, so there is one grid to look at.
    auto g = MakeLateRunGame(0, 1, 0);
    Chapter& c = *g->chapterList[0];
    auto normal = std::make_shared<RoomNormal>(Vec(3, 4), 7, g->chapterList[0]);
    (*c.roomArray)[Vec(3, 4)] = normal;
    std::string bytes = Encode(*g);

    Span chapter = Child(SpanOf(bytes), 5, 0);
    // Field 1 of the chapter is the wrapper of the grid, field 10 the grid itself, and each of the
    // grid's field 2 entries is the wrapper of one room.
    Span grid = Child(Child(chapter, 1), 10);
    auto cells = Fields(grid, 2);
    // The 48 cells are 6 rows of 8. ASSERT guards the indexing below, which reaches cell 35.
    ASSERT_EQ(cells.size(), 48u);
    // Cell (0, 0): an empty room, kind field first, then the position as an empty message.
    Span first = Child(cells[0].bytes, 10);
    // Fourteen characters of hex text are five bytes. Only this beginning is compared, since the
    // rest of the room depends on its other members.
    EXPECT_EQ(Hex(first).substr(0, 14), "A2 06 00 0A 00");
    // Cell (3, 4) is cell 35 in row-major order.
    Span room = Child(cells[3 + 4 * 8].bytes, 10);
    // Nine bytes: the marker 101 of RoomNormal, with empty contents, then field 1 with four bytes
    // holding X 3 and Y 4.
    EXPECT_EQ(Hex(room).substr(0, 26), "AA 06 00 0A 04 08 03 10 04");
}

// ------------------------------------------------------------ dates

struct DateCase {
    // The expected hex is the body of the date message alone, without the tag and length that
    // precede it inside a record.
    engine::DateTime t;
    std::string hex;
};

// The value is zigzag coded, so n becomes 2n and -1 becomes 1: 5 hours give 0A, which is 10. AC 9D
// 02 is 44 + 29 * 128 + 2 * 16384 = 36524, twice 18262 days. Field 2 is the unit: absent for days,
// then 1 to 4 for hours, minutes, seconds and milliseconds, with 15 for the extremes.
TEST(SaveDateTime, CoarsestWholeUnit) {
    const DateCase cases[] = {
        {{2020, 1, 1, 0, 0, 0, 0}, "08 AC 9D 02"},  // 18262 days, unit absent
        {{1970, 1, 1, 0, 0, 0, 0}, ""},             // no difference: empty message
        {{1970, 1, 1, 5, 0, 0, 0}, "08 0A 10 01"},  // 5 hours
        {{1970, 1, 1, 0, 3, 0, 0}, "08 06 10 02"},  // 3 minutes
        {{1970, 1, 1, 0, 0, 1, 0}, "08 02 10 03"},  // 1 second
        {{1969, 12, 31, 0, 0, 0, 0}, "08 01"},      // -1 day
        {{1, 1, 1, 0, 0, 0, 0}, "08 01 10 0F"},     // the smallest date
    };
    for (const auto& c : cases) {
        std::string body = save::EncodeDateTimeBody(c.t);
        EXPECT_EQ(Hex(body), c.hex) << c.t.ToString();
        auto back = save::DecodeDateTimeBody(body);
        // The result is dereferenced on the next line, so a missing one has to end the test here.
        ASSERT_TRUE(back) << c.hex;
        EXPECT_EQ(*back, c.t) << c.hex;
    }

    // The half second fits no coarser unit, so the whole distance from 1970 is counted in
    // milliseconds: 1577880000 seconds to noon, times 1000, plus 500.
    engine::DateTime noonAndHalf{2020, 1, 1, 12, 0, 0, 500};
    std::string body = save::EncodeDateTimeBody(noonAndHalf);
    auto unit = Fields(SpanOf(body), 2);
    ASSERT_EQ(unit.size(), 1u);
    EXPECT_EQ(unit[0].varint, 4u);  // milliseconds
    EXPECT_EQ(Fields(SpanOf(body), 1)[0].AsSInt64(), 1577880000500);
    EXPECT_EQ(save::DecodeDateTimeBody(body), noonAndHalf);
}

TEST(SaveDateTime, ReadsExtremesTicksAndRejectsBadUnits) {
    // Under unit 15 the value is only a sign: 02 decodes to +1, the largest date, and 01 to -1,
    // the smallest.
    EXPECT_EQ(save::DecodeDateTimeBody(Bytes({0x08, 0x02, 0x10, 0x0F})),
              (engine::DateTime{9999, 12, 31, 23, 59, 59, 999}));
    EXPECT_EQ(save::DecodeDateTimeBody(Bytes({0x08, 0x01, 0x10, 0x0F})),
              (engine::DateTime{1, 1, 1, 0, 0, 0, 0}));
    // 15,000,000 ticks of 100 ns is 1.5 s; the kind (field 3) is ignored.
    save::WireWriter w;
    // The writer is used directly because the encoder is not expected to choose ticks for a date;
    // unit 5 still has to be readable.
    w.SInt64Always(1, 15'000'000);
    w.Int32(2, 5);
    w.Int32(3, 1);
    EXPECT_EQ(save::DecodeDateTimeBody(w.Take()), (engine::DateTime{1970, 1, 1, 0, 0, 1, 500}));
    EXPECT_FALSE(save::DecodeDateTimeBody(Bytes({0x08, 0x02, 0x10, 0x07})));  // no unit 7
    // 04 decodes to +2, which names neither extreme.
    EXPECT_FALSE(save::DecodeDateTimeBody(Bytes({0x08, 0x04, 0x10, 0x0F})));  // extreme must be +-1
    save::WireWriter far;
    // As milliseconds this would be about 9.5e19, beyond the 9.2e18 an int64 can hold, so the
    // refusal must not depend on a product that has already overflowed.
    far.SInt64Always(1, int64_t(1) << 40);  // days far beyond the year 9999
    EXPECT_FALSE(save::DecodeDateTimeBody(far.Take()));
}

// ------------------------------------------------------------ whole record

TEST(SaveRoundTrip, LateRunRecordReadsBackToTheSameBytes) {
    auto g = MakeLateRunGame();
    std::string first = Encode(*g);
    std::string why;
    auto back = save::DecodeGame(first, &why);
    ASSERT_TRUE(back) << why;
    // Comparing the bytes of a second encoding covers members that no check below names. It would
    // not notice a member lost on writing as well, which is why values are also checked one by
    // one.
    EXPECT_EQ(FirstDifference(Encode(*back), first), "");

    EXPECT_EQ(back->gold(), 1234);
    EXPECT_EQ(back->saveTime, g->saveTime);
    EXPECT_EQ(back->curChapterIndex, 3);
    EXPECT_EQ(back->curPos, Vec(3, 2));
    EXPECT_EQ(back->ExtensionData2, "扩展");
    EXPECT_EQ(back->ExtensionData1, "");
    ASSERT_TRUE(back->heroData);
    HeroData& h = *back->heroData;
    EXPECT_EQ(h.hp()->Current(), 7);
    // The maximum in force, 10, differs from the base maximum 24, so both have to come back
    // correctly and neither can stand in for the other.
    EXPECT_EQ(h.hp()->Max(), 10);
    EXPECT_EQ(h.hp()->baseMax(), 24);
    EXPECT_TRUE(h.armour()->canOverflow());
    EXPECT_EQ(h.atk()->Current(), 15);
    EXPECT_EQ(h.atk()->_bonuses().size(), 2u);  // the zero bonus survives
    EXPECT_EQ(h.crit()->GetBonus(-7), -3);
    EXPECT_EQ(h.coin(), 42);
    EXPECT_EQ(h.heroId, 100002u);
    EXPECT_EQ(h.passiveItemList.size(), 30u);
    EXPECT_EQ(h.activeItem()->energy->Current(), 2);
    ASSERT_TRUE(h.activeItem()->durability);  // made by the slot with the row's maximum (no row: 0)
    EXPECT_EQ(h.activeItem()->durability->Max(), 0);
    // An empty name inside a list keeps its place and is not dropped like an absent text.
    EXPECT_EQ(h.showBossNameList, (std::vector<std::string>{"boss_1", ""}));
    EXPECT_EQ(h.itemPoolManager->equipPoolDic.Find(2)->size(), 3u);
    ASSERT_NE(h.itemPoolManager->equipPoolDic.Find(1), nullptr);  // empty list keeps its key
    EXPECT_TRUE(h.itemPoolManager->equipPoolDic.Find(1)->empty());
    // The key is negative, so it checks that map keys keep their sign.
    EXPECT_EQ(*h.itemPoolManager->chapterToItemSliceList.Find(-1), std::vector<uint32_t>{1024001});
    ASSERT_EQ(back->chapterList.size(), 10u);
    EXPECT_EQ(back->achievementData->Achievement.size(), 300u);
    EXPECT_EQ(back->achievementData->Achievement[7], -1);
    EXPECT_EQ(back->attrNodeDataList[0]->lev, 2);
    EXPECT_EQ(back->petData->atk()->Current(), 10);
    // The pet was written without this stat, and reading must leave it null and not make an empty
    // one.
    EXPECT_EQ(back->petData->hp, nullptr);
    EXPECT_EQ(back->playDataStatistics->gameTime, 912);
    EXPECT_EQ(back->gameRandom->seed, 111111);
    EXPECT_EQ(back->gameRandom->step, 17);
}

TEST(SaveRoundTrip, StreamTreeKeepsKindsParentsAndSharedPools) {
    auto g = MakeLateRunGame(0, 2, 0);
    // Only room 0 of the second chapter gets the zero. The other rooms keep the 3 they were built
    // with, which allows the comparison in the loop below.
    g->gameRandom->listChapter[1]->listRoom[0]->itemEntityList->listEntityPool[1]->DoWrolkNumber = 0;
    auto back = save::DecodeGame(Encode(*g));
    ASSERT_TRUE(back);
    const framework::GameRandom& root = *back->gameRandom;
    // Compares the pointers: the pool was written once and referred to by key the second time, so
    // both members must lead to one object.
    EXPECT_EQ(root.AllItemPool, root.PassiveEntityPool);
    EXPECT_EQ(root.AllItemPool->listEntityPool, (std::vector<uint32_t>{24001, 24002, 24003}));
    EXPECT_EQ(root.AllItemPool->ExpectIndex, 2);
    EXPECT_TRUE(root.WeaponEntityPool);
    EXPECT_TRUE(root.ChestSilverEntityPool);
    // A zero inside a list is kept, unlike a zero in a plain member, because dropping it would
    // shift the entries after it.
    EXPECT_EQ(root.ExpectItemGroup, (std::vector<uint32_t>{24001, 0, 24002}));
    ASSERT_EQ(root.listChapter.size(), 2u);
    const ChapterRandom& c = *root.listChapter[1];
    // The parent link must point to the loaded root, not to the stream of the game that was
    // encoded.
    EXPECT_EQ(c.parent, back->gameRandom.get());
    EXPECT_EQ(c.chapterIndex, 1);
    EXPECT_EQ(c.roomRandom->step, 40);
    ASSERT_EQ(c.listRoom.size(), 10u);
    // The position in this table is the room's index in the fixture. Comparing exact dynamic types
    // catches a room that was read as its base class, which a cast to the base would let pass.
    const std::type_info* kinds[] = {&typeid(framework::NormalRoomRandom),
                                     &typeid(framework::ShopRoomRandom),
                                     &typeid(framework::TreasureRoomRandom),
                                     &typeid(BossRoomRandom),
                                     &typeid(StartRoomRandom),
                                     &typeid(framework::HideRoomRandom),
                                     &typeid(framework::HotWaxRoomRandom),
                                     &typeid(BossChallengeRoomRandom),
                                     &typeid(framework::GambleRoomRandom),
                                     &typeid(ChallengeRoomRandom)};
    for (size_t i = 0; i < 10; ++i) {
        const framework::RoomRandom& r = *c.listRoom[i];
        EXPECT_EQ(typeid(r), *kinds[i]) << i;
        EXPECT_EQ(r.parent, &c);
        EXPECT_EQ(r.roomId, int32_t(i));
        EXPECT_EQ(r.monsterEntityList->listEntityPool.size(), 1u);
        EXPECT_EQ(r.monsterEntityList->curIndex, 1);
        // Guards the indices 1 and 2 used just below.
        ASSERT_EQ(r.itemEntityList->listEntityPool.size(), 3u);
        EXPECT_EQ(typeid(*r.itemEntityList->listEntityPool[1]), typeid(framework::CoinMachinEntityRandom));
        EXPECT_EQ(typeid(*r.itemEntityList->listEntityPool[2]), typeid(BombMachineEntityRandom));
        EXPECT_EQ(r.itemEntityList->listEntityPool[0]->parent, &r);
        // A zero is not written, so the constructor's 10 comes back.
        EXPECT_EQ(r.itemEntityList->listEntityPool[1]->DoWrolkNumber, i == 0 ? 10 : 3);
        EXPECT_EQ(r.breakableEntityList->listEntityPool.at(0)->uniqute, int32_t(i + 1));
    }
    // The extra stream exists only in the derived class, so index 6 is cast before its seed can be
    // read.
    auto* hw = dynamic_cast<framework::HotWaxRoomRandom*>(c.listRoom[6].get());
    ASSERT_TRUE(hw);
    EXPECT_EQ(hw->hotWaxRandom->seed, 44);
}

TEST(SaveRoundTrip, SharedObjectsStayShared) {
    auto g = MakeLateRunGame();
    auto back = save::DecodeGame(Encode(*g));
    ASSERT_TRUE(back);
    // The held weapon also lies in a room: one object.
    Room& room = *(*back->chapterList[3]->roomArray)[Vec(4, 2)];
    // Compares addresses and not contents: two equal copies would encode plausibly but drift apart
    // as soon as one of them changed.
    EXPECT_EQ(room.itemDataList.back().get(), back->heroData->weaponData.get());
    // Every room and the start room refer to the chapter object of the list.
    for (const auto& c : back->chapterList) {
        // A chapter may have no grid yet, and then there are no rooms to check.
        if (!c->roomArray) continue;
        // The room holds its chapter weakly, since the chapter already owns the room through its
        // grid and a strong link back would keep both alive forever.
        for (const auto& r : c->roomArray->mValues) EXPECT_EQ(r->chapter.lock(), c);
        EXPECT_EQ(c->startRoom().get(), (*c->roomArray)[Vec(3, 2)].get());
        EXPECT_EQ(c->startRoom()->sceneType(), Room::SCENE_TYPE_START);
    }
    // The saved chapter index is 3 and the saved position (3, 2), so the current room has to be
    // that very cell of the loaded grid.
    EXPECT_EQ(back->curRoom(), (*back->chapterList[3]->roomArray)[Vec(3, 2)].get());
}

TEST(SaveRoundTrip, FirstRoomCarriesItsChapterAndLaterRoomsOnlyItsKey) {
    auto g = MakeLateRunGame(0, 2, 0);
    std::string bytes = Encode(*g);
    Span chapter = Child(SpanOf(bytes), 5, 1);
    Span grid = Child(Child(chapter, 1), 10);
    auto cells = Fields(grid, 2);
    ASSERT_EQ(cells.size(), 48u);
    // The chapter in the list is written without a key of its own. The first room to refer to it
    // therefore brings a new key and a second, nested copy of the chapter.
    Span firstRoom = Child(cells[0].bytes, 10);
    Span ref = Child(firstRoom, 3);
    ASSERT_EQ(Fields(ref, 2).size(), 1u);   // a new key...
    ASSERT_EQ(Fields(ref, 10).size(), 1u);  // ...with the chapter in full
    uint64_t key = Fields(ref, 2)[0].varint;
    Span again = Child(ref, 10);
    EXPECT_EQ(Fields(again, 2)[0].varint, 1u);  // chapter 1
    for (size_t i = 1; i < cells.size(); ++i) {
        Span room = Child(cells[i].bytes, 10);
        // The nested chapter has already written its start room in full, so that cell holds only a
        // reference in field 1 and has no room body to look into.
        if (Fields(cells[i].bytes, 1).size() == 1) continue;  // the start room, met inside the chapter
        Span r = Child(room, 3);
        // From the second room on, the chapter must appear as a reference alone. Writing it in
        // full each time would nest the grid again and again.
        ASSERT_EQ(Fields(r, 1).size(), 1u) << "cell " << i;
        EXPECT_EQ(Fields(r, 1)[0].varint, key);
        EXPECT_TRUE(Fields(r, 10).empty());
    }
}

TEST(SaveRoundTrip, AbsentMembersKeepConstructorValues) {
    // An empty file is a record made by the constructor alone.
    auto g = save::DecodeGame("");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->gold(), 0);
    EXPECT_EQ(g->curChapterIndex, -1);
    EXPECT_EQ(g->heroData, nullptr);
    EXPECT_TRUE(g->chapterList.empty());
    ASSERT_TRUE(g->achievementData);
    EXPECT_EQ(g->gameLogicVersion, "");
    EXPECT_FALSE(g->lastDailyAwardTime);

    // A zero index is not written and reads back as the constructor's -1.
    Game zero;
    // The constructor sets -1, so the 0 has to be assigned to show the loss.
    zero.curChapterIndex = 0;
    EXPECT_EQ(save::DecodeGame(Encode(zero))->curChapterIndex, -1);

    // A chapter made for loading keeps roomCount 1 unless the file says otherwise.
    save::WireWriter w;
    // A chapter with nothing but field 2, its id, leaves the room count to whatever the loading
    // constructor sets.
    w.Message(5, [&] { w.Int32(2, 4); });
    auto c = save::DecodeGame(w.Take());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->chapterList.at(0)->roomCount, 1);
    EXPECT_EQ(c->chapterList.at(0)->chapterID(), 4);
}

TEST(SaveRoundTrip, LoadedStatsHaveOnlyTheRecordsOwnHandlers) {
    Game g;
    auto h = std::make_shared<HeroData>();
    h->set_hp(std::make_unique<framework::FluidStat>(6, false));
    int calls = 0;
    // This handler belongs to the stat being saved. Handlers are not part of the record, so
    // changing the loaded stat from 6 to 2 must leave calls at 0.
    h->hp()->onChange.Add(&calls, "count", [&](framework::StatBase&) { ++calls; });
    g.heroData = h;
    auto back = save::DecodeGame(Encode(g));
    ASSERT_TRUE(back);
    back->heroData->hp()->SetCurrent(2);
    EXPECT_EQ(calls, 0);
    // The loaded record hangs its hearts handler on the stat, as a new record does.
    EXPECT_EQ(back->heroData->hp()->onChange.Count(), 1);
    // The handler is looked up by its owner as well as its name, so it must be bound to the loaded
    // hero and not to the one that was saved.
    EXPECT_TRUE(back->heroData->hp()->onChange.Contains(back->heroData.get(), "Hp_onChange"));
}

TEST(SaveRoundTrip, UnknownFieldsAreSkipped) {
    Game g;
    g.set_gold(5);
    std::string bytes = Encode(g);
    // The three extras have different wire types: a varint, a length-delimited message and a fixed
    // four-byte value. The reader has to find the end of each to skip it. Appending them is
    // enough, because joined messages read as one.
    save::WireWriter extra;
    extra.Int32(6, 99);                               // a number the record does not use
    extra.Message(1000, [&] { extra.Int32(1, 1); });  // an unknown nested message
    extra.Float(29, 1.0f);                            // unknown fixed32
    auto back = save::DecodeGame(bytes + extra.Take());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->gold(), 5);
}

TEST(SaveRoundTrip, AbsentListElementRefusesTheWrite) {
    auto g = MakeLateRunGame(2, 1, 0);
    // A list on the wire has no way to say that an element is missing, and leaving it out would
    // shift the rest, so the whole write is refused with a reason.
    g->heroData->passiveItemList.push_back(nullptr);
    std::string why;
    EXPECT_FALSE(save::EncodeGame(*g, &why));
    EXPECT_FALSE(why.empty());
}

// ------------------------------------------------------------ untrusted input

struct BadCase {
    const char* name;
    std::string bytes;
};

// The callback writes through the same writer while the hero message is open, so whatever it adds
// lands inside that message.
std::string HeroWrapper(std::function<void(save::WireWriter&)> inside) {
    save::WireWriter w;
    w.Message(2, [&] { inside(w); });
    return w.Take();
}

// Gives well-formed bytes with impossible contents first and broken wire data later; every entry
// must be refused.
std::vector<BadCase> BadInputs() {
    std::vector<BadCase> cases;
    // Refers to key 7, though no object has been announced.
    cases.push_back({"UnknownKey", HeroWrapper([](save::WireWriter& w) { w.Int32(1, 7); })});
    // Int32Always is needed because the plain call would leave the zero out and produce an empty
    // wrapper.
    cases.push_back({"KeyZero", HeroWrapper([](save::WireWriter& w) { w.Int32Always(1, 0); })});
    {
        // Key 1 announced but its object never read, then referenced.
        save::WireWriter w;
        // The key is announced in field 2, but field 10 with the object is missing, so the later
        // reference has nothing to resolve to.
        w.Message(28, [&] { w.Int32(2, 1); });
        w.Message(21, [&] { w.Int32(1, 1); });
        cases.push_back({"KeyNeverRegistered", w.Take()});
    }
    {
        // Key 1 is the achievement record; the hero field refers to it.
        save::WireWriter w;
        w.Message(2, [&] { w.Int32(1, 1); });
        // The hero's reference is built first but appended last, so that key 1 is already
        // registered, for an object of the wrong class, when it is read.
        std::string refFirst = w.Take();
        save::WireWriter a;
        a.Message(28, [&] {
            a.Int32(2, 1);
            a.Message(10, [] {});
        });
        cases.push_back({"KeyOfAnotherClass", a.Take() + refFirst});
    }
    {
        save::WireWriter w;
        w.Message(28, [&] {
            // The first key in a record has to be 1, as in the constructor record, so starting at
            // 3 is refused.
            w.Int32(2, 3);
            w.Message(10, [] {});
        });
        cases.push_back({"KeysOutOfOrder", w.Take()});
    }
    // The object has no subclass field, such as 100 for the hero, so the reader cannot tell which
    // class to create.
    cases.push_back({"CreatureWithoutClass", HeroWrapper([](save::WireWriter& w) {
                         w.Int32(2, 1);
                         w.Message(10, [] {});
                     })});
    cases.push_back({"StatOfWrongClass", HeroWrapper([](save::WireWriter& w) {
                         w.Int32(2, 1);
                         w.Message(10, [&] {
                             w.Message(100, [&] {
                                 w.Message(1, [&] { w.Message(101, [] {}); });  // hp as a FixedStat
                             });
                         });
                     })});
    {
        save::WireWriter w;
        w.Message(4, [] {});  // an int32 written as a message
        cases.push_back({"WrongWireType", w.Take()});
    }
    // 23 is 4 * 8 + 3, a group start for field 4, and 24 is its end. The pair is balanced, so the
    // refusal is about the wire type.
    cases.push_back({"GroupWireType", Bytes({0x23, 0x24})});
    cases.push_back({"FieldNumberZero", Bytes({0x00, 0x01})});
    // 2A opens field 5 and announces 127 bytes, but only two follow.
    cases.push_back({"LengthPastTheEnd", Bytes({0x2A, 0x7F, 0x10, 0x01})});
    // The length is 4294967295, which would turn into -1 in a signed 32-bit number, so the
    // comparison with the remaining bytes must not wrap.
    cases.push_back({"HugeLength", Bytes({0x2A, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F})});
    // Both value bytes have the continuation bit set, and the input ends where the next byte
    // should be.
    cases.push_back({"TruncatedVarint", Bytes({0x20, 0xFF, 0xFF})});
    {
        save::WireWriter w;
        w.Message(5, [&] {
            w.Message(1, [&] {
                w.Int32(2, 1);
                w.Message(10, [&] { w.Int32(1, 8); });  // width 8 but no cells
            });
        });
        cases.push_back({"GridOfWrongShape", w.Take()});
    }
    {
        save::WireWriter w;
        w.Message(19, [&] {
            w.Int32(2, 1);
            // The number still fits an int32, so it is refused by a limit on the step itself and
            // not by the integer parsing.
            w.Message(10, [&] { w.Int32(1, 2'000'000'000); });
        });
        cases.push_back({"StreamStepTooLarge", w.Take()});
    }
    {
        // A chain of parent streams nested far deeper than any real file.
        std::string inner;
        // Builds from the inside out: each round wraps the previous bytes in one more parent
        // stream. The innermost gets key 401 and the outermost 2, so the reader meets keys in the
        // right order after the root's 1, and depth is the only thing wrong.
        for (int depth = 400; depth >= 1; --depth) {
            save::WireWriter obj;
            obj.Message(201, [&] {
                obj.Message(3, [&] {
                    obj.Int32(2, depth + 1);
                    // A string and a nested message share the length-delimited form, so bytes that
                    // are already encoded can be inserted this way.
                    if (!inner.empty()) obj.StringAlways(10, inner);  // the deeper stream
                });
            });
            inner = obj.Take();
        }
        save::WireWriter w;
        w.Message(19, [&] {
            w.Int32(2, 1);
            w.StringAlways(10, inner);
        });
        cases.push_back({"NestingTooDeep", w.Take()});
    }
    return cases;
}

TEST(SaveUntrustedInput, MalformedOrInconsistentFilesGiveNoRecord) {
    for (const auto& c : BadInputs()) {
        std::string why;
        // The case name is the only clue to which input failed, as all of them run in one loop. A
        // refusal must also come with a reason.
        EXPECT_EQ(save::DecodeGame(c.bytes, &why), nullptr) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
    }
}

TEST(SaveUntrustedInput, TruncatedFilesNeverCrash) {
    auto g = MakeLateRunGame(3, 2, 1);
    std::string bytes = Encode(*g);
    int rejected = 0;
    // Tries every shorter length, beginning with zero bytes, which is a valid record made by the
    // constructor.
    for (size_t n = 0; n < bytes.size(); ++n) {
        auto back = save::DecodeGame(std::string_view(bytes).substr(0, n));
        if (!back) ++rejected;
    }
    // A cut at a top-level field boundary is a shorter but valid message; any cut
    // inside a nested message (almost all of them) is refused.
    EXPECT_GT(rejected, int(bytes.size()) * 9 / 10);
    // Cutting inside the first chapter is always refused.
    size_t chapterStart = bytes.find(Bytes({0x2A}), 20);
    // 2A is 5 * 8 + 2, the tag of the chapter list, searched for from offset 20 on. A cut 40 bytes
    // after it leaves less than the chapter's announced length.
    ASSERT_NE(chapterStart, std::string::npos);
    EXPECT_EQ(save::DecodeGame(std::string_view(bytes).substr(0, chapterStart + 40)), nullptr);
}

TEST(SaveUntrustedInput, BitFlipsNeverCrashAndRecordsStayWritable) {
    auto g = MakeLateRunGame(1, 1, 0);
    std::string bytes = Encode(*g);
    // The untouched bytes must decode, so that every refusal counted below is caused by a flipped
    // bit.
    ASSERT_TRUE(save::DecodeGame(bytes));
    int decoded = 0, rejected = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Each byte costs eight decodes, so the running time grows with the square of the record's
        // size and a small game is used.
        for (int bit = 0; bit < 8; ++bit) {
            std::string flipped = bytes;
            // The exclusive or changes exactly one bit, and the unsigned cast keeps bytes above
            // 127 from being sign-extended first.
            flipped[i] = char(uint8_t(flipped[i]) ^ (1u << bit));
            auto back = save::DecodeGame(flipped);
            if (back) {
                // A flip inside a plain value gives a different but valid record, so acceptance is
                // normal. Writing it and asking for its current room exercises references, indices
                // and positions that came from damaged bytes.
                ++decoded;
                // Whatever was accepted can be written again.
                (void)save::EncodeGame(*back);
                (void)back->curRoom();
            } else {
                ++rejected;
            }
        }
    }
    // Only some refusals are required, because how many flips stay readable depends on the
    // contents of the record.
    EXPECT_GT(rejected, 0);
    EXPECT_EQ(decoded + rejected, int(bytes.size()) * 8);
}

}  // namespace
