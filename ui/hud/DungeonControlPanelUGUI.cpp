/*
 * Runs the dungeon HUD panel: it finds its widgets by name, listens to the hero's stats and draws
 * hearts, stats, lives and the boss bar. Awake looks up the parts and attaches pointer events,
 * Start prepares the templates and the two health bar controllers, and OnShow calls Start itself
 * before it resets the display. After that, stat events redraw the labels, while Update advances
 * the bars as long as the panel is visible. The last function registers the HUD component types
 * and exposes panel methods as named operations.
 */
#include "ui/hud/DungeonControlPanelUGUI.h"

#include "app/Game.h"
#include "app/state/GameStateManager.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Layers.h"
#include "engine/core/Template.h"
#include "engine/core/TextFormat.h"
#include "engine/core/Time.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/core/Util.h"
#include "hero/HeroData.h"
#include "ui/ItemInfo.h"
#include "ui/TemplateSource.h"
#include "ui/UGUIEventListener.h"
#include "ui/UIUtil.h"
#include "ui/hud/HudParts.h"
#include "ui/hud/MoveStickUGUI.h"
#include "ui/hud/UIGuider.h"

namespace Tamble {

// ---- shell ----

void DungeonControlPanelUGUI::Awake() {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.Awake", this);
    SingleWindow<DungeonControlPanelUGUI>::Awake();
    // Publishes the panel through HudLink, the same meeting point SetCanControl uses to reach the
    // move stick.
    HudLink::Install(static_cast<IDungeonHud*>(this), this);
    // Has to come before the bindings below, which read the references it fills in.
    FindParts();
    // The slots' pointer events, asked for as selectable.
    auto bind = [this](engine::GameObject* go, auto down, auto up, auto click) {
        // Connects one slot's pointer events to member functions. A null member pointer leaves
        // that event unattached, and a slot without a listener is skipped, so a layout may lack
        // some slots.
        UGUIEventListener* l = UGUIEventListener::Get(go, nullptr, true);
        if (!l) return;
        if (down) l->onDown.Add({this, "down"}, [this, down](engine::GameObject* o) { (this->*down)(o); });
        if (up) l->onUp.Add({this, "up"}, [this, up](engine::GameObject* o) { (this->*up)(o); });
        if (click)
            l->onClick.Add({this, "click"}, [this, click](engine::GameObject* o) { (this->*click)(o); });
    };
    using H = void (DungeonControlPanelUGUI::*)(engine::GameObject*);
    bind(itemActive.get(), H(&DungeonControlPanelUGUI::OnDownItemActive),
         H(&DungeonControlPanelUGUI::OnUpItemActive), H(&DungeonControlPanelUGUI::OnClickItemActive));
    bind(Trinket ? Trinket->gameObject() : nullptr, H(&DungeonControlPanelUGUI::OnDownTrinket),
         H(&DungeonControlPanelUGUI::OnUpTrinket), H(nullptr));
    bind(Card ? Card->gameObject() : nullptr, H(&DungeonControlPanelUGUI::OnDownCard),
         H(&DungeonControlPanelUGUI::OnUpCard), H(&DungeonControlPanelUGUI::OnClickCard));
    // The weapon slot is split over two objects: PassiveWeapon takes press and release,
    // WeaponSkillBtn below takes only the click.
    bind(PassiveWeapon.get(), H(&DungeonControlPanelUGUI::OnDownWeaponSkillBtn),
         H(&DungeonControlPanelUGUI::OnUpWeaponSkillBtn), H(nullptr));
    bind(WeaponSkillBtn.get(), H(nullptr), H(nullptr), H(&DungeonControlPanelUGUI::OnClickWeaponSkillBtn));
}

void DungeonControlPanelUGUI::FindParts() {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.FindParts", this);
    // The lookup runs once per panel, so widgets added or replaced later are not picked up by
    // calling this again.
    if (partsFound_) return;
    partsFound_ = true;
    engine::GameObject* root = gameObject();
    // These helpers search below the panel's root by object name. The strings must therefore match
    // the names in the layout, and code that uses a part checks it for null first.
    auto go = [root](const char* name) { return engine::Ref<engine::GameObject>(FindChildDeep(root, name)); };
    auto text = [root](const char* name) {
        return engine::Ref<engine::Text>(FindChildComponent<engine::Text>(root, name));
    };
    auto image = [root](const char* name) {
        return engine::Ref<engine::Image>(FindChildComponent<engine::Image>(root, name));
    };
    TopLeft = go("TopLeft");
    BottomRight = go("BottomRight");
    TopRight = go("TopRight");
    coinText = text("Coin");
    greenCrystalText = text("GreenCrystal");
    bombText = text("Bomb");
    goldText = text("Gold");
    seedNumberText = text("SeedNumber");
    bombButObj = go("BombBut");
    strengthBar = FindChildComponent<Strength>(root, "Strength");
    m_LifeCount = text("LifeCount");
    atk = text("atk");
    crit = text("crit");
    crit_damage = text("crit_damage");
    luck = text("luck");
    m_PropBtn = go("PropBtn");
    m_PropBtn2 = go("PropBtn2");
    if (engine::GameObject* n = FindChildDeep(root, "GoldNode")) m_GoldNode = n->transform();
    m_Canvas = framework::Util::FindInParents<engine::Canvas>(root, true);
    bindPos = go("BindPos");

    HeartGrid = go("HeartGrid");
    RedHeartTemplate = go("RedHeartTemplate");
    GrayHeartTemplate = go("GrayHeartTemplate");

    attackNormal = image("AttackNormal");
    attackPress = image("AttackPress");
    heavyAttackNormal = image("HeavyAttackNormal");
    heavyAttackPress = image("HeavyAttackPress");
    // The cooldown components sit on the button objects themselves, so each is fetched only once
    // its object has been found.
    if (bombButObj) bombButton = bombButObj->GetComponent<ButtonCoolDown>();
    itemActive = go("ItemActive");
    if (itemActive) m_ItemActiveCoolDown = itemActive->GetComponent<ButtonCoolDown>();
    WeaponSkillBtn = go("WeaponSkillBtn");
    if (WeaponSkillBtn) weaponSkillButton = WeaponSkillBtn->GetComponent<WeaponSkillButtonUGUI>();
    PassiveWeapon = go("PassiveWeapon");
    Trinket = image("Trinket");
    Card = image("Card");
    dodgeCover = image("DodgeCover");
    heavyAttackCover = image("HeavyAttackCover");

    ItemActiveIcon = image("ItemActiveIcon");
    Energy = image("Energy");
    CardNum0 = image("CardNum0");
    CardNum1 = image("CardNum1");
    PassiveWeaponIcon = image("PassiveWeaponIcon");
    if (engine::GameObject* g = FindChildDeep(root, "EnergyGrid")) EnergyGrid = g->transform();
    ItemGrid = go("ItemGrid");
    ItemGridParent = go("ItemGridParent");
    ItemTemplate = go("ItemTemplate");
    propButton = image("PropButton");
    propButtonCheckmark = image("PropButtonCheckmark");

    flyTarget_Coin = go("CoinIcon");
    flyTarget_CrystalGreen = go("GreenCrystalIcon");
    flyTarget_Bomb = go("BombIcon");
    // The fly targets that reuse a widget copy references assigned above, so this block must stay
    // after those lookups; placed earlier, they would copy empty references.
    flyTarget_Heart = HeartGrid;
    flyTarget_ActiveItem = itemActive;
    // Trinket and Card are held as images, while a fly target is a game object, so the owning
    // object is taken, or an empty reference when the image is missing.
    flyTarget_TrinketItem =
        Trinket ? engine::Ref<engine::GameObject>(Trinket->gameObject()) : engine::Ref<engine::GameObject>();
    flyTarget_ItemCard =
        Card ? engine::Ref<engine::GameObject>(Card->gameObject()) : engine::Ref<engine::GameObject>();
    flyTarget_Weapon = WeaponSkillBtn;
    flyTarget_Gold = go("GoldIcon");
    flyTarget_PassiveItem = ItemGrid;
    FlyObjs = go("FlyObjs");
}

void DungeonControlPanelUGUI::Start() {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.Start", this);
    // OnShow calls this directly, so the flag keeps any further call from building the controllers
    // again and losing their state.
    if (started_) return;
    started_ = true;
    if (itemActive) itemActive->SetActive(false);
    // The templates are only sources for copies. They are hidden here, and AddHeartCells switches
    // each heart copy on after cloning it.
    if (RedHeartTemplate) RedHeartTemplate->SetActive(false);
    if (GrayHeartTemplate) GrayHeartTemplate->SetActive(false);
    if (ItemTemplate) ItemTemplate->SetActive(false);
    bossHP = FindChildComponent<engine::Text>(BossInfo ? BossInfo.get() : nullptr, "BossHP");
    BossInfo = FindChildDeep(gameObject(), "BossInfo");
    if (BossInfo) {
        bossHP = FindChildComponent<engine::Text>(BossInfo.get(), "BossHP");
        bossHPBar = FindChildComponent<engine::Image>(BossInfo.get(), "BossHPBar");
    }
    bossHPGround = FindChildComponent<engine::Image>(gameObject(), "BossHPGround");
    MyHP = FindChildComponent<engine::Text>(gameObject(), "MyHP");
    MyHPBar = FindChildComponent<engine::Image>(gameObject(), "MyHPBar");
    myHPGround = FindChildComponent<engine::Image>(gameObject(), "MyHPGround");
    // Built only after the widgets are looked up, because the constructor takes them as they are
    // now and fills both bars at once. A widget found later would not reach the controller.
    myUpdateHp = std::make_unique<DungeonBloodControllerUGUI>(MyHP.get(), MyHPBar.get(), myHPGround.get());
    bossUpdateHp =
        std::make_unique<DungeonBloodControllerUGUI>(bossHP.get(), bossHPBar.get(), bossHPGround.get());
    if (bombButton) bombButton->Init(0.5f);
    if (m_ItemActiveCoolDown) m_ItemActiveCoolDown->Init(0.8f);
}

void DungeonControlPanelUGUI::SetCanControl(bool value) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.SetCanControl", this, value);
    canControl = value;
    // The stick is optional: canControl is stored above even when none is registered.
    if (IMoveStick* s = HudLink::stick()) {
        if (value)
            s->Show();
        else
            s->Hide();
    }
    if (!value) RefreshAttackButton(false);
}

