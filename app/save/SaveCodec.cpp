/*
 * Turns a Game into one record of nested numbered fields, in a single pass that starts at GameBody
 * and goes down through hero, chapters, rooms and random streams. Shared objects go through Ref,
 * which writes the contents at the first meeting and a number after that, so the loops between
 * rooms and chapters, or streams and their parents, come to an end. Subclasses are marked by a
 * message under a field number of their own, written before the fields of the base. A null list
 * element is noted in error and the pass goes on; EncodeGame then returns nothing. Each record
 * needs a fresh Encoder.
 */
#include "app/save/SaveCodec.h"

#include <limits>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "app/Game.h"
#include "app/save/SaveFields.h"
#include "app/save/SaveWire.h"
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
#include "framework/gameplay/random/BreakableRandom.h"
#include "framework/gameplay/random/ChapterRandom.h"
#include "framework/gameplay/random/ChestSilverEntityPool.h"
#include "framework/gameplay/random/GameRandom.h"
#include "framework/gameplay/random/ItemEntityRandom.h"
#include "framework/gameplay/random/RoomRandom.h"
#include "framework/gameplay/random/RoomStreams.h"
#include "framework/random/EntityPool.h"
#include "framework/random/TamblRandom.h"
#include "monsters/MonsterData.h"

namespace Tamble::save {

using framework::FixedStat;
using framework::FluidStat;
using framework::StatBase;
using namespace field;

namespace {

// ---------------------------------------------------------------- dates

constexpr int64_t kTicksPerMs = 10'000;
// Room for a late run's record (about 50 kB), so that its buffer is not grown and moved on the way.
constexpr size_t kRecordReserve = 64 * 1024;
// Midnight at the start of year 1, on the same scale as ToMs. WriteDateTime treats this and
// anything earlier as the smallest time.
const int64_t kMinMs = DaysFromCivil(1, 1, 1) * kMsPerDay;
const int64_t kMaxMs = (DaysFromCivil(9999, 12, 31) + 1) * kMsPerDay - 1;

// Writes a time as a count and a unit, choosing the coarsest unit that loses nothing: 7'200'000 ms
// becomes 2 with unit 1 (hours), 90'000 ms becomes 90 with unit 3 (seconds). Negative times work
// the same way, since the remainder of an exact multiple is 0 whatever the sign.
void WriteDateTime(WireWriter& w, const engine::DateTime& t) {
    int64_t ms = ToMs(t);
    if (ms <= kMinMs) {
        // The count -1 alone does not mark the smallest time: with unit 0 it is one day before
        // zero. Unit 15 makes the difference.
        w.SInt64Always(date::kCount, -1);  // the smallest date and time
        w.Int32(date::kUnit, 15);
        return;
    }
    int64_t count = ms;
    int unit = 4;  // milliseconds
    // The tests must run from the day down: a whole day also divides by the hour, the minute and
    // the second, so a finer test placed first would win.
    if (ms % kMsPerDay == 0) {
        count = ms / kMsPerDay, unit = 0;
    } else if (ms % 3'600'000 == 0) {
        count = ms / 3'600'000, unit = 1;
    } else if (ms % 60'000 == 0) {
        count = ms / 60'000, unit = 2;
    } else if (ms % 1000 == 0) {
        count = ms / 1000, unit = 3;
    }
    // A time of exactly 0 passes the first test as whole days, and its count is left out.
    if (count != 0) w.SInt64Always(date::kCount, count);
    w.Int32(date::kUnit, unit);
}

// ---------------------------------------------------------------- writer

// The keys of the objects a record has met, by address: open addressing, since a late run meets a few
// thousand objects and looks each one up at every reference.
class KeyMap {
public:
    // The key `id` has, or 0 after giving it `key`.
    int32_t FindOrAdd(const void* id, int32_t key) {
        // Grown before the search, so that SlotOf finds a free slot to end its probing and the
        // first call does not meet an empty table. At most half the slots fill: with 1024 slots
        // 512 objects fit, and the next call doubles the table.
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        size_t i = SlotOf(id);
        if (slots_[i].id) return slots_[i].key;
        slots_[i] = {id, key};
        ++count_;
        return 0;
    }

private:
    // A null id marks a free slot, so null cannot be looked up; Ref turns nulls away before they
    // get here.
    struct Slot {
        const void* id = nullptr;
        int32_t key = 0;
    };
    size_t SlotOf(const void* id) const {
        // The mask works as a remainder only because the size is a power of two: 1024 at first,
        // then doubled each time.
        const size_t mask = slots_.size() - 1;
        // Objects are aligned, so the low bits of their addresses hardly differ. The
        // multiplication carries the differences upward, and the bits from 32 up pick the slot.
        // From there the search steps on one slot at a time, wrapping at the end.
        const uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(id)) * 0x9E3779B97F4A7C15ull;
        size_t i = static_cast<size_t>(h >> 32) & mask;
        while (slots_[i].id && slots_[i].id != id) i = (i + 1) & mask;
        return i;
    }
    // A slot's place depends on the size of the table, so the entries are placed anew instead of
    // copied across. Their keys stay as they were.
    void Grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
        for (const Slot& s : old)
            if (s.id) slots_[SlotOf(s.id)] = s;
    }

