/*
 * Implements the dungeon HUD without any display. Every method first passes its interface name to
 * framework::NullCalled, then returns a neutral answer: false, null or zero. The pickup methods
 * that take a completion handler are the exception that matters, because they run it before
 * returning and so keep the caller's crediting step alive. Apart from the two life counters
 * nothing is stored, so a setter never changes what a later getter answers.
 */
#include "hero/NullDungeonHud.h"

#include "engine/script/PatchSlot.h"
#include "framework/core/InterfaceSlot.h"

namespace Tamble {

// Leaves no trace: IsShown() still answers false after this call.
void NullDungeonHud::Show() {
    TAMBLE_PATCH(void, "Tamble.NullDungeonHud.Show", this);
    framework::NullCalled("IDungeonHud::Show");
}

void NullDungeonHud::Hide() {
    TAMBLE_PATCH(void, "Tamble.NullDungeonHud.Hide", this);
    framework::NullCalled("IDungeonHud::Hide");
}

// Constant, so code that waits for the HUD to be shown would wait forever on this one.
bool NullDungeonHud::IsShown() const {
    TAMBLE_PATCH(bool, "Tamble.NullDungeonHud.IsShown", this);
    framework::NullCalled("IDungeonHud::IsShown");
    return false;
}

// Stays false even after HudLink::ShowDungeonHud has called SetCanControl(true).
bool NullDungeonHud::CanControl() const {
    TAMBLE_PATCH(bool, "Tamble.NullDungeonHud.CanControl", this);
    framework::NullCalled("IDungeonHud::CanControl");
    return false;
}

// The value is dropped on purpose of having no control state; a derived class that wants it must
// override this together with CanControl().
void NullDungeonHud::SetCanControl(bool value) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonHud.SetCanControl", this, value);
    framework::NullCalled("IDungeonHud::SetCanControl");
}

// Null means there is no stamina bar to ask, so a caller has to check the pointer before CanUse or
// ReduceStrength.
IStrength* NullDungeonHud::strength() {
    TAMBLE_PATCH(IStrength*, "Tamble.NullDungeonHud.strength", this);
    framework::NullCalled("IDungeonHud::strength");
    return nullptr;
}

// The text getters return null, so writers must check before SetText.
engine::Text* NullDungeonHud::coin() {
    TAMBLE_PATCH(engine::Text*, "Tamble.NullDungeonHud.coin", this);
    framework::NullCalled("IDungeonHud::coin");
    return nullptr;
}

engine::Text* NullDungeonHud::greenCrystal() {
    TAMBLE_PATCH(engine::Text*, "Tamble.NullDungeonHud.greenCrystal", this);
    framework::NullCalled("IDungeonHud::greenCrystal");
    return nullptr;
}

engine::Text* NullDungeonHud::bomb() {
    TAMBLE_PATCH(engine::Text*, "Tamble.NullDungeonHud.bomb", this);
    framework::NullCalled("IDungeonHud::bomb");
    return nullptr;
}

// HudLink::SetGoldText tests for this null and then skips the label.
engine::Text* NullDungeonHud::gold() {
    TAMBLE_PATCH(engine::Text*, "Tamble.NullDungeonHud.gold", this);
    framework::NullCalled("IDungeonHud::gold");
    return nullptr;
}

engine::Text* NullDungeonHud::seedNumber() {
    TAMBLE_PATCH(engine::Text*, "Tamble.NullDungeonHud.seedNumber", this);
    framework::NullCalled("IDungeonHud::seedNumber");
    return nullptr;
}

// There is no button object; callers must check before switching it on or off.
engine::GameObject* NullDungeonHud::bombBut() {
    TAMBLE_PATCH(engine::GameObject*, "Tamble.NullDungeonHud.bombBut", this);
    framework::NullCalled("IDungeonHud::bombBut");
    return nullptr;
}

// The formatted counters are dropped, not cached, so there is no text to read back later.
void NullDungeonHud::SetCoinText(const std::string& text) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonHud.SetCoinText", this, text);
    framework::NullCalled("IDungeonHud::SetCoinText");
}

void NullDungeonHud::SetGreenCrystalText(const std::string& text) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonHud.SetGreenCrystalText", this, text);
    framework::NullCalled("IDungeonHud::SetGreenCrystalText");
}

void NullDungeonHud::SetBombText(const std::string& text) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonHud.SetBombText", this, text);
    framework::NullCalled("IDungeonHud::SetBombText");
}

void NullDungeonHud::ShowPanelGroups() {
    TAMBLE_PATCH(void, "Tamble.NullDungeonHud.ShowPanelGroups", this);
    framework::NullCalled("IDungeonHud::ShowPanelGroups");
}

