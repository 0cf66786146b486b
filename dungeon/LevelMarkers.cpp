/*
 * Gives the level markers their named fields and start-up steps: the Visit overrides hand each
 * configured value to a visitor under a fixed name, and Bomb and DarkScene act once the scene
 * brings them up.
 */
#include "dungeon/LevelMarkers.h"

#include "app/Game.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

void DarkScene::Awake() {
    TAMBLE_PATCH(void, "Tamble.DarkScene.Awake", this);
    // Held by a shared pointer, so the texture goes with the component unless something else still
    // shares it.
    _renderTarget = std::make_shared<engine::RenderTexture>(1280, 720, 24);
}

void ItemLevelConfig::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.ItemLevelConfig.Visit", this, v);
    v.Visit("ItemId", ItemId);
}
void Chest_Bronze::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.Chest_Bronze.Visit", this, v);
    v.Visit("chestKeyType", chestKeyType);
}
void Chest_Silver::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.Chest_Silver.Visit", this, v);
    v.Visit("chestKeyType", chestKeyType);
}
void Chest_Gold::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.Chest_Gold.Visit", this, v);
    v.Visit("chestKeyType", chestKeyType);
}
void Bomb::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.Bomb.Visit", this, v);
    v.Visit("lockBomb", lockBomb);
}
// Only ever raises the game's flag: a marker with lockBomb false leaves it alone and cannot undo
// an earlier level's marker. Without a current game nothing is stored.
void Bomb::Start() {
    TAMBLE_PATCH(void, "Tamble.Bomb.Start", this);
    if (lockBomb)
        if (const auto& game = Game::current()) game->lockBomb = true;
}

void MonsterConfig::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.MonsterConfig.Visit", this, v);
    v.Visit("modelName", modelName);
    v.Visit("monsterGroupIndex", monsterGroupIndex);
}
void CreateMonsterRect::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.CreateMonsterRect.Visit", this, v);
    v.Visit("radius", radius);
    v.Visit("monsterGroupIndex", monsterGroupIndex);
}

}  // namespace Tamble
