#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Routine.h"
#include "engine/script/PatchSlot.h"
#include "hero/HeroData.h"
#include "items/ItemBase.h"

namespace engine {
class SpriteRenderer;
}

namespace Tamble {

// A chest lying in a room: opened in place with a short scene, then it pays out into the room. Its
// record leaves the room at the pay-out; the opened model stays until the room is left.
class ItemChest : public ItemBase {
public:
    static constexpr const char* kBundle = "scene_item";
    static constexpr const char* kSaveTag = "ItemChest.AfterSuccessPickUp";
    // Success percentages of the five consumable rolls, by chest index.
    static constexpr int32_t lPercent[4][5] = {
        {100, 60, 15, 10, 8},
        {100, 100, 30, 20, 10},
        {60, 40, 10, 60, 60},
        {70, 50, 20, 70, 60},
    };
    // The carried bonus of the rolls, shared by every chest for the life of the process: it is never
    // saved and never reset between runs.
    static inline int32_t addtionWeight = 0;

    bool opened = false;
    bool loaded = false;

    virtual std::string chestName() const = 0;
    virtual int32_t index() const {
        TAMBLE_PATCH(int32_t, "Tamble.ItemChest.index", this);
        return 0;
    }
    // The five rolls; `action`, when given, runs before each drop.
    virtual void productConsumable(const std::function<void()>& action);
    virtual void PlayHeroAni_BeforeUnlock();
    // The pay-out at the end of the opening scene.
    virtual void OnSuccessPickUp();

    void OnPickUp() override;
    float itemRadius() const override {
        TAMBLE_PATCH(float, "Tamble.ItemChest.itemRadius", this);
        return 1.0f;
    }
    bool dropNeedFly() const override {
        TAMBLE_PATCH(bool, "Tamble.ItemChest.dropNeedFly", this);
        return false;
    }
    bool needShadow() const override {
        TAMBLE_PATCH(bool, "Tamble.ItemChest.needShadow", this);
        return false;
    }
    void LoadRes() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerStay(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;

    // One roll's outcome against the carried bonus: true drops (a roll the bonus rescues resets it),
    // false ends the series (and raises the bonus by index x 2 + 4).
    static bool RollSucceeds(int32_t r, int32_t percent, int32_t chestIndex);

protected:
    // The draw of roll i: the normal chest's own stream, 0 to 100.
    virtual int32_t DrawRoll();
    virtual void DropOne();
    engine::Routine PerformPickUpAni();
    // The base pay-out every chest runs first.
    void BasePayOut();
    static bool IsFriend(engine::Collider* other);
};

class ItemChestNormal : public ItemChest {
public:
    std::string chestName() const override {
        TAMBLE_PATCH(std::string, "Tamble.ItemChestNormal.chestName", this);
        return "chest_normal";
    }
    void LoadRes() override;
    void OnSuccessPickUp() override;
};

// A chest that asks for its key (green crystal, coin or hearts) before it opens.
class ItemLockedChest : public ItemChest {
public:
    virtual ActionType actionType() const = 0;
    // Pays the key; true means the chest may open.
    bool TryToUnlock();
    void OnPickUp() override;
    void LoadRes() override;

protected:
    // Whether the key is asked at all (the bronze chest always asks).
    virtual bool AsksKey() const;
};

class ItemChestBronze : public ItemLockedChest {
public:
    std::string chestName() const override {
        TAMBLE_PATCH(std::string, "Tamble.ItemChestBronze.chestName", this);
        return "chest_bronze";
    }
    int32_t index() const override {
        TAMBLE_PATCH(int32_t, "Tamble.ItemChestBronze.index", this);
        return 1;
    }
    ActionType actionType() const override {
        TAMBLE_PATCH(ActionType, "Tamble.ItemChestBronze.actionType", this);
        return ActionType::UnlockBronzeChest;
    }
    void productConsumable(const std::function<void()>& action) override;
    void OnSuccessPickUp() override;

protected:
    bool AsksKey() const override {
        TAMBLE_PATCH(bool, "Tamble.ItemChestBronze.AsksKey", this);
        return true;
    }
    int32_t DrawRoll() override;
    void DropOne() override;
};

class ItemChestSilver : public ItemLockedChest {
public:
    std::string chestName() const override {
        TAMBLE_PATCH(std::string, "Tamble.ItemChestSilver.chestName", this);
        return "chest_silver";
    }
    int32_t index() const override {
        TAMBLE_PATCH(int32_t, "Tamble.ItemChestSilver.index", this);
        return 2;
    }
    ActionType actionType() const override {
        TAMBLE_PATCH(ActionType, "Tamble.ItemChestSilver.actionType", this);
        return ActionType::UnlockSilverChest;
    }
    void OnSuccessPickUp() override;
};

class ItemChestGold : public ItemLockedChest {
public:
    std::string chestName() const override {
        TAMBLE_PATCH(std::string, "Tamble.ItemChestGold.chestName", this);
        return "chest_gold";
    }
    int32_t index() const override {
        TAMBLE_PATCH(int32_t, "Tamble.ItemChestGold.index", this);
        return 3;
    }
    ActionType actionType() const override {
        TAMBLE_PATCH(ActionType, "Tamble.ItemChestGold.actionType", this);
        return ActionType::UnlockGoldChest;
    }
    void OnSuccessPickUp() override;
};

// The chests' and machines' pickup kinds, by the names the room gives them.
void RegisterChestComponents();

}  // namespace Tamble