    std::vector<Slot> slots_;
    size_t count_ = 0;
};

// Walks the object graph and writes as it goes. Objects are told apart by address, so the game
// must not change or free any during the pass. They are numbered in the order met: moving a call
// within a body changes the keys in the record.
class Encoder {
public:
    WireWriter w;
    std::string error;

    // Keeps the first reason and does not stop the walk: the caller leaves its own body, the outer
    // ones carry on, and EncodeGame throws the finished record away.
    void Fail(const char* why) {
        if (error.empty()) error = why;
    }

    // A shared reference: the key of an object met before, or a new key and the object.
    template <class T, class Body>
    void Ref(int field, const T* obj, Body&& body) {
        // Null writes nothing, so a null reference shows in the record as a missing field.
        if (!obj) return;
        const void* id;
        // One object can be held through pointers to different bases, whose addresses may differ.
        // dynamic_cast to void gives the start of the whole object, so it gets a single key.
        if constexpr (std::is_polymorphic_v<T>)
            id = dynamic_cast<const void*>(obj);
        else
            id = obj;
        w.Message(field, [&] {
            // Added before the contents: references back to it use the key.
            if (const int32_t known = keys_.FindOrAdd(id, nextKey_)) {
                w.Int32Always(ref::kKnownKey, known);
                return;
            }
            // The number FindOrAdd has just stored. It must move on before body runs, since nested
            // objects take theirs from it. With a hero present, the hero gets 1, then its clothes
            // 2 and its weapon 3 if both are there and distinct; a later reference to that weapon
            // holds only the known key 3.
            const int32_t key = nextKey_++;
            w.Int32Always(ref::kNewKey, key);
            w.Message(ref::kObject, [&] { body(*obj); });
        });
    }

    void VecField(int field, Vec v) {
        w.Message(field, [&] {
            w.Int32(vec::kX, v.X);
            w.Int32(vec::kY, v.Y);
        });
    }

    // Written in place without a key, so a stat reached twice would be written twice.
    void Stat(int field, const StatBase* s) {
        if (!s) return;
        w.Message(field, [&] { StatBody(*s); });
    }

    // The message for the kind comes first, then the base value and the bonuses that both kinds
    // share. A fixed stat adds nothing of its own, so an empty message is its mark; a stat of
    // neither kind gets no mark.
    void StatBody(const StatBase& s) {
        if (auto* f = dynamic_cast<const FluidStat*>(&s)) {
            w.Message(statBase::kFluid, [&] {
                w.Int32(fluidStat::kCurrent, f->mCurrent());
                w.Bool(fluidStat::kCanOverflow, f->canOverflow());
                w.Int32(fluidStat::kBaseMax, f->baseMax());
            });
        } else if (dynamic_cast<const FixedStat*>(&s)) {
            w.Message(statBase::kFixed, [] {});
        }
        w.Int32(statBase::kBase, s._base());
        for (const auto& entry : s._bonuses()) {
            w.Message(statBase::kBonus, [&] {
                w.Int64Always(statBonus::kKey, entry.first);
                w.Int32Always(statBonus::kValue, entry.second);
            });
        }
    }

    void ItemBody(const ItemData& i) {
        w.UInt32(item::kTableID, i.tableID());
        w.Float(item::kPosX, i.PosX());
        w.Float(item::kPosY, i.PosY());
        w.Float(item::kPosZ, i.PosZ());
        w.Bool(item::kSellingGoods, i.sellingGoods);
        Stat(item::kEnergy, i.energy.get());
        Stat(item::kDurability, i.durability.get());
        w.Int32(item::kChestKeyType, i.chestKeyType);
        w.Int32(item::kKillNum, i.killNum);
        w.Int32(item::kUseCount, i.useCount);
        w.Bool(item::kEverPickedUp, i.everPickedUp);
        w.Int32(item::kRandomDiscountFlag, i.randomDiscountFlag);
        w.Int32(item::kTmpIntVal, i.tmpIntVal);
        w.Int32(item::kUniquteId, i.UniquteId);
        w.Float(item::kTmpFloatVal0, i.tmpFloatVal0);
        w.Float(item::kTmpFloatVal1, i.tmpFloatVal1);
        w.Int32(item::kTmpIntVal1, i.tmpIntVal1);
    }