void DungeonControlPanelUGUI::ShowPanelGroups() {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.ShowPanelGroups", this);
    for (auto* g : {TopLeft.get(), BottomRight.get(), TopRight.get()})
        if (g) g->SetActive(true);
}

void DungeonControlPanelUGUI::OnShow() {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.OnShow", this);
    // The order matters from here: Start fills the references and creates bossUpdateHp, which
    // BossHPShowInit needs further down.
    SingleWindowCore::OnShow();
    Start();  // the parts are set up before the first show, also when it comes before the first frame
    if (!goldGO && !goldGORequested_) {
        // Asked for once; a second arrival is ignored.
        goldGORequested_ = true;
        // The load may finish after the panel is gone, so the callback holds this reference and
        // tests it before touching any member.
        engine::Ref<DungeonControlPanelUGUI> self(this);
        TemplateSource::Load("other", "jingbi", [self](std::shared_ptr<const engine::Template> tpl) {
            if (!self || !tpl || self->goldGO) return;
            engine::GameObject* coinModel = engine::Instantiate(*tpl, nullptr);
            if (!coinModel) return;
            framework::Util::SetLayerRecursively(coinModel, "UI");
            if (self->bindPos) framework::Util::BindTo(coinModel->transform(), self->bindPos->transform());
            // Turns the coin 30 degrees about its local y axis; glm takes Euler angles in radians,
            // hence the conversion.
            coinModel->transform()->SetLocalRotation(glm::quat(glm::radians(glm::vec3(0.f, 30.f, 0.f))));
            self->goldGO = coinModel;
        });
    }
    RefreshAttackButton(false);
    // Runs on every show, so the boss bar stays hidden until RefreshBossInfo next arrives with
    // health above zero.
    BossHPShowInit();
    RefreshProp();
    TryNewGameInit();
    InitBombButtonHideForGuide();
}

