// Reading the save file: the file is untrusted, so every step checks wire
// types, nesting depth, reference keys and the classes they name, and a
// failure anywhere gives no record.
#include <algorithm>
#include <limits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "app/Game.h"
#include "app/save/SaveCodec.h"
#include "app/save/SaveFields.h"
#include "app/save/SaveWire.h"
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
#include "framework/gameplay/random/BreakableRandom.h"
#include "framework/gameplay/random/ChestSilverEntityPool.h"
#include "framework/gameplay/random/RoomStreams.h"
#include "framework/gameplay/random/GameRandom.h"
#include "framework/gameplay/random/ItemEntityRandom.h"
#include "framework/gameplay/random/RoomRandom.h"
#include "framework/random/EntityPool.h"
#include "framework/random/TamblRandom.h"
#include "monsters/MonsterData.h"

namespace Tamble::save {

using framework::FixedStat;
using framework::FluidStat;
using framework::StatBase;
using namespace field;

namespace {

// Kinds of objects that can stand under a reference key.
enum class Kind {
    // Objects under a key are kept as void pointers, so this value is the only record of the type
    // they were stored as. Ref casts back on the strength of it alone, which means a kind has to
    // stay paired with one Root type at all Ref calls that use it.
    Avatar,
    Item,
    Chapter,
    Grid,
    Room,
    Breakable,
    Slice,
    // Shared by the character level list and the pet level list of the record, since both hold
    // CharLevelData. A key first seen in one of those lists can therefore be named in the other.
    CharLevel,
    AttrNode,
    Stats,
    Achievement,
    // Covers the streams that are read through a BaseRandom pointer, whatever their real class.
    // The kind check says nothing about the exact class here, so RandomInto tests that afterwards
    // with a dynamic cast.
    Random,
    ChestSilver,
    // The list kinds are kept apart because each names a different EntityList instantiation. These
    // types are unrelated, and a static cast from one to another would be undefined behaviour.
    MonsterList,
    ConsumableList,
    ItemStreamList,
    BreakableList,
    MonsterStream,
    ConsumableStream,
    BreakableStream,
};

// One slot of the key table. It is appended as soon as a new key is read and gets its object
// later, so an entry passes through a state where the key exists but nothing stands behind it.
struct KeyEntry {
    // Holds the pointer as converted from shared_ptr<Root>. Casting void back is exact only for
    // that same Root, not for a base or derived class, which is why kind is compared first.
    std::shared_ptr<void> obj;
    Kind kind;
    // Stays false between the new key and its object message. A reference that arrives in that
    // gap, or to a key whose wrapper carried no object, is refused instead of yielding a null
    // pointer.
    bool registered = false;
};

// Holds the state of a single load: the key table, the nesting depth, the first error and the
// objects made. GameFill has to finish before Settle runs, because Settle checks and links what
// the fields left behind. The Fill methods write straight into their target, so after a failure
// the half-filled record has to be thrown away.
class Decoder {
public:
    explicit Decoder(const ReadLimits& limits) : limits_(limits) {}

    std::string error;
    // Needed because some links do not own their target: a room holds its chapter weakly and a
    // stream holds its parent by raw pointer. An object merged into more than once appears here
    // more than once, which only adds a reference count.
    std::vector<std::shared_ptr<void>> made;  // every object made, kept alive with the record

    // Returns false so that a caller can fail and leave in one statement. The first reason wins,
    // because outer levels may fail again while unwinding: a wrong wire type inside Want stays the
    // reported error even when the caller then adds "stream of another class".
    bool Fail(const char* why) {
        if (error.empty()) error = why;
        return false;
    }

    // Walks the fields of a message one level deeper.
    template <class F>
    bool Fields(Span msg, F&& onField) {
        // The count is raised before the test, so with maxDepth 64 the 64th nested call still runs
        // and the 65th fails. A reference costs two levels, one for the wrapper and one for the
        // object in it. The early return undoes the increment to keep the counter balanced.
        if (++depth_ > limits_.maxDepth) {
            --depth_;
            return Fail("nesting too deep");
        }
        FieldCursor c(msg);
        Field f;
        bool more = true;
        bool ok = true;
        while (ok) {
            // Two results come back from Next: false means the bytes cannot be parsed, while more
            // set to false means the message ended cleanly. An empty message is thus valid and
            // calls onField not once.
            if (!c.Next(f, more)) {
                ok = Fail("malformed message");
                break;
            }
            if (!more) break;
            // The callback stops the walk by returning false. Callbacks return true for field
            // numbers they do not know, so a file with extra fields still loads and those fields
            // are dropped.
            ok = onField(f);
        }
        // Reached on success and on failure alike. An exception from a callback skips it, but
        // DecodeGame then gives up the whole decoder, so the stale depth is not used again.
        --depth_;
        return ok;
    }

    // Has to come before any use of the field's value or bytes, because the wire type decides
    // which of them the field really carries.
    bool Want(const Field& f, int wireType) {
        if (f.wireType != wireType) return Fail("wrong wire type");
        return true;
    }

    // Scalars.
    bool I32(const Field& f, int32_t& v) { return Want(f, kVarint) && (v = f.AsInt32(), true); }
    // These readers write v only once the wire type matches, and the comma expression turns the
    // assignment into true. A field that is absent leaves the member at its earlier value, and one
    // that is repeated overwrites it, so the last one counts.
    bool U32(const Field& f, uint32_t& v) { return Want(f, kVarint) && (v = f.AsUInt32(), true); }
    bool I64(const Field& f, int64_t& v) { return Want(f, kVarint) && (v = f.AsInt64(), true); }
    bool B(const Field& f, bool& v) { return Want(f, kVarint) && (v = f.AsBool(), true); }
    bool F32(const Field& f, float& v) { return Want(f, kFixed32) && (v = f.AsFloat(), true); }
    bool Str(const Field& f, std::optional<std::string>& v) {
        return Want(f, kLength) && (v = f.AsString(), true);
    }

    // The number of the first derived-class field among `numbers`, 0 if none.
    template <class Pred>
    bool DerivedOf(Span msg, Pred isDerived, int& number, Span& body) {
        // Scans the whole message ahead of the real read, because the class must be known before
        // an object can be made and the derived field may stand anywhere among the others. The
        // bytes are not used up: the fill step walks the same message again.
        number = 0;
        return Fields(msg, [&](const Field& f) {
            if (!isDerived(f.number)) return true;
            if (!Want(f, kLength)) return false;
            // The same derived field may occur again, as merged messages allow, but two different
            // ones would ask for an object of two classes.
            if (number != 0 && number != f.number) return Fail("two derived classes in one message");
            number = f.number;
            // With a repeated field, body ends up as the last occurrence. The fill step still
            // visits the earlier ones, and its class checks catch one that does not fit the object
            // made.
            body = f.bytes;
            return true;
        });
    }

    // ---- shared references ----

    // Reads a reference wrapper into `slot`. `make` creates a new object for the
    // object message (or returns the slot's own object to merge into), `fill`
    // reads the message into it.
    template <class Root, class Make, class Fill>
    bool Ref(Span wrapper, Kind kind, std::shared_ptr<Root>& slot, Make&& make, Fill&& fill) {
        // Zero means that this wrapper has announced no new key, which works because keys start at
        // 1. A wrapper without any field succeeds and leaves slot as it was, so callers that need
        // an object must test for null themselves.
        int32_t newKey = 0;
        bool haveExisting = false;
        return Fields(wrapper, [&](const Field& f) {
            switch (f.number) {
                case ref::kKnownKey: {
                    if (!Want(f, kVarint)) return false;
                    if (newKey != 0) return Fail("key reference after a new key");
                    uint64_t k = f.varint;
                    // Keys count from 1 and the table from 0, so key 3 is keys_[2]. Testing for
                    // zero first keeps k - 1 from wrapping round to a huge index.
                    if (k == 0 || k > keys_.size()) return Fail("unknown reference key");
                    KeyEntry& e = keys_[size_t(k - 1)];
                    if (!e.registered) return Fail("reference to a key never registered");
                    // Guards the static cast below. Without it a key of an item, used where a room
                    // is expected, would give a Room pointer to an ItemData.
                    if (e.kind != kind) return Fail("reference to an object of another class");
                    slot = std::static_pointer_cast<Root>(e.obj);
                    haveExisting = true;
                    return true;
                }
                case ref::kNewKey: {
                    if (!Want(f, kVarint)) return false;
                    if (haveExisting || newKey != 0) return Fail("second key in one reference");
                    // Keys must arrive without gaps: with four entries in the table only key 5 is
                    // accepted. That lets a plain vector serve as the table and stops a file from
                    // asking for a huge index.
                    if (f.varint != keys_.size() + 1) return Fail("reference keys out of order");
                    // The place is taken before the object is read, so objects nested inside it
                    // get the following numbers. An outer object with key 5 has its first new
                    // inner object at key 6.
                    keys_.push_back(KeyEntry{nullptr, kind, false});
                    // The cast loses nothing, since each key takes up bytes of a file whose size
                    // DecodeGame has limited to the range of int.
                    newKey = int32_t(f.varint);
                    return true;
                }
                case ref::kObject: {
                    if (!Want(f, kLength)) return false;
                    if (haveExisting) return Fail("object after a key reference");
                    // make sees the message before anything is filled, because the class may
                    // depend on it. It may hand back the object already in slot, and then the
                    // fields read next are merged into it.
                    std::shared_ptr<Root> obj = make(f.bytes, slot);
                    if (!obj) return false;
                    if (newKey != 0) {
                        // The entry is looked up here and not held across fill. Reading the
                        // contents can append keys, and a vector that grows moves its elements and
                        // would leave this reference dangling.
                        KeyEntry& e = keys_[size_t(newKey - 1)];
                        if (e.registered) return Fail("object registered twice under one key");
                        // Registration comes before fill so that the contents can refer back to
                        // the object that holds them. A chapter's grid contains rooms, and those
                        // rooms name the chapter by key while it is still being read; registered
                        // later, such a key would be refused.
                        e.obj = obj;
                        e.registered = true;
                    }
                    made.push_back(obj);
                    // Set before fill, too, so a second object field in a wrapper without a new
                    // key finds this object in slot and can merge into it. Under a new key the
                    // second object fails on the registered test.
                    slot = obj;
                    return fill(f.bytes, *obj);
                }
                default:
                    return true;
            }
        });
    }