    // Items go by key wherever they are held, so one shared by two holders is written once and
    // stays one object in the record.
    void Item(int field, const std::shared_ptr<ItemData>& i) {
        Ref(field, i.get(), [&](const ItemData& x) { ItemBody(x); });
    }

    template <class T, class F>
    void RefList(int field, const std::vector<std::shared_ptr<T>>& list, F&& body) {
        for (const auto& e : list) {
            if (!e) {
                // Ref would write nothing for a null, and the elements after it would move up a
                // place unnoticed, so the record is given up instead.
                Fail("a list holds an absent element");
                return;
            }
            Ref(field, e.get(), body);
        }
    }

    // Each dictionary entry becomes a message with its key and then its ids in list order. An
    // entry with an empty list still gets its message, so the key is not lost.
    void PoolManagerBody(const ItemPoolManager& p) {
        for (const auto& entry : p.equipPoolDic) {
            w.Message(itemPool::kEquipPoolDic, [&] {
                w.UInt32Always(idList::kKey, entry.first);
                for (uint32_t id : entry.second) w.UInt32Always(idList::kId, id);
            });
        }
        w.Int32(itemPool::kEquipDropCount, p.equipDropCount);
        for (const auto& entry : p.chapterToItemSliceList) {
            w.Message(itemPool::kChapterToItemSliceList, [&] {
                w.Int32Always(idList::kKey, entry.first);
                for (uint32_t id : entry.second) w.UInt32Always(idList::kId, id);
            });
        }
        for (uint32_t id : p.cardItemPool) w.UInt32Always(itemPool::kCardItemPool, id);
        for (uint32_t id : p.skillCardItemPool) w.UInt32Always(itemPool::kSkillCardItemPool, id);
    }

    void HeroBody(const HeroData& h) {
        Stat(hero::kHp, h.hp());
        Stat(hero::kArmour, h.armour());
        Stat(hero::kAtk, h.atk());
        Stat(hero::kDef, h.def());
        Stat(hero::kCrit, h.crit());
        Item(hero::kClothesData, h.clothesData);
        Item(hero::kWeaponData, h.weaponData);
        Stat(hero::kCritDamage, h.crit_damage());
        w.Int32(hero::kCoin, h.coin());
        w.Int32(hero::kGreenCrystal, h.greenCrystal);
        w.Int32(hero::kBomb, h.bomb);
        Stat(hero::kLuck, h.luck());
        Item(hero::kActiveItem, h.activeItem());
        RefList(hero::kPassiveItemList, h.passiveItemList, [&](const ItemData& x) { ItemBody(x); });
        Item(hero::kTrinket, h.trinket);
        // Written in place without a key, unlike the items around it; a hero without a manager
        // leaves the field out.
        if (h.itemPoolManager)
            w.Message(hero::kItemPoolManager, [&] { PoolManagerBody(*h.itemPoolManager); });
        w.Int32(hero::kAdsRebornCount, h.adsRebornCount);
        w.Int32(hero::kGoldRebornCount, h.goldRebornCount);
        w.Int32(hero::kShopAdsDropCount, h.shopAdsDropCount);
        w.Bool(hero::kDead, h.dead);
        Item(hero::kCard, h.card);
        w.Int32(hero::kEmptyChargeUseActiveItemCount, h.emptyChargeUseActiveItemCount);
        w.Int32(hero::kItemMachineSuccessRateBonus, h.itemMachineSuccessRateBonus);
        for (const auto& name : h.showBossNameList) w.StringAlways(hero::kShowBossNameList, name);
        w.UInt32(hero::kHeroId, h.heroId);
    }

    // Monster and pet records keep the four fixed stats under the same field numbers.
    void FourStats(const AvatarData& a) {
        Stat(creature::kAtk, a.atk());
        Stat(creature::kDef, a.def());
        Stat(creature::kCrit, a.crit());
        Stat(creature::kCritDamage, a.crit_damage());
    }