// The interface returns a reference, so a real integer has to stand behind it. Callers may write
// through it: after LifeCount() = 3 the next call reads 3. The reference is valid as long as this
// object lives.
int32_t& NullDungeonHud::LifeCount() {
    TAMBLE_PATCH(int32_t&, "Tamble.NullDungeonHud.LifeCount", this);
    framework::NullCalled("IDungeonHud::LifeCount");
    return lifeCount_;
}

// Backed by its own field, so changes here do not show in LifeCount().
int32_t& NullDungeonHud::RandomLifeCount() {
    TAMBLE_PATCH(int32_t&, "Tamble.NullDungeonHud.RandomLifeCount", this);
    framework::NullCalled("IDungeonHud::RandomLifeCount");
    return randomLifeCount_;
}

// The flag is not kept, and no other method here depends on it.
void NullDungeonHud::SetNewGameInited(bool value) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonHud.SetNewGameInited", this, value);
    framework::NullCalled("IDungeonHud::SetNewGameInited");
}

// Neither stat is dereferenced, so null for hp or armour does no harm here.
void NullDungeonHud::RefreshMyHP(const framework::FluidStat* hp, const framework::FluidStat* armour) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonHud.RefreshMyHP", this, hp, armour);
    framework::NullCalled("IDungeonHud::RefreshMyHP");
}

// No division by hpMax takes place, so a zero maximum is harmless in this class.
void NullDungeonHud::RefreshBossInfo(int64_t hp, int64_t hpMax) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonHud.RefreshBossInfo", this, hp, hpMax);
    framework::NullCalled("IDungeonHud::RefreshBossInfo");
}

void NullDungeonHud::RefreshProp() {
    TAMBLE_PATCH(void, "Tamble.NullDungeonHud.RefreshProp", this);
    framework::NullCalled("IDungeonHud::RefreshProp");
}

void NullDungeonHud::RefreshLifeCount(bool reset) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonHud.RefreshLifeCount", this, reset);
    framework::NullCalled("IDungeonHud::RefreshLifeCount");
}

// The item is not read or held, so a null item is accepted; the same goes for the trinket and card
// refreshes below.
void NullDungeonHud::RefreshActiveItem(ItemData* item) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonHud.RefreshActiveItem", this, item);
    framework::NullCalled("IDungeonHud::RefreshActiveItem");
}

void NullDungeonHud::RefreshTrinket(ItemData* item) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonHud.RefreshTrinket", this, item);
    framework::NullCalled("IDungeonHud::RefreshTrinket");
}

void NullDungeonHud::RefreshCard(ItemData* item) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonHud.RefreshCard", this, item);
    framework::NullCalled("IDungeonHud::RefreshCard");
}

void NullDungeonHud::RefreshPassiveItem() {
    TAMBLE_PATCH(void, "Tamble.NullDungeonHud.RefreshPassiveItem", this);
    framework::NullCalled("IDungeonHud::RefreshPassiveItem");
}

// No cell is made, whatever tryRefresh says. The result is null, so a caller must check it before
// reading cnt or calling RefreshCntUI.
std::shared_ptr<PassiveListItem> NullDungeonHud::TryAddPassiveItemCell(ItemData* data, bool tryRefresh) {
    TAMBLE_PATCH(std::shared_ptr<PassiveListItem>, "Tamble.NullDungeonHud.TryAddPassiveItemCell", this, data,
                 tryRefresh);
    framework::NullCalled("IDungeonHud::TryAddPassiveItemCell");
    return nullptr;
}

void NullDungeonHud::SetPassiveItem(ItemData* data, engine::GameObject* cell, bool temp) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonHud.SetPassiveItem", this, data, cell, temp);
    framework::NullCalled("IDungeonHud::SetPassiveItem");
}

void NullDungeonHud::PropButtonBlink() {
    TAMBLE_PATCH(void, "Tamble.NullDungeonHud.PropButtonBlink", this);
    framework::NullCalled("IDungeonHud::PropButtonBlink");
}

void NullDungeonHud::PlayActiveItemRechargeFX() {
    TAMBLE_PATCH(void, "Tamble.NullDungeonHud.PlayActiveItemRechargeFX", this);
    framework::NullCalled("IDungeonHud::PlayActiveItemRechargeFX");
}

void NullDungeonHud::RefreshWeaponSkill() {
    TAMBLE_PATCH(void, "Tamble.NullDungeonHud.RefreshWeaponSkill", this);
    framework::NullCalled("IDungeonHud::RefreshWeaponSkill");
}

