#pragma once

#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <memory>
#include <string>

#include "engine/core/Ref.h"

namespace engine {
class Component;
class GameObject;
class Text;
}  // namespace engine

namespace framework {
class FluidStat;
}  // namespace framework

namespace Tamble {

class ItemData;

// What the hero record, rooms, monsters, pickups and states see of the dungeon HUD, the on-screen stick and
// the tutorial guide. Those live in ui/, above every caller, so each installs itself here when it wakes;
// without one the calls do nothing. (The hero's controllers reach the HUD through HeroHooks, which the HUD
// fills in.)

// The stamina bar.
class IStrength {
public:
    virtual ~IStrength() = default;
    // False (and the bar shakes) when `val` is above the current stamina.
    virtual bool CanUse(float val) = 0;
    virtual void ReduceStrength(float val) = 0;
    virtual float strengthCur() const = 0;
};

// One passive-item cell of the HUD's grid: one per item kind, with the count held.
class PassiveListItem {
public:
    engine::Ref<engine::GameObject> go;
    uint32_t id = 0;
    int32_t cnt = 1;
    // The cell's child "Cnt" reads "x" + cnt, shown only above 1.
    void RefreshCntUI();
};

class IDungeonHud {
public:
    using OnFlyComplete = std::function<void()>;
    virtual ~IDungeonHud() = default;

    // Window and control.
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool IsShown() const = 0;
    virtual bool CanControl() const = 0;
    virtual void SetCanControl(bool value) = 0;
    virtual IStrength* strength() = 0;

    // Texts and objects the records write.
    virtual engine::Text* coin() = 0;
    virtual engine::Text* greenCrystal() = 0;
    virtual engine::Text* bomb() = 0;
    virtual engine::Text* gold() = 0;
    virtual engine::Text* seedNumber() = 0;
    virtual engine::GameObject* bombBut() = 0;
    // The counters, already formatted ("x 07" for coins and crystals, "03" for bombs).
    virtual void SetCoinText(const std::string& text) = 0;
    virtual void SetGreenCrystalText(const std::string& text) = 0;
    virtual void SetBombText(const std::string& text) = 0;
    // The three panel groups; the home state's exit switches them on.
    virtual void ShowPanelGroups() = 0;
    virtual int32_t& LifeCount() = 0;
    virtual int32_t& RandomLifeCount() = 0;
    virtual void SetNewGameInited(bool value) = 0;

    // Refreshes.
    virtual void RefreshMyHP(const framework::FluidStat* hp, const framework::FluidStat* armour) = 0;
    virtual void RefreshBossInfo(int64_t hp, int64_t hpMax) = 0;
    virtual void RefreshProp() = 0;
    virtual void RefreshLifeCount(bool reset) = 0;
    virtual void RefreshActiveItem(ItemData* item) = 0;
    virtual void RefreshTrinket(ItemData* item) = 0;
    virtual void RefreshCard(ItemData* item) = 0;
    virtual void RefreshPassiveItem() = 0;
    virtual std::shared_ptr<PassiveListItem> TryAddPassiveItemCell(ItemData* data, bool tryRefresh) = 0;
    virtual void SetPassiveItem(ItemData* data, engine::GameObject* cell, bool temp) = 0;
    virtual void PropButtonBlink() = 0;
    virtual void PlayActiveItemRechargeFX() = 0;
    virtual void RefreshWeaponSkill() = 0;
    virtual float WeaponRemainCD() = 0;

    // Pickup flights: the visual object flies to its HUD slot; the handler runs once it has landed and no
    // state switch is loading (also when the object went missing on the way).
    virtual void PickUpCoin(engine::GameObject* resGO, OnFlyComplete onFlyComplete) = 0;
    virtual void PickCrystalGreen(engine::GameObject* resGO, OnFlyComplete onFlyComplete) = 0;
    virtual void PickBomb(engine::GameObject* resGO, OnFlyComplete onFlyComplete) = 0;
    virtual void PickUpHeart(engine::GameObject* resGO, OnFlyComplete onFlyComplete) = 0;
    virtual void PickUpActiveItem(engine::GameObject* resGO, OnFlyComplete onFlyComplete) = 0;
    virtual void PickUpTrinketItem(engine::GameObject* resGO, OnFlyComplete onFlyComplete) = 0;
    virtual void PickUpCard(engine::GameObject* resGO, OnFlyComplete onFlyComplete) = 0;
    virtual void PickUpWeapon(engine::GameObject* resGO, OnFlyComplete onFlyComplete) = 0;
    virtual void PickUpGold(engine::GameObject* resGO, OnFlyComplete onFlyComplete) = 0;
    virtual void ActiveItemRecharge(engine::GameObject* fx) = 0;
    virtual void PickUpPassiveItem(const std::shared_ptr<PassiveListItem>& cell, ItemData* data,
                                   engine::GameObject* resGO, OnFlyComplete onFlyComplete) = 0;
};

// The tutorial step the battery bubble shows (Table::GuiderID).
inline constexpr int32_t GUIDER_ID_BATTERY = 6;

// The on-screen stick.
class IMoveStick {
public:
    virtual ~IMoveStick() = default;
    // Marker minus base as (x, 0, y) in canvas units; zero while no finger is down.
    virtual glm::vec3 move_dir() const = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
};

// The tutorial bubbles; the ids are Table::GuiderID values.
class IGuider {
public:
    virtual ~IGuider() = default;
    virtual bool TryShowGuider(int32_t id) = 0;
    virtual void TryClearGuiderByID(int32_t id, bool setNotDone) = 0;
    virtual void ClearGuider() = 0;
};

class HudLink {
public:
    // Null while no such component is alive.
    static IDungeonHud* hud();
    static IMoveStick* stick();
    static IGuider* guider();
    static void Install(IDungeonHud* hud, engine::Component* owner);
    static void Install(IMoveStick* stick, engine::Component* owner);
    static void Install(IGuider* guider, engine::Component* owner);

    // Shows the HUD, the stick and the minimap and gives the player control (the dungeon state after a
    // room has loaded, the boss room after its story).
    static void ShowDungeonHud();
    // Takes control away and hides the HUD and the stick.
    static void HideDungeonHud();

    // The persistent gold's label above the hero: "x" + value.
    static void SetGoldText(int32_t value);

    // The player's fixed-stick setting (preference "SystemSetting:fixedStick" = 1).
    static constexpr const char* kFixedStickPref = "SystemSetting:fixedStick";
    static bool FixedStick();
    static void SetFixedStick(bool value);
};

}  // namespace Tamble