void DungeonControlPanelUGUI::TryNewGameInit() {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.TryNewGameInit", this);
    // OnShow calls this each time, but while the flag is set the rest is skipped, so the layout
    // rebuild and the stat hooks belong to the first show only.
    if (m_NewGameInited) return;
    m_NewGameInited = true;
    if (ItemGrid)
        engine::LayoutRebuilder::ForceRebuildLayoutImmediate(engine::RectTransform::Of(ItemGrid.get()));
    RefreshWeaponSkill();
    HeroData* hero = Game::curHeroData();
    if (!hero) return;
    // Removed before added, so a handler is never attached twice, also across runs.
    auto hook = [this](framework::StatBase* stat, const char* name,
                       void (DungeonControlPanelUGUI::*fn)(framework::StatBase&)) {
        // The pair of owner and name identifies a handler, so Remove must be given exactly the
        // pair that Add uses.
        if (!stat) return;
        stat->onChange.Remove({this, name});
        stat->onChange.Add({this, name}, [this, fn](framework::StatBase& s) { (this->*fn)(s); });
    };
    // Each stat has its own handler name, while OnDestroy removes by owner alone and needs no list
    // of names.
    hook(hero->atk(), "Atk_onChange", &DungeonControlPanelUGUI::Atk_onChange);
    hook(hero->crit(), "Crit_onChange", &DungeonControlPanelUGUI::Crit_onChange);
    hook(hero->crit_damage(), "CritDamage_onChange", &DungeonControlPanelUGUI::CritDamage_onChange);
    hook(hero->luck(), "Luck_onChange", &DungeonControlPanelUGUI::Luck_onChange);
}