    // Picks the message by the object's real class, whatever pointer it came through. An avatar
    // that is neither hero nor monster writes nothing here, though Ref still gives it a key and an
    // empty object.
    void AvatarBody(const AvatarData& a) {
        if (auto* h = dynamic_cast<const HeroData*>(&a)) {
            w.Message(avatar::kHero, [&] { HeroBody(*h); });
        } else if (auto* m = dynamic_cast<const MonsterData*>(&a)) {
            w.Message(avatar::kMonster, [&] {
                Stat(creature::kHp, m->hp.get());
                FourStats(*m);
                w.Int32(creature::kMaxHp, m->maxHp);
            });
        }
    }

    void BreakableBody(const ItemBreakableData& b) {
        w.String(breakable::kId, b.id);
        w.Float(breakable::kPosX, b.PosX());
        w.Float(breakable::kPosY, b.PosY());
        w.Float(breakable::kPosZ, b.PosZ());
        w.Float(breakable::kScaleX, b.scaleX());
        w.Float(breakable::kScaleY, b.scaleY());
        w.Float(breakable::kScaleZ, b.scaleZ());
        w.Int32(breakable::kRandIndex, b.randIndex);
    }

    void RoomBody(const Room& r) {
        // The room supplies its own field number, and the empty message under it records the
        // room's class.
        w.Message(r.saveSubtype(), [] {});
        VecField(room::kPos, r.pos);
        w.Int32(room::kRoomID, r.roomID);
        // Locked into a local so that the chapter stays alive while it is written. If it is
        // already gone, owner is null and the field is left out.
        std::shared_ptr<Chapter> owner = r.chapter.lock();
        // Chapters in the game's list are written without a key, so the first room that links back
        // finds its chapter unknown and writes it once more, inside the room. This does not
        // circle, because the grid got its key before its rooms were written. Later rooms of the
        // chapter write the chapter's key alone.
        Ref(room::kChapter, owner.get(), [&](const Chapter& c) { ChapterBody(c); });
        w.Int32(room::kDifficulty, r.difficulty);
        w.Int64(room::kSceneID, r.sceneID());
        w.Bool(room::kPassed, r.passed);
        w.Bool(room::kViewable, r.viewable);
        w.Bool(room::kPrePassed, r.pre_passed);
        RefList(room::kItemDataList, r.itemDataList, [&](const ItemData& x) { ItemBody(x); });
        w.Bool(room::kEntered, r.entered);
        w.Bool(room::kLocked, r.locked);
        RefList(room::kBreakableDataList, r.breakableDataList,
                [&](const ItemBreakableData& x) { BreakableBody(x); });
        w.Int32(room::kHeroHurtCount, r.heroHurtCount);
        for (Vec v : r.blockGateList) VecField(room::kBlockGateList, v);
        w.Int32(room::kHotWaxHurtCount, r.hotWaxHurtCount);
        w.Int32(room::kDifficult, r.difficult);
        w.Bool(room::kBTrigger, r.bTrigger);
    }

    void GridBody(const Chapter::RoomGrid& g) {
        w.Int32(roomGrid::kWidth, g.mWidth);
        for (const auto& room : g.mValues) {
            if (!room) {
                // Cells are written in order without an index, so skipping an absent one would
                // shift the ones after it.
                Fail("a room grid holds an absent cell");
                return;
            }
            Ref(roomGrid::kValues, room.get(), [&](const Room& x) { RoomBody(x); });
        }
    }

    // The grid goes first, so a start room that is also a cell is known by the time it is reached
    // at the end. In the copy written from within the grid's first room, a start room that has not
    // been met yet is written there, and its own cell later holds just the key.
    void ChapterBody(const Chapter& c) {
        Ref(chapter::kRoomArray, c.roomArray.get(), [&](const Chapter::RoomGrid& g) { GridBody(g); });
        w.Int32(chapter::kChapterID, c._chapterID);
        w.Int32(chapter::kRoomCount, c.roomCount);
        Ref(chapter::kStartRoom, c._startRoom.get(), [&](const Room& x) { RoomBody(x); });
        w.Int32(chapter::kDifficulty, c._difficulty);
    }

    // ---- the random stream tree ----

    template <class T>
    void RandomRef(int field, const std::shared_ptr<T>& r) {
        // The cast gives the stream classes one shared body, RandomBody, which finds the real
        // class again. Since Ref goes by the whole object's address, a stream met here as a child
        // and elsewhere as a parent has one key.
        Ref(field, static_cast<const framework::BaseRandom*>(r.get()),
            [&](const framework::BaseRandom& x) { RandomBody(x); });
    }

