#include "app/save/SaveCodec.h"

#include <limits>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

#include "app/Game.h"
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

namespace {

// ---------------------------------------------------------------- dates

constexpr int64_t kTicksPerMs = 10'000;
const int64_t kMinMs = DaysFromCivil(1, 1, 1) * kMsPerDay;
const int64_t kMaxMs = (DaysFromCivil(9999, 12, 31) + 1) * kMsPerDay - 1;

void WriteDateTime(WireWriter& w, const engine::DateTime& t) {
    int64_t ms = ToMs(t);
    if (ms <= kMinMs) {
        w.SInt64Always(1, -1);  // the smallest date and time
        w.Int32(2, 15);
        return;
    }
    int64_t count = ms;
    int unit = 4;  // milliseconds
    if (ms % kMsPerDay == 0) {
        count = ms / kMsPerDay, unit = 0;
    } else if (ms % 3'600'000 == 0) {
        count = ms / 3'600'000, unit = 1;
    } else if (ms % 60'000 == 0) {
        count = ms / 60'000, unit = 2;
    } else if (ms % 1000 == 0) {
        count = ms / 1000, unit = 3;
    }
    if (count != 0) w.SInt64Always(1, count);
    w.Int32(2, unit);
}

// ---------------------------------------------------------------- writer

class Encoder {
public:
    WireWriter w;
    std::string error;

    void Fail(const char* why) {
        if (error.empty()) error = why;
    }

    // A shared reference: the key of an object met before, or a new key and the object.
    template <class T, class Body>
    void Ref(int field, const T* obj, Body&& body) {
        if (!obj) return;
        const void* id;
        if constexpr (std::is_polymorphic_v<T>)
            id = dynamic_cast<const void*>(obj);
        else
            id = obj;
        w.Message(field, [&] {
            auto it = keys_.find(id);
            if (it != keys_.end()) {
                w.Int32Always(1, it->second);
                return;
            }
            int32_t key = nextKey_++;
            keys_.emplace(id, key);  // before the contents: references back to it use the key
            w.Int32Always(2, key);
            w.Message(10, [&] { body(*obj); });
        });
    }

    void VecField(int field, Vec v) {
        w.Message(field, [&] {
            w.Int32(1, v.X);
            w.Int32(2, v.Y);
        });
    }

    void Stat(int field, const StatBase* s) {
        if (!s) return;
        w.Message(field, [&] { StatBody(*s); });
    }

    void StatBody(const StatBase& s) {
        if (auto* f = dynamic_cast<const FluidStat*>(&s)) {
            w.Message(100, [&] {
                w.Int32(1, f->mCurrent());
                w.Bool(2, f->canOverflow());
                w.Int32(3, f->baseMax());
            });
        } else if (dynamic_cast<const FixedStat*>(&s)) {
            w.Message(101, [] {});
        }
        w.Int32(2, s._base());
        for (const auto& entry : s._bonuses()) {
            w.Message(3, [&] {
                w.Int64Always(1, entry.first);
                w.Int32Always(2, entry.second);
            });
        }
    }

    void ItemBody(const ItemData& i) {
        w.UInt32(1, i.tableID());
        w.Float(2, i.PosX());
        w.Float(3, i.PosY());
        w.Float(4, i.PosZ());
        w.Bool(6, i.sellingGoods);
        Stat(7, i.energy.get());
        Stat(8, i.durability.get());
        w.Int32(9, i.chestKeyType);
        w.Int32(13, i.killNum);
        w.Int32(15, i.useCount);
        w.Bool(16, i.everPickedUp);
        w.Int32(17, i.randomDiscountFlag);
        w.Int32(18, i.tmpIntVal);
        w.Int32(19, i.UniquteId);
        w.Float(20, i.tmpFloatVal0);
        w.Float(21, i.tmpFloatVal1);
        w.Int32(22, i.tmpIntVal1);
    }

    void Item(int field, const std::shared_ptr<ItemData>& i) {
        Ref(field, i.get(), [&](const ItemData& x) { ItemBody(x); });
    }

    template <class T, class F>
    void RefList(int field, const std::vector<std::shared_ptr<T>>& list, F&& body) {
        for (const auto& e : list) {
            if (!e) {
                Fail("a list holds an absent element");
                return;
            }
            Ref(field, e.get(), body);
        }
    }

