/*
 * Builds the player's creature from its HeroData record and rebuilds it when the model or weapon
 * changes. Init ties the two together and starts the chain: ChangeAvatar loads the model,
 * OnModelLoaded puts it in place, and ChangeWeapon and OnWeaponLoaded hang the weapon on it and
 * reload the skills; at home the weapon model is left out. The loads end in callbacks that hold a
 * Ref to the hero, so one that is gone is skipped. The weapon's profession picks the skills and,
 * away from home, the controller.
 */
#include "hero/Hero.h"

#include "app/Game.h"
#include "app/state/GameStateManager.h"
#include "dungeon/BombAvatar.h"
#include "dungeon/Room.h"
#include "engine/anim/Animator.h"
#include "engine/assets/Asset.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/script/PatchSlot.h"
#include "framework/assets/ABMgr.h"
#include "framework/avatar/Ballistic.h"
#include "framework/avatar/Model.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/Shadow.h"
#include "framework/core/CoroutineManager.h"
#include "framework/core/Util.h"
#include "framework/scene/Camera_Editor.h"
#include "hero/HeroController_DaJian.h"
#include "hero/HeroController_FaZhang.h"
#include "hero/HeroController_Jian.h"
#include "hero/HeroData.h"
#include "hero/HudLink.h"
#include "hero/SkillBase.h"
#include "items/ItemData.h"
#include "monsters/AvatarResource.h"
#include "table.pb.h"
#include "tables/OtherTableManagers.h"

namespace Tamble {

engine::Ref<Hero> Hero::instance;
// The static outlives the engine's objects, so an engine reset has to empty it.
TAMBLE_REGISTER_RESET("hero.instance", [] { Hero::instance.reset(); });

namespace {

// These must equal the profession texts of the item rows, which also name the skill bundle, as in
// "skill/zhujue_jian".
constexpr const char* kSword = "zhujue_jian";
constexpr const char* kStaff = "zhujue_fazhang";
constexpr const char* kGreatSword = "zhujue_dajian";

// One row holds the arguments of one LoadUseEnergySkill call: {"D_A", 4.5f, 15, false} loads "D_A"
// with attack scale 4.5 and energy cost 15.
struct EnergySkill {
    const char* name;
    float attackScale;
    int32_t energyCost;
    bool lackStrengthTip;
};
// The named skills of each weapon class, cast by the weapon controllers.
const std::vector<EnergySkill> kSwordSkills = {
    {"D", 4.5f, 30, true}, {"D_kuaisu", 5.f, 25, false}, {"D_A", 4.5f, 15, false}};
const std::vector<EnergySkill> kStaffSkills = {{"D", 2.f, 45, true}};
const std::vector<EnergySkill> kGreatSwordSkills = {
    {"D_1", 0.f, 30, true},       {"D_2", 0.f, 0, false},    {"D_3_1", 4.5f, 0, false},
    {"D_3_2", 6.f, 0, false},     {"D_3_3", 8.f, 0, false},  {"D_zhan_1", 0.f, 0, false},
    {"D_zhan_2", 2.f, 10, false}, {"gedang", 0.f, 30, true}, {"D_tulu", 2.5f, 10, false}};

// The model of a weapon template: the object tree under its WeaponInfo's "model" entry.
std::shared_ptr<engine::Template> WeaponModelOf(const nlohmann::json& root) {
    // The first WeaponInfo entry with an object as its "model" wins. Null comes back when the list
    // is missing, is not an array or has no such entry.
    auto comps = root.find("components");
    if (comps == root.end() || !comps->is_array()) return nullptr;
    for (const auto& c : *comps)
        if (c.is_object() && c.value("type", "") == "WeaponInfo" && c.contains("model") &&
            c["model"].is_object())
            return std::make_shared<engine::Template>(c["model"]);
    return nullptr;
}

}  // namespace

void Hero::Awake() {
    TAMBLE_PATCH(void, "Tamble.Hero.Awake", this);
    Avatar::Awake();
    instance = this;
    Psm()->onChangeState.Add(
        this, "OnChangeState",
        [this](framework::PlayerStateManager* m, framework::PlayerState s) { OnChangeState(m, s); });
}

void Hero::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.Hero.OnDestroy", this);
    if (HeroData* data = heroData()) {
        data->onChangeWeapon.RemoveLast(this, "OnChangeWeapon");
        // The record outlives the creature; a hit or a death after this must not reach a gone avatar.
        if (data->avatar == this) data->SetAvatar(nullptr);
    }
    // A newer hero may already have taken the slot in its Awake, and then it must stay.
    if (instance.get() == this) instance.reset();
    Avatar::OnDestroy();
}