    // Object makers for classes without derived classes: merge into the slot's object.
    template <class T>
    static auto Plain() {
        // The message is ignored, as there is no class to choose. Reusing the slot's object keeps
        // the values its constructor set for fields that the file leaves out.
        return [](Span, std::shared_ptr<T>& slot) { return slot ? slot : std::make_shared<T>(); };
    }

    // Reads one element per call, since a repeated field brings its elements one at a time. The
    // local pointer starts empty, so an object message makes a new object, while a known key puts
    // an existing object into the list once more.
    template <class T, class Fill>
    bool RefList(Span wrapper, Kind kind, std::vector<std::shared_ptr<T>>& list, Fill&& fill) {
        std::shared_ptr<T> e;
        if (!Ref(wrapper, kind, e, Plain<T>(), fill)) return false;
        // An empty wrapper leaves e null without an error from Ref. Refusing it here means code
        // that walks the list later meets no null added by the file.
        if (!e) return Fail("absent list element");
        list.push_back(std::move(e));
        return true;
    }

    // ---- values ----

    bool VecBody(Span msg, Vec& v) {
        // A coordinate that the message lacks keeps the value v already had, so a position with
        // only X changes X alone.
        return Fields(msg, [&](const Field& f) {
            switch (f.number) {
                case vec::kX:
                    return I32(f, v.X);
                case vec::kY:
                    return I32(f, v.Y);
                default:
                    return true;
            }
        });
    }

    bool DateTime(Span msg, engine::DateTime& out) {
        // The defaults matter, because either field may be absent. An empty body means count 0 in
        // unit 0, which is day zero, 1970-01-01 00:00:00.
        int64_t count = 0;
        int32_t unit = 0;
        bool ok = Fields(msg, [&](const Field& f) {
            switch (f.number) {
                case date::kCount:
                    if (!Want(f, kVarint)) return false;
                    count = f.AsSInt64();
                    return true;
                case date::kUnit:
                    return I32(f, unit);
                default:
                    return true;  // 3, the kind, is ignored
            }
        });
        if (!ok) return false;
        // The limits are the first millisecond of year 1 and the last one of year 9999. The latter
        // is taken as the start of the following day minus one, so 23:59:59.999 on 31 December
        // 9999 is still valid. Being static, both are worked out once.
        static const int64_t minMs = DaysFromCivil(1, 1, 1) * kMsPerDay;
        static const int64_t maxMs = (DaysFromCivil(9999, 12, 31) + 1) * kMsPerDay - 1;
        // Unit 15 is no length of time but a mark for the two ends of the range: count 1 is the
        // latest date and -1 the earliest. Any other count with it is an error.
        if (unit == 15) {
            if (count == 1) {
                out = FromMs(maxMs);
                return true;
            }
            if (count == -1) {
                out = FromMs(minMs);
                return true;
            }
            return Fail("bad extreme date");
        }
        int64_t per;  // milliseconds per unit; ticks are truncated to milliseconds
        // Units run from coarse to fine. Unit 2 with count 90, for example, is 90 * 60'000 =
        // 5'400'000 ms, or 01:30:00 on the first day.
        switch (unit) {
            case 0:
                per = kMsPerDay;
                break;
            case 1:
                per = 3'600'000;
                break;
            case 2:
                per = 60'000;
                break;
            case 3:
                per = 1000;
                break;
            case 4:
                per = 1;
                break;
            case 5:
                // Zero marks ticks, which are shorter than a millisecond and so have no whole
                // factor. The branch below must test for it before it divides by per.
                per = 0;
                break;
            default:
                return Fail("bad date unit");
        }
        int64_t ms;
        if (per == 0) {
            // Ten thousand ticks make a millisecond. Integer division cuts towards zero on both
            // sides of 1970: 19'999 ticks give 1 ms and -19'999 give -1 ms.
            ms = count / 10'000;
        } else {
            // Compared by division before multiplying, because count can be any 64-bit value and
            // the product could overflow. For days the upper bound is maxMs / 86'400'000 =
            // 2'932'896, which is exactly 9999-12-31.
            if (count > maxMs / per || count < minMs / per) return Fail("date out of range");
            ms = count * per;
        }
        // Matters for ticks, which were not compared before. For the other units the test above
        // already guarantees this range.
        if (ms < minMs || ms > maxMs) return Fail("date out of range");
        out = FromMs(ms);
        return true;
    }

    // ---- stats ----

    static bool IsStatDerived(int n) { return n == statBase::kFluid || n == statBase::kFixed; }

    // Fills a stat whose class has been settled by the caller. The members common to both classes
    // sit in the outer message and those of the fluid class in a nested one, and the two may come
    // in either order.
    bool StatFill(Span msg, StatBase& s) {
        return Fields(msg, [&](const Field& f) {
            switch (f.number) {
                case statBase::kFluid: {
                    if (!Want(f, kLength)) return false;
                    // The object's real class decides, not the field number alone. A fluid part in
                    // a message meant for a fixed stat ends the load here.
                    auto* fl = dynamic_cast<FluidStat*>(&s);
                    if (!fl) return Fail("stat of another class");
                    return Fields(f.bytes, [&](const Field& g) {
                        int32_t i = 0;
                        bool b = false;
                        switch (g.number) {
                            case fluidStat::kCurrent:
                                return I32(g, i) && (fl->set_mCurrent(i), true);
                            case fluidStat::kCanOverflow:
                                return B(g, b) && (fl->set_canOverflow(b), true);
                            case fluidStat::kBaseMax:
                                return I32(g, i) && (fl->set_baseMax(i), true);
                            default:
                                return true;
                        }
                    });
                }
                case statBase::kFixed:
                    if (!Want(f, kLength)) return false;
                    if (!dynamic_cast<FixedStat*>(&s)) return Fail("stat of another class");
                    // No members are taken from the fixed part, yet it is still walked, so that
                    // broken bytes or too much nesting inside it are found.
                    return Fields(f.bytes, [](const Field&) { return true; });
                case statBase::kBase: {
                    int32_t v = 0;
                    return I32(f, v) && (s.set_base(v), true);
                }
                case statBase::kBonus: {
                    if (!Want(f, kLength)) return false;
                    // One bonus field carries one entry of the map, and a part that is missing
                    // counts as zero. An entry with key 7 and no value thus becomes 7 with bonus
                    // 0.
                    int64_t key = 0;
                    int32_t value = 0;
                    if (!Fields(f.bytes, [&](const Field& g) {
                            switch (g.number) {
                                case statBonus::kKey:
                                    return I64(g, key);
                                case statBonus::kValue:
                                    return I32(g, value);
                                default:
                                    return true;
                            }
                        }))
                        return false;
                    s._bonuses().Set(key, value);
                    return true;
                }
                default:
                    return true;
            }
        });
    }

    // Reads a stat member declared as T into `slot`, merging into its object.
    template <class T>
    bool Stat(const Field& f, std::unique_ptr<T>& slot) {
        // The class is checked before the object is made, so a message of the wrong class leaves
        // an empty slot empty.
        if (!Want(f, kLength)) return false;
        int number = 0;
        Span body;
        if (!DerivedOf(f.bytes, IsStatDerived, number, body)) return false;
        int want = std::is_same_v<T, FluidStat> ? statBase::kFluid : statBase::kFixed;
        // Also catches number 0, a message that names neither class: a stat member needs a
        // definite class, and the base alone is not enough.
        if (number != want) return Fail("stat of another class");
        if (!slot) slot = std::make_unique<T>();
        return StatFill(f.bytes, *slot);
    }

    // A stat reached through a setter of the record.
    template <class T, class Get, class Set>
    bool StatVia(const Field& f, Get&& get, Set&& set) {
        // Two paths lead to the same result. If the record has no stat yet, one is read into tmp
        // and passed on only once complete, so the setter does not see a half-read stat. If it has
        // one, the fields go into that object and the setter is not called.
        std::unique_ptr<T> tmp;
        T* existing = get();
        if (!existing) {
            if (!Stat(f, tmp)) return false;
            set(std::move(tmp));
            return true;
        }
        // Merge into the object the record already holds.
        if (!Want(f, kLength)) return false;
        // Repeats the class check that Stat makes, because this path works on a raw pointer owned
        // by the record and cannot go through a unique_ptr slot.
        int number = 0;
        Span body;
        if (!DerivedOf(f.bytes, IsStatDerived, number, body)) return false;
        if (number != (std::is_same_v<T, FluidStat> ? statBase::kFluid : statBase::kFixed))
            return Fail("stat of another class");
        return StatFill(f.bytes, *existing);
    }

    // ---- items ----

