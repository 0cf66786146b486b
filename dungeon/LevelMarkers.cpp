#include "dungeon/LevelMarkers.h"

#include "app/Game.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

TAMBLE_REGISTER_COMPONENT(ItemLevelConfig);
TAMBLE_REGISTER_COMPONENT(RandomConsumable);
TAMBLE_REGISTER_COMPONENT(Coin);
TAMBLE_REGISTER_COMPONENT(Chest_Normal);
TAMBLE_REGISTER_COMPONENT(Chest_Bronze);
TAMBLE_REGISTER_COMPONENT(Chest_Silver);
TAMBLE_REGISTER_COMPONENT(Chest_Gold);
TAMBLE_REGISTER_COMPONENT(Heart);
TAMBLE_REGISTER_COMPONENT(Heart_Half);
TAMBLE_REGISTER_COMPONENT(Heart_Gray);
TAMBLE_REGISTER_COMPONENT(Heart_GrayHalf);
TAMBLE_REGISTER_COMPONENT(Key);
TAMBLE_REGISTER_COMPONENT(Bomb);
TAMBLE_REGISTER_COMPONENT(MonsterConfig);
TAMBLE_REGISTER_COMPONENT(PetSpawnPos);
TAMBLE_REGISTER_COMPONENT(CreateMonsterRect);
TAMBLE_REGISTER_COMPONENT(DarkScene);

void DarkScene::Awake() {
    TAMBLE_PATCH(void, "Tamble.DarkScene.Awake", this);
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

// Only level scenes name the markers: the game's link keeps this file through this symbol.
extern "C" {
extern const int tamble_dungeon_markers;
const int tamble_dungeon_markers = 1;
}
