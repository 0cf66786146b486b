#pragma once

#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "items/ItemBase.h"

namespace Tamble {

// Coins, the five-coin stack, green crystals, bombs and gold: collected on contact, credited when the
// visible part reaches its HUD counter.
class ItemCoin : public ItemBase {
public:
    bool touchAndPickUp() const override {
        TAMBLE_PATCH(bool, "Tamble.ItemCoin.touchAndPickUp", this);
        return true;
    }
    void OnPickUp() override;
    void LoadRes() override;

protected:
    virtual int32_t Amount() const {
        TAMBLE_PATCH(int32_t, "Tamble.ItemCoin.Amount", this);
        return 1;
    }
};

class ItemCoin5 : public ItemCoin {
public:
    void LoadRes() override;

protected:
    int32_t Amount() const override {
        TAMBLE_PATCH(int32_t, "Tamble.ItemCoin5.Amount", this);
        return 5;
    }
};

class ItemCrystalGreen : public ItemBase {
public:
    bool touchAndPickUp() const override {
        TAMBLE_PATCH(bool, "Tamble.ItemCrystalGreen.touchAndPickUp", this);
        return true;
    }
    void OnPickUp() override;
    void LoadRes() override;
};

class ItemBomb : public ItemBase {
public:
    bool touchAndPickUp() const override {
        TAMBLE_PATCH(bool, "Tamble.ItemBomb.touchAndPickUp", this);
        return true;
    }
    void OnPickUp() override;
    void LoadRes() override;
};

class ItemGold : public ItemBase {
public:
    bool touchAndPickUp() const override {
        TAMBLE_PATCH(bool, "Tamble.ItemGold.touchAndPickUp", this);
        return true;
    }
    void OnPickUp() override;
    void LoadRes() override;
};

// A full charge of the active item, taken with the attack key; put back when the item cannot take it.
class ItemBattery : public ItemBase {
public:
    void OnPickUp() override;
    void LoadRes() override;
};

class ItemRedHeart : public ItemBase {
public:
    void OnPickUp() override;
    void LoadRes() override;
};

class ItemGrayHeart : public ItemBase {
public:
    void OnPickUp() override;
    void LoadRes() override;
};

// An item fragment: counted at once (no flight); the one that completes its item drops the item.
class ItemSlice : public ItemBase {
public:
    void OnPickUp() override;
    void LoadRes() override;
};

// The hot-wax puddle: a pickup that gives nothing; its model carries the hazard.
class ItemHotWax : public ItemBase {
public:
    engine::Ref<engine::GameObject> hitBox;
    float itemRadius() const override {
        TAMBLE_PATCH(float, "Tamble.ItemHotWax.itemRadius", this);
        return 2.f;
    }
    bool dropNeedFly() const override {
        TAMBLE_PATCH(bool, "Tamble.ItemHotWax.dropNeedFly", this);
        return false;
    }
    void OnPickUp() override { TAMBLE_PATCH(void, "Tamble.ItemHotWax.OnPickUp", this); }
    void LoadRes() override;
};

}  // namespace Tamble
