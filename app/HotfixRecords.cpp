/*
 * Registers by name the fields and accessor pairs of the two record types Game and HeroData with
 * the script layer.
 */
#include "app/HotfixRecords.h"

#include "app/Game.h"
#include "engine/script/LuaStack.h"
#include "hero/HeroData.h"

namespace Tamble {

void RegisterHotfixRecords() {
    engine::script::RecordMembers<Game>("Game")
        .Add("curPos", &Game::curPos)
        .Add("curChapterIndex", &Game::curChapterIndex)
        .Add("passGameCount", &Game::passGameCount)
        .Add("tryCount", &Game::tryCount)
        .Add("failedCount", &Game::failedCount)
        .Add("talentCost", &Game::talentCost)
        .Add("heroData", &Game::heroData)
        .Property("gold", &Game::gold, &Game::set_gold);
    // The coin is registered as a getter and setter pair, like gold above, not as a pointer to a
    // field.
    engine::script::RecordMembers<HeroData>("HeroData")
        .Property("coin", &HeroData::coin, &HeroData::set_coin);
}

}  // namespace Tamble