    void PoolManagerBody(const ItemPoolManager& p) {
        for (const auto& entry : p.equipPoolDic) {
            w.Message(1, [&] {
                w.UInt32Always(1, entry.first);
                for (uint32_t id : entry.second) w.UInt32Always(2, id);
            });
        }
        w.Int32(2, p.equipDropCount);
        for (const auto& entry : p.chapterToItemSliceList) {
            w.Message(6, [&] {
                w.Int32Always(1, entry.first);
                for (uint32_t id : entry.second) w.UInt32Always(2, id);
            });
        }
        for (uint32_t id : p.cardItemPool) w.UInt32Always(7, id);
        for (uint32_t id : p.skillCardItemPool) w.UInt32Always(8, id);
    }

    void HeroBody(const HeroData& h) {
        Stat(1, h.hp());
        Stat(2, h.armour());
        Stat(3, h.atk());
        Stat(4, h.def());
        Stat(5, h.crit());
        Item(6, h.clothesData);
        Item(7, h.weaponData);
        Stat(8, h.crit_damage());
        w.Int32(11, h.coin());
        w.Int32(12, h.greenCrystal);
        w.Int32(13, h.bomb);
        Stat(14, h.luck());
        Item(21, h.activeItem());
        RefList(22, h.passiveItemList, [&](const ItemData& x) { ItemBody(x); });
        Item(23, h.trinket);
        if (h.itemPoolManager) w.Message(24, [&] { PoolManagerBody(*h.itemPoolManager); });
        w.Int32(25, h.adsRebornCount);
        w.Int32(26, h.goldRebornCount);
        w.Int32(27, h.shopAdsDropCount);
        w.Bool(28, h.dead);
        Item(29, h.card);
        w.Int32(30, h.emptyChargeUseActiveItemCount);
        w.Int32(31, h.itemMachineSuccessRateBonus);
        for (const auto& name : h.showBossNameList) w.StringAlways(32, name);
        w.UInt32(33, h.heroId);
    }

    // Monster and pet records keep the four fixed stats under the same field numbers.
    void FourStats(const AvatarData& a) {
        Stat(3, a.atk());
        Stat(4, a.def());
        Stat(5, a.crit());
        Stat(6, a.crit_damage());
    }

    void AvatarBody(const AvatarData& a) {
        if (auto* h = dynamic_cast<const HeroData*>(&a)) {
            w.Message(100, [&] { HeroBody(*h); });
        } else if (auto* m = dynamic_cast<const MonsterData*>(&a)) {
            w.Message(101, [&] {
                Stat(1, m->hp.get());
                FourStats(*m);
                w.Int32(7, m->maxHp);
            });
        }
    }

    void BreakableBody(const ItemBreakableData& b) {
        w.String(1, b.id);
        w.Float(2, b.PosX());
        w.Float(3, b.PosY());
        w.Float(4, b.PosZ());
        w.Float(5, b.scaleX());
        w.Float(6, b.scaleY());
        w.Float(7, b.scaleZ());
        w.Int32(8, b.randIndex);
    }

    void RoomBody(const Room& r) {
        w.Message(r.saveSubtype(), [] {});
        VecField(1, r.pos);
        w.Int32(2, r.roomID);
        std::shared_ptr<Chapter> owner = r.chapter.lock();
        Ref(3, owner.get(), [&](const Chapter& c) { ChapterBody(c); });
        w.Int32(4, r.difficulty);
        w.Int64(5, r.sceneID());
        w.Bool(6, r.passed);
        w.Bool(7, r.viewable);
        w.Bool(8, r.pre_passed);
        RefList(9, r.itemDataList, [&](const ItemData& x) { ItemBody(x); });
        w.Bool(11, r.entered);
        w.Bool(12, r.locked);
        RefList(13, r.breakableDataList, [&](const ItemBreakableData& x) { BreakableBody(x); });
        w.Int32(14, r.heroHurtCount);
        for (Vec v : r.blockGateList) VecField(15, v);
        w.Int32(16, r.hotWaxHurtCount);
        w.Int32(17, r.difficult);
        w.Bool(18, r.bTrigger);
    }