    bool ItemFill(Span msg, ItemData& i) {
        return Fields(msg, [&](const Field& f) {
            // Scratch values for the members that are reached through setters. The other members
            // are public and are written in place by the scalar readers.
            float x = 0;
            uint32_t u = 0;
            switch (f.number) {
                case item::kTableID:
                    return U32(f, u) && (i.set_tableID(u), true);
                case item::kPosX:
                    return F32(f, x) && (i.set_PosX(x), true);
                case item::kPosY:
                    return F32(f, x) && (i.set_PosY(x), true);
                case item::kPosZ:
                    return F32(f, x) && (i.set_PosZ(x), true);
                case item::kSellingGoods:
                    return B(f, i.sellingGoods);
                case item::kEnergy:
                    return Stat(f, i.energy);
                case item::kDurability:
                    return Stat(f, i.durability);
                case item::kChestKeyType:
                    return I32(f, i.chestKeyType);
                case item::kKillNum:
                    return I32(f, i.killNum);
                case item::kUseCount:
                    return I32(f, i.useCount);
                case item::kEverPickedUp:
                    return B(f, i.everPickedUp);
                case item::kRandomDiscountFlag:
                    return I32(f, i.randomDiscountFlag);
                case item::kTmpIntVal:
                    return I32(f, i.tmpIntVal);
                case item::kUniquteId:
                    return I32(f, i.UniquteId);
                case item::kTmpFloatVal0:
                    return F32(f, i.tmpFloatVal0);
                case item::kTmpFloatVal1:
                    return F32(f, i.tmpFloatVal1);
                case item::kTmpIntVal1:
                    return I32(f, i.tmpIntVal1);
                default:
                    return true;
            }
        });
    }

    // Items can be shared: when a key is repeated, say in a room's list and in a hero slot, both
    // places point to one ItemData, and a later change through one shows in the other. An inline
    // object is merged into the item the slot already has.
    bool Item(const Field& f, std::shared_ptr<ItemData>& slot) {
        return Want(f, kLength) && Ref(f.bytes, Kind::Item, slot, Plain<ItemData>(),
                                       [&](Span m, ItemData& i) { return ItemFill(m, i); });
    }

    bool ItemListElement(const Field& f, std::vector<std::shared_ptr<ItemData>>& list) {
        return Want(f, kLength) &&
               RefList(f.bytes, Kind::Item, list, [&](Span m, ItemData& i) { return ItemFill(m, i); });
    }

    // ---- dictionaries of id lists ----

    template <class K>
    bool IdListEntry(const Field& f, framework::OrderedMap<K, std::vector<uint32_t>>& map) {
        // Reads one entry of a map from an id to a list of ids. The list is gathered in a local,
        // in file order, and goes into the map only after the entry has been read to its end.
        // Without a key field the entry is filed under zero.
        if (!Want(f, kLength)) return false;
        K key{};
        std::vector<uint32_t> ids;
        if (!Fields(f.bytes, [&](const Field& g) {
                uint32_t u = 0;
                switch (g.number) {
                    case idList::kKey:
                        if (!Want(g, kVarint)) return false;
                        key = static_cast<K>(g.varint);
                        return true;
                    case idList::kId:
                        return U32(g, u) && (ids.push_back(u), true);
                    default:
                        return true;
                }
            }))
            return false;
        map.Set(key, std::move(ids));
        return true;
    }

    // The two card pools are plain repeated numbers, so each field appends one id and nothing is
    // cleared first. Ids that the object already holds stay in front of those from the file.
    bool PoolManagerFill(Span msg, ItemPoolManager& p) {
        return Fields(msg, [&](const Field& f) {
            uint32_t u = 0;
            switch (f.number) {
                case itemPool::kEquipPoolDic:
                    return IdListEntry(f, p.equipPoolDic);
                case itemPool::kEquipDropCount:
                    return I32(f, p.equipDropCount);
                case itemPool::kChapterToItemSliceList:
                    return IdListEntry(f, p.chapterToItemSliceList);
                case itemPool::kCardItemPool:
                    return U32(f, u) && (p.cardItemPool.push_back(u), true);
                case itemPool::kSkillCardItemPool:
                    return U32(f, u) && (p.skillCardItemPool.push_back(u), true);
                default:
                    return true;
            }
        });
    }

    // ---- creature records ----

    bool HeroFill(Span msg, HeroData& h) {
        // Fills the hero in three ways: stats and coins through the record's setters, items
        // through shared references, and plain members directly. A new member needs the way that
        // its setter, or the lack of one, calls for.
        return Fields(msg, [&](const Field& f) {
            int32_t i = 0;
            switch (f.number) {
                case hero::kHp:
                    return StatVia<FluidStat>(
                        f, [&] { return h.hp(); }, [&](auto s) { h.set_hp(std::move(s)); });
                case hero::kArmour:
                    return StatVia<FluidStat>(
                        f, [&] { return h.armour(); }, [&](auto s) { h.set_armour(std::move(s)); });
                case hero::kAtk:
                    return StatVia<FixedStat>(
                        f, [&] { return h.atk(); }, [&](auto s) { h.set_atk(std::move(s)); });
                case hero::kDef:
                    return StatVia<FixedStat>(
                        f, [&] { return h.def(); }, [&](auto s) { h.set_def(std::move(s)); });
                case hero::kCrit:
                    return StatVia<FixedStat>(
                        f, [&] { return h.crit(); }, [&](auto s) { h.set_crit(std::move(s)); });
                case hero::kClothesData:
                    return Item(f, h.clothesData);
                case hero::kWeaponData:
                    return Item(f, h.weaponData);
                case hero::kCritDamage:
                    return StatVia<FixedStat>(
                        f, [&] { return h.crit_damage(); }, [&](auto s) { h.set_crit_damage(std::move(s)); });
                case hero::kCoin:
                    return I32(f, i) && (h.set_coin(i), true);
                case hero::kGreenCrystal:
                    return I32(f, h.greenCrystal);
                case hero::kBomb:
                    return I32(f, h.bomb);
                case hero::kLuck:
                    return StatVia<FixedStat>(
                        f, [&] { return h.luck(); }, [&](auto s) { h.set_luck(std::move(s)); });
                case hero::kActiveItem: {
                    // Through the record's setter, once the item is read, as a new item would be.
                    std::shared_ptr<ItemData> item = h.activeItem();
                    // The local starts as the hero's present item, so inline fields merge into it.
                    // If the read fails, the setter is not run.
                    if (!Item(f, item)) return false;
                    h.set_activeItem(std::move(item));
                    return true;
                }
                case hero::kPassiveItemList:
                    return ItemListElement(f, h.passiveItemList);
                case hero::kTrinket:
                    return Item(f, h.trinket);
                case hero::kItemPoolManager:
                    if (!Want(f, kLength)) return false;
                    // The pool manager is stored inline, without a reference wrapper, so it has no
                    // key and cannot be shared with another object in the file. A second
                    // occurrence of the field adds to the same manager.
                    if (!h.itemPoolManager) h.itemPoolManager = std::make_shared<ItemPoolManager>();
                    return PoolManagerFill(f.bytes, *h.itemPoolManager);
                case hero::kAdsRebornCount:
                    return I32(f, h.adsRebornCount);
                case hero::kGoldRebornCount:
                    return I32(f, h.goldRebornCount);
                case hero::kShopAdsDropCount:
                    return I32(f, h.shopAdsDropCount);
                case hero::kDead:
                    return B(f, h.dead);
                case hero::kCard:
                    return Item(f, h.card);
                case hero::kEmptyChargeUseActiveItemCount:
                    return I32(f, h.emptyChargeUseActiveItemCount);
                case hero::kItemMachineSuccessRateBonus:
                    return I32(f, h.itemMachineSuccessRateBonus);
                case hero::kShowBossNameList:
                    if (!Want(f, kLength)) return false;
                    h.showBossNameList.push_back(f.AsString());
                    return true;
                case hero::kHeroId:
                    return U32(f, h.heroId);
                default:
                    return true;
            }
        });
    }

    // Monsters and pets use the same field numbers for these four stats, so one template serves
    // both. It ends with true for unknown numbers, which makes it fit to be the last step of their
    // fill functions.
    template <class T>
    bool FourStats(const Field& f, T& a) {
        switch (f.number) {
            case creature::kAtk:
                return StatVia<FixedStat>(
                    f, [&] { return a.atk(); }, [&](auto s) { a.set_atk(std::move(s)); });
            case creature::kDef:
                return StatVia<FixedStat>(
                    f, [&] { return a.def(); }, [&](auto s) { a.set_def(std::move(s)); });
            case creature::kCrit:
                return StatVia<FixedStat>(
                    f, [&] { return a.crit(); }, [&](auto s) { a.set_crit(std::move(s)); });
            case creature::kCritDamage:
                return StatVia<FixedStat>(
                    f, [&] { return a.crit_damage(); }, [&](auto s) { a.set_crit_damage(std::move(s)); });
            default:
                return true;
        }
    }

    bool MonsterFill(Span msg, MonsterData& m) {
        return Fields(msg, [&](const Field& f) {
            // Health is handled before the shared part because it is a plain unique_ptr member
            // here and goes through Stat, not through a getter and setter pair.
            if (f.number == creature::kHp) return Stat(f, m.hp);
            if (f.number == creature::kMaxHp) return I32(f, m.maxHp);
            return FourStats(f, m);
        });
    }

    bool PetFill(Span msg, PetData& p) {
        return Fields(msg, [&](const Field& f) {
            if (f.number == creature::kHp) return Stat(f, p.hp);
            return FourStats(f, p);
        });
    }

    static bool IsAvatarDerived(int n) { return n == avatar::kHero || n == avatar::kMonster; }

    // The derived field decides the class. An object already in the slot is kept only if it fits,
    // so the hero that the record's constructor may have made is filled in place, while a monster
    // message there would give a new object that GameFill then rejects.
    std::shared_ptr<AvatarData> MakeAvatar(Span msg, std::shared_ptr<AvatarData>& slot) {
        int number = 0;
        Span body;
        if (!DerivedOf(msg, IsAvatarDerived, number, body)) return nullptr;
        if (number == avatar::kHero) {
            if (std::dynamic_pointer_cast<HeroData>(slot)) return slot;
            return std::make_shared<HeroData>();
        }
        if (number == avatar::kMonster) {
            if (std::dynamic_pointer_cast<MonsterData>(slot)) return slot;
            return std::make_shared<MonsterData>();
        }
        Fail("creature record without its class");  // the base class cannot be made
        return nullptr;
    }

