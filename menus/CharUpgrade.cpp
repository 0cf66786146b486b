/*
 * Runs the hero window: it lists the heroes, shows the picked one's stats, items and model, sells
 * upgrades and heroes for gold, and starts a run. OnShow builds the cells and switches on the
 * toggle of the selected hero, which leads through OnCharSel to RefreshData and SwitchModel. The
 * methods share htbl_sel, the selected row, toggle_sel, its cell, and dicModels, the models loaded
 * since the window was shown. A hero is owned when the game's charLevelDataList has a record with
 * its id, and that record's level picks the HERO row for stats and price. Upgrades and purchases
 * change gold and record first, then redraw and save.
 */
#include "menus/CharUpgrade.h"

#include <algorithm>
#include <any>
#include <memory>
#include <utility>
#include <vector>

#include "app/CharLevelData.h"
#include "app/Game.h"
#include "app/services/SDKMgr.h"
#include "app/state/GameStateManager.h"
#include "engine/anim/Animator.h"
#include "engine/assets/Asset.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/ui/PreviewStage.h"
#include "engine/ui/RectTransform.h"
#include "framework/assets/ABMgr.h"
#include "framework/avatar/CustomData.h"
#include "framework/avatar/Shadow.h"
#include "framework/core/Util.h"
#include "framework/gameplay/random/GameRandom.h"
#include "hero/HeroData.h"
#include "hero/HudLink.h"
#include "menus/MenuUtil.h"
#include "tables/DungeonTableManagers.h"
#include "tables/ItemTableManager.h"
#include "tables/OtherTableManagers.h"
#include "tables/QNLocalize.h"
#include "ui/ClientUtil.h"
#include "ui/ItemInfo.h"
#include "ui/StaticTextLocalize.h"
#include "ui/UGUIEventListener.h"
#include "ui/UIUtil.h"