void DungeonControlPanelUGUI::InitBombButtonHideForGuide() {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.InitBombButtonHideForGuide", this);
    const auto& game = Game::current();
    HeroData* hero = Game::curHeroData();
    if (!game || !hero || !bombButObj) return;
    // The button shows from the third try on, or as soon as the hero holds a bomb: tryCount 2 with
    // no bombs hides it, tryCount 2 with one bomb or tryCount 3 with none shows it. Without a game
    // or hero the button is left as it was.
    bombButObj->SetActive(game->tryCount > 2 || hero->bomb >= 1);
}

void DungeonControlPanelUGUI::OnHide() {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.OnHide", this);
    SingleWindowCore::OnHide();
    // If the panel is hidden while attack is held, the flag would otherwise stay set on the hero's
    // state manager. A hero without that component is left alone.
    if (framework::AvatarBase* h = HudHero())
        if (framework::PlayerStateManager* psm = h->PsmNoAdd()) psm->attackPress = false;
}

void DungeonControlPanelUGUI::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.OnDestroy", this);
    // The handlers capture this panel, and the hero's stats can outlive it. Left attached, the
    // next stat change would call into a destroyed object.
    if (HeroData* hero = Game::curHeroData()) {
        for (framework::StatBase* s :
             {static_cast<framework::StatBase*>(hero->atk()), static_cast<framework::StatBase*>(hero->crit()),
              static_cast<framework::StatBase*>(hero->crit_damage()),
              static_cast<framework::StatBase*>(hero->luck())})
            if (s) s->onChange.RemoveOwner(this);
    }
}

void DungeonControlPanelUGUI::Update() {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.Update", this);
    // While hidden, the bars do not advance. The controllers keep their values, so a drain
    // continues from the same point once the panel is visible again.
    if (!IsVisible()) return;
    if (myUpdateHp) myUpdateHp->Update();
    if (bossUpdateHp) bossUpdateHp->Update();
    UpdateGoldNode();
    UpdateStrengthCovers();
    ReadDesktopKeys();
}

void DungeonControlPanelUGUI::RefreshProp() {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.RefreshProp", this);
    HeroData* hero = Game::curHeroData();
    if (!hero) return;
    // A missing stat reads as 0, so its label still gets text. With a current value of 15, atk and
    // luck show 15, while the two crit labels show 15%.
    auto cur = [](framework::FixedStat* s) { return s ? s->Current() : 0; };
    if (atk) atk->SetText(std::to_string(cur(hero->atk())));
    if (crit) crit->SetText(engine::FormatArgs("{0}%", cur(hero->crit())));
    if (crit_damage) crit_damage->SetText(engine::FormatArgs("{0}%", cur(hero->crit_damage())));
    if (luck) luck->SetText(std::to_string(cur(hero->luck())));
}

void DungeonControlPanelUGUI::Atk_onChange(framework::StatBase&) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.Atk_onChange", this);
    RefreshProp();
    const auto& game = Game::current();
    HeroData* hero = Game::curHeroData();
    if (game && game->achievementData && hero && hero->atk()) {
        // A reference into the achievement data, so the assignment below updates the stored
        // record. It only rises: with a best of 40, an attack of 45 stores 45, and a later drop to
        // 30 leaves it there.
        auto& best = game->achievementData->CurGameAttack;
        if (hero->atk()->Current() > best) best = hero->atk()->Current();
    }
}
void DungeonControlPanelUGUI::Crit_onChange(framework::StatBase&) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.Crit_onChange", this);
    // RefreshProp rewrites all four labels, so this handler and the two after it need no drawing
    // of their own.
    RefreshProp();
}
void DungeonControlPanelUGUI::CritDamage_onChange(framework::StatBase&) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.CritDamage_onChange", this);
    RefreshProp();
}
void DungeonControlPanelUGUI::Luck_onChange(framework::StatBase&) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.Luck_onChange", this);
    RefreshProp();
}