    // Only the nested part of the object's own class is read. The casts agree with what MakeAvatar
    // chose from the same message.
    bool AvatarFill(Span msg, AvatarData& a) {
        return Fields(msg, [&](const Field& f) {
            if (f.number == avatar::kHero) {
                auto* h = dynamic_cast<HeroData*>(&a);
                return Want(f, kLength) && h && HeroFill(f.bytes, *h);
            }
            if (f.number == avatar::kMonster) {
                auto* m = dynamic_cast<MonsterData*>(&a);
                return Want(f, kLength) && m && MonsterFill(f.bytes, *m);
            }
            return true;
        });
    }

    // ---- dungeon ----

    bool BreakableFill(Span msg, ItemBreakableData& b) {
        return Fields(msg, [&](const Field& f) {
            float x = 0;
            switch (f.number) {
                case breakable::kId:
                    return Str(f, b.id);
                case breakable::kPosX:
                    return F32(f, x) && (b.set_PosX(x), true);
                case breakable::kPosY:
                    return F32(f, x) && (b.set_PosY(x), true);
                case breakable::kPosZ:
                    return F32(f, x) && (b.set_PosZ(x), true);
                case breakable::kScaleX:
                    return F32(f, x) && (b.set_scaleX(x), true);
                case breakable::kScaleY:
                    return F32(f, x) && (b.set_scaleY(x), true);
                case breakable::kScaleZ:
                    return F32(f, x) && (b.set_scaleZ(x), true);
                case breakable::kRandIndex:
                    return I32(f, b.randIndex);
                default:
                    return true;
            }
        });
    }

    // The room kinds take an unbroken run of field numbers. A kind added to that run also needs
    // its case in NewRoom, otherwise no room can be made for it and the load fails.
    static bool IsRoomDerived(int n) { return n >= room::kFirstKind && n <= room::kLastKind; }

    // The subtype constant of a room class does double duty: it is the number of the derived field
    // in the file and the value that selects the class here.
    static std::shared_ptr<Room> NewRoom(int subtype) {
        switch (subtype) {
            case RoomNull::kSaveSubtype:
                return std::make_shared<RoomNull>();
            case RoomNormal::kSaveSubtype:
                return std::make_shared<RoomNormal>();
            case RoomBoss::kSaveSubtype:
                return std::make_shared<RoomBoss>();
            case RoomTreasure::kSaveSubtype:
                return std::make_shared<RoomTreasure>();
            case RoomShop::kSaveSubtype:
                return std::make_shared<RoomShop>();
            case RoomStart::kSaveSubtype:
                return std::make_shared<RoomStart>();
            case RoomHide::kSaveSubtype:
                return std::make_shared<RoomHide>();
            case RoomHotWax::kSaveSubtype:
                return std::make_shared<RoomHotWax>();
            case RoomChallenge::kSaveSubtype:
                return std::make_shared<RoomChallenge>();
            case RoomBossChallenge::kSaveSubtype:
                return std::make_shared<RoomBossChallenge>();
            case RoomGamble::kSaveSubtype:
                return std::make_shared<RoomGamble>();
            default:
                return nullptr;
        }
    }

    // A room's kind is fixed by its class, so it cannot be changed after the room is made. That is
    // why the message is scanned for the kind first.
    std::shared_ptr<Room> MakeRoom(Span msg, std::shared_ptr<Room>& slot) {
        int number = 0;
        Span body;
        if (!DerivedOf(msg, IsRoomDerived, number, body)) return nullptr;
        if (number == 0) {
            Fail("room without its kind");  // the base class cannot be made
            return nullptr;
        }
        // Reuses the slot's room only when it is of the same kind. Otherwise a new room replaces
        // it, and none of the old room's values carry over.
        if (slot && slot->saveSubtype() == number) return slot;
        return NewRoom(number);
    }

    bool RoomFill(Span msg, Room& r) {
        return Fields(msg, [&](const Field& f) {
            if (IsRoomDerived(f.number)) {
                // The kinds have no members of their own.
                return Want(f, kLength) && Fields(f.bytes, [](const Field&) { return true; });
            }
            int64_t l = 0;
            switch (f.number) {
                case room::kPos:
                    return Want(f, kLength) && VecBody(f.bytes, r.pos);
                case room::kRoomID:
                    return I32(f, r.roomID);
                case room::kChapter: {
                    if (!Want(f, kLength)) return false;
                    // The room does not own its chapter, so the weak pointer is locked for the
                    // time of the read. A chapter made here has no other owner yet and stays alive
                    // only because Ref also puts it into made.
                    std::shared_ptr<Chapter> c = r.chapter.lock();
                    if (!Ref(f.bytes, Kind::Chapter, c, Plain<Chapter>(),
                             [&](Span m, Chapter& ch) { return ChapterFill(m, ch); }))
                        return false;
                    // Provisional for rooms that belong to a chapter in the record's list, because
                    // Settle later points them at the chapter object held there.
                    r.chapter = c;
                    return true;
                }
                case room::kDifficulty:
                    return I32(f, r.difficulty);
                case room::kSceneID:
                    return I64(f, l) && (r.set_sceneID(l), true);
                case room::kPassed:
                    return B(f, r.passed);
                case room::kViewable:
                    return B(f, r.viewable);
                case room::kPrePassed:
                    return B(f, r.pre_passed);
                case room::kItemDataList:
                    return ItemListElement(f, r.itemDataList);
                case room::kEntered:
                    return B(f, r.entered);
                case room::kLocked:
                    return B(f, r.locked);
                case room::kBreakableDataList:
                    return Want(f, kLength) &&
                           RefList(f.bytes, Kind::Breakable, r.breakableDataList,
                                   [&](Span m, ItemBreakableData& b) { return BreakableFill(m, b); });
                case room::kHeroHurtCount:
                    return I32(f, r.heroHurtCount);
                case room::kBlockGateList: {
                    // Gate positions are plain values, not references, so each field builds a
                    // local Vec and appends a copy.
                    Vec v;
                    if (!Want(f, kLength) || !VecBody(f.bytes, v)) return false;
                    r.blockGateList.push_back(v);
                    return true;
                }
                case room::kHotWaxHurtCount:
                    return I32(f, r.hotWaxHurtCount);
                case room::kDifficult:
                    return I32(f, r.difficult);
                case room::kBTrigger:
                    return B(f, r.bTrigger);
                default:
                    return true;
            }
        });
    }

    // The grid and the start room both read through here and share one kind. A start room can thus
    // be given as the key of a cell and is then the very same object, not a copy.
    bool RoomRef(Span wrapper, std::shared_ptr<Room>& slot) {
        return Ref(
            wrapper, Kind::Room, slot, [&](Span m, std::shared_ptr<Room>& s) { return MakeRoom(m, s); },
            [&](Span m, Room& r) { return RoomFill(m, r); });
    }

    // Cells are appended in file order and neither their number nor the width is checked here.
    // Either may still change until the message ends, so Settle tests the shape once everything is
    // read.
    bool GridFill(Span msg, Chapter::RoomGrid& g) {
        return Fields(msg, [&](const Field& f) {
            switch (f.number) {
                case roomGrid::kWidth:
                    return I32(f, g.mWidth);
                case roomGrid::kValues: {
                    if (!Want(f, kLength)) return false;
                    std::shared_ptr<Room> room;
                    if (!RoomRef(f.bytes, room)) return false;
                    // Settle later follows the pointer of each cell without a test, so an empty
                    // one must not get into the grid.
                    if (!room) return Fail("absent room cell");
                    g.mValues.push_back(std::move(room));
                    return true;
                }
                default:
                    return true;
            }
        });
    }

    bool ChapterFill(Span msg, Chapter& c) {
        return Fields(msg, [&](const Field& f) {
            switch (f.number) {
                case chapter::kRoomArray:
                    // Merges into a grid the chapter already has. Cells would then be added behind
                    // the existing ones, and the size test in Settle counts them together.
                    return Want(f, kLength) &&
                           Ref(f.bytes, Kind::Grid, c.roomArray, Plain<Chapter::RoomGrid>(),
                               [&](Span m, Chapter::RoomGrid& g) { return GridFill(m, g); });
                case chapter::kChapterID:
                    return I32(f, c._chapterID);
                case chapter::kRoomCount:
                    return I32(f, c.roomCount);
                case chapter::kStartRoom:
                    return Want(f, kLength) && RoomRef(f.bytes, c._startRoom);
                case chapter::kDifficulty:
                    return I32(f, c._difficulty);
                default:
                    return true;
            }
        });
    }

    // ---- random streams ----

    static bool IsRandomDerived(int n) { return n == random::kEntityList || n == random::kTambl; }

