#pragma once

#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/script/PatchSlot.h"
#include "items/ItemBase.h"

namespace engine {
class Animator;
class SpriteRenderer;
}  // namespace engine
namespace framework {
class ItemEntityRandom;
}

namespace Tamble {

// A gambling machine lying in a room: each play costs one unit of its currency, rolls its success
// on the record's own stream at once and pays out at the end of a short scene. After the plays the
// run's seed allows, the next paid play breaks it and it drops its prize; a bomb close by breaks it
// too and it scatters consumables instead.
class ItemMachine : public ItemBase {
public:
    static constexpr const char* kModel = "duboji_prefab";
    static constexpr float kBombReach = 3.0f;
    static constexpr float kSceneStart = 0.18f;
    static constexpr float kSuccessScene = 1.5165f;
    static constexpr float kFailScene = 1.9165f;

    bool loaded = false;
    bool running = false;
    bool bombed = false;
    bool BombByBomb = false;
    engine::Ref<engine::SpriteRenderer> icon;
    engine::Ref<engine::GameObject> fxGo;
    engine::Ref<engine::Animator> anim;

    virtual float IconScale() const {
        TAMBLE_PATCH(float, "Tamble.ItemMachine.IconScale", this);
        return 1.0f;
    }
    virtual int32_t successBaseRate() const {
        TAMBLE_PATCH(int32_t, "Tamble.ItemMachine.successBaseRate", this);
        return 50;
    }
    virtual std::string iconPath() const {
        TAMBLE_PATCH(std::string, "Tamble.ItemMachine.iconPath", this);
        return "UI/Item/xin2";
    }
    virtual void LoadIcon();
    virtual void OnBombDropItem();
    virtual void PickUpSuccess();
    virtual void PickUpFail();
    // The success pay-out at the end of the scene; the base is the coin machine's.
    virtual void OnSuccessPickUp();

    void OnPickUp() override;
    float itemRadius() const override {
        TAMBLE_PATCH(float, "Tamble.ItemMachine.itemRadius", this);
        return 0.7f;
    }
    bool dropNeedFly() const override {
        TAMBLE_PATCH(bool, "Tamble.ItemMachine.dropNeedFly", this);
        return false;
    }
    bool needShadow() const override {
        TAMBLE_PATCH(bool, "Tamble.ItemMachine.needShadow", this);
        return false;
    }
    bool touchAndPickUp() const override {
        TAMBLE_PATCH(bool, "Tamble.ItemMachine.touchAndPickUp", this);
        return false;
    }
    void LoadRes() override;
    void Awake() override;
    void OnDestroy() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerStay(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;

    int32_t successRate() const;
    // The plays the machine allows before it breaks: its machine stream's number, else 5.
    int32_t DoworkNumber() const;
    void set_DoworkNumber(int32_t v);
    bool CanPickUp() const;
    // Counts a paid play; a worn-out machine breaks instead (true).
    bool CheckBomb();
    void PerformPickUpAni(bool success);
    // Breaks the machine, once.
    void OnBomb();
    // A bomb went off (or was cleared away) at `bombPos`.
    void OnBombLater(glm::vec3 bombPos);

protected:
    // One unit of the machine's currency; false when the hero record refuses.
    virtual bool PayUnit();
    // Steps 3 and 4 of a play: count it, then roll.
    void Play();
    framework::ItemEntityRandom* Stream() const;
    engine::Routine IE_PerformPickUpAni(bool success);
    static engine::Routine BreakLater(engine::Ref<ItemMachine> self);

private:
    // A success whose scene has not paid yet: a bomb in the scene pays it before the break.
    bool successPending_ = false;
};

class ItemMachineCoin : public ItemMachine {
public:
    float IconScale() const override {
        TAMBLE_PATCH(float, "Tamble.ItemMachineCoin.IconScale", this);
        return 0.622f;
    }
    std::string iconPath() const override {
        TAMBLE_PATCH(std::string, "Tamble.ItemMachineCoin.iconPath", this);
        return "UI/Item/jinbi";
    }
};

class ItemMachineGreenCrystal : public ItemMachine {
public:
    float IconScale() const override {
        TAMBLE_PATCH(float, "Tamble.ItemMachineGreenCrystal.IconScale", this);
        return 0.622f;
    }
    std::string iconPath() const override {
        TAMBLE_PATCH(std::string, "Tamble.ItemMachineGreenCrystal.iconPath", this);
        return "UI/Item/fuwen";
    }
    void OnSuccessPickUp() override;

protected:
    bool PayUnit() override;
};

class ItemMachineBomb : public ItemMachine {
public:
    float IconScale() const override {
        TAMBLE_PATCH(float, "Tamble.ItemMachineBomb.IconScale", this);
        return 0.575f;
    }
    std::string iconPath() const override {
        TAMBLE_PATCH(std::string, "Tamble.ItemMachineBomb.iconPath", this);
        return "UI/Item/bomb";
    }
    void OnSuccessPickUp() override;

protected:
    bool PayUnit() override;
};

// Plays cost half a heart; a play that would spend the last one asks first.
class ItemMachineHeart : public ItemMachine {
public:
    float IconScale() const override {
        TAMBLE_PATCH(float, "Tamble.ItemMachineHeart.IconScale", this);
        return 0.6f;
    }
    int32_t successBaseRate() const override {
        TAMBLE_PATCH(int32_t, "Tamble.ItemMachineHeart.successBaseRate", this);
        return 100;
    }
    std::string iconPath() const override {
        TAMBLE_PATCH(std::string, "Tamble.ItemMachineHeart.iconPath", this);
        return "UI/Item/xin2_half";
    }
    void OnPickUp() override;
    void OnSuccessPickUp() override;
    void DoWork();
};

}  // namespace Tamble