void DungeonControlPanelUGUI::RefreshLifeCount(bool reset) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.RefreshLifeCount", this, reset);
    if (!m_LifeCount) return;
    // Cleared before the handlers run, so lives counted by an earlier refresh do not show again.
    // With reset true the handlers are not invoked, both counts stay 0 and the label becomes
    // empty.
    m_LifeCountValue = 0;
    m_RandomLifeCountValue = 0;
    if (!reset && Game::current())
        if (HeroData* hero = Game::curHeroData()) hero->rebornCountFuncList.Invoke();
    const int a = m_LifeCountValue, b = m_RandomLifeCountValue;
    std::string label;
    // The question mark marks the random lives: 1 and 2 give x1+2?, 1 and 0 give x1, 0 and 2 give
    // x2?, and two zeros leave the label empty.
    if (a >= 1 && b >= 1)
        label = engine::FormatArgs("x{0}+{1}?", a, b);
    else if (a >= 1)
        label = engine::FormatArgs("x{0}", a);
    else if (b >= 1)
        label = engine::FormatArgs("x{0}?", b);
    m_LifeCount->SetText(label);
}

void DungeonControlPanelUGUI::PropBtnClick() {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.PropBtnClick", this);
    // The two buttons take turns: this click hides the first and shows the second, and
    // PropBtn2Click reverses it. Both clear the same guide entry.
    if (m_PropBtn) m_PropBtn->SetActive(false);
    if (m_PropBtn2) m_PropBtn2->SetActive(true);
    UIGuider::ClearLearned(Table::GUIDER_ID_PASSIVE_ITEM);
}

void DungeonControlPanelUGUI::PropBtn2Click() {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.PropBtn2Click", this);
    if (m_PropBtn) m_PropBtn->SetActive(true);
    if (m_PropBtn2) m_PropBtn2->SetActive(false);
    UIGuider::ClearLearned(Table::GUIDER_ID_PASSIVE_ITEM);
}

// ---- hearts and boss bar ----

void DungeonControlPanelUGUI::AddHeartCells(const framework::FluidStat* s, engine::GameObject* tpl) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.AddHeartCells", this, s, tpl);
    if (!s || !tpl || !HeartGrid) return;
    const int max = s->Max();
    // Each cell stands for two points and an odd maximum rounds up: 5 gives (5 - 1) / 2 + 1 = 3
    // cells. Zero or less gives none; without the test, a maximum of 0 would still yield one cell
    // in integer division.
    const int count = max > 0 ? (max - 1) / 2 + 1 : 0;
    const int c = s->Current();
    for (int i = 0; i < count; ++i) {
        engine::GameObject* cell = UIUtil::AddChild(HeartGrid.get(), tpl);
        if (!cell) continue;
        cell->SetActive(true);
        engine::GameObject* heart = FindChildDeep(cell, "HeartImage");
        if (!heart) continue;
        heart->SetActive(true);
        // Cells before c / 2 keep the template's look, the cell at c / 2 is half filled or empty,
        // and later ones lose their heart image. With 3 of 6 points the first heart is untouched,
        // the second is filled to 0.5 and the third is hidden. At a full even value no cell
        // reaches this branch.
        if (i == c / 2) {
            if (auto* img = heart->GetComponent<engine::Image>()) img->fillAmount = c % 2 != 0 ? 0.5f : 0.f;
        } else if (i > c / 2) {
            heart->SetActive(false);
        }
    }
}

void DungeonControlPanelUGUI::RefreshMyHP(const framework::FluidStat* hp,
                                          const framework::FluidStat* armour) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.RefreshMyHP", this, hp, armour);
    if (!HeartGrid) return;
    // The grid is rebuilt from nothing on each call; without this the new cells would be added
    // behind the old ones. Red cells are added before gray ones, which fixes their order among the
    // children.
    framework::Util::DestroyAllChildren(HeartGrid.get(), false);
    AddHeartCells(hp, RedHeartTemplate.get());
    AddHeartCells(armour, GrayHeartTemplate.get());
    const int n = (hp ? hp->Max() : 0) + (armour ? armour->Current() : 0);
    // Every two points take 53 units. An even total drops 5 at the end, and an odd one adds 24 for
    // the half: 6 points give 3 * 53 - 5 = 154, and 7 give 3 * 53 + 24 = 183.
    const float width = n % 2 != 0 ? static_cast<float>(n / 2 * 53 + 24) : static_cast<float>(n / 2 * 53 - 5);
    if (auto* rt = engine::RectTransform::Of(HeartGrid.get())) rt->sizeDelta = {width, 42.f};
}