    // The class a BaseRandom message names through its chain of derived fields.
    std::shared_ptr<framework::BaseRandom> NewRandom(Span msg) {
        using namespace framework;
        // Goes down the chain of derived fields one class at a time until a level names no further
        // class. A message with kTambl, then kRoomRandom, then kShop gives a ShopRoomRandom; if it
        // stops at kRoomRandom, the result is a plain RoomRandom.
        int number = 0;
        Span body;
        if (!DerivedOf(msg, IsRandomDerived, number, body)) return nullptr;
        if (number == random::kEntityList) {
            int inner = 0;
            Span b2;
            if (!DerivedOf(
                    body, [](int n) { return n == entityList::kEntityPool; }, inner, b2))
                return nullptr;
            // An entity pool is an entity list with one more level, so the inner field alone tells
            // the two apart.
            if (inner == entityList::kEntityPool) return std::make_shared<EntityPool>();
            return std::make_shared<EntityList<uint32_t>>();
        }
        // Neither derived field was found, and unlike rooms and creatures the base class is a real
        // object here, so this is not an error.
        if (number != random::kTambl) return std::make_shared<BaseRandom>();
        int kind = 0;
        Span kbody;
        if (!DerivedOf(
                body, [](int n) { return n >= tambl::kGameRandom && n <= tambl::kItemEntityRandom; }, kind,
                kbody))
            return nullptr;
        switch (kind) {
            case tambl::kGameRandom:
                return std::make_shared<GameRandom>();
            case tambl::kChapterRandom:
                return std::make_shared<ChapterRandom>();
            case tambl::kRoomRandom: {
                int sub = 0;
                Span sb;
                if (!DerivedOf(
                        kbody, [](int n) { return n >= roomRandom::kNormal && n <= roomRandom::kChallenge; },
                        sub, sb))
                    return nullptr;
                switch (sub) {
                    case 0:
                        return std::make_shared<RoomRandom>();
                    case roomRandom::kNormal:
                        return std::make_shared<NormalRoomRandom>();
                    case roomRandom::kShop:
                        return std::make_shared<ShopRoomRandom>();
                    case roomRandom::kTreasure:
                        return std::make_shared<TreasureRoomRandom>();
                    case roomRandom::kBoss:
                        return std::make_shared<BossRoomRandom>();
                    case roomRandom::kStart:
                        return std::make_shared<StartRoomRandom>();
                    case roomRandom::kHide:
                        return std::make_shared<HideRoomRandom>();
                    case roomRandom::kHotWax:
                        return std::make_shared<HotWaxRoomRandom>();
                    case roomRandom::kBossChallenge:
                        return std::make_shared<BossChallengeRoomRandom>();
                    case roomRandom::kGamble:
                        return std::make_shared<GambleRoomRandom>();
                    case roomRandom::kChallenge:
                        return std::make_shared<ChallengeRoomRandom>();
                    default:
                        return std::make_shared<RoomRandom>();  // an unknown kind number is skipped
                }
            }
            case tambl::kItemEntityRandom: {
                int m = 0;
                Span mb;
                if (!DerivedOf(
                        kbody, [](int n) { return n == itemEntityRandom::kMachine; }, m, mb))
                    return nullptr;
                // The machine classes lie one level deeper than the others: kTambl,
                // kItemEntityRandom, kMachine and then, for example, kCoin. Zero here means the
                // chain ends at the item stream itself.
                if (m == 0) return std::make_shared<ItemEntityRandom>();
                int sub = 0;
                Span sb;
                if (!DerivedOf(
                        mb, [](int n) { return n >= machineRandom::kCoin && n <= machineRandom::kBomb; }, sub,
                        sb))
                    return nullptr;
                switch (sub) {
                    case machineRandom::kCoin:
                        return std::make_shared<CoinMachinEntityRandom>();
                    case machineRandom::kHeart:
                        return std::make_shared<HeartMachineEntityRandom>();
                    case machineRandom::kGreenCrystal:
                        return std::make_shared<GreenCrystalMachineEntityRandom>();
                    case machineRandom::kBomb:
                        return std::make_shared<BombMachineEntityRandom>();
                    default:
                        return std::make_shared<MachineEntityRandom>();
                }
            }
            default:
                // The chain stopped at kTambl, so the stream is of that class and no more special
                // one.
                return std::make_shared<TamblRandom>();
        }
    }

    std::shared_ptr<framework::BaseRandom> MakeRandom(Span msg,
                                                      std::shared_ptr<framework::BaseRandom>& slot) {
        // An object is always built, even if it is then dropped, because its type is the easiest
        // way to compare the class the file names with the one in the slot.
        std::shared_ptr<framework::BaseRandom> fresh = NewRandom(msg);
        if (!fresh) return nullptr;
        // Merge into the object the owner made when it is of the same class.
        if (slot) {
            const framework::BaseRandom& have = *slot;
            const framework::BaseRandom& want = *fresh;
            // The types must be exactly equal. A dynamic cast would also accept a slot holding a
            // more derived class, and the file's plain RoomRandom would then be read into, say, a
            // shop stream.
            if (typeid(have) == typeid(want)) return slot;
        }
        return fresh;
    }

    // A stream reference into a member declared as T.
    template <class T>
    bool RandomInto(const Field& f, std::shared_ptr<T>& slot) {
        if (!Want(f, kLength)) return false;
        // Starting from the member's own object lets inline fields merge into it. It also means
        // that an empty wrapper gives the same object back and so changes nothing.
        std::shared_ptr<framework::BaseRandom> base = slot;
        if (!RandomRef(f.bytes, base)) return false;
        if (!base) {
            slot.reset();
            return true;
        }
        // A key can lead to a stream of any class, since they share one kind. The member's
        // declared type is enforced only at this point.
        auto typed = std::dynamic_pointer_cast<T>(base);
        if (!typed) return Fail("stream of another class");
        slot = std::move(typed);
        return true;
    }

    // A sub-stream member: never a node of the tree (a run, chapter or room
    // stream), whose replay would walk back into the tree and never end.
    bool SubStreamInto(const Field& f, std::shared_ptr<framework::BaseRandom>& slot) {
        // The test comes after the read, because only then is the class known, also for a stream
        // given by key. An absent stream passes, as a dynamic cast of null gives null. Room
        // streams with their own subclass are caught by the cast to RoomRandom.
        if (!RandomInto(f, slot)) return false;
        if (dynamic_cast<framework::GameRandom*>(slot.get()) || dynamic_cast<ChapterRandom*>(slot.get()) ||
            dynamic_cast<framework::RoomRandom*>(slot.get()))
            return Fail("sub-stream that is a node of the tree");
        return true;
    }

    // The element starts out empty and therefore merges with nothing. The same stream may be
    // listed more than once by key, and ReplayWork counts it once per listing.
    template <class T>
    bool RandomListElement(const Field& f, std::vector<std::shared_ptr<T>>& list) {
        std::shared_ptr<T> e;
        if (!RandomInto(f, e)) return false;
        if (!e) return Fail("absent list element");
        list.push_back(std::move(e));
        return true;
    }

    // Fills the root of the stream tree: the chapters and the entity pools. The declared type of
    // each pool member is what RandomInto checks the loaded stream against. A pool added here that
    // Reset replays must also be added to the array in ReplayWork.
    bool GameRandomFill(Span msg, framework::GameRandom& g) {
        return Fields(msg, [&](const Field& f) {
            uint32_t u = 0;
            switch (f.number) {
                case gameRandom::kListChapter:
                    return RandomListElement(f, g.listChapter);
                case gameRandom::kShopEntityPool:
                    return RandomInto(f, g.shopEntityPool);
                case gameRandom::kBossRoomEntityPool:
                    return RandomInto(f, g.bossRoomEntityPool);
                case gameRandom::kHideRoomEntityPool:
                    return RandomInto(f, g.hideRoomEntityPool);
                case gameRandom::kHotWaxRoomEntityPool:
                    return RandomInto(f, g.hotWaxRoomEntityPool);
                case gameRandom::kAllItemPool:
                    return RandomInto(f, g.AllItemPool);
                case gameRandom::kTresureEntityPool:
                    return RandomInto(f, g.tresureEntityPool);
                case gameRandom::kChestSilverEntityPool:
                    // Its own root with no saved members: made by its constructor.
                    return Want(f, kLength) &&
                           Ref(f.bytes, Kind::ChestSilver, g.ChestSilverEntityPool,
                               Plain<ChestSilverEntityPool>(), [&](Span m, ChestSilverEntityPool&) {
                                   // Nothing is stored from this message, but walking it still
                                   // checks that it is well formed and keeps to the depth limit.
                                   return Fields(m, [](const Field&) { return true; });
                               });
                case gameRandom::kChestGoldEntityPool:
                    return RandomInto(f, g.ChestGoldEntityPool);
                case gameRandom::kMachineCoinEntityPool:
                    return RandomInto(f, g.MachineCoinEntityPool);
                case gameRandom::kMachineHeartEntityPool:
                    return RandomInto(f, g.MachineHeartEntityPool);
                case gameRandom::kMachineGreenCrystalEntityPool:
                    return RandomInto(f, g.MachineGreenCrystalEntityPool);
                case gameRandom::kMachineBombEntityPool:
                    return RandomInto(f, g.MachineBombEntityPool);
                case gameRandom::kBossChallengeEntityPool:
                    return RandomInto(f, g.BossChallengeEntityPool);
                case gameRandom::kChallengeEntityPool:
                    return RandomInto(f, g.ChallengeEntityPool);
                case gameRandom::kTrinketEntityPool:
                    return RandomInto(f, g.TrinketEntityPool);
                case gameRandom::kActiveEntityPool:
                    return RandomInto(f, g.ActiveEntityPool);
                case gameRandom::kPassiveEntityPool:
                    return RandomInto(f, g.PassiveEntityPool);
                case gameRandom::kWeaponEntityPool:
                    return RandomInto(f, g.WeaponEntityPool);
                case gameRandom::kExpectItemGroup:
                    return U32(f, u) && (g.ExpectItemGroup.push_back(u), true);
                default:
                    return true;
            }
        });
    }

    bool ChapterRandomFill(Span msg, ChapterRandom& c) {
        return Fields(msg, [&](const Field& f) {
            switch (f.number) {
                case chapterRandom::kChapterIndex:
                    return I32(f, c.chapterIndex);
                case chapterRandom::kRoomRandom:
                    // These two go through SubStreamInto and the room list does not, because rooms
                    // are meant to be nodes of the tree while the streams beside them must be
                    // leaves in it.
                    return SubStreamInto(f, c.roomRandom);
                case chapterRandom::kSceneTableRandom:
                    return SubStreamInto(f, c.sceneTableRandom);
                case chapterRandom::kListRoom:
                    return RandomListElement(f, c.listRoom);
                default:
                    return true;
            }
        });
    }