    // Lists of streams whose class is its own root in the file.
    template <class T, class Body>
    void OwnRootList(int field, const std::shared_ptr<framework::EntityList<std::shared_ptr<T>>>& list,
                     Body&& elementBody) {
        // RandomBody handles lists of ids but has no branch for lists of streams, so these are
        // written here: the list gets a key and keeps its elements and curIndex, with no step or
        // seed. elementBody must write the element's own reference.
        Ref(field, list.get(), [&](const framework::EntityList<std::shared_ptr<T>>& l) {
            for (const auto& e : l.listEntityPool) {
                if (!e) {
                    Fail("a list holds an absent element");
                    return;
                }
                elementBody(e);
            }
            w.Int32(ownRootList::kCurIndex, l.curIndex);
        });
    }

    // Compares the exact class, where dynamic_cast would also accept subclasses. A class not named
    // here, the plain RoomRandom included, gives 0, and RoomRandomBody then writes no mark. A new
    // kind of room stream needs a line here to be told apart in the record.
    static int RoomStreamSubtype(const framework::RoomRandom& r) {
        const std::type_info& t = typeid(r);
        if (t == typeid(framework::NormalRoomRandom)) return roomRandom::kNormal;
        if (t == typeid(framework::ShopRoomRandom)) return roomRandom::kShop;
        if (t == typeid(framework::TreasureRoomRandom)) return roomRandom::kTreasure;
        if (t == typeid(BossRoomRandom)) return roomRandom::kBoss;
        if (t == typeid(StartRoomRandom)) return roomRandom::kStart;
        if (t == typeid(framework::HideRoomRandom)) return roomRandom::kHide;
        if (t == typeid(framework::HotWaxRoomRandom)) return roomRandom::kHotWax;
        if (t == typeid(BossChallengeRoomRandom)) return roomRandom::kBossChallenge;
        if (t == typeid(framework::GambleRoomRandom)) return roomRandom::kGamble;
        if (t == typeid(ChallengeRoomRandom)) return roomRandom::kChallenge;
        return 0;
    }

    // Exact class again. A 0 leaves the machine message in ItemEntityBody empty: the record still
    // says that it is a machine, but not which kind.
    static int MachineSubtype(const framework::MachineEntityRandom& m) {
        const std::type_info& t = typeid(m);
        if (t == typeid(framework::CoinMachinEntityRandom)) return machineRandom::kCoin;
        if (t == typeid(framework::HeartMachineEntityRandom)) return machineRandom::kHeart;
        if (t == typeid(framework::GreenCrystalMachineEntityRandom)) return machineRandom::kGreenCrystal;
        if (t == typeid(BombMachineEntityRandom)) return machineRandom::kBomb;
        return 0;
    }

    // An absent pool is simply left out by RandomRef, but an absent chapter stream fails the
    // record, since the list is written without indexes and a gap would not show.
    void GameRandomBody(const framework::GameRandom& g) {
        for (const auto& c : g.listChapter) {
            if (!c) {
                Fail("a list holds an absent element");
                return;
            }
            RandomRef(gameRandom::kListChapter, c);
        }
        RandomRef(gameRandom::kShopEntityPool, g.shopEntityPool);
        RandomRef(gameRandom::kBossRoomEntityPool, g.bossRoomEntityPool);
        RandomRef(gameRandom::kHideRoomEntityPool, g.hideRoomEntityPool);
        RandomRef(gameRandom::kHotWaxRoomEntityPool, g.hotWaxRoomEntityPool);
        RandomRef(gameRandom::kAllItemPool, g.AllItemPool);
        RandomRef(gameRandom::kTresureEntityPool, g.tresureEntityPool);
        // Its own root: nothing of it is saved but its presence.
        Ref(gameRandom::kChestSilverEntityPool, g.ChestSilverEntityPool.get(),
            [](const ChestSilverEntityPool&) {});
        RandomRef(gameRandom::kChestGoldEntityPool, g.ChestGoldEntityPool);
        RandomRef(gameRandom::kMachineCoinEntityPool, g.MachineCoinEntityPool);
        RandomRef(gameRandom::kMachineHeartEntityPool, g.MachineHeartEntityPool);
        RandomRef(gameRandom::kMachineGreenCrystalEntityPool, g.MachineGreenCrystalEntityPool);
        RandomRef(gameRandom::kMachineBombEntityPool, g.MachineBombEntityPool);
        RandomRef(gameRandom::kBossChallengeEntityPool, g.BossChallengeEntityPool);
        RandomRef(gameRandom::kChallengeEntityPool, g.ChallengeEntityPool);
        RandomRef(gameRandom::kTrinketEntityPool, g.TrinketEntityPool);
        RandomRef(gameRandom::kActiveEntityPool, g.ActiveEntityPool);
        RandomRef(gameRandom::kPassiveEntityPool, g.PassiveEntityPool);
        RandomRef(gameRandom::kWeaponEntityPool, g.WeaponEntityPool);
        for (uint32_t id : g.ExpectItemGroup) w.UInt32Always(gameRandom::kExpectItemGroup, id);
    }