namespace Tamble {

namespace {

// Rows are keyed by hero and level together, so null can also mean that the hero has no such
// level; DoUpgrade uses this to find the top level.
const Table::HERO* HeroRow(uint32_t id, int32_t level) {
    return HeroTableManager::Instance().TryGetValue(HeroTableManager::MakeKey(id, level), false);
}

void SetBar(engine::Slider* bar, float value) {
    if (bar) bar->SetValueWithoutNotify(value);
}

}  // namespace

void CharUpgrade::Awake() {
    TAMBLE_PATCH(void, "Tamble.CharUpgrade.Awake", this);
    SingleWindow<CharUpgrade>::Awake();
    engine::GameObject* root = gameObject();
    // Each part is found by its node name under the window. A missing one stays null, which is why
    // later code checks the parts before using them.
    auto tf = [root](const char* name) -> engine::Transform* {
        engine::GameObject* go = FindChildDeep(root, name);
        return go ? go->transform() : nullptr;
    };
    auto text = [root](const char* name) { return FindChildComponent<engine::Text>(root, name); };
    auto bar = [root](const char* name) { return FindChildComponent<engine::Slider>(root, name); };
    CharGrid = tf("CharGrid");
    LevStarGrid = tf("LevStarGrid");
    ItemGrid = tf("ItemGrid");
    CharTemplate = FindChildDeep(root, "CharTemplate");
    LevStarTemplate = FindChildDeep(root, "LevStarTemplate");
    ItemTemplate = FindChildDeep(root, "ItemTemplate");
    Desc = text("Desc");
    hp = text("hp");
    atk = text("atk");
    lucky = text("lucky");
    crit = text("crit");
    crit_damage = text("crit_damage");
    UpgradeCount = text("UpgradeCount");
    upgradeText = text("upgradeText");
    gold = text("gold");
    hp_bar = bar("hp_bar");
    atk_bar = bar("atk_bar");
    lucky_bar = bar("lucky_bar");
    crit_bar = bar("crit_bar");
    crit_damage_bar = bar("crit_damage_bar");
    tambleHead = FindChildDeep(root, "tambleHead");
    startBtn = FindChildDeep(root, "startBtn");
    arBtn = FindChildDeep(root, "arBtn");
    posImage = FindChildComponent<engine::RawImage>(root, "pos");
    for (engine::Slider* b :
         {hp_bar.get(), atk_bar.get(), lucky_bar.get(), crit_bar.get(), crit_damage_bar.get()})
        if (b && !b->fillRect)
            b->fillRect = FindChildComponent<engine::RectTransform>(b->gameObject(), "Fill");
    // The templates are just sources for copies. They stay hidden, and the loops that empty the
    // grids pass over them.
    if (CharTemplate) CharTemplate->SetActive(false);
    if (LevStarTemplate) LevStarTemplate->SetActive(false);
    if (ItemTemplate) ItemTemplate->SetActive(false);
}

void CharUpgrade::EnsureStage() {
    TAMBLE_PATCH(void, "Tamble.CharUpgrade.EnsureStage", this);
    // The stage is built on the first show and then kept: OnHide switches it off and OnShow on
    // again.
    if (stage_) return;
    stage_ = engine::PreviewStage::Create("HeroPreviewStage", kPreviewLayer, {512, 640});
    // The models keep the scale they had under a window (120 units to a metre).
    stage_->anchorScale = 1.f / 120.f;
    stage_->cameraOffset = {0.f, 1.2f, -8.f};
    stage_->lookAt = {0.f, 0.95f, 0.f};
    stage_->Refresh();
    // Loaded models are bound under this anchor, and SwitchModel's callback drops a model that
    // arrives while there is none.
    pos = stage_->anchor();
    stage_->ShowOn(posImage.get());
}

void CharUpgrade::OnShow() {
    TAMBLE_PATCH(void, "Tamble.CharUpgrade.OnShow", this);
    SingleWindowCore::OnShow();
    EnsureStage();
    if (stage_) stage_->gameObject()->SetActive(true);
    if (arBtn) arBtn->SetActive(false);
    // The selection has to be settled before the cells are built, because the loop at the end
    // looks for the cell that carries it.
    GetCurHeroInfo();
    if (SDKMgr* sdk = SDKMgr::Existing()) sdk->Analytics_CustomeEvent("ShowCharUpgrade");
    // Control of the run is taken away while the window is open; OnHide gives it back.
    if (IDungeonHud* hud = HudLink::hud()) hud->SetCanControl(false);
    RefreshGold();
    // The loop walks a copy of the child list, because DestroyImmediate takes children out of the
    // real one during the walk.
    if (CharGrid)
        for (engine::Transform* child : std::vector<engine::Transform*>(CharGrid->children()))
            if (child->gameObject() != CharTemplate.get()) engine::DestroyImmediate(child->gameObject());
    std::vector<const Table::HERO_UNLOCK*> rows;
    for (const auto& [id, row] : HeroUnlockTableManager::Instance())
        if (row && row->type() == Table::HERO_TYPE_HERO) rows.push_back(row);
    // Sorted by unlock type, then by cost, then by id: of two heroes with the same type, costs 100
    // and 300 put the cheaper first, and equal costs fall back to the lower id.
    std::stable_sort(rows.begin(), rows.end(), [](const Table::HERO_UNLOCK* a, const Table::HERO_UNLOCK* b) {
        if (a->unlock_type() != b->unlock_type()) return a->unlock_type() < b->unlock_type();
        if (a->unlock_cost() != b->unlock_cost()) return a->unlock_cost() < b->unlock_cost();
        return a->id() < b->id();
    });
    for (const Table::HERO_UNLOCK* row : rows) AddChar(row);
    if (!CharGrid) return;
    for (engine::Transform* child : CharGrid->children()) {
        // Rows are compared by pointer, which works because the cells and htbl_sel both hold rows
        // of the same table. Without a selection no cell is switched on.
        auto* toggle = child->gameObject()->GetComponent<engine::Toggle>();
        if (!toggle || child->gameObject() == CharTemplate.get() || RowOf(toggle) != htbl_sel || !htbl_sel)
            continue;
        // Switched off first, so that switching on is a change even for a toggle that was already
        // on. OnCharSel ignores the first call and fills the window on the second.
        toggle->SetIsOn(false);
        toggle->SetIsOn(true);
        toggle_sel = toggle;
        break;
    }
}

void CharUpgrade::OnHide() {
    TAMBLE_PATCH(void, "Tamble.CharUpgrade.OnHide", this);
    SingleWindowCore::OnHide();
    if (IMoveStick* stick = HudLink::stick()) stick->Show();
    if (IDungeonHud* hud = HudLink::hud()) hud->SetCanControl(true);
    for (engine::Transform* grid : {ItemGrid.get(), CharGrid.get()}) {
        if (!grid) continue;
        for (engine::Transform* child : grid->children()) {
            engine::GameObject* go = child->gameObject();
            if (go != CharTemplate.get() && go != ItemTemplate.get()) engine::Destroy(go);
        }
    }
    // modelGO refers to one of the models in dicModels, so it is let go before they are destroyed.
    modelGO.reset();
    for (auto& [id, model] : dicModels)
        if (model) engine::Destroy(model.get());
    // Emptied with the models, so the next show loads them again instead of finding entries for
    // destroyed objects.
    dicModels.clear();
    if (stage_) stage_->gameObject()->SetActive(false);
}

void CharUpgrade::OnClose() {
    TAMBLE_PATCH(void, "Tamble.CharUpgrade.OnClose", this);
    Hide();
}

void CharUpgrade::OnClickAR() {
    TAMBLE_PATCH(void, "Tamble.CharUpgrade.OnClickAR", this);
    if (htbl_sel) MenuUtil::Toast("该功能只有iOS真机设备支持");
}

// Null means the hero is not owned. The pointer leads into the game's own record, so a level
// changed through it is the level that counts.
CharLevelData* CharUpgrade::OwnedRecord(uint32_t id) {
    TAMBLE_PATCH(CharLevelData*, "Tamble.CharUpgrade.OwnedRecord", id);
    const auto& game = Game::current();
    if (!game) return nullptr;
    for (const auto& c : game->charLevelDataList)
        if (c && c->id == id) return c.get();
    return nullptr;
}

const Table::HERO_UNLOCK* CharUpgrade::RowOf(engine::Toggle* toggle) {
    TAMBLE_PATCH(const Table::HERO_UNLOCK*, "Tamble.CharUpgrade.RowOf", toggle);
    if (!toggle) return nullptr;
    std::any data = framework::CustomData::Get(toggle->gameObject());
    // The type has to match exactly what AddChar stored, const included. The pointer form of
    // any_cast gives null on a mismatch or an empty value instead of throwing.
    const Table::HERO_UNLOCK* const* row = std::any_cast<const Table::HERO_UNLOCK*>(&data);
    return row ? *row : nullptr;
}

void CharUpgrade::GetCurHeroInfo() {
    TAMBLE_PATCH(void, "Tamble.CharUpgrade.GetCurHeroInfo", this);
    HeroData* hero = Game::curHeroData();
    // Without a current hero, or with one that has no record, the earlier selection is left as it
    // was.
    if (!hero || !OwnedRecord(hero->heroId)) return;
    if (const Table::HERO_UNLOCK* row = HeroUnlockTableManager::Instance().TryGetValue(hero->heroId, false))
        htbl_sel = row;
}

void CharUpgrade::RefreshGold() {
    TAMBLE_PATCH(void, "Tamble.CharUpgrade.RefreshGold", this);
    if (const auto& game = Game::current()) MenuUtil::SetText(gold.get(), std::to_string(game->gold()));
}

void CharUpgrade::AddChar(const Table::HERO_UNLOCK* htbl) {
    TAMBLE_PATCH(void, "Tamble.CharUpgrade.AddChar", this, htbl);
    if (!htbl || !CharTemplate || !CharGrid) return;
    engine::GameObject* cell = UIUtil::AddChild(CharGrid->gameObject(), CharTemplate.get());
    if (!cell) return;
    cell->SetActive(true);
    cell->name = "Char_" + std::to_string(htbl->id());
    if (auto* icon = FindChildComponent<engine::Image>(cell, "Icon")) {
        // Grey marks a hero that is not owned; BuyCallback takes the grey off after a purchase.
        icon->material = OwnedRecord(htbl->id()) ? nullptr : UIUtil::GrayMat();
        ClientUtil::LoadSprite(icon, "icon/other", "tx_" + htbl->res().asset(), false);
    }
    auto* toggle = cell->GetComponent<engine::Toggle>();
    if (!toggle) return;
    if (auto* group = CharGrid->gameObject()->GetComponent<engine::ToggleGroup>()) toggle->SetGroup(group);
    toggle->onValueChanged.Clear();
    // The toggle is held through a Ref that is tested when the event comes, so a call after the
    // cell is gone does nothing.
    toggle->onValueChanged.Add(this, "OnCharSel", [this, t = engine::Ref<engine::Toggle>(toggle)](bool on) {
        if (t) OnCharSel(t.get(), on);
    });
    // The row travels with the cell: RowOf reads it back for OnCharSel and for the search in
    // OnShow.
    framework::CustomData::Set(cell, htbl);
}

void CharUpgrade::OnCharSel(engine::Toggle* toggle, bool value) {
    TAMBLE_PATCH(void, "Tamble.CharUpgrade.OnCharSel", this, toggle, value);
    // The toggle that is switched off reports too; just the one switched on changes the selection.
    if (!value) return;
    const Table::HERO_UNLOCK* row = RowOf(toggle);
    if (!row) return;
    UIUtil::PlayClick();
    // Both must be set before RefreshData, which takes the hero to draw from htbl_sel.
    htbl_sel = row;
    toggle_sel = toggle;
    RefreshData(true);
}

void CharUpgrade::ShowTambleMoney(bool show) {
    TAMBLE_PATCH(void, "Tamble.CharUpgrade.ShowTambleMoney", this, show);
    if (tambleHead) tambleHead->SetActive(show);
    if (!UpgradeCount) return;
    // The count sits further right when the tambleHead picture is shown and moves left when it is
    // hidden.
    if (auto* rect = engine::RectTransform::Of(UpgradeCount->gameObject()))
        rect->anchoredPosition.x = show ? 438.f : 383.f;
}

// True for a newly picked hero redraws everything. False, used after an upgrade or a purchase,
// renews stars, price and stats but leaves description, model and items, which stay the same for
// one hero.
void CharUpgrade::RefreshData(bool isSwitchHero) {
    TAMBLE_PATCH(void, "Tamble.CharUpgrade.RefreshData", this, isSwitchHero);
    if (!htbl_sel) return;
    const Table::HERO_UNLOCK& sel = *htbl_sel;
    if (isSwitchHero && Desc) {
        Desc->SetText(QNLocalizeEx::Localize(sel.desc()));
        TextLocalizeAdapter adapter(Desc.get());
        QNLocalizeEx::AdjustSize(&adapter, true);
    }
    if (LevStarGrid)
        for (engine::Transform* child : std::vector<engine::Transform*>(LevStarGrid->children()))
            if (child->gameObject() != LevStarTemplate.get()) engine::DestroyImmediate(child->gameObject());
    const Table::HERO* stats = nullptr;
    if (CharLevelData* owned = OwnedRecord(sel.id())) {
        if (startBtn) startBtn->SetActive(true);
        // The row of the present level holds both the stats shown and the price of the step to the
        // next level.
        stats = HeroRow(sel.id(), owned->level);
        MenuUtil::SetText(upgradeText.get(), QNLocalizeEx::Localize(std::string("升 级")));
        ShowTambleMoney(true);
        if (stats) MenuUtil::SetText(UpgradeCount.get(), std::to_string(stats->upgrade_cost()));
        if (LevStarTemplate && LevStarGrid)
            for (int32_t i = 0; i < owned->level; ++i)
                if (engine::GameObject* star =
                        UIUtil::AddChild(LevStarGrid->gameObject(), LevStarTemplate.get()))
                    star->SetActive(true);
    } else {
        if (startBtn) startBtn->SetActive(false);
        // A hero not yet owned is shown with the stats of level 0.
        stats = HeroRow(sel.id(), 0);
        if (sel.unlock_type() == Table::HERO_UNLOCK_TYPE_TOKEN) {
            ShowTambleMoney(true);
            MenuUtil::SetText(UpgradeCount.get(), std::to_string(sel.unlock_cost()));
        } else if (sel.unlock_type() == Table::HERO_UNLOCK_TYPE_FREE) {
            ShowTambleMoney(true);
            MenuUtil::SetText(UpgradeCount.get(), "0");
        }
        MenuUtil::SetText(upgradeText.get(), QNLocalizeEx::Localize(std::string("购 买")));
    }
    if (stats) {
        MenuUtil::SetText(hp.get(), std::to_string(stats->hp()));
        MenuUtil::SetText(atk.get(), std::to_string(stats->atk()));
        MenuUtil::SetText(lucky.get(), std::to_string(stats->lucky()));
        MenuUtil::SetText(crit.get(), std::to_string(stats->crit()) + "%");
        MenuUtil::SetText(crit_damage.get(), std::to_string(stats->crit_damage()) + "%");
        // Each bar is a share of a fixed full mark, not of the hero's own best: hp 6 fills 0.6 of
        // a bar made for 10, attack 20 fills 0.4 of one made for 50.
        SetBar(hp_bar.get(), float(stats->hp()) / 10.f);
        SetBar(atk_bar.get(), float(stats->atk()) / 50.f);
        SetBar(lucky_bar.get(), float(stats->lucky()) / 12.f);
        SetBar(crit_bar.get(), float(stats->crit()) / 15.f);
        SetBar(crit_damage_bar.get(), float(stats->crit_damage()) / 25.f);
    } else {
        // A content fault: without the level's row there are no stats to draw.
        engine::Log::Error("CharUpgrade: hero " + std::to_string(sel.id()) +
                           " has no HERO row for its level");
        // Emptied so that the numbers of the hero shown before do not stay under this one's name.
        for (engine::Text* t : {hp.get(), atk.get(), lucky.get(), crit.get(), crit_damage.get()})
            MenuUtil::SetText(t, "");
        for (engine::Slider* s :
             {hp_bar.get(), atk_bar.get(), lucky_bar.get(), crit_bar.get(), crit_damage_bar.get()})
            SetBar(s, 0.f);
    }
    if (isSwitchHero) {
        SwitchModel(htbl_sel);
        if (ItemGrid)
            for (engine::Transform* child : std::vector<engine::Transform*>(ItemGrid->children()))
                if (child->gameObject() != ItemTemplate.get()) engine::DestroyImmediate(child->gameObject());
        for (uint32_t id : sel.item_list()) AddItem(id);
    }
}

// Hides the model shown so far, then shows the cached one or starts a load. Until that load is
// done modelGO is empty and the stage shows no hero.
void CharUpgrade::SwitchModel(const Table::HERO_UNLOCK* htbl) {
    TAMBLE_PATCH(void, "Tamble.CharUpgrade.SwitchModel", this, htbl);
    if (modelGO) modelGO->SetActive(false);
    modelGO.reset();
    if (!htbl) return;
    const uint32_t id = htbl->id();
    auto cached = dicModels.find(id);
    if (cached != dicModels.end() && cached->second) {
        modelGO = cached->second;
        modelGO->SetActive(true);
        return;
    }
    // The load may finish after the window is gone, so the callback holds a Ref it can test
    // instead of the bare pointer.
    engine::Ref<CharUpgrade> self(this);
    framework::ABMgr::LoadAssetAsync<engine::TemplateAsset>(
        htbl->res().bundle(), htbl->res().asset(),
        [self, id](std::shared_ptr<engine::TemplateAsset> asset) {
            // A model that comes after the window was hidden is dropped before it is created;
            // OnHide has already emptied the cache and would not clean it up.
            if (!self || !asset || !self->IsVisible() || !self->pos) return;
            // A second load of the same hero keeps the model already cached.
            auto again = self->dicModels.find(id);
            if (again != self->dicModels.end() && again->second) return;
            engine::Template tpl(asset->json());
            engine::GameObject* model = engine::Instantiate(tpl, nullptr);
            if (!model) return;
            framework::Util::BindTo(model->transform(), self->pos.get());
            if (auto* animator = model->GetComponent<engine::Animator>())
                if (GameStateManager* mgr = GameStateManager::Instance())
                    if (engine::ControllerPtr jian = mgr->ControllerJian())
                        animator->SetRuntimeAnimatorController(jian);
            model->transform()->SetLocalEulerAngles({0.f, 90.f, 0.f});
            // Together with the stage's anchor scale of 1/120 this comes out at 1.
            model->transform()->SetLocalScale({120.f, 120.f, 120.f});
            framework::Shadow::AddShadow(model, 1.f);
            if (self->stage()) self->stage()->Hold(model);
            // Cached hidden first, because by now another hero may be selected. If A is picked and
            // then B, a late A is kept in the cache but not shown, and picking A again needs no
            // load.
            model->SetActive(false);
            self->dicModels[id] = model;
            if (self->htbl_sel && self->htbl_sel->id() == id) {
                self->modelGO = model;
                model->SetActive(true);
            }
        },
        false);
}

// An id without a row in the item table adds no cell.
void CharUpgrade::AddItem(uint32_t id) {
    TAMBLE_PATCH(void, "Tamble.CharUpgrade.AddItem", this, id);
    const Table::ITEM* row = ItemTableManager::Instance().TryGetValue(id, false);
    if (!row || !ItemTemplate || !ItemGrid) return;
    engine::GameObject* cell = UIUtil::AddChild(ItemGrid->gameObject(), ItemTemplate.get());
    if (!cell) return;
    cell->SetActive(true);
    auto* icon = FindChildComponent<engine::Image>(cell, "Icon");
    engine::GameObject* iconGo = icon ? icon->gameObject() : cell;
    auto* num0 = FindChildComponent<engine::Image>(iconGo, "num0");
    auto* num1 = FindChildComponent<engine::Image>(iconGo, "num1");
    // Items that are not cards, and cards whose effect is "SKILL", are drawn as a plain sprite
    // with both number images off. The other cards use the two number images.
    if (row->item_type() != Table::ITEM_TYPE_CARD || row->effect_func() == "SKILL") {
        if (icon) ClientUtil::LoadItemSprite(icon, row, -1, nullptr, false);
        for (engine::Image* n : {num0, num1})
            if (n) n->gameObject()->SetActive(false);
    } else {
        for (engine::Image* n : {num0, num1})
            if (n) n->gameObject()->SetActive(true);
        ClientUtil::RefreshImageNumCard(row, icon, num0, num1, -1, nullptr);
    }
    // The first slot holds the row, the second the id of the pending info request. Both handlers
    // look the pair up through the cell, and the 0 is written as uint32_t because OnUpItem casts
    // to just that type.
    auto data = std::make_shared<std::vector<std::any>>(std::vector<std::any>{row, uint32_t(0)});
    UGUIEventListener* listener = UGUIEventListener::Get(cell, data);
    listener->onDown.Remove(this, "OnDownItem");
    listener->onDown.Add(this, "OnDownItem", [this](engine::GameObject* go) { OnDownItem(go); });
    listener->onUp.Remove(this, "OnUpItem");
    listener->onUp.Add(this, "OnUpItem", [this](engine::GameObject* go) { OnUpItem(go); });
}

void CharUpgrade::OnDownItem(engine::GameObject* cell) {
    TAMBLE_PATCH(void, "Tamble.CharUpgrade.OnDownItem", this, cell);
    UGUIEventListener::UserData data = UGUIEventListener::GetData(cell);
    if (!data || data->size() != 2) return;
    const Table::ITEM* const* row = std::any_cast<const Table::ITEM*>(&(*data)[0]);
    // ShowItemInfoDelay's result goes into the second slot, where OnUpItem finds the request to
    // cancel.
    if (!row) return;
    (*data)[1] = ItemInfo::ShowItemInfoDelay(*row, 0.f);
}

// The counterpart of OnDownItem: letting go cancels the request made by the press, using the id
// stored in the cell's data.
void CharUpgrade::OnUpItem(engine::GameObject* cell) {
    TAMBLE_PATCH(void, "Tamble.CharUpgrade.OnUpItem", this, cell);
    UGUIEventListener::UserData data = UGUIEventListener::GetData(cell);
    if (!data || data->size() != 2) return;
    if (const uint32_t* id = std::any_cast<uint32_t>(&(*data)[1])) ItemInfo::CancelShowItemInfoDelay(*id);
}

void CharUpgrade::OnUpgrade() {
    TAMBLE_PATCH(void, "Tamble.CharUpgrade.OnUpgrade", this);
    if (!htbl_sel) return;
    UIUtil::PlayClick();
    // One button serves both cases: an owned hero is upgraded, another is bought.
    if (CharLevelData* owned = OwnedRecord(htbl_sel->id()))
        DoUpgrade(*owned);
    else
        DoBuy();
}

void CharUpgrade::DoUpgrade(CharLevelData& record) {
    TAMBLE_PATCH(void, "Tamble.CharUpgrade.DoUpgrade", this, record);
    const auto& game = Game::current();
    if (!game) return;
    const Table::HERO* row = HeroRow(record.id, record.level);
    // A missing row for the next level means the top is reached. This is tested before the present
    // row, so a hero at the top gets the message and not an error in the log.
    if (!HeroRow(record.id, record.level + 1)) {
        MenuUtil::Toast("已经是最高等级");
        return;
    }
    if (!row) {
        // A content fault: the price of this level is unknown, so nothing is sold.
        engine::Log::Error("CharUpgrade: hero " + std::to_string(record.id) + " has no HERO row for level " +
                           std::to_string(record.level) + "; the upgrade is refused");
        return;
    }
    // The price stands in the row being left: going from level 2 to 3 costs the upgrade_cost of
    // level 2. Gold equal to the price is enough.
    if (game->gold() < row->upgrade_cost()) {
        MenuUtil::Toast("坦布币不足");
        return;
    }
    game->set_gold(game->gold() - row->upgrade_cost());
    RefreshGold();
    // The level goes up before the redraw, which reads it for stars, stats and next price, and
    // before the save, so that the payment and the new level are stored together.
    record.level += 1;
    RefreshData(false);
    Game::Save(kUpgradeSaveTag, false);
    UIUtil::PlayFX(this, "FX_UI_LevelUp", UIUtil::ONCE_NONEXCLUSIVE);
}

void CharUpgrade::DoBuy() {
    TAMBLE_PATCH(void, "Tamble.CharUpgrade.DoBuy", this);
    const auto& game = Game::current();
    // Heroes are sold here for gold alone, so a row with an unlock type other than TOKEN ends
    // without a purchase.
    if (!game || !htbl_sel || htbl_sel->unlock_type() != Table::HERO_UNLOCK_TYPE_TOKEN) return;
    // 64-bit: a negative gold is always too little.
    if (int64_t(game->gold()) < int64_t(htbl_sel->unlock_cost())) {
        MenuUtil::Toast("坦布币不足");
        return;
    }
    // The check above leaves the cost no greater than the gold, so the cast to 32 bits loses
    // nothing.
    game->set_gold(game->gold() - int32_t(htbl_sel->unlock_cost()));
    RefreshGold();
    if (SDKMgr* sdk = SDKMgr::Existing())
        sdk->Analytics_ItemPurchase(htbl_sel->name(), 1, htbl_sel->unlock_cost());
    BuyCallback(htbl_sel);
}

// Hands over the hero and saves; the gold has already been taken by DoBuy.
void CharUpgrade::BuyCallback(const Table::HERO_UNLOCK* htbl) {
    TAMBLE_PATCH(void, "Tamble.CharUpgrade.BuyCallback", this, htbl);
    const auto& game = Game::current();
    if (!game || !htbl) return;
    // A hero that already has a record gets no second one, which would never be reached because
    // OwnedRecord stops at the first match.
    if (!OwnedRecord(htbl->id()))
        game->charLevelDataList.push_back(std::make_shared<CharLevelData>(htbl->id()));
    // The window is redrawn just when the bought hero is still the selected one; the record and
    // the save do not depend on it.
    if (htbl_sel == htbl) {
        RefreshData(false);
        if (toggle_sel)
            if (auto* icon = FindChildComponent<engine::Image>(toggle_sel->gameObject(), "Icon"))
                icon->material = nullptr;
    }
    Game::Save(kBuySaveTag, false);
    MenuUtil::Toast("购买成功");
}

int32_t CharUpgrade::GetTblSeed() const {
    TAMBLE_PATCH(int32_t, "Tamble.CharUpgrade.GetTblSeed", this);
    const auto& seeds = SeedTableManager::Instance();
    const auto& game = Game::current();
    const size_t t = game ? size_t(std::max(game->tryCount, 0)) : 0;
    // Rows are picked by their place in the table, not by key: with 3 rows, tryCount 0 to 2 take
    // the first to third and 3 goes on to the random draw. A negative count is taken as 0, and an
    // empty row gives seed 0.
    if (t < seeds.GetDictionary().size()) {
        size_t i = 0;
        for (const auto& [key, row] : seeds)
            if (i++ == t) return row ? int32_t(row->seed()) : 0;
    }
    // Not a run stream: past the curated rows the seed is one draw of the engine's unseeded random.
    return engine::Random::Range(0, 2147483647);
}

void CharUpgrade::OnStartGame() {
    TAMBLE_PATCH(void, "Tamble.CharUpgrade.OnStartGame", this);
    // A second tap while the first one's switch loads would begin the run twice.
    if (GameStateManager::SwitchInProgress()) return;
    const auto& game = Game::current();
    if (!game) return;
    UIUtil::PlayClick();
    const int32_t seed = GetTblSeed();
    if (HeroData* hero = Game::curHeroData()) {
        // The present hero stays when nothing is selected, when the selection is that same hero,
        // or when the selected one is not owned, so browsing a locked hero does not start a run
        // with it.
        const bool keep = !htbl_sel || htbl_sel->id() == hero->heroId || !OwnedRecord(htbl_sel->id());
        if (keep)
            hero->SetUpgradeAttr(false, *game);
        else
            hero->SwitchHeroAvatar(htbl_sel->id());
    }
    if (game->achievementData) game->achievementData->Init();
    // The seeded stream replaces the old one before the chapter change, so whatever that change
    // draws from gameRandom follows from this seed.
    game->gameRandom = std::make_shared<framework::GameRandom>(seed);
    game->ChangeToNewChapter(1);
}

// The gain as a green suffix: 12 against 10 with the flag "%" reads "+ 2%". An equal or lower
// value gives an empty string, so a loss is not shown.
std::string CharUpgrade::GetBonus(int cur, int orig, const std::string& flag) {
    TAMBLE_PATCH(std::string, "Tamble.CharUpgrade.GetBonus", cur, orig, flag);
    if (cur - orig <= 0) return {};
    return " <color=#00FF00FF>+ " + std::to_string(cur - orig) + flag + "</color>";
}

}  // namespace Tamble
