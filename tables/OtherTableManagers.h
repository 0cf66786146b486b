// Table managers of buffs, skills, stories, tutorial steps, heroes, talents,
// achievements, hot-wax weights, boss-room reinforcements and translations.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/script/PatchSlot.h"
#include "table.pb.h"
#include "tables/TblMgr.h"

namespace Tamble {

// Rows are found by id alone; no further index is built from them.
class BuffTableManager : public BaseTblMgr<Table::BUFF_ARRAY, Table::BUFF, uint32_t, BuffTableManager> {
public:
    using BaseTblMgr::BaseTblMgr;

protected:
    uint32_t GetKey(const Table::BUFF& row) override {
        TAMBLE_PATCH(uint32_t, "Tamble.BuffTableManager.GetKey", this, row);
        return row.id();
    }
};

// A hero has a row per level, so neither id nor level is enough as a key by itself.
class HeroTableManager : public BaseTblMgr<Table::HERO_ARRAY, Table::HERO, int64_t, HeroTableManager> {
public:
    using BaseTblMgr::BaseTblMgr;

    // Level in the high 32 bits, id (zero-widened) in the low 32 bits.
    static int64_t MakeKey(uint32_t id, int32_t level) {
        TAMBLE_PATCH(int64_t, "Tamble.HeroTableManager.MakeKey", id, level);
        // Widening the unsigned id can't produce a negative number, so no sign bits reach the
        // level. Level 2 with id 1001 gives 8589935593.
        return PackHigh32Low32(level, static_cast<int64_t>(id));
    }

protected:
    int64_t GetKey(const Table::HERO& row) override {
        TAMBLE_PATCH(int64_t, "Tamble.HeroTableManager.GetKey", this, row);
        return MakeKey(row.id(), row.level());
    }
    // Splits a key from MakeKey into readable text; the example key 8589935593 becomes
    // level=2;id=1001.
    std::string AnalysisKey(const int64_t& key) override {
        TAMBLE_PATCH(std::string, "Tamble.HeroTableManager.AnalysisKey", this, key);
        return "level=" + std::to_string(KeyHigh32(key)) + ";id=" + std::to_string(KeyLow32(key));
    }
};

// Unlike HeroTableManager the key has no level, so there is one entry per hero id.
class HeroUnlockTableManager
    : public BaseTblMgr<Table::HERO_UNLOCK_ARRAY, Table::HERO_UNLOCK, uint32_t, HeroUnlockTableManager> {
public:
    using BaseTblMgr::BaseTblMgr;

protected:
    uint32_t GetKey(const Table::HERO_UNLOCK& row) override {
        TAMBLE_PATCH(uint32_t, "Tamble.HeroUnlockTableManager.GetKey", this, row);
        return row.id();
    }
};

class SkillTableManager : public BaseTblMgr<Table::SKILL_ARRAY, Table::SKILL, uint32_t, SkillTableManager> {
public:
    using BaseTblMgr::BaseTblMgr;