    void ChapterRandomBody(const ChapterRandom& c) {
        w.Int32(chapterRandom::kChapterIndex, c.chapterIndex);
        RandomRef(chapterRandom::kRoomRandom, c.roomRandom);
        RandomRef(chapterRandom::kSceneTableRandom, c.sceneTableRandom);
        for (const auto& r : c.listRoom) {
            if (!r) {
                Fail("a list holds an absent element");
                return;
            }
            RandomRef(chapterRandom::kListRoom, r);
        }
    }

    void RoomRandomBody(const framework::RoomRandom& r) {
        if (int sub = RoomStreamSubtype(r)) {
            w.Message(sub, [&] {
                // Among the room streams only the hot wax one adds a field of its own; the others
                // leave their message empty as a mark.
                if (auto* hw = dynamic_cast<const framework::HotWaxRoomRandom*>(&r))
                    RandomRef(hotWaxRoomRandom::kHotWaxRandom, hw->hotWaxRandom);
            });
        }
        w.Int32(roomRandom::kRoomId, r.roomId);
        w.Int32(roomRandom::kItemUniqueId, r.itemUniqueId);
        // How much is kept differs by list. Monster and consumable streams keep only their key and
        // presence, breakable ones also their uniqute, while item streams go through RandomRef and
        // so keep their step, seed and parent as well.
        OwnRootList(roomRandom::kMonsterEntityList, r.monsterEntityList,
                    [&](const std::shared_ptr<framework::MonsterRandom>& m) {
                        Ref(ownRootList::kEntity, m.get(), [](const framework::MonsterRandom&) {});
                    });
        OwnRootList(roomRandom::kConsumableEntityList, r.consumableEntityList,
                    [&](const std::shared_ptr<framework::ConsumableRandom>& c) {
                        Ref(ownRootList::kEntity, c.get(), [](const framework::ConsumableRandom&) {});
                    });
        OwnRootList(roomRandom::kItemEntityList, r.itemEntityList,
                    [&](const std::shared_ptr<framework::ItemEntityRandom>& i) {
                        RandomRef(ownRootList::kEntity, i);
                    });
        RandomRef(roomRandom::kMonsterGroupRandom, r.monsterGroupRandom);
        OwnRootList(roomRandom::kBreakableEntityList, r.breakableEntityList,
                    [&](const std::shared_ptr<BreakableRandom>& b) {
                        Ref(ownRootList::kEntity, b.get(),
                            [&](const BreakableRandom& x) { w.Int32(breakableRandom::kUniqute, x.uniqute); });
                    });
    }

    void ItemEntityBody(const framework::ItemEntityRandom& i) {
        if (auto* m = dynamic_cast<const framework::MachineEntityRandom*>(&i)) {
            // Two marks, one inside the other: the outer says that the stream is a machine, the
            // inner which kind. The fields common to item streams follow outside both.
            w.Message(itemEntityRandom::kMachine, [&] {
                if (int sub = MachineSubtype(*m)) w.Message(sub, [] {});
            });
        }
        w.Bool(itemEntityRandom::kOwnerIsRoom, i.OwnerIsRoom);
        w.Int32(itemEntityRandom::kDoWrolkNumber, i.DoWrolkNumber);
        w.Int32(itemEntityRandom::kUniqueId, i.uniqueId);
    }

