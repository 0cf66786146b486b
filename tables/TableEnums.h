// Typed access to the enumeration fields of the table rows. Those fields are
// int32 on the wire (the same varint as an enumeration) so that a number outside
// the enumeration is kept as it is, in its place in a list; these accessors give
// the code the enumeration type (accessors carry the generated, lower-case names).
#pragma once

#include "common.pb.h"
#include "table.pb.h"

namespace Table::Typed {

#define TAMBLE_TABLE_ENUM(ROW, FIELD, ENUM)    \
    inline ENUM FIELD(const ROW& row) {        \
        return static_cast<ENUM>(row.FIELD()); \
    }
#define TAMBLE_TABLE_ENUM_LIST(ROW, FIELD, ENUM)    \
    inline ENUM FIELD(const ROW& row, int index) {  \
        return static_cast<ENUM>(row.FIELD(index)); \
    }

TAMBLE_TABLE_ENUM(ITEM, item_type, ItemType)
TAMBLE_TABLE_ENUM(ITEM, tip_ext_id, ItemTipExt)
TAMBLE_TABLE_ENUM(ITEM_POOL, hoarder_type, HoarderType)
TAMBLE_TABLE_ENUM_LIST(ITEM_POOL, item_type, ItemType)
TAMBLE_TABLE_ENUM(CONSUMABLE_POOL, hoarder_type, HoarderType)
TAMBLE_TABLE_ENUM(CONSUMABLE_POOL, item_type, ItemType)
TAMBLE_TABLE_ENUM(MONSTER, type, MonsterType)
TAMBLE_TABLE_ENUM(MONSTER, monsterdatatype, ::Table::MonsterDataType)
TAMBLE_TABLE_ENUM(MONSTER_GROUP, scene_type, SceneType)
TAMBLE_TABLE_ENUM(HERO, type, HeroType)
TAMBLE_TABLE_ENUM(HERO_UNLOCK, type, HeroType)
TAMBLE_TABLE_ENUM(HERO_UNLOCK, unlock_type, HeroUnlockType)
TAMBLE_TABLE_ENUM(SKILL, type, Common::SkillType)
TAMBLE_TABLE_ENUM(BUFF, buff_type, BuffType)
TAMBLE_TABLE_ENUM(SCENE, scene_type, SceneType)
TAMBLE_TABLE_ENUM_LIST(MAP, mapinfo, SceneType)
TAMBLE_TABLE_ENUM_LIST(GAME_SEED, addtionweighttype, ItemType)
TAMBLE_TABLE_ENUM_LIST(ATTR_TYPE, children, AttrNodeType)
TAMBLE_TABLE_ENUM(ATTR_NODE, id, AttrNodeType)
TAMBLE_TABLE_ENUM(ATTR_NODE, children, AttrNodeType)
TAMBLE_TABLE_ENUM(ATTR_NODE_LEV, id, AttrNodeType)
TAMBLE_TABLE_ENUM(ACHIEVEMENT, achievement_type, AchievementType)
TAMBLE_TABLE_ENUM(GUIDER, id, GuiderID)

#undef TAMBLE_TABLE_ENUM
#undef TAMBLE_TABLE_ENUM_LIST

}  // namespace Table::Typed

namespace Common::Typed {

inline EffectType type(const Effect& m) {
    return static_cast<EffectType>(m.type());
}
inline EffectType type(const EffectHasLimit& m) {
    return static_cast<EffectType>(m.type());
}
inline GameResType type(const GameRes& m) {
    return static_cast<GameResType>(m.type());
}
inline GameResType type(const GameResWithProb& m) {
    return static_cast<GameResType>(m.type());
}

}  // namespace Common::Typed