    // Card skills in the order they were handled. The pointers lead to rows of the table, which
    // must stay alive as long as the list is used.
    std::vector<Table::SKILL*> cardSkillList;

protected:
    uint32_t GetKey(const Table::SKILL& row) override {
        TAMBLE_PATCH(uint32_t, "Tamble.SkillTableManager.GetKey", this, row);
        return row.id();
    }
    void OneTblHandled(Table::SKILL& row) override {
        TAMBLE_PATCH(void, "Tamble.SkillTableManager.OneTblHandled", this, row);
        // Skills of other types are left out of the list but keep their id as table key.
        if (row.type() == Common::SKILL_TYPE_CARD) cardSkillList.push_back(&row);
    }
};

// Keyed by text, not by number, so lookups need the exact id string.
class StoryTableManager
    : public BaseTblMgr<Table::STORY_ARRAY, Table::STORY, std::string, StoryTableManager> {
public:
    using BaseTblMgr::BaseTblMgr;

protected:
    // Returns a reference into the row and makes no copy; it holds only while the row lives and
    // its id is unchanged.
    const std::string& GetKey(const Table::STORY& row) override {
        TAMBLE_PATCH(const std::string&, "Tamble.StoryTableManager.GetKey", this, row);
        return row.id();
    }
};

// Keyed by the enum type, so callers look steps up by enumerator and not by bare number.
class GuiderTableManager
    : public BaseTblMgr<Table::GUIDER_ARRAY, Table::GUIDER, Table::GuiderID, GuiderTableManager> {
public:
    using BaseTblMgr::BaseTblMgr;

protected:
    Table::GuiderID GetKey(const Table::GUIDER& row) override {
        TAMBLE_PATCH(Table::GuiderID, "Tamble.GuiderTableManager.GetKey", this, row);
        // The cast does not check that the number has an enumerator. A row with an unnamed number
        // is still filed, under a value that code can't spell by name.
        return static_cast<Table::GuiderID>(row.id());
    }
};

// Uses a 64-bit key although it holds nothing but the id; no second field is packed in.
class HotWaxWeightTableManager : public BaseTblMgr<Table::HOT_WAX_WEIGHT_ARRAY, Table::HOT_WAX_WEIGHT,
                                                   int64_t, HotWaxWeightTableManager> {
public:
    using BaseTblMgr::BaseTblMgr;

protected:
    int64_t GetKey(const Table::HOT_WAX_WEIGHT& row) override {
        TAMBLE_PATCH(int64_t, "Tamble.HotWaxWeightTableManager.GetKey", this, row);
        return static_cast<int64_t>(row.id());
    }
};

// The key is the chapter, so a lookup takes a chapter number and the table has room for one row
// per chapter.
class BossRoomCreateMonsterTableManager
    : public BaseTblMgr<Table::BOSS_ROOM_CREATE_MONSTER_ARRAY, Table::BOSS_ROOM_CREATE_MONSTER, int32_t,
                        BossRoomCreateMonsterTableManager> {
public:
    using BaseTblMgr::BaseTblMgr;

protected:
    int32_t GetKey(const Table::BOSS_ROOM_CREATE_MONSTER& row) override {
        TAMBLE_PATCH(int32_t, "Tamble.BossRoomCreateMonsterTableManager.GetKey", this, row);
        return row.chapter();
    }
};

class AchievementTableManager
    : public BaseTblMgr<Table::ACHIEVEMENT_ARRAY, Table::ACHIEVEMENT, uint32_t, AchievementTableManager> {
public:
    using BaseTblMgr::BaseTblMgr;

    // Achievements by type, in the order they were handled. Types without rows have no entry, so
    // look up with find; operator[] would add an empty list.
    std::map<Table::AchievementType, std::vector<Table::ACHIEVEMENT*>> dicAchievement;

protected:
    uint32_t GetKey(const Table::ACHIEVEMENT& row) override {
        TAMBLE_PATCH(uint32_t, "Tamble.AchievementTableManager.GetKey", this, row);
        return row.id();
    }
    void OneTblHandled(Table::ACHIEVEMENT& row) override {
        TAMBLE_PATCH(void, "Tamble.AchievementTableManager.OneTblHandled", this, row);
        // The first row of a type creates its list. The number is cast without a check, so an
        // unnamed type gets a list of its own.
        dicAchievement[static_cast<Table::AchievementType>(row.achievement_type())].push_back(&row);
    }
};

// Awards are filed by their own id, with no index by achievement type here.
class AchievementAwardTableManager
    : public BaseTblMgr<Table::ACHIEVEMENT_AWARD_ARRAY, Table::ACHIEVEMENT_AWARD, uint32_t,
                        AchievementAwardTableManager> {
public:
    using BaseTblMgr::BaseTblMgr;

protected:
    uint32_t GetKey(const Table::ACHIEVEMENT_AWARD& row) override {
        TAMBLE_PATCH(uint32_t, "Tamble.AchievementAwardTableManager.GetKey", this, row);
        return row.id();
    }
};

// Uses the plain row id as a number, whereas AttrNodeTableManager below turns its id into an
// enumerator.
class AttrTypeTableManager
    : public BaseTblMgr<Table::ATTR_TYPE_ARRAY, Table::ATTR_TYPE, uint32_t, AttrTypeTableManager> {
public:
    using BaseTblMgr::BaseTblMgr;

protected:
    uint32_t GetKey(const Table::ATTR_TYPE& row) override {
        TAMBLE_PATCH(uint32_t, "Tamble.AttrTypeTableManager.GetKey", this, row);
        return row.id();
    }
};

class AttrNodeTableManager
    : public BaseTblMgr<Table::ATTR_NODE_ARRAY, Table::ATTR_NODE, Table::AttrNodeType, AttrNodeTableManager> {
public:
    using BaseTblMgr::BaseTblMgr;

protected:
    // Node ids become enumerators here and in AttrNodeLevTableManager, so both tables must number
    // their nodes alike.
    Table::AttrNodeType GetKey(const Table::ATTR_NODE& row) override {
        TAMBLE_PATCH(Table::AttrNodeType, "Tamble.AttrNodeTableManager.GetKey", this, row);
        return static_cast<Table::AttrNodeType>(row.id());
    }
};

// Holds one row per node and level; AttrNodeTableManager has the row of the node itself.
class AttrNodeLevTableManager
    : public BaseTblMgr<Table::ATTR_NODE_LEV_ARRAY, Table::ATTR_NODE_LEV, int64_t, AttrNodeLevTableManager> {
public:
    using BaseTblMgr::BaseTblMgr;

    // Node number in the high 32 bits, ORed with the level widened with its sign.
    static int64_t MakeKey(Table::AttrNodeType id, int32_t lev) {
        TAMBLE_PATCH(int64_t, "Tamble.AttrNodeLevTableManager.MakeKey", id, lev);
        // Node 2 at level 3 gives 8589934595. Levels need to be 0 or above for the node number to
        // stay readable, because the sign bits of a negative level fill the whole high half. The
        // shift is done on an unsigned value.
        return static_cast<int64_t>((static_cast<uint64_t>(static_cast<int64_t>(id)) << 32) |
                                    static_cast<uint64_t>(static_cast<int64_t>(lev)));
    }

protected:
    int64_t GetKey(const Table::ATTR_NODE_LEV& row) override {
        TAMBLE_PATCH(int64_t, "Tamble.AttrNodeLevTableManager.GetKey", this, row);
        return MakeKey(static_cast<Table::AttrNodeType>(row.id()), row.lev());
    }
    std::string AnalysisKey(const int64_t& key) override {
        TAMBLE_PATCH(std::string, "Tamble.AttrNodeLevTableManager.AnalysisKey", this, key);
        // The low half is read back as a signed number, matching the int32_t level that MakeKey
        // takes.
        return "id=" + EnumText<Table::AttrNodeType>(KeyHigh32(key)) +
               ";lev=" + std::to_string(static_cast<int32_t>(KeyLow32(key)));
    }
};

// The key is the source text itself: QNLocalize returns it unchanged for zh_CN and searches these
// rows with it for the other languages. Editing a key therefore changes the displayed text and
// cuts the link to its translations.
class LocalizeWordTableManager : public BaseTblMgr<Table::LOCALIZE_WORD_ARRAY, Table::LOCALIZE_WORD,
                                                   std::string, LocalizeWordTableManager> {
public:
    using BaseTblMgr::BaseTblMgr;

protected:
    // Refers to the string inside the row, so the key must not be edited once the row is filed.
    const std::string& GetKey(const Table::LOCALIZE_WORD& row) override {
        TAMBLE_PATCH(const std::string&, "Tamble.LocalizeWordTableManager.GetKey", this, row);
        return row.key();
    }
};

}  // namespace Tamble
