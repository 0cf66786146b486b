/*
 * Declares a complete HUD that draws nothing, so that every method of IDungeonHud has a body and a
 * derived class can override just a few. Its only data are two counters, needed because the
 * interface hands them out by reference.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "hero/HudLink.h"

namespace Tamble {

// The HUD with nothing on screen: refreshes and texts go nowhere, checks answer no, and a pickup's flight
// lands at once so the pickup is still credited. A stand-in for tests derives from it and overrides only
// what it watches.
class NullDungeonHud : public IDungeonHud {
public:
    // Show, Hide and SetCanControl are not linked to the two checks. A derived class that should
    // answer IsShown or CanControl truthfully has to override both sides.
    void Show() override;
    void Hide() override;
    bool IsShown() const override;
    bool CanControl() const override;
    void SetCanControl(bool value) override;
    // From here to bombBut the getters return null, so code under test that reaches for a widget
    // must handle that.
    IStrength* strength() override;
    engine::Text* coin() override;
    engine::Text* greenCrystal() override;
    engine::Text* bomb() override;
    engine::Text* gold() override;
    engine::Text* seedNumber() override;
    engine::GameObject* bombBut() override;
    void SetCoinText(const std::string& text) override;
    void SetGreenCrystalText(const std::string& text) override;
    void SetBombText(const std::string& text) override;
    void ShowPanelGroups() override;
    // Returns a writable reference, so what a caller stores survives until the object is
    // destroyed.
    int32_t& LifeCount() override;
    int32_t& RandomLifeCount() override;
    void SetNewGameInited(bool value) override;
    void RefreshMyHP(const framework::FluidStat* hp, const framework::FluidStat* armour) override;
    void RefreshBossInfo(int64_t hp, int64_t hpMax) override;
    void RefreshProp() override;
    void RefreshLifeCount(bool reset) override;
    void RefreshActiveItem(ItemData* item) override;
    void RefreshTrinket(ItemData* item) override;
    void RefreshCard(ItemData* item) override;
    void RefreshPassiveItem() override;
    // Returns null, which PickUpPassiveItem below accepts as its cell.
    std::shared_ptr<PassiveListItem> TryAddPassiveItemCell(ItemData* data, bool tryRefresh) override;
    void SetPassiveItem(ItemData* data, engine::GameObject* cell, bool temp) override;
    void PropButtonBlink() override;
    void PlayActiveItemRechargeFX() override;
    void RefreshWeaponSkill() override;
    float WeaponRemainCD() override;
    // An override of a pickup must run onFlyComplete itself, or call this base version; otherwise
    // the pickup's handler is lost.
    void PickUpCoin(engine::GameObject* resGO, OnFlyComplete onFlyComplete) override;
    void PickCrystalGreen(engine::GameObject* resGO, OnFlyComplete onFlyComplete) override;
    void PickBomb(engine::GameObject* resGO, OnFlyComplete onFlyComplete) override;
    void PickUpHeart(engine::GameObject* resGO, OnFlyComplete onFlyComplete) override;
    void PickUpActiveItem(engine::GameObject* resGO, OnFlyComplete onFlyComplete) override;
    void PickUpTrinketItem(engine::GameObject* resGO, OnFlyComplete onFlyComplete) override;
    void PickUpCard(engine::GameObject* resGO, OnFlyComplete onFlyComplete) override;
    void PickUpWeapon(engine::GameObject* resGO, OnFlyComplete onFlyComplete) override;
    void PickUpGold(engine::GameObject* resGO, OnFlyComplete onFlyComplete) override;
    void ActiveItemRecharge(engine::GameObject* fx) override;
    void PickUpPassiveItem(const std::shared_ptr<PassiveListItem>& cell, ItemData* data,
                           engine::GameObject* resGO, OnFlyComplete onFlyComplete) override;

private:
    // Starts at 0 and is changed only through the reference from LifeCount(); RefreshLifeCount
    // does not reset it, even with reset true.
    int32_t lifeCount_ = 0;
    // The same arrangement for RandomLifeCount().
    int32_t randomLifeCount_ = 0;
};

}  // namespace Tamble