    // An EntityList of streams that is its own root: 2 elements, 3 cursor.
    template <class T, class Element>
    bool OwnRootList(const Field& f, Kind kind,
                     std::shared_ptr<framework::EntityList<std::shared_ptr<T>>>& slot, Element&& element) {
        using List = framework::EntityList<std::shared_ptr<T>>;
        // The way an element is read differs between the lists, so it is passed in as a callback.
        // The list is a shared reference with its own kind, and its elements bring their own keys
        // inside it.
        return Want(f, kLength) && Ref(f.bytes, kind, slot, Plain<List>(), [&](Span m, List& l) {
                   return Fields(m, [&](const Field& g) {
                       switch (g.number) {
                           case ownRootList::kEntity: {
                               if (!Want(g, kLength)) return false;
                               std::shared_ptr<T> e;
                               if (!element(g.bytes, e)) return false;
                               // ReplayWork and KindOf look into the elements of these lists, and
                               // a missing stream in a list is treated as damage, not as a gap.
                               if (!e) return Fail("absent list element");
                               l.listEntityPool.push_back(std::move(e));
                               return true;
                           }
                           case ownRootList::kCurIndex:
                               return I32(g, l.curIndex);
                           default:
                               return true;
                       }
                   });
               });
    }

    bool RoomRandomFill(Span msg, framework::RoomRandom& r) {
        using namespace framework;
        // For messages from which nothing is kept. It still walks the top level, so broken bytes
        // are noticed.
        auto skipAll = [this](Span m) { return Fields(m, [](const Field&) { return true; }); };
        return Fields(msg, [&](const Field& f) {
            if (f.number >= roomRandom::kNormal && f.number <= roomRandom::kChallenge) {
                if (!Want(f, kLength)) return false;
                auto* hw = dynamic_cast<HotWaxRoomRandom*>(&r);
                // Of the room stream kinds only the hot wax one has a member to read. The others
                // are walked and dropped, and so is a hot wax part that meets an object of another
                // class.
                if (f.number != roomRandom::kHotWax || !hw) return skipAll(f.bytes);
                return Fields(f.bytes, [&](const Field& g) {
                    return g.number == hotWaxRoomRandom::kHotWaxRandom ? SubStreamInto(g, hw->hotWaxRandom)
                                                                       : true;
                });
            }
            switch (f.number) {
                case roomRandom::kRoomId:
                    return I32(f, r.roomId);
                case roomRandom::kItemUniqueId:
                    return I32(f, r.itemUniqueId);
                case roomRandom::kMonsterEntityList:
                    return OwnRootList(f, Kind::MonsterList, r.monsterEntityList,
                                       [&](Span w, std::shared_ptr<MonsterRandom>& e) {
                                           // Monster streams keep no members in the file, but they
                                           // still carry a reference key. Skipping them without
                                           // Ref would leave the key table one short, and the next
                                           // new key would be refused as out of order.
                                           return Ref(w, Kind::MonsterStream, e, Plain<MonsterRandom>(),
                                                      [&](Span m, MonsterRandom&) { return skipAll(m); });
                                       });
                case roomRandom::kConsumableEntityList:
                    return OwnRootList(f, Kind::ConsumableList, r.consumableEntityList,
                                       [&](Span w, std::shared_ptr<ConsumableRandom>& e) {
                                           return Ref(w, Kind::ConsumableStream, e, Plain<ConsumableRandom>(),
                                                      [&](Span m, ConsumableRandom&) { return skipAll(m); });
                                       });
                case roomRandom::kItemEntityList:
                    return OwnRootList(f, Kind::ItemStreamList, r.itemEntityList,
                                       [&](Span w, std::shared_ptr<ItemEntityRandom>& e) {
                                           // RandomInto takes a whole field, while the list
                                           // callback has only the bytes of the element. The field
                                           // is put together again with the wire type that
                                           // RandomInto asks for; the bytes were checked for it
                                           // before the callback ran.
                                           Field wrapped;
                                           wrapped.number = ownRootList::kEntity;
                                           wrapped.wireType = kLength;
                                           wrapped.bytes = w;
                                           return RandomInto(wrapped, e);
                                       });
                case roomRandom::kMonsterGroupRandom:
                    return SubStreamInto(f, r.monsterGroupRandom);
                case roomRandom::kBreakableEntityList:
                    return OwnRootList(f, Kind::BreakableList, r.breakableEntityList,
                                       [&](Span w, std::shared_ptr<BreakableRandom>& e) {
                                           return Ref(w, Kind::BreakableStream, e, Plain<BreakableRandom>(),
                                                      [&](Span m, BreakableRandom& b) {
                                                          return Fields(m, [&](const Field& g) {
                                                              return g.number == breakableRandom::kUniqute
                                                                         ? I32(g, b.uniqute)
                                                                         : true;
                                                          });
                                                      });
                                       });
                default:
                    return true;
            }
        });
    }

    // The machine part needs two nested walks, one for the machine class and one for its kind,
    // though neither stores anything. The class itself was already chosen in NewRandom from the
    // same bytes.
    bool ItemEntityFill(Span msg, framework::ItemEntityRandom& i) {
        return Fields(msg, [&](const Field& f) {
            switch (f.number) {
                case itemEntityRandom::kMachine:
                    // The machine kinds have no members of their own.
                    return Want(f, kLength) && Fields(f.bytes, [&](const Field& g) {
                               return g.number >= machineRandom::kCoin && g.number <= machineRandom::kBomb
                                          ? Want(g, kLength) &&
                                                Fields(g.bytes, [](const Field&) { return true; })
                                          : true;
                           });
                case itemEntityRandom::kOwnerIsRoom:
                    return B(f, i.OwnerIsRoom);
                case itemEntityRandom::kDoWrolkNumber:
                    return I32(f, i.DoWrolkNumber);
                case itemEntityRandom::kUniqueId:
                    return I32(f, i.uniqueId);
                default:
                    return true;
            }
        });
    }

    // Handles the level below BaseRandom: the one derived part and the link to the parent.
    // MakeRandom picked the object from the last derived body, so the casts here also guard
    // against an earlier repetition that names another class.
    bool TamblFill(Span msg, framework::TamblRandom& t) {
        using namespace framework;
        return Fields(msg, [&](const Field& f) {
            switch (f.number) {
                case tambl::kGameRandom: {
                    auto* g = dynamic_cast<GameRandom*>(&t);
                    return Want(f, kLength) &&
                           (g ? GameRandomFill(f.bytes, *g) : Fail("stream of another class"));
                }
                case tambl::kChapterRandom: {
                    auto* c = dynamic_cast<ChapterRandom*>(&t);
                    return Want(f, kLength) &&
                           (c ? ChapterRandomFill(f.bytes, *c) : Fail("stream of another class"));
                }
                case tambl::kRoomRandom: {
                    auto* r = dynamic_cast<RoomRandom*>(&t);
                    return Want(f, kLength) &&
                           (r ? RoomRandomFill(f.bytes, *r) : Fail("stream of another class"));
                }
                case tambl::kItemEntityRandom: {
                    auto* i = dynamic_cast<ItemEntityRandom*>(&t);
                    return Want(f, kLength) &&
                           (i ? ItemEntityFill(f.bytes, *i) : Fail("stream of another class"));
                }
                case tambl::kParent: {
                    if (!Want(f, kLength)) return false;
                    std::shared_ptr<BaseRandom> parent;
                    // Usually the parent is still being read at this time, as it contains this
                    // child. It can be found by key only because Ref registers an object before
                    // filling it.
                    if (!RandomRef(f.bytes, parent)) return false;
                    auto* p = dynamic_cast<TamblRandom*>(parent.get());
                    if (parent && !p) return Fail("parent stream of another class");
                    // A raw pointer avoids a cycle of owners between parent and child. The local
                    // shared_ptr ends here, and what keeps the target alive is the entry in made,
                    // which goes to the record.
                    t.parent = p;  // kept alive with the record
                    return true;
                }
                default:
                    return true;
            }
        });
    }

    bool RandomFill(Span msg, framework::BaseRandom& r) {
        return Fields(msg, [&](const Field& f) {
            switch (f.number) {
                case random::kStep:
                    if (!I32(f, r.step)) return false;
                    // A reset replays as many draws as step says, so one large number in a tiny
                    // file could stall the game. Both ends are tested: 10'000'000 passes by
                    // default, 10'000'001 and -1 do not.
                    if (r.step < 0 || r.step > limits_.maxRandomStep) return Fail("stream step out of range");
                    return true;
                case random::kSeed:
                    return I32(f, r.seed);
                case random::kEntityList: {
                    auto* list = dynamic_cast<framework::EntityList<uint32_t>*>(&r);
                    // If the wire type was wrong, Want has already set the error and this second
                    // message is dropped. The same holds for the two similar lines below.
                    if (!Want(f, kLength) || !list) return Fail("stream of another class");
                    return Fields(f.bytes, [&](const Field& g) {
                        uint32_t u = 0;
                        switch (g.number) {
                            case entityList::kEntity:
                                // Appends to the list in the object. When the owner's constructor
                                // made that object and already filled it, the ids from the file
                                // come after those.
                                return U32(g, u) && (list->listEntityPool.push_back(u), true);
                            case entityList::kCurIndex:
                                return I32(g, list->curIndex);
                            case entityList::kEntityPool: {
                                // The pool part sits inside the list part, so the cast starts from
                                // the list. An object made as a plain list fails here.
                                auto* pool = dynamic_cast<framework::EntityPool*>(list);
                                if (!Want(g, kLength) || !pool) return Fail("stream of another class");
                                return Fields(g.bytes, [&](const Field& h) {
                                    return h.number == entityPool::kExpectIndex ? I32(h, pool->ExpectIndex)
                                                                                : true;
                                });
                            }
                            default:
                                return true;
                        }
                    });
                }
                case random::kTambl: {
                    auto* t = dynamic_cast<framework::TamblRandom*>(&r);
                    if (!Want(f, kLength) || !t) return Fail("stream of another class");
                    return TamblFill(f.bytes, *t);
                }
                default:
                    return true;
            }
        });
    }