void Hero::Init(const std::shared_ptr<HeroData>& data) {
    TAMBLE_PATCH(void, "Tamble.Hero.Init", this, data);
    if (!data) return;
    data->SetAvatar(this);
    SetLogic(data.get());
    heroData_ = data;
    transform()->SetLocalScale(glm::vec3(1.f));
    // Removing first keeps a second Init on the same record from handling each weapon change
    // twice.
    data->onChangeWeapon.RemoveLast(this, "OnChangeWeapon");
    engine::Ref<Hero> self(this);
    data->onChangeWeapon.Add(this, "OnChangeWeapon", [self] {
        if (self) self->OnChangeWeaponFromRecord();
    });
    LoadCardSkills();
    // The record has to be set by now: ChangeAvatar reads it back through heroData() and gives up
    // without one.
    ChangeAvatar(data->heroId);
}

void Hero::CheckSwitchAvatar() {
    TAMBLE_PATCH(void, "Tamble.Hero.CheckSwitchAvatar", this);
    HeroData* data = heroData();
    // ChangeAvatar clears the flag, so one request on the record starts one load.
    if (data && data->waitSwitchAvatar) ChangeAvatar(data->heroId);
}

bool Hero::AtHome() const {
    TAMBLE_PATCH(bool, "Tamble.Hero.AtHome", this);
    GameStateManager* mgr = GameStateManager::Instance();
    IGameState* state = mgr ? mgr->CurState() : nullptr;
    // No manager or no current state counts as not at home, which sends OnModelLoaded down the
    // path that loads the weapon model.
    return state && state->StateClassName() == "Tamble::HomeState";
}

std::string Hero::Profession() const {
    TAMBLE_PATCH(std::string, "Tamble.Hero.Profession", this);
    const Table::ITEM* row = weapon ? weapon->iTbl() : nullptr;
    // Empty without a weapon or without its table row. No class list matches then, and LoadSkills
    // is left with the bundle name "skill/".
    return row ? row->profession() : std::string();
}

void Hero::ChangeAvatar(uint32_t heroId) {
    TAMBLE_PATCH(void, "Tamble.Hero.ChangeAvatar", this, heroId);
    HeroData* data = heroData();
    if (!data) return;
    data->waitSwitchAvatar = false;
    auto& table = HeroUnlockTableManager::Instance();
    const Table::HERO_UNLOCK* row = table.TryGetValue(heroId, false);
    // An id without a row falls back to the default hero. If that row is missing too, the present
    // model stays, and the request is not repeated because its flag is already down.
    if (!row) row = table.TryGetValue(HeroData::DEFAULT_HERO_ID, false);
    if (!row) return;
    engine::Ref<Hero> self(this);
    framework::ABMgr::LoadAssetAsync<engine::TemplateAsset>(
        row->res().bundle(), row->res().asset(), [self](std::shared_ptr<engine::TemplateAsset> asset) {
            if (self) self->OnModelLoaded(asset);
        });
}

