/*
 * Declares the one window through which a run is shown and touched: other code reaches it as an
 * IDungeonHud and pushes texts, items and hit points in, while presses go out mainly as hero keys
 * or calls on the hero record. Press handlers come in down, up, click order, and the click
 * handlers for the active item and the card read times that the first two stored. Pickups take a
 * third path: a coroutine moves the object to its slot, and the caller's handler runs after the
 * flight, if there is one, and any loading are over. Sprites arrive late, so three item slots keep
 * counters that tell a current load from a stale one.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/script/PatchSlot.h"
#include "engine/tween/DOTween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "hero/HudLink.h"
#include "ui/SingleWindow.h"
#include "ui/hud/ButtonCoolDown.h"
#include "ui/hud/DungeonBloodControllerUGUI.h"
#include "ui/hud/Strength.h"

namespace framework {
// Used here only by reference in the stat handlers' signatures, so a forward declaration is enough
// and the header stays free of the stat code.
class StatBase;
class PlayerStateManager;
}  // namespace framework

namespace Tamble {

// The heads-up display of a run: hearts and armour, the boss bar, currencies, held items, the weapon skill,
// the stamina bar, extra lives and the seed, and the buttons that drive the hero. It lives for the whole
// process and keeps its contents between rooms; a run start resets it through the hero record.
class DungeonControlPanelUGUI : public SingleWindow<DungeonControlPanelUGUI>, public IDungeonHud {
public:
    // ---- shell ----
    engine::Ref<engine::GameObject> TopLeft, BottomRight, TopRight;
    // These may be empty. The coin, crystal and bomb setters test for that and drop the text
    // without storing it, while the accessors hand out the raw pointer, so a caller has to test
    // what it gets.
    engine::Ref<engine::Text> coinText, greenCrystalText, bombText, goldText, seedNumberText;
    engine::Ref<engine::GameObject> bombButObj;
    engine::Ref<Strength> strengthBar;
    // LifeCount() returns a reference to this number, so callers change it directly. Writing it
    // does not touch the m_LifeCount text by itself.
    int32_t m_LifeCountValue = 0;
    int32_t m_RandomLifeCountValue = 0;
    bool m_NewGameInited = false;
    // Gates the desktop keys through CanControl(). Turning it off while one of those keys is held
    // counts as letting the key go, so the release handlers still run.
    bool canControl = true;
    engine::Ref<engine::Text> m_LifeCount;
    engine::Ref<engine::Text> atk, crit, crit_damage, luck;
    engine::Ref<engine::GameObject> m_PropBtn, m_PropBtn2;
    engine::Ref<engine::Transform> m_GoldNode;
    engine::Ref<engine::Canvas> m_Canvas;
    engine::Ref<engine::GameObject> goldGO;
    engine::Ref<engine::GameObject> bindPos;
    // Seconds a pickup hovers before it flies. WaitForFlyToUI also uses it as the length of the
    // rise and as the moment in the flight when the shrinking starts, so changing it moves all
    // three.
    float wait = 0.3f;

    // ---- hearts and boss bar ----
    engine::Ref<engine::GameObject> HeartGrid, RedHeartTemplate, GrayHeartTemplate;
    engine::Ref<engine::GameObject> BossInfo;
    engine::Ref<engine::Text> bossHP, MyHP;
    engine::Ref<engine::Image> bossHPBar, bossHPGround, MyHPBar, myHPGround;
    std::unique_ptr<DungeonBloodControllerUGUI> bossUpdateHp, myUpdateHp;
    uint32_t boss_id = 0;

    // ---- buttons ----
    engine::Ref<engine::Image> attackNormal, attackPress, heavyAttackNormal, heavyAttackPress;
    // A cooldown here is started after a successful use of the bomb or the active item. With an
    // empty reference the use still works and simply starts no cooldown.
    engine::Ref<ButtonCoolDown> bombButton, m_ItemActiveCoolDown;
    engine::Ref<WeaponSkillButtonUGUI> weaponSkillButton;
    engine::Ref<engine::GameObject> itemActive, WeaponSkillBtn, PassiveWeapon;
    engine::Ref<engine::Image> Trinket, Card, dodgeCover, heavyAttackCover;
    // Handle of the delayed tip requested on press; the release passes it back to cancel that same
    // tip.
    uint32_t weaponSkillBtnShowTipId = 0;
    // Real times of the last press and release. The starting values give a hold of -1 - 0 = -1,
    // and a negative hold is rejected, so a click that comes before any release uses nothing.
    float cardDownTime = 0.f, cardUpTime = -1.f;
    uint32_t cardShowTipId = 0;
    float trinketDownTime = 0.f, trinketUpTime = -1.f;
    uint32_t trinketShowTipId = 0;
    // Same pair for the active item: released at 10.2 after a press at 10.0, the hold of 0.2 uses
    // it, while a release at 10.5 does not.
    float itemActiveDownTime = 0.f, itemActiveUpTime = -1.f;
    uint32_t itemActiveShowTipId = 0;

    // ---- item slots ----
    engine::Ref<engine::Image> ItemActiveIcon, Energy, CardNum0, CardNum1, PassiveWeaponIcon;
    engine::Ref<engine::Transform> EnergyGrid;
    engine::Ref<engine::GameObject> ItemGrid, ItemGridParent, ItemTemplate;
    // One entry per item id, not per item held; duplicates raise the entry's count. The entries
    // are shared because a pickup flight takes the cell it should land on.
    std::vector<std::shared_ptr<PassiveListItem>> m_PassiveListItemData;
    engine::Ref<engine::Image> propButton, propButtonCheckmark;
    // Kept so that a blink asked for while the last one is still playing can be ignored.
    engine::TweenPtr propButtonColorTweener, propButtonScaleTweener;
    // Raised at every refresh of the slot, before a load starts. If one trinket starts loading
    // under 5 and the next raises the counter to 6, the first load can see on arrival that 5 is no
    // longer current.
    int loadId_RefreshTrinket = 0, loadId_RefreshCard = 0, loadId_RefreshActiveItem = 0;

    // ---- pickup flights ----
    engine::Ref<engine::GameObject> flyTarget_Coin, flyTarget_CrystalGreen, flyTarget_Bomb, flyTarget_Heart,
        flyTarget_ActiveItem, flyTarget_TrinketItem, flyTarget_ItemCard, flyTarget_Weapon, flyTarget_Gold,
        flyTarget_PassiveItem, FlyObjs;
    // Gold flights started and not yet credited. PickUpGold raises it and the landing lowers it,
    // so each flight must land once or the gold node stays on screen.
    int m_GoldCnt = 0;
    // Meaningful only once the flag below is set. It is worked out at the first flight from the
    // startup screen size and kept, so a later resize does not change it.
    float flyObjSizeScaleForResolution = 1.f;
    bool flyObjSizeScaleForResolutionCaculated = false;

    // ---- IDungeonHud ----
    void Show() override {
        TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.Show", this);
        ShowWindow();
    }
    void Hide() override {
        TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.Hide", this);
        HideWindow();
    }
    bool IsShown() const override {
        TAMBLE_PATCH(bool, "Tamble.DungeonControlPanelUGUI.IsShown", this);
        return IsVisible();
    }
    bool CanControl() const override {
        TAMBLE_PATCH(bool, "Tamble.DungeonControlPanelUGUI.CanControl", this);
        return canControl;
    }
    void SetCanControl(bool value) override;
    IStrength* strength() override {
        TAMBLE_PATCH(IStrength*, "Tamble.DungeonControlPanelUGUI.strength", this);
        return strengthBar.get();
    }
    engine::Text* coin() override {
        TAMBLE_PATCH(engine::Text*, "Tamble.DungeonControlPanelUGUI.coin", this);
        return coinText.get();
    }
    engine::Text* greenCrystal() override {
        TAMBLE_PATCH(engine::Text*, "Tamble.DungeonControlPanelUGUI.greenCrystal", this);
        return greenCrystalText.get();
    }
    engine::Text* bomb() override {
        TAMBLE_PATCH(engine::Text*, "Tamble.DungeonControlPanelUGUI.bomb", this);
        return bombText.get();
    }
    engine::Text* gold() override {
        TAMBLE_PATCH(engine::Text*, "Tamble.DungeonControlPanelUGUI.gold", this);
        return goldText.get();
    }
    engine::Text* seedNumber() override {
        TAMBLE_PATCH(engine::Text*, "Tamble.DungeonControlPanelUGUI.seedNumber", this);
        return seedNumberText.get();
    }
    engine::GameObject* bombBut() override {
        TAMBLE_PATCH(engine::GameObject*, "Tamble.DungeonControlPanelUGUI.bombBut", this);
        return bombButObj.get();
    }
    void SetCoinText(const std::string& text) override {
        TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.SetCoinText", this, text);
        if (coinText) coinText->SetText(text);
    }
    void SetGreenCrystalText(const std::string& text) override {
        TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.SetGreenCrystalText", this, text);
        if (greenCrystalText) greenCrystalText->SetText(text);
    }
    void SetBombText(const std::string& text) override {
        TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.SetBombText", this, text);
        if (bombText) bombText->SetText(text);
    }
    void ShowPanelGroups() override;
    // A live reference into the HUD, not a copy; it is valid only as long as the HUD is.
    int32_t& LifeCount() override {
        TAMBLE_PATCH(int32_t&, "Tamble.DungeonControlPanelUGUI.LifeCount", this);
        return m_LifeCountValue;
    }
    int32_t& RandomLifeCount() override {
        TAMBLE_PATCH(int32_t&, "Tamble.DungeonControlPanelUGUI.RandomLifeCount", this);
        return m_RandomLifeCountValue;
    }
    void SetNewGameInited(bool value) override {
        TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.SetNewGameInited", this, value);
        m_NewGameInited = value;
    }

    void RefreshProp() override;
    void RefreshLifeCount(bool reset) override;
    void Atk_onChange(framework::StatBase& stat);
    void Crit_onChange(framework::StatBase& stat);
    void CritDamage_onChange(framework::StatBase& stat);
    void Luck_onChange(framework::StatBase& stat);
    void PropBtnClick();
    void PropBtn2Click();

    // Hearts and boss bar.
    void RefreshMyHP(const framework::FluidStat* hp, const framework::FluidStat* armour) override;
    void RefreshBossInfo(int64_t hp, int64_t hpMax) override;
    void BossHPShowInit();

    // Buttons.
    void RefreshAttackButton(bool isPressed);
    void RefreshHeavyAttackButton(bool isPressed);
    void RefreshDodgeButton(bool isPressed);
    void OnClickBombButton();
    void OnPauseClick();
    void OnClickWeaponSkillBtn(engine::GameObject* obj);
    void OnDownWeaponSkillBtn(engine::GameObject* obj);
    void OnUpWeaponSkillBtn(engine::GameObject* obj);
    // Down, up and click must arrive in that order: the click measures the hold from the times the
    // other two stored. The object argument is ignored, so the desktop keys pass null.
    void OnDownItemActive(engine::GameObject* obj);
    void OnUpItemActive(engine::GameObject* obj);
    void OnClickItemActive(engine::GameObject* obj);
    void OnDownCard(engine::GameObject* obj);
    void OnUpCard(engine::GameObject* obj);
    void OnClickCard(engine::GameObject* obj);
    void SimulateClickCard();
    void OnDownTrinket(engine::GameObject* obj);
    void OnUpTrinket(engine::GameObject* obj);
    void OnDownItem(engine::GameObject* obj);
    void OnUpItem(engine::GameObject* obj);
    bool IsWeaponSkillBtnTip();
    // Desktop keys for the buttons the hero controller does not read (J, K and Shift it reads itself):
    // U weapon skill, I active item, O card, H bomb. Read through HotInput, so that a game controller's
    // buttons for those keys press them too; a press and a release act as a finger down and up.
    void ReadDesktopKeys();

    // Item slots.
    void RefreshActiveItem(ItemData* item) override;
    void SlashActiveItemEnergy();
    void PlayActiveItemRechargeFX() override;
    void StopRechargeFX();
    void RefreshTrinket(ItemData* item) override;
    void RefreshCard(ItemData* item) override;
    void RefreshPassiveItem() override;
    // Gives the existing cell with its count raised, or a new one with a count of 1, so the caller
    // can tell from the count whether the cell still needs its icon and listeners. Null means no
    // item row or no grid to put it in.
    std::shared_ptr<PassiveListItem> TryAddPassiveItemCell(ItemData* data, bool tryRefresh) override;
    void SetPassiveItem(ItemData* data, engine::GameObject* cell, bool temp) override;
    void TryForceRebuildGrid();
    void PropButtonBlink() override;
    void RefreshWeaponSkill() override;
    float WeaponRemainCD() override;

    // Pickup flights.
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
    // The objects are taken as Ref by value because the coroutine outlives the call, and either
    // object may be destroyed while it is suspended. A plain pointer would not show that.
    engine::Routine WaitForFlyToUI(engine::Ref<engine::GameObject> go, engine::Ref<engine::GameObject> target,
                                   OnFlyComplete onFlyComplete, bool targetPunchScale, bool rotateOnFlying,
                                   float duration, float scale, bool fadeOut, OnFlyComplete onFadeOutComplete,
                                   float fadeOutTime);
    engine::Routine WaitForFlyToUI_Gold(engine::Ref<engine::GameObject> go,
                                        engine::Ref<engine::GameObject> target, OnFlyComplete onFlyComplete);
    engine::Routine IE_DelayHideGoldNode();
    // Runs the handler once no game state switch is in progress; an empty handler is allowed.
    engine::Routine WatiForLoading(OnFlyComplete handler);
    float FlyObjSizeScaleForResolution();

    // Window hooks.
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnShow() override;
    void OnHide() override;
    void OnDestroy() override;

private:
    void FindParts();

    void TryNewGameInit();
    void InitBombButtonHideForGuide();
    void UpdateStrengthCovers();
    void UpdateGoldNode();
    void AddHeartCells(const framework::FluidStat* s, engine::GameObject* tpl);
    // Starts a flight on this HUD; a missing object still credits the pickup (after loading).
    void StartFly(engine::GameObject* resGO, engine::GameObject* target, OnFlyComplete onFlyComplete,
                  bool punch, float duration);
    // Detaches the pickup, scales it for the screen and drops its shadow; false when it is gone.
    bool FlyCommonStart(engine::GameObject* go);

    bool partsFound_ = false;
    // Last seen state of U, I, O and H, in that order, which is also the order of the cases in
    // ReadDesktopKeys. A handler runs only when the state changes.
    bool desktopKeysHeld_[4] = {};
    bool goldGORequested_ = false;
    bool started_ = false;
};

// Registers the HUD's component types and its layout handlers by name.
void RegisterHudComponents();

}  // namespace Tamble
