#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "table.pb.h"
#include "ui/SingleWindow.h"

namespace engine {
class PreviewStage;
}

namespace Tamble {

class CharLevelData;

// The hero window: the playable heroes, the selected hero's stats, items and model, buying and levelling
// for gold, and the start of every run.
class CharUpgrade : public SingleWindow<CharUpgrade> {
public:
    static constexpr const char* kUpgradeSaveTag = "CharUpgrade.OnUpgrade";
    static constexpr const char* kBuySaveTag = "CharUpgrade.OnBuy";
    // The preview stage's layer (the scene cameras never draw it).
    static constexpr int kPreviewLayer = 30;

    engine::Ref<engine::Transform> CharGrid, LevStarGrid, ItemGrid;
    engine::Ref<engine::GameObject> CharTemplate, LevStarTemplate, ItemTemplate;
    engine::Ref<engine::Text> Desc, hp, atk, lucky, crit, crit_damage, UpgradeCount, upgradeText, gold;
    engine::Ref<engine::Slider> hp_bar, atk_bar, lucky_bar, crit_bar, crit_damage_bar;
    engine::Ref<engine::GameObject> tambleHead, startBtn, arBtn;
    // Models stand under the preview stage's anchor; the raw image "pos" shows them.
    engine::Ref<engine::Transform> pos;
    engine::Ref<engine::RawImage> posImage;
    const Table::HERO_UNLOCK* htbl_sel = nullptr;
    engine::Ref<engine::Toggle> toggle_sel;
    engine::Ref<engine::GameObject> modelGO;
    std::map<uint32_t, engine::Ref<engine::GameObject>> dicModels;

    void Awake() override;
    void OnShow() override;
    void OnHide() override;

    void OnClose();
    void OnUpgrade();
    void OnStartGame();
    void OnClickAR();

    void GetCurHeroInfo();
    void RefreshGold();
    void AddChar(const Table::HERO_UNLOCK* htbl);
    void OnCharSel(engine::Toggle* toggle, bool value);
    void RefreshData(bool isSwitchHero);
    void ShowTambleMoney(bool show);
    void SwitchModel(const Table::HERO_UNLOCK* htbl);
    void AddItem(uint32_t id);
    void OnDownItem(engine::GameObject* cell);
    void OnUpItem(engine::GameObject* cell);
    void DoUpgrade(CharLevelData& record);
    void DoBuy();
    void BuyCallback(const Table::HERO_UNLOCK* htbl);
    int32_t GetTblSeed() const;
    static std::string GetBonus(int cur, int orig, const std::string& flag);

    // The owned record of a hero id, or null.
    static CharLevelData* OwnedRecord(uint32_t id);
    engine::PreviewStage* stage() const {
        TAMBLE_PATCH(engine::PreviewStage*, "Tamble.CharUpgrade.stage", this);
        return stage_.get();
    }

protected:
    WinAniType AniType() const override {
        TAMBLE_PATCH(WinAniType, "Tamble.CharUpgrade.AniType", this);
        return WinAniType::ScaleBig2Small;
    }

private:
    static const Table::HERO_UNLOCK* RowOf(engine::Toggle* toggle);
    void EnsureStage();
    engine::Ref<engine::PreviewStage> stage_;
};

}  // namespace Tamble