    // Goes down one message per class level and writes the base's step and seed last. A
    // HotWaxRoomRandom opens kTambl, then kRoomRandom, then the hot wax message with its
    // hotWaxRandom; the room fields follow in kRoomRandom, the parent in kTambl, and step and seed
    // outside both. A stream that fits neither branch keeps step and seed alone.
    void RandomBody(const framework::BaseRandom& r) {
        if (auto* pool = dynamic_cast<const framework::EntityList<uint32_t>*>(&r)) {
            w.Message(random::kEntityList, [&] {
                // An EntityPool is an id list with ExpectIndex added, so its message sits inside
                // the list's; a plain list goes without it.
                if (auto* ep = dynamic_cast<const framework::EntityPool*>(pool))
                    w.Message(entityList::kEntityPool,
                              [&] { w.Int32(entityPool::kExpectIndex, ep->ExpectIndex); });
                for (uint32_t id : pool->listEntityPool) w.UInt32Always(entityList::kEntity, id);
                w.Int32(entityList::kCurIndex, pool->curIndex);
            });
        } else if (auto* t = dynamic_cast<const framework::TamblRandom*>(&r)) {
            w.Message(random::kTambl, [&] {
                if (auto* g = dynamic_cast<const framework::GameRandom*>(t))
                    w.Message(tambl::kGameRandom, [&] { GameRandomBody(*g); });
                else if (auto* c = dynamic_cast<const ChapterRandom*>(t))
                    w.Message(tambl::kChapterRandom, [&] { ChapterRandomBody(*c); });
                else if (auto* rr = dynamic_cast<const framework::RoomRandom*>(t))
                    w.Message(tambl::kRoomRandom, [&] { RoomRandomBody(*rr); });
                else if (auto* ie = dynamic_cast<const framework::ItemEntityRandom*>(t))
                    w.Message(tambl::kItemEntityRandom, [&] { ItemEntityBody(*ie); });
                // When the parent is the stream that led here, this is just its key. A parent
                // first met through a child is written in full at this point, and the child's key,
                // already given, stops the way back down.
                Ref(tambl::kParent, static_cast<const framework::BaseRandom*>(t->parent),
                    [&](const framework::BaseRandom& p) { RandomBody(p); });
            });
        }
        w.Int32(random::kStep, r.step);
        w.Int32(random::kSeed, r.seed);
    }

    void SliceBody(const ItemSliceData& s) {
        w.UInt32(slice::kId, s.id);
        w.Int32(slice::kCount, s.count);
        w.Bool(slice::kBUnlock, s.bUnlock);
    }

    void CharLevelBody(const CharLevelData& c) {
        w.UInt32(charLevel::kId, c.id);
        w.Int32(charLevel::kLevel, c.level);
    }

    void AchievementBody(const AchievementData& a) {
        for (int32_t v : a.Achievement) w.Int32Always(achievement::kAchievement, v);
        for (uint32_t v : a.UnlockAchievementId) w.UInt32Always(achievement::kUnlockAchievementId, v);
        for (uint32_t v : a.curUnlockAchievementId) w.UInt32Always(achievement::kCurUnlockAchievementId, v);
        for (uint32_t v : a.curUnlockItemId) w.UInt32Always(achievement::kCurUnlockItemId, v);
        for (const auto& s : a.itemSliceDataList) {
            if (!s) {
                Fail("a list holds an absent element");
                return;
            }
            // Written in place, where the game's own slice list uses Ref. A slice held by both
            // lists is therefore written twice, and gets no key from this one.
            w.Message(achievement::kItemSliceDataList, [&] { SliceBody(*s); });
        }
        w.Int32(achievement::kOrgionUnlockItemSliceCount, a.orgionUnlockItemSliceCount);
        w.Int32(achievement::kOrgionUnlockAchievementCount, a.orgionUnlockAchievementCount);
        for (uint32_t v : a.AchievementAward) w.UInt32Always(achievement::kAchievementAward, v);
        w.Int32(achievement::kCurGameGetPassiveNumber, a.CurGameGetPassiveNumber);
        w.Int32(achievement::kCurGameGetHurtByTouch, a.CurGameGetHurtByTouch);
        w.Int32(achievement::kCurGameUseActiveItemNumber, a.CurGameUseActiveItemNumber);
        w.Int32(achievement::kCurGameAttack, a.CurGameAttack);
        w.Int32(achievement::kCurGameDropGoaldHeart, a.CurGameDropGoaldHeart);
    }

