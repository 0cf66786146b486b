/*
 * Builds the fixed stats of a bomb: attack from a base plus one talent's effect, the other three
 * at zero.
 */
#include "framework/gameplay/avatar/BombData.h"

#include "app/Game.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

BombData::BombData() : BombData(Game::current().get()) {
    TAMBLE_PATCH_CTOR("Tamble.BombData.BombData", this);
}

BombData::BombData(const Game* game) {
    TAMBLE_PATCH_CTOR("Tamble.BombData.BombData", this, game);
    InitAttack(game);
    set_def(std::make_unique<framework::FixedStat>(0));
    set_crit(std::make_unique<framework::FixedStat>(0));
    set_crit_damage(std::make_unique<framework::FixedStat>(0));
}

void BombData::InitAttack(const Game* game) {
    TAMBLE_PATCH(void, "Tamble.BombData.InitAttack", this, game);
    int32_t base = kBaseAttack;
    // Without a game, or when the node lookup gives null, attack stays 300; a level effect of 50
    // gives 350. Each call replaces the stat, so repeated calls do not stack.
    if (game) {
        if (const AttrNodeData* node = game->GetAttrNodeDataById(kAttrNodeBombDamage))
            base += node->LevelEffect();
    }
    set_atk(std::make_unique<framework::FixedStat>(base));
}

}  // namespace Tamble