void Hero::OnModelLoaded(const std::shared_ptr<engine::TemplateAsset>& asset) {
    TAMBLE_PATCH(void, "Tamble.Hero.OnModelLoaded", this, asset);
    if (!asset) return;
    if (modelGO) {
        engine::DestroyImmediate(modelGO.get());
        modelGO.reset();
    }
    // AddShadow below runs for each new model, so the old shadows go first or they would pile up.
    for (framework::Shadow* s : GetComponentsInChildren<framework::Shadow>(true)) engine::DestroyImmediate(s);
    engine::GameObject* go = engine::Instantiate(engine::Template(asset->json()), nullptr);
    if (!go || !go->transform() || !go->GetComponent<framework::Model>()) {
        if (go) engine::DestroyImmediate(go);
        engine::Log::Error("模型格式有问题啦");
        return;
    }
    // The template's own scale is kept and put back after BindTo, so the binding cannot change the
    // model's size.
    const glm::vec3 scale = go->transform()->localScale();
    framework::Util::BindTo(go->transform(), transform());
    go->transform()->SetLocalScale(scale);
    // The framework finds a creature's model by this name.
    go->name = "Model";
    modelGO = go;
    auto* model = go->GetComponent<framework::Model>();
    // Both the creature and its state manager need the new model before the weapon step, because
    // RefreshAnimatorController hands the animator controller to CurModel().
    SetCurModel(model);
    Psm()->SetCurModel(model);
    AddShadow("Bip01 Footsteps", 1.f);
    if (framework::Camera_Editor::Instance) framework::Camera_Editor::Instance->SetTarget(gameObject());
    gameObject()->tag = "TagFriend";

    HeroData* data = heroData();
    if (AtHome()) {
        // At home the weapon only decides the skills. Nothing is marked as equipped, so there is
        // no weapon in hand for a later change to drop.
        weapon = data ? data->weaponData : nullptr;
        weaponEquipped_ = false;
        LoadSkills();
    } else {
        // True marks a change of body, not of weapon, so the weapon held is not dropped into the
        // room.
        ChangeWeapon(data ? data->weaponData : nullptr, true);
    }
    // The weapon may still be loading, and its LoadSkills call with it, so the new model gets its
    // controller now.
    RefreshAnimatorController();
}

void Hero::OnChangeWeaponFromRecord() {
    TAMBLE_PATCH(void, "Tamble.Hero.OnChangeWeaponFromRecord", this);
    HeroData* data = heroData();
    // False marks a real swap: the weapon in hand falls into the room unless the record still
    // names the same item.
    ChangeWeapon(data ? data->weaponData : nullptr, false);
}

void Hero::ChangeWeapon(std::shared_ptr<ItemData> itemData, bool changeArmor) {
    TAMBLE_PATCH(void, "Tamble.Hero.ChangeWeapon", this, itemData, changeArmor);
    // A change while a weapon model loads waits for that load, so each replaced weapon is still
    // dropped in turn and the record's last weapon ends up equipped.
    if (loadingWeapon) {
        pendingWeapons_.emplace_back(std::move(itemData), changeArmor);
        return;
    }
    if (weapon && (weaponEquipped_ || !weaponGOList.empty())) {
        if (!changeArmor && weapon != itemData) {
            IDungeonHud* hud = HudLink::hud();
            // The cooldown left on the HUD travels with the dropped item; without a HUD it is
            // stored as 0.
            weapon->weaponRemainCD = hud ? hud->WeaponRemainCD() : 0.f;
            weapon->OnDrop();
            Room::ReDropItem(weapon, transform()->position());
        }
        for (auto& w : weaponGOList)
            if (w) engine::DestroyImmediate(w.get());
        weaponGOList.clear();
    }
    if (HeroData* data = heroData(); data && data->weaponData) data->weaponData->OnPickUp(false);
    weapon = std::move(itemData);
    weaponEquipped_ = false;
    loadingWeapon = true;
    const Table::ITEM* row = weapon ? weapon->iTbl() : nullptr;
    if (!row) {
        // An item without a row has nothing to load, but it still goes through the normal end,
        // which lowers loadingWeapon, reloads the skills and takes the next queued change.
        OnWeaponLoaded(nullptr);
        return;
    }
    engine::Ref<Hero> self(this);
    // The profession is the bundle and the icon's asset name plus "_prf" is the asset, so an icon
    // "a" loads "a_prf".
    framework::ABMgr::LoadAssetAsync<engine::TemplateAsset>(
        row->profession(), row->icon_config().asset() + "_prf",
        [self](std::shared_ptr<engine::TemplateAsset> asset) {
            if (self) self->OnWeaponLoaded(asset);
        },
        true);
}