    void GridBody(const Chapter::RoomGrid& g) {
        w.Int32(1, g.mWidth);
        for (const auto& room : g.mValues) {
            if (!room) {
                Fail("a room grid holds an absent cell");
                return;
            }
            Ref(2, room.get(), [&](const Room& x) { RoomBody(x); });
        }
    }

    void ChapterBody(const Chapter& c) {
        Ref(1, c.roomArray.get(), [&](const Chapter::RoomGrid& g) { GridBody(g); });
        w.Int32(2, c._chapterID);
        w.Int32(3, c.roomCount);
        Ref(4, c._startRoom.get(), [&](const Room& x) { RoomBody(x); });
        w.Int32(5, c._difficulty);
    }

    // ---- the random stream tree ----

    template <class T>
    void RandomRef(int field, const std::shared_ptr<T>& r) {
        Ref(field, static_cast<const framework::BaseRandom*>(r.get()),
            [&](const framework::BaseRandom& x) { RandomBody(x); });
    }

    // Lists of streams whose class is its own root in the file.
    template <class T, class Body>
    void OwnRootList(int field, const std::shared_ptr<framework::EntityList<std::shared_ptr<T>>>& list,
                     Body&& elementBody) {
        Ref(field, list.get(), [&](const framework::EntityList<std::shared_ptr<T>>& l) {
            for (const auto& e : l.listEntityPool) {
                if (!e) {
                    Fail("a list holds an absent element");
                    return;
                }
                elementBody(e);
            }
            w.Int32(3, l.curIndex);
        });
    }

    static int RoomStreamSubtype(const framework::RoomRandom& r) {
        const std::type_info& t = typeid(r);
        if (t == typeid(framework::NormalRoomRandom)) return 250;
        if (t == typeid(framework::ShopRoomRandom)) return 251;
        if (t == typeid(framework::TreasureRoomRandom)) return 252;
        if (t == typeid(BossRoomRandom)) return 253;
        if (t == typeid(StartRoomRandom)) return 254;
        if (t == typeid(framework::HideRoomRandom)) return 255;
        if (t == typeid(framework::HotWaxRoomRandom)) return 256;
        if (t == typeid(BossChallengeRoomRandom)) return 258;
        if (t == typeid(framework::GambleRoomRandom)) return 259;
        if (t == typeid(ChallengeRoomRandom)) return 268;
        return 0;
    }

    static int MachineSubtype(const framework::MachineEntityRandom& m) {
        const std::type_info& t = typeid(m);
        if (t == typeid(framework::CoinMachinEntityRandom)) return 311;
        if (t == typeid(framework::HeartMachineEntityRandom)) return 312;
        if (t == typeid(framework::GreenCrystalMachineEntityRandom)) return 313;
        if (t == typeid(BombMachineEntityRandom)) return 314;
        return 0;
    }

    void GameRandomBody(const framework::GameRandom& g) {
        for (const auto& c : g.listChapter) {
            if (!c) {
                Fail("a list holds an absent element");
                return;
            }
            RandomRef(4, c);
        }
        RandomRef(5, g.shopEntityPool);
        RandomRef(6, g.bossRoomEntityPool);
        RandomRef(7, g.hideRoomEntityPool);
        RandomRef(8, g.hotWaxRoomEntityPool);
        RandomRef(9, g.AllItemPool);
        RandomRef(10, g.tresureEntityPool);
        // Its own root: nothing of it is saved but its presence.
        Ref(11, g.ChestSilverEntityPool.get(), [](const ChestSilverEntityPool&) {});
        RandomRef(12, g.ChestGoldEntityPool);
        RandomRef(13, g.MachineCoinEntityPool);
        RandomRef(14, g.MachineHeartEntityPool);
        RandomRef(15, g.MachineGreenCrystalEntityPool);
        RandomRef(16, g.MachineBombEntityPool);
        RandomRef(17, g.BossChallengeEntityPool);
        RandomRef(18, g.ChallengeEntityPool);
        RandomRef(19, g.TrinketEntityPool);
        RandomRef(20, g.ActiveEntityPool);
        RandomRef(21, g.PassiveEntityPool);
        RandomRef(22, g.WeaponEntityPool);
        for (uint32_t id : g.ExpectItemGroup) w.UInt32Always(23, id);
    }

