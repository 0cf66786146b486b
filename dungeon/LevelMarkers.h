#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dungeon/Manager.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/render/Texture.h"

namespace Tamble {

// Placement markers of a level scene: each stands at a spot and names what the room puts there on its
// first entry.
class ItemLevelConfig : public LevelConfig<ItemLevelConfig> {
public:
    uint32_t ItemId = 0;
    void Visit(engine::FieldVisitor& v) override;
};
class RandomConsumable : public LevelConfig<RandomConsumable> {};
class Coin : public LevelConfig<Coin> {};
class Chest_Normal : public LevelConfig<Chest_Normal> {};
class Chest_Bronze : public LevelConfig<Chest_Bronze> {
public:
    int32_t chestKeyType = 0;
    void Visit(engine::FieldVisitor& v) override;
};
class Chest_Silver : public LevelConfig<Chest_Silver> {
public:
    int32_t chestKeyType = 0;
    void Visit(engine::FieldVisitor& v) override;
};
class Chest_Gold : public LevelConfig<Chest_Gold> {
public:
    int32_t chestKeyType = 0;
    void Visit(engine::FieldVisitor& v) override;
};
class Heart : public LevelConfig<Heart> {};
class Heart_Half : public LevelConfig<Heart_Half> {};
class Heart_Gray : public LevelConfig<Heart_Gray> {};
class Heart_GrayHalf : public LevelConfig<Heart_GrayHalf> {};
class Key : public LevelConfig<Key> {};
class Bomb : public LevelConfig<Bomb> {
public:
    bool lockBomb = false;
    void Visit(engine::FieldVisitor& v) override;
    // A level with a locking marker lets bombs drop for the rest of the run.
    void Start() override;
};
class MonsterConfig : public LevelConfig<MonsterConfig> {
public:
    // Empty: one random monster of the chapter; else every monster of that model.
    std::string modelName;
    int32_t monsterGroupIndex = 0;
    void Visit(engine::FieldVisitor& v) override;
};
class PetSpawnPos : public LevelConfig<PetSpawnPos> {};
// Read by no room; kept so level scenes that carry it load.
class CreateMonsterRect : public LevelConfig<CreateMonsterRect> {
public:
    float radius = 0.f;
    int32_t monsterGroupIndex = 0;
    void Visit(engine::FieldVisitor& v) override;
};

// A level's darkening pass: it only owns its render target, made when it is created.
class DarkScene : public engine::MonoBehaviour {
public:
    std::shared_ptr<engine::RenderTexture> _renderTarget;
    void Awake() override;
};

}  // namespace Tamble