    // The root of the record. It has no key of its own, as no body below refers back to the game.
    void GameBody(const Game& g) {
        w.Message(game::kSaveTime, [&] { WriteDateTime(w, g.saveTime); });
        // Passed as AvatarData, so the hero's fields end up inside an avatar record, under the
        // message AvatarBody picks for a hero.
        Ref(game::kHeroData, static_cast<const AvatarData*>(g.heroData.get()),
            [&](const AvatarData& a) { AvatarBody(a); });
        VecField(game::kCurPos, g.curPos);
        w.Int32(game::kCurChapterIndex, g.curChapterIndex);
        for (const auto& c : g.chapterList) {
            if (!c) {
                Fail("a list holds an absent element");
                return;
            }
            // In place and without a key, which is why a room's first link back writes the chapter
            // again.
            w.Message(game::kChapterList, [&] { ChapterBody(*c); });
        }
        w.Int32(game::kGold, g.gold());
        RefList(game::kItemSliceDataList, g.itemSliceDataList, [&](const ItemSliceData& s) { SliceBody(s); });
        RefList(game::kCharLevelDataList, g.charLevelDataList,
                [&](const CharLevelData& c) { CharLevelBody(c); });
        w.Bool(game::kPickUpFirstGreenCrystal, g.pickUpFirstGreenCrystal);
        w.Int32(game::kPassGameCount, g.passGameCount);
        w.Int32(game::kTryCount, g.tryCount);
        w.Int32(game::kFailedCount, g.failedCount);
        RefList(game::kPetLevelDataList, g.petLevelDataList,
                [&](const CharLevelData& c) { CharLevelBody(c); });
        w.Int32(game::kCurPetID, g.curPetID);
        // A pet uses the field numbers of a monster record but has no kMaxHp. It is written in
        // place, with neither a key nor an avatar message around it.
        if (const PetData* p = g.petData.get()) {
            w.Message(game::kPetData, [&] {
                Stat(creature::kHp, p->hp.get());
                FourStats(*p);
            });
        }
        RandomRef(game::kGameRandom, g.gameRandom);
        RefList(game::kAttrNodeDataList, g.attrNodeDataList, [&](const AttrNodeData& n) {
            w.Int32(attrNode::kId, n.id);
            w.Int32(attrNode::kLev, n.lev);
        });
        Ref(game::kPlayDataStatistics, g.playDataStatistics.get(), [&](const PlayDataStatistics& s) {
            w.Int64(playStatistics::kGameTime, s.gameTime);
            w.Int64(playStatistics::kKillEnemyCnt, s.killEnemyCnt);
            w.Int32(playStatistics::kOpenChestCnt, s.openChestCnt);
            w.Int32(playStatistics::kCleanRoomCnt, s.cleanRoomCnt);
            w.Int32(playStatistics::kCleanSpecialRoomCnt, s.cleanSpecialRoomCnt);
        });
        w.Int32(game::kTalentCost, g.talentCost);
        w.String(game::kLastDailyAwardTime, g.lastDailyAwardTime);
        w.Int32(game::kDailyAwardCnt, g.dailyAwardCnt);
        w.String(game::kGameLogicVersion, g.gameLogicVersion);
        w.Int64(game::kGuiderState, g.guiderState);
        w.Bool(game::kLockBomb, g.lockBomb);
        Ref(game::kAchievementData, g.achievementData.get(),
            [&](const AchievementData& a) { AchievementBody(a); });
        w.Bool(game::kHasFreeRebornCard, g.HasFreeRebornCard);
        w.String(game::kLastAd2GoldTime, g.lastAd2GoldTime);
        w.Int32(game::kTodayAd2GoldCnt, g.todayAd2GoldCnt);
        w.Bool(game::kEverGoComment, g.everGoComment);
        w.String(game::kExtensionData1, g.ExtensionData1);
        w.String(game::kExtensionData2, g.ExtensionData2);
    }

private:
    KeyMap keys_;  // lookup only; keys come from the counter
    // Starts at 1 because FindOrAdd answers 0 for an object it had not met.
    int32_t nextKey_ = 1;
};

}  // namespace

// Gives the record, or nothing when the walk noted a failure; a partial record is not returned.
// error may be null, and it is left untouched on success.
std::optional<std::string> EncodeGame(const Game& game, std::string* error) {
    Encoder e;
    e.w.Reserve(kRecordReserve);
    e.GameBody(game);
    if (!e.error.empty()) {
        if (error) *error = e.error;
        return std::nullopt;
    }
    return e.w.Take();
}

// The same bytes that stand inside the game's kSaveTime message, without the field around them.
std::string EncodeDateTimeBody(const engine::DateTime& t) {
    WireWriter w;
    WriteDateTime(w, t);
    return w.Take();
}

// Sets the year alone and leaves the other parts to DateTime's defaults.
engine::DateTime MinDateTime() {
    engine::DateTime t;
    t.year = 1;
    return t;
}

}  // namespace Tamble::save