    void ChapterRandomBody(const ChapterRandom& c) {
        w.Int32(4, c.chapterIndex);
        RandomRef(5, c.roomRandom);
        RandomRef(6, c.sceneTableRandom);
        for (const auto& r : c.listRoom) {
            if (!r) {
                Fail("a list holds an absent element");
                return;
            }
            RandomRef(7, r);
        }
    }

    void RoomRandomBody(const framework::RoomRandom& r) {
        if (int sub = RoomStreamSubtype(r)) {
            w.Message(sub, [&] {
                if (auto* hw = dynamic_cast<const framework::HotWaxRoomRandom*>(&r))
                    RandomRef(11, hw->hotWaxRandom);
            });
        }
        w.Int32(4, r.roomId);
        w.Int32(5, r.itemUniqueId);
        OwnRootList(6, r.monsterEntityList, [&](const std::shared_ptr<framework::MonsterRandom>& m) {
            Ref(2, m.get(), [](const framework::MonsterRandom&) {});
        });
        OwnRootList(7, r.consumableEntityList, [&](const std::shared_ptr<framework::ConsumableRandom>& c) {
            Ref(2, c.get(), [](const framework::ConsumableRandom&) {});
        });
        OwnRootList(8, r.itemEntityList,
                    [&](const std::shared_ptr<framework::ItemEntityRandom>& i) { RandomRef(2, i); });
        RandomRef(9, r.monsterGroupRandom);
        OwnRootList(10, r.breakableEntityList, [&](const std::shared_ptr<BreakableRandom>& b) {
            Ref(2, b.get(), [&](const BreakableRandom& x) { w.Int32(13, x.uniqute); });
        });
    }

    void ItemEntityBody(const framework::ItemEntityRandom& i) {
        if (auto* m = dynamic_cast<const framework::MachineEntityRandom*>(&i)) {
            w.Message(301, [&] {
                if (int sub = MachineSubtype(*m)) w.Message(sub, [] {});
            });
        }
        w.Bool(4, i.OwnerIsRoom);
        w.Int32(5, i.DoWrolkNumber);
        w.Int32(6, i.uniqueId);
    }

    void RandomBody(const framework::BaseRandom& r) {
        if (auto* pool = dynamic_cast<const framework::EntityList<uint32_t>*>(&r)) {
            w.Message(200, [&] {
                if (auto* ep = dynamic_cast<const framework::EntityPool*>(pool))
                    w.Message(210, [&] { w.Int32(4, ep->ExpectIndex); });
                for (uint32_t id : pool->listEntityPool) w.UInt32Always(2, id);
                w.Int32(3, pool->curIndex);
            });
        } else if (auto* t = dynamic_cast<const framework::TamblRandom*>(&r)) {
            w.Message(201, [&] {
                if (auto* g = dynamic_cast<const framework::GameRandom*>(t))
                    w.Message(220, [&] { GameRandomBody(*g); });
                else if (auto* c = dynamic_cast<const ChapterRandom*>(t))
                    w.Message(221, [&] { ChapterRandomBody(*c); });
                else if (auto* rr = dynamic_cast<const framework::RoomRandom*>(t))
                    w.Message(222, [&] { RoomRandomBody(*rr); });
                else if (auto* ie = dynamic_cast<const framework::ItemEntityRandom*>(t))
                    w.Message(223, [&] { ItemEntityBody(*ie); });
                Ref(3, static_cast<const framework::BaseRandom*>(t->parent),
                    [&](const framework::BaseRandom& p) { RandomBody(p); });
            });
        }
        w.Int32(1, r.step);
        w.Int32(2, r.seed);
    }

    void SliceBody(const ItemSliceData& s) {
        w.UInt32(1, s.id);
        w.Int32(2, s.count);
        w.Bool(3, s.bUnlock);
    }

    void CharLevelBody(const CharLevelData& c) {
        w.UInt32(1, c.id);
        w.Int32(2, c.level);
    }