void Hero::OnWeaponLoaded(const std::shared_ptr<engine::TemplateAsset>& asset) {
    TAMBLE_PATCH(void, "Tamble.Hero.OnWeaponLoaded", this, asset);
    // Must be lowered before FinishWeaponLoad, or the ChangeWeapon it calls would put its item
    // back in the queue. The weapon counts as equipped even without a model, so the next swap
    // still drops it.
    loadingWeapon = false;
    weaponEquipped_ = true;
    if (!asset) {
        // No model: the hero keeps its attacks and later changes are not blocked.
        engine::Log::Warn("weapon model missing for item " + std::to_string(weapon ? weapon->tableID() : 0));
    } else if (engine::GameObject* holder = engine::Instantiate(engine::Template(asset->json()), nullptr)) {
        framework::WeaponInfo* info = holder->GetComponent<framework::WeaponInfo>();
        // When the component carries no model template, it is read from the asset's JSON instead.
        if (info && !info->modelTemplate) info->modelTemplate = WeaponModelOf(asset->json());
        if (info && info->modelTemplate && modelGO) {
            // Each bound object goes into weaponGOList because ChangeWeapon destroys from that
            // list; one left out would stay on the body after a swap.
            for (engine::GameObject* w : framework::Util::BindToAllWithPrefix(
                     info->modelTemplate.get(), "wuqi_you", modelGO->transform(), "wuqi_youshou"))
                weaponGOList.emplace_back(w);
            weaponHurtSoundName = info->HurtSoundName;
            if (!weaponHurtSoundName.empty())
                std::make_shared<framework::CorTask>(AvatarResource::LoadSound_IE(weaponHurtSoundName), true);
        }
        // The holder was made only to read its WeaponInfo, so it goes once info is no longer used.
        engine::DestroyImmediate(holder);
    }
    LoadSkills();
    FinishWeaponLoad();
}

void Hero::FinishWeaponLoad() {
    TAMBLE_PATCH(void, "Tamble.Hero.FinishWeaponLoad", this);
    if (pendingWeapons_.empty()) return;
    // The entry is taken out before the call, because for an item without a row ChangeWeapon comes
    // back here before it returns. Each load starts the next: if B and C arrive while A loads, A
    // is equipped, then dropped for B, then B for C.
    auto [item, changeArmor] = std::move(pendingWeapons_.front());
    pendingWeapons_.pop_front();
    ChangeWeapon(std::move(item), changeArmor);
}

template <class T>
void Hero::ClearSkill() {
    TAMBLE_PATCH(void, "Tamble.Hero.ClearSkill", this);
    // Destroyed at once rather than at the end of the frame, so the skills loaded next never sit
    // beside the old ones.
    for (T* c : GetComponentsInChildren<T>(true)) engine::DestroyImmediate(c);
}

void Hero::LoadSkills() {
    TAMBLE_PATCH(void, "Tamble.Hero.LoadSkills", this);
    ClearSkill<SkillCommon>();
    ClearSkill<SkillDDJ>();
    ClearSkill<SkillWeapon>();
    ClearSkill<Skill>();
    framework::PlayerStateManager* psm = Psm();
    // The state manager keeps lists of its own, emptied here so that they do not go on naming
    // destroyed skills.
    psm->skillList.clear();
    psm->attckList.clear();
    psm->skillDDJ = {};
    RefreshAnimatorController();
    const std::string bundle = "skill/" + Profession();
    // The plain attacks "A_01" to "A_04": the fourth has attack scale 1.3, the others 1.
    for (int i = 1; i <= 4; ++i)
        gameObject()->AddComponent<SkillCommon>()->Load(bundle, "A_0" + std::to_string(i),
                                                        Common::SKILL_TYPE_COMMON, this, i == 4 ? 1.3f : 1.f,
                                                        0, false);
    LoadAllUseEnergySkills();
    const Table::ITEM* row = weapon ? weapon->iTbl() : nullptr;
    if (!row) return;
    // The row's active skills are loaded only when effect_func is empty, and ids without a skill
    // row are passed over. Otherwise the HUD, if there is one, refreshes its weapon skill.
    if (row->effect_func().empty()) {
        for (uint32_t id : row->active_satk_skill_list())
            if (SkillTableManager::Instance().TryGetValue(id, false))
                gameObject()->AddComponent<SkillWeapon>()->Load(id, this);
    } else if (IDungeonHud* hud = HudLink::hud()) {
        hud->RefreshWeaponSkill();
    }
}