// Zero reads as no cooldown left, so code that waits for the weapon's cooldown to run out is not
// held up.
float NullDungeonHud::WeaponRemainCD() {
    TAMBLE_PATCH(float, "Tamble.NullDungeonHud.WeaponRemainCD", this);
    framework::NullCalled("IDungeonHud::WeaponRemainCD");
    return 0.f;
}

// The handler has already run when this returns, whereas a real flight finishes later. Callers
// must therefore have their state ready before the call and not after it. resGO is neither moved
// nor destroyed here.
void NullDungeonHud::PickUpCoin(engine::GameObject* resGO, OnFlyComplete onFlyComplete) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonHud.PickUpCoin", this, resGO, onFlyComplete);
    framework::NullCalled("IDungeonHud::PickUpCoin");
    // An empty std::function throws std::bad_function_call when invoked, so a pickup without a
    // handler is let through by this test. The other pickups use the same guard.
    if (onFlyComplete) onFlyComplete();
}

// Lands at once like PickUpCoin, and the handler runs exactly once per call.
void NullDungeonHud::PickCrystalGreen(engine::GameObject* resGO, OnFlyComplete onFlyComplete) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonHud.PickCrystalGreen", this, resGO, onFlyComplete);
    framework::NullCalled("IDungeonHud::PickCrystalGreen");
    if (onFlyComplete) onFlyComplete();
}

void NullDungeonHud::PickBomb(engine::GameObject* resGO, OnFlyComplete onFlyComplete) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonHud.PickBomb", this, resGO, onFlyComplete);
    framework::NullCalled("IDungeonHud::PickBomb");
    if (onFlyComplete) onFlyComplete();
}

// The heart's effect, if the caller put it in the handler, is applied inside this call.
void NullDungeonHud::PickUpHeart(engine::GameObject* resGO, OnFlyComplete onFlyComplete) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonHud.PickUpHeart", this, resGO, onFlyComplete);
    framework::NullCalled("IDungeonHud::PickUpHeart");
    if (onFlyComplete) onFlyComplete();
}

// An item swap done in the handler happens before control returns to the caller, so code after the
// call already sees its result.
void NullDungeonHud::PickUpActiveItem(engine::GameObject* resGO, OnFlyComplete onFlyComplete) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonHud.PickUpActiveItem", this, resGO, onFlyComplete);
    framework::NullCalled("IDungeonHud::PickUpActiveItem");
    if (onFlyComplete) onFlyComplete();
}

void NullDungeonHud::PickUpTrinketItem(engine::GameObject* resGO, OnFlyComplete onFlyComplete) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonHud.PickUpTrinketItem", this, resGO, onFlyComplete);
    framework::NullCalled("IDungeonHud::PickUpTrinketItem");
    if (onFlyComplete) onFlyComplete();
}

void NullDungeonHud::PickUpCard(engine::GameObject* resGO, OnFlyComplete onFlyComplete) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonHud.PickUpCard", this, resGO, onFlyComplete);
    framework::NullCalled("IDungeonHud::PickUpCard");
    if (onFlyComplete) onFlyComplete();
}

// RefreshWeaponSkill is not triggered from here; whatever has to follow the landing must be in the
// handler.
void NullDungeonHud::PickUpWeapon(engine::GameObject* resGO, OnFlyComplete onFlyComplete) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonHud.PickUpWeapon", this, resGO, onFlyComplete);
    framework::NullCalled("IDungeonHud::PickUpWeapon");
    if (onFlyComplete) onFlyComplete();
}

void NullDungeonHud::PickUpGold(engine::GameObject* resGO, OnFlyComplete onFlyComplete) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonHud.PickUpGold", this, resGO, onFlyComplete);
    framework::NullCalled("IDungeonHud::PickUpGold");
    if (onFlyComplete) onFlyComplete();
}

// Takes no completion handler, so unlike the pickups there is nothing to run, and fx is left as it
// is.
void NullDungeonHud::ActiveItemRecharge(engine::GameObject* fx) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonHud.ActiveItemRecharge", this, fx);
    framework::NullCalled("IDungeonHud::ActiveItemRecharge");
}

// cell may be the null that TryAddPassiveItemCell returns; it is not dereferenced, and neither are
// data and resGO. Only the handler matters.
void NullDungeonHud::PickUpPassiveItem(const std::shared_ptr<PassiveListItem>& cell, ItemData* data,
                                       engine::GameObject* resGO, OnFlyComplete onFlyComplete) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonHud.PickUpPassiveItem", this, cell, data, resGO, onFlyComplete);
    framework::NullCalled("IDungeonHud::PickUpPassiveItem");
    if (onFlyComplete) onFlyComplete();
}

}  // namespace Tamble