void DungeonControlPanelUGUI::RefreshBossInfo(int64_t hp, int64_t hpMax) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.RefreshBossInfo", this, hp, hpMax);
    if (!BossInfo || !bossUpdateHp) return;
    if (!BossInfo->activeSelf()) BossInfo->SetActive(true);
    // Tested before the boss check, so the bar closes at once even when the 2 s hold would refuse
    // the refresh.
    if (hp <= 0) {
        BossInfo->SetActive(false);
        return;
    }
    // Uses the panel's own boss_id, so the caller has to set it before reporting health. The boss
    // already on the bar always passes, while a refused one changes nothing in the controller.
    if (bossUpdateHp->IsNeedSwitchBoss(boss_id)) {
        // Comes before Refresh, which clamps to the stored maximum and divides by it. It also runs
        // for the same boss, so a changed maximum takes effect.
        bossUpdateHp->SwitchBoss(boss_id, hp, hpMax);
        bossUpdateHp->Refresh(hp);
    }
}

void DungeonControlPanelUGUI::BossHPShowInit() {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.BossHPShowInit", this);
    if (BossInfo) BossInfo->SetActive(false);
    // Sets both fills back to full but keeps the stored boss id, health values and time.
    if (bossUpdateHp) bossUpdateHp->Init();
}

// ---- registration ----

void RegisterHudComponents() {
    auto& r = engine::ComponentRegistry::Instance();
    r.Register<DungeonControlPanelUGUI>("DungeonControlPanelUGUI");
    r.Register<MoveStickUGUI>("MoveStickUGUI");
    r.Register<StickEventTrigger>("StickEventTrigger");
    r.Register<ButtonCoolDown>("ButtonCoolDown");
    r.Register<WeaponSkillButtonUGUI>("WeaponSkillButtonUGUI");
    r.Register<Strength>("Strength");
    r.Register<UIGuider>("UIGuider");
    r.Register<ItemInfo>("ItemInfo");
    r.AddOperation("DungeonControlPanelUGUI", "OnClickBombButton",
                   &DungeonControlPanelUGUI::OnClickBombButton);
    r.AddOperation("DungeonControlPanelUGUI", "OnPauseClick", &DungeonControlPanelUGUI::OnPauseClick);
    r.AddOperation("DungeonControlPanelUGUI", "PropBtnClick", &DungeonControlPanelUGUI::PropBtnClick);
    r.AddOperation("DungeonControlPanelUGUI", "PropBtn2Click", &DungeonControlPanelUGUI::PropBtn2Click);
    // Adapts a member function taking a bool to the operation signature. The member pointer is
    // captured by value, so it stays valid after pressOp returns.
    auto pressOp = [](void (DungeonControlPanelUGUI::*fn)(bool)) {
        return [fn](engine::Component& c, const engine::OperationArg& arg) {
            // A nonzero int means pressed; 0, or an argument of another type, means released,
            // because get_if then returns null. The cast below relies on these operations being
            // registered under the panel's own type name.
            const int* v = std::get_if<int>(&arg);
            (static_cast<DungeonControlPanelUGUI&>(c).*fn)(v && *v != 0);
        };
    };
    r.AddOperation("DungeonControlPanelUGUI", "RefreshAttackButton",
                   pressOp(&DungeonControlPanelUGUI::RefreshAttackButton));
    r.AddOperation("DungeonControlPanelUGUI", "RefreshHeavyAttackButton",
                   pressOp(&DungeonControlPanelUGUI::RefreshHeavyAttackButton));
    r.AddOperation("DungeonControlPanelUGUI", "RefreshDodgeButton",
                   pressOp(&DungeonControlPanelUGUI::RefreshDodgeButton));
    // This method and the next are registered directly, without the conversion to a pressed state.
    r.AddOperation("DungeonControlPanelUGUI", "SlashActiveItemEnergy",
                   &DungeonControlPanelUGUI::SlashActiveItemEnergy);
    r.AddOperation("DungeonControlPanelUGUI", "StopRechargeFX", &DungeonControlPanelUGUI::StopRechargeFX);
}

}  // namespace Tamble