Skill* Hero::LoadUseEnergySkill(const std::string& name, float attackScale, int32_t energyCost,
                                bool lackStrengthTip) {
    TAMBLE_PATCH(Skill*, "Tamble.Hero.LoadUseEnergySkill", this, name, attackScale, energyCost,
                 lackStrengthTip);
    auto* slot = gameObject()->AddComponent<Skill>();
    slot->Load("skill/" + Profession(), name, Common::SKILL_TYPE_ACTIVE, this, attackScale, energyCost,
               lackStrengthTip);
    return slot;
}

void Hero::LoadAllUseEnergySkills() {
    TAMBLE_PATCH(void, "Tamble.Hero.LoadAllUseEnergySkills", this);
    const std::string prof = Profession();
    const std::vector<EnergySkill>* list = prof == kSword        ? &kSwordSkills
                                           : prof == kStaff      ? &kStaffSkills
                                           : prof == kGreatSword ? &kGreatSwordSkills
                                                                 : nullptr;
    if (list)
        for (const EnergySkill& s : *list)
            LoadUseEnergySkill(s.name, s.attackScale, s.energyCost, s.lackStrengthTip);
    // Loaded for any profession, even one without a list. The next LoadSkills destroys this
    // component and sets the field anew, so no other copy of the pointer should be kept across a
    // weapon change.
    rebornSkill = LoadUseEnergySkill("S_fuhuo", 0.f, 0, false);
}

void Hero::LoadCardSkills() {
    TAMBLE_PATCH(void, "Tamble.Hero.LoadCardSkills", this);
    // The old cards go first, so a second Init does not leave two components for one card id.
    for (auto& [id, card] : skillCardDic)
        if (card) engine::DestroyImmediate(card.get());
    skillCardDic.clear();
    for (const Table::SKILL* row : SkillTableManager::Instance().cardSkillList) {
        auto* card = gameObject()->AddComponent<SkillCard>();
        skillCardDic[row->id()] = card;
        card->Load(row->id(), this);
    }
}

void Hero::RefreshAnimatorController() {
    TAMBLE_PATCH(void, "Tamble.Hero.RefreshAnimatorController", this);
    // Without a weapon the present controller and state are left as they are.
    if (!weapon) return;
    if (HeroControllerBase::instance) engine::DestroyImmediate(HeroControllerBase::instance.get());
    GameStateManager* mgr = GameStateManager::Instance();
    const std::string prof = Profession();
    engine::ControllerPtr ctrl;
    // Home uses the sword controller whatever the weapon; elsewhere it also serves professions
    // other than staff and great sword.
    if (AtHome()) {
        ctrl = mgr->ControllerJian();
        gameObject()->AddComponent<HeroController_Jian>();
    } else if (prof == kStaff) {
        ctrl = mgr->ControllerFaZhang();
        gameObject()->AddComponent<HeroController_FaZhang>();
    } else if (prof == kGreatSword) {
        ctrl = mgr->ControllerDaJian();
        gameObject()->AddComponent<HeroController_DaJian>();
    } else {
        ctrl = mgr->ControllerJian();
        gameObject()->AddComponent<HeroController_Jian>();
    }
    if (framework::Model* model = CurModel())
        if (engine::Animator* animator = model->animator()) animator->SetRuntimeAnimatorController(ctrl);
    // Restarting from idle keeps the state manager from going on in a state begun under the old
    // controller.
    Psm()->ResetStateToIdle();
}

void Hero::OnChangeState(framework::PlayerStateManager* /*psm*/, framework::PlayerState state) {
    TAMBLE_PATCH(void, "Tamble.Hero.OnChangeState", this, state);
    // The method is named by text, so a rename of Bomb has to change this string too.
    if (state == framework::PlayerState::Bomb) Invoke("Bomb", 0.2f);
}

void Hero::Bomb() {
    TAMBLE_PATCH(void, "Tamble.Hero.Bomb", this);
    framework::PlayerStateManager* psm = PsmNoAdd();
    // Read when the delay is over, so the bomb appears where the hero is then, not where the state
    // began.
    const glm::vec3 at = psm ? psm->transform()->position() : transform()->position();
    BombAvatar::Create(at, this, nullptr);
}

}  // namespace Tamble