    // The one entry for streams read as BaseRandom, used for members, list elements and parents
    // alike. They must share it, because a parent is named by the key its stream got when read as
    // a member or element.
    bool RandomRef(Span wrapper, std::shared_ptr<framework::BaseRandom>& slot) {
        return Ref(
            wrapper, Kind::Random, slot,
            [&](Span m, std::shared_ptr<framework::BaseRandom>& s) { return MakeRandom(m, s); },
            [&](Span m, framework::BaseRandom& r) { return RandomFill(m, r); });
    }

    // ---- profile ----

    bool SliceFill(Span msg, ItemSliceData& s) {
        // Used for the record's own slice list, where slices are shared references, and for the
        // achievement data, where they are stored inline. The wrapper is therefore left to the
        // caller.
        return Fields(msg, [&](const Field& f) {
            switch (f.number) {
                case slice::kId:
                    return U32(f, s.id);
                case slice::kCount:
                    return I32(f, s.count);
                case slice::kBUnlock:
                    return B(f, s.bUnlock);
                default:
                    return true;
            }
        });
    }

    bool CharLevelFill(Span msg, CharLevelData& c) {
        return Fields(msg, [&](const Field& f) {
            switch (f.number) {
                case charLevel::kId:
                    return U32(f, c.id);
                case charLevel::kLevel:
                    return I32(f, c.level);
                default:
                    return true;
            }
        });
    }

    bool AchievementFill(Span msg, AchievementData& a) {
        return Fields(msg, [&](const Field& f) {
            int32_t i = 0;
            uint32_t u = 0;
            switch (f.number) {
                case achievement::kAchievement:
                    return I32(f, i) && (a.Achievement.push_back(i), true);
                case achievement::kUnlockAchievementId:
                    return U32(f, u) && (a.UnlockAchievementId.push_back(u), true);
                case achievement::kCurUnlockAchievementId:
                    return U32(f, u) && (a.curUnlockAchievementId.push_back(u), true);
                case achievement::kCurUnlockItemId:
                    return U32(f, u) && (a.curUnlockItemId.push_back(u), true);
                case achievement::kItemSliceDataList: {
                    if (!Want(f, kLength)) return false;
                    // Stored without a key, so this slice belongs to the list alone and does not
                    // need to go into made. It is added only when it has been read whole.
                    auto s = std::make_shared<ItemSliceData>();
                    if (!SliceFill(f.bytes, *s)) return false;
                    a.itemSliceDataList.push_back(std::move(s));
                    return true;
                }
                case achievement::kOrgionUnlockItemSliceCount:
                    return I32(f, a.orgionUnlockItemSliceCount);
                case achievement::kOrgionUnlockAchievementCount:
                    return I32(f, a.orgionUnlockAchievementCount);
                case achievement::kAchievementAward:
                    return U32(f, u) && (a.AchievementAward.push_back(u), true);
                case achievement::kCurGameGetPassiveNumber:
                    return I32(f, a.CurGameGetPassiveNumber);
                case achievement::kCurGameGetHurtByTouch:
                    return I32(f, a.CurGameGetHurtByTouch);
                case achievement::kCurGameUseActiveItemNumber:
                    return I32(f, a.CurGameUseActiveItemNumber);
                case achievement::kCurGameAttack:
                    return I32(f, a.CurGameAttack);
                case achievement::kCurGameDropGoaldHeart:
                    return I32(f, a.CurGameDropGoaldHeart);
                default:
                    return true;
            }
        });
    }

    bool GameFill(Span msg, Game& g) {
        // Lives for one pass over the record and tells the first chapter field from the later
        // ones.
        bool chaptersRead = false;
        return Fields(msg, [&](const Field& f) {
            int32_t i = 0;
            switch (f.number) {
                case game::kSaveTime:
                    return Want(f, kLength) && DateTime(f.bytes, g.saveTime);
                case game::kHeroData: {
                    if (!Want(f, kLength)) return false;
                    // The hero is read through its base class, the type its kind stands for, and
                    // starts from the record's present hero so that missing fields keep their
                    // values.
                    std::shared_ptr<AvatarData> a = g.heroData;
                    if (!Ref(
                            f.bytes, Kind::Avatar, a,
                            [&](Span m, std::shared_ptr<AvatarData>& s) { return MakeAvatar(m, s); },
                            [&](Span m, AvatarData& x) { return AvatarFill(m, x); }))
                        return false;
                    auto h = std::dynamic_pointer_cast<HeroData>(a);
                    // A monster is a valid creature record but not a valid hero. A null pointer is
                    // let through, since it only says that there was no hero to read.
                    if (a && !h) return Fail("hero record of another class");
                    g.heroData = h;
                    return true;
                }
                case game::kCurPos:
                    return Want(f, kLength) && VecBody(f.bytes, g.curPos);
                case game::kCurChapterIndex:
                    return I32(f, g.curChapterIndex);
                case game::kChapterList: {
                    if (!Want(f, kLength)) return false;
                    // Cleared at the first chapter only, not at the start, so a file without
                    // chapters keeps the constructor's list. Clearing at each field would leave
                    // just the last chapter.
                    if (!chaptersRead) g.chapterList.clear();  // this list replaces the constructor's
                    chaptersRead = true;
                    auto c = std::make_shared<Chapter>();
                    // Chapters in this list are stored inline and get no key. A chapter that a
                    // room names by reference is hence a different object with the same sort of
                    // data, and Settle has to bring the two together.
                    made.push_back(c);
                    if (!ChapterFill(f.bytes, *c)) return false;
                    g.chapterList.push_back(std::move(c));
                    return true;
                }
                case game::kGold:
                    // Takes a loading function of its own in place of a plain write, so the value
                    // is first read into a local.
                    return I32(f, i) && (g.load_gold(i), true);
                case game::kItemSliceDataList:
                    return Want(f, kLength) &&
                           RefList(f.bytes, Kind::Slice, g.itemSliceDataList,
                                   [&](Span m, ItemSliceData& s) { return SliceFill(m, s); });
                case game::kCharLevelDataList:
                    return Want(f, kLength) &&
                           RefList(f.bytes, Kind::CharLevel, g.charLevelDataList,
                                   [&](Span m, CharLevelData& c) { return CharLevelFill(m, c); });
                case game::kPickUpFirstGreenCrystal:
                    return B(f, g.pickUpFirstGreenCrystal);
                case game::kPassGameCount:
                    return I32(f, g.passGameCount);
                case game::kTryCount:
                    return I32(f, g.tryCount);
                case game::kFailedCount:
                    return I32(f, g.failedCount);
                case game::kPetLevelDataList:
                    return Want(f, kLength) &&
                           RefList(f.bytes, Kind::CharLevel, g.petLevelDataList,
                                   [&](Span m, CharLevelData& c) { return CharLevelFill(m, c); });
                case game::kCurPetID:
                    return I32(f, g.curPetID);
                case game::kPetData:
                    if (!Want(f, kLength)) return false;
                    // The pet is stored inline like the hero's pool manager. It is made only when
                    // the file has one, so a record without a pet field keeps what its constructor
                    // gave.
                    if (!g.petData) g.petData = std::make_shared<PetData>();
                    return PetFill(f.bytes, *g.petData);
                case game::kGameRandom:
                    // Reads the whole stream tree in one call, as chapters, rooms and pools hang
                    // below this stream. Nothing is replayed here; Settle first measures what that
                    // would cost.
                    return RandomInto(f, g.gameRandom);
                case game::kAttrNodeDataList:
                    return Want(f, kLength) &&
                           RefList(f.bytes, Kind::AttrNode, g.attrNodeDataList, [&](Span m, AttrNodeData& n) {
                               return Fields(m, [&](const Field& x) {
                                   switch (x.number) {
                                       case attrNode::kId:
                                           return I32(x, n.id);
                                       case attrNode::kLev:
                                           return I32(x, n.lev);
                                       default:
                                           return true;
                                   }
                               });
                           });
                case game::kPlayDataStatistics:
                    return Want(f, kLength) &&
                           Ref(f.bytes, Kind::Stats, g.playDataStatistics, Plain<PlayDataStatistics>(),
                               [&](Span m, PlayDataStatistics& s) {
                                   return Fields(m, [&](const Field& x) {
                                       switch (x.number) {
                                           case playStatistics::kGameTime:
                                               return I64(x, s.gameTime);
                                           case playStatistics::kKillEnemyCnt:
                                               return I64(x, s.killEnemyCnt);
                                           case playStatistics::kOpenChestCnt:
                                               return I32(x, s.openChestCnt);
                                           case playStatistics::kCleanRoomCnt:
                                               return I32(x, s.cleanRoomCnt);
                                           case playStatistics::kCleanSpecialRoomCnt:
                                               return I32(x, s.cleanSpecialRoomCnt);
                                           default:
                                               return true;
                                       }
                                   });
                               });
                case game::kTalentCost:
                    return I32(f, g.talentCost);
                case game::kLastDailyAwardTime:
                    return Str(f, g.lastDailyAwardTime);
                case game::kDailyAwardCnt:
                    return I32(f, g.dailyAwardCnt);
                case game::kGameLogicVersion:
                    return Str(f, g.gameLogicVersion);
                case game::kGuiderState:
                    return I64(f, g.guiderState);
                case game::kLockBomb:
                    return B(f, g.lockBomb);
                case game::kAchievementData:
                    return Want(f, kLength) &&
                           Ref(f.bytes, Kind::Achievement, g.achievementData, Plain<AchievementData>(),
                               [&](Span m, AchievementData& a) { return AchievementFill(m, a); });
                case game::kHasFreeRebornCard:
                    return B(f, g.HasFreeRebornCard);
                case game::kLastAd2GoldTime:
                    return Str(f, g.lastAd2GoldTime);
                case game::kTodayAd2GoldCnt:
                    return I32(f, g.todayAd2GoldCnt);
                case game::kEverGoComment:
                    return B(f, g.everGoComment);
                case game::kExtensionData1:
                    return Str(f, g.ExtensionData1);
                case game::kExtensionData2:
                    return Str(f, g.ExtensionData2);
                default:
                    return true;
            }
        });
    }