    void AchievementBody(const AchievementData& a) {
        for (int32_t v : a.Achievement) w.Int32Always(1, v);
        for (uint32_t v : a.UnlockAchievementId) w.UInt32Always(2, v);
        for (uint32_t v : a.curUnlockAchievementId) w.UInt32Always(3, v);
        for (uint32_t v : a.curUnlockItemId) w.UInt32Always(4, v);
        for (const auto& s : a.itemSliceDataList) {
            if (!s) {
                Fail("a list holds an absent element");
                return;
            }
            w.Message(5, [&] { SliceBody(*s); });
        }
        w.Int32(6, a.orgionUnlockItemSliceCount);
        w.Int32(7, a.orgionUnlockAchievementCount);
        for (uint32_t v : a.AchievementAward) w.UInt32Always(8, v);
        w.Int32(9, a.CurGameGetPassiveNumber);
        w.Int32(10, a.CurGameGetHurtByTouch);
        w.Int32(11, a.CurGameUseActiveItemNumber);
        w.Int32(12, a.CurGameAttack);
        w.Int32(13, a.CurGameDropGoaldHeart);
    }

    void GameBody(const Game& g) {
        w.Message(1, [&] { WriteDateTime(w, g.saveTime); });
        Ref(2, static_cast<const AvatarData*>(g.heroData.get()), [&](const AvatarData& a) { AvatarBody(a); });
        VecField(3, g.curPos);
        w.Int32(4, g.curChapterIndex);
        for (const auto& c : g.chapterList) {
            if (!c) {
                Fail("a list holds an absent element");
                return;
            }
            w.Message(5, [&] { ChapterBody(*c); });
        }
        w.Int32(8, g.gold());
        RefList(9, g.itemSliceDataList, [&](const ItemSliceData& s) { SliceBody(s); });
        RefList(10, g.charLevelDataList, [&](const CharLevelData& c) { CharLevelBody(c); });
        w.Bool(11, g.pickUpFirstGreenCrystal);
        w.Int32(12, g.passGameCount);
        w.Int32(13, g.tryCount);
        w.Int32(14, g.failedCount);
        RefList(15, g.petLevelDataList, [&](const CharLevelData& c) { CharLevelBody(c); });
        w.Int32(16, g.curPetID);
        if (const PetData* p = g.petData.get()) {
            w.Message(17, [&] {
                Stat(1, p->hp.get());
                FourStats(*p);
            });
        }
        RandomRef(19, g.gameRandom);
        RefList(20, g.attrNodeDataList, [&](const AttrNodeData& n) {
            w.Int32(1, n.id);
            w.Int32(2, n.lev);
        });
        Ref(21, g.playDataStatistics.get(), [&](const PlayDataStatistics& s) {
            w.Int64(2, s.gameTime);
            w.Int64(3, s.killEnemyCnt);
            w.Int32(4, s.openChestCnt);
            w.Int32(5, s.cleanRoomCnt);
            w.Int32(6, s.cleanSpecialRoomCnt);
        });
        w.Int32(22, g.talentCost);
        w.String(23, g.lastDailyAwardTime);
        w.Int32(24, g.dailyAwardCnt);
        w.String(25, g.gameLogicVersion);
        w.Int64(26, g.guiderState);
        w.Bool(27, g.lockBomb);
        Ref(28, g.achievementData.get(), [&](const AchievementData& a) { AchievementBody(a); });
        w.Bool(30, g.HasFreeRebornCard);
        w.String(31, g.lastAd2GoldTime);
        w.Int32(32, g.todayAd2GoldCnt);
        w.Bool(33, g.everGoComment);
        w.String(34, g.ExtensionData1);
        w.String(35, g.ExtensionData2);
    }

private:
    std::unordered_map<const void*, int32_t> keys_;  // lookup only; keys come from the counter
    int32_t nextKey_ = 1;
};

}  // namespace

std::optional<std::string> EncodeGame(const Game& game, std::string* error) {
    Encoder e;
    e.GameBody(game);
    if (!e.error.empty()) {
        if (error) *error = e.error;
        return std::nullopt;
    }
    return e.w.Take();
}

std::string EncodeDateTimeBody(const engine::DateTime& t) {
    WireWriter w;
    WriteDateTime(w, t);
    return w.Take();
}

engine::DateTime MinDateTime() {
    engine::DateTime t;
    t.year = 1;
    return t;
}

}  // namespace Tamble::save