    // ---- replay work ----

    // What Reset of `r` costs, counted in draws, with everything it resets below it. Reset
    // walks references, not objects: a stream listed n times is replayed n times, so the
    // count is per reference. Saturates just past the limit, so crafted lists cannot overflow.
    int64_t ReplayWork(const framework::BaseRandom* r) {
        using namespace framework;
        // Absent streams cost nothing, so callers can pass members without testing them.
        if (!r) return 0;
        // One more than the limit is enough to fail the test in Settle, 20'000'001 by default. The
        // same value stands in the map while a stream is being measured. A finished stream is
        // looked up there, so each object is walked once however often it is listed.
        const int64_t over = limits_.maxTotalRandomSteps + 1;
        // A stream that leads back to itself would never finish: it counts as over the limit meanwhile.
        if (auto [it, fresh] = work_.try_emplace(r, over); !fresh) return it->second;
        // A stream with step 250 costs 100 + 250 = 350. With two children of step 0 it costs 350 +
        // 100 + 100 = 550, and listing one of them a third time makes it 650.
        int64_t w = ReadLimits::kResetCost + r->step;
        // The sum is cut back after each child, so it stays small however many children follow and
        // cannot overflow 64 bits.
        auto add = [&](const BaseRandom* child) { w = std::min(over, w + ReplayWork(child)); };
        const StreamKind kind = KindOf(*r);
        if (kind == StreamKind::Game) {
            // The static casts in these branches rely on KindOf, which found the class by dynamic
            // cast.
            auto* g = static_cast<const GameRandom*>(r);
            // Has to match what the run stream resets. A pool missing from this array would be
            // replayed without being counted, and the limit would no longer hold.
            const BaseRandom* pools[] = {g->shopEntityPool.get(),
                                         g->bossRoomEntityPool.get(),
                                         g->hideRoomEntityPool.get(),
                                         g->hotWaxRoomEntityPool.get(),
                                         g->AllItemPool.get(),
                                         g->tresureEntityPool.get(),
                                         g->ChestSilverEntityPool.get(),
                                         g->ChestGoldEntityPool.get(),
                                         g->MachineCoinEntityPool.get(),
                                         g->MachineHeartEntityPool.get(),
                                         g->MachineGreenCrystalEntityPool.get(),
                                         g->MachineBombEntityPool.get(),
                                         g->BossChallengeEntityPool.get(),
                                         g->ChallengeEntityPool.get(),
                                         g->TrinketEntityPool.get(),
                                         g->PassiveEntityPool.get(),
                                         g->ActiveEntityPool.get(),
                                         g->WeaponEntityPool.get()};
            for (const BaseRandom* pool : pools) add(pool);
            for (const auto& c : g->listChapter) add(c.get());
        } else if (kind == StreamKind::Chapter) {
            auto* c = static_cast<const ChapterRandom*>(r);
            add(c->roomRandom.get());
            add(c->sceneTableRandom.get());
            for (const auto& room : c->listRoom) add(room.get());
        } else if (kind == StreamKind::Room || kind == StreamKind::HotWaxRoom) {
            auto* room = static_cast<const RoomRandom*>(r);
            // For monsters and consumables only the list itself is counted. Their elements are of
            // the idle kind and would add zero each, so there is no point in walking them.
            add(room->monsterEntityList.get());
            add(room->consumableEntityList.get());
            if (room->itemEntityList) {
                add(room->itemEntityList.get());
                // These elements do replay draws when reset, so they are added one by one on top
                // of the list that holds them.
                for (const auto& e : room->itemEntityList->listEntityPool) add(e.get());
            }
            add(room->monsterGroupRandom.get());
            if (room->breakableEntityList) {
                add(room->breakableEntityList.get());
                for (const auto& e : room->breakableEntityList->listEntityPool) add(e.get());
            }
            if (kind == StreamKind::HotWaxRoom) add(static_cast<const HotWaxRoomRandom*>(r)->hotWaxRandom.get());
        } else if (kind == StreamKind::Idle) {
            // Drops the base cost as well, which was added before the kind was known.
            w = 0;  // their Reset does nothing
        }
        work_[r] = w;  // looked up again: the calls below may have grown the map
        return w;
    }

    // Which of the walks above a stream takes, found once per class: a record holds thousands of
    // streams of a few classes, and a failed cast is a walk of the class tree.
    enum class StreamKind { Game, Chapter, Room, HotWaxRoom, Idle, Other };
    StreamKind KindOf(const framework::BaseRandom& r) {
        using namespace framework;
        const std::type_info* type = &typeid(r);
        // Comparing addresses is quick, and a wrong answer is not possible: equal addresses mean
        // the same class. Should one class have two type_info objects, it would merely get a
        // second entry. The table holds few classes, so a linear search is enough.
        for (const auto& [known, kind] : kinds_)
            if (known == type) return kind;
        StreamKind kind = StreamKind::Other;
        // The order matters where classes derive from one another. The hot wax stream is also a
        // RoomRandom, so it must be tested first, or its extra stream would be left out of the
        // count.
        if (dynamic_cast<const GameRandom*>(&r))
            kind = StreamKind::Game;
        else if (dynamic_cast<const ChapterRandom*>(&r))
            kind = StreamKind::Chapter;
        else if (dynamic_cast<const HotWaxRoomRandom*>(&r))
            kind = StreamKind::HotWaxRoom;
        else if (dynamic_cast<const RoomRandom*>(&r))
            kind = StreamKind::Room;
        else if (dynamic_cast<const MonsterRandom*>(&r) || dynamic_cast<const ConsumableRandom*>(&r))
            kind = StreamKind::Idle;
        kinds_.emplace_back(type, kind);
        return kind;
    }

    // Rooms refer to the chapter object that the record's list holds, and a
    // grid must have the shape the dungeon code indexes.
    bool Settle(Game& g) {
        // Loading resets the run's stream tree; a file whose replay would freeze the game
        // is unreadable.
        if (g.gameRandom && ReplayWork(g.gameRandom.get()) > limits_.maxTotalRandomSteps)
            return Fail("streams replay too many draws");
        // Runs after the whole file is read, when the list holds its final chapters. Doing this
        // while reading would not work, since rooms may come with references to other chapter
        // objects.
        for (const auto& c : g.chapterList) {
            if (c->roomArray) {
                const auto& grid = *c->roomArray;
                // The dungeon code works out a cell's index from the fixed column and row counts,
                // so a grid of another width or size would lead it to wrong cells or past the end.
                // A chapter without a grid is accepted.
                if (grid.mWidth != Chapter::ROOM_COLUMN_COUNT ||
                    grid.mValues.size() != size_t(Chapter::ROOM_COLUMN_COUNT * Chapter::ROOM_ROW_COUNT))
                    return Fail("room grid of the wrong shape");
                // Replaces whatever chapter the room named in the file by the one in the list, so
                // that changes made through a room reach the chapter the game uses.
                for (const auto& room : grid.mValues) room->chapter = c;
            }
            // Done separately because the start room need not be one of the cells. If it is, the
            // same chapter is simply set twice.
            if (c->_startRoom) c->_startRoom->chapter = c;
        }
        return true;
    }

private:
    ReadLimits limits_;
    // Counts the Fields calls that are open at the moment, prescans by DerivedOf included. It is
    // back at zero when a read ends without an exception.
    int depth_ = 0;
    // Costs found by ReplayWork, by object. Addresses are good keys here because made keeps the
    // loaded streams alive, so none can be freed and its address reused in the meantime.
    std::unordered_map<const framework::BaseRandom*, int64_t> work_;
    std::vector<std::pair<const std::type_info*, StreamKind>> kinds_;
    // Key k is at index k - 1. Entries are added and completed but not removed, so a key stays
    // valid to the end of the file.
    std::vector<KeyEntry> keys_;
};

}  // namespace

std::shared_ptr<Game> DecodeGame(std::string_view bytes, std::string* error, const ReadLimits& limits) {
    // Gives the reason only if the caller asked for one, and returns the null record in the same
    // step. On success the caller's string is left untouched.
    auto fail = [&](const std::string& why) -> std::shared_ptr<Game> {
        if (error) *error = why;
        return nullptr;
    };
    // The second test is needed even if a caller raises maxBytes, because a Span has an int for
    // its length and the cast below would otherwise give a wrong or negative size.
    if (bytes.size() > limits.maxBytes || bytes.size() > size_t(std::numeric_limits<int>::max()))
        return fail("file too large");
    // The record starts with its constructor's values, and the file is laid over them. A field the
    // file lacks thus keeps its default.
    auto game = std::make_shared<Game>();
    Decoder d(limits);
    Span all{reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size())};
    try {
        // Settle runs only if the fields were read without error. On failure the record and the
        // objects made are released with their owners, and the caller gets nothing that is half
        // filled.
        if (!d.GameFill(all, *game) || !d.Settle(*game)) return fail(d.error);
    } catch (const std::exception& e) {
        // Turns an exception such as a failed allocation into the ordinary failure result, so a
        // caller has one case to handle for bad input.
        return fail(std::string("read failed: ") + e.what());
    }
    // Hands the ownership of the loaded objects to the record. Without this, parent pointers of
    // streams would dangle and weak chapter links could expire as soon as the decoder is gone.
    game->loadedObjects = std::move(d.made);
    return game;
}

std::optional<engine::DateTime> DecodeDateTimeBody(std::string_view body) {
    // A date needs only the field walk, so a fresh decoder with the default limits will do. The
    // reason for a failure stays inside it and the caller just gets no value.
    Decoder d(ReadLimits{});
    engine::DateTime t;
    if (!d.DateTime(Span{reinterpret_cast<const uint8_t*>(body.data()), int(body.size())}, t))
        return std::nullopt;
    return t;
}

}  // namespace Tamble::save
