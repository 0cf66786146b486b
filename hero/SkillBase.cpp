/*
 * Loads a hero's skill from a template and binds it to the hero. The Load overloads fill sTbl and
 * hero, then start an asynchronous load; OnLoadSuccess makes the copy under the hero, sets its
 * cooldown, registers it by name in skillDic and calls OnSkillLoaded. The subclasses differ in
 * that last step, where they choose a damage level and the place in the hero's state manager that
 * receives the skill. OnDestroy undoes the registration and removes the copy.
 */
#include "hero/SkillBase.h"

#include "engine/anim/Animation.h"
#include "engine/assets/Asset.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/script/PatchSlot.h"
#include "framework/assets/ABMgr.h"
#include "framework/avatar/AvatarAttribute.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/EventFX.h"
#include "framework/avatar/EventSound.h"
#include "framework/avatar/SkillCoolDown.h"
#include "framework/avatar/SkillInfo.h"
#include "framework/core/CoroutineManager.h"
#include "framework/core/Util.h"
#include "hero/Hero.h"
#include "hero/HeroHooks.h"
#include "monsters/AvatarResource.h"
#include "table.pb.h"
#include "tables/OtherTableManagers.h"

namespace Tamble {

// Maps the copy's name to the skill that bound it. The Ref values do not keep a name taken once
// their skill is gone.
std::map<std::string, engine::Ref<SkillBase>>& SkillBase::skillDic() {
    TAMBLE_PATCH((std::map<std::string, engine::Ref<SkillBase>>&), "Tamble.SkillBase.skillDic");
    static std::map<std::string, engine::Ref<SkillBase>> dic;
    return dic;
}
TAMBLE_REGISTER_RESET("hero.skillDic", [] { SkillBase::skillDic().clear(); });

SkillBase::SkillBase() = default;
SkillBase::~SkillBase() = default;

// Builds a table row in memory for a skill given by its parts. cd and skill_param are not set
// here, so they read as unset.
void SkillBase::Load(const std::string& bundleName, const std::string& assetName, int32_t skillType,
                     Hero* owner, float attackScale, int32_t energyCost, bool tip) {
    TAMBLE_PATCH(void, "Tamble.SkillBase.Load", this, bundleName, assetName, skillType, owner, attackScale,
                 energyCost, tip);
    sTbl = std::make_unique<Table::SKILL>();
    sTbl->set_bundle_name(bundleName);
    sTbl->set_asset_name(assetName);
    sTbl->set_type(skillType);
    sTbl->set_attack_scale(attackScale);
    sTbl->set_energy_cost(energyCost);
    lackStrengthTip = tip;
    hero = owner;
    Load();
}

// An unknown id destroys this component, so the caller must not count on it after the call. A
// known row is copied, and the skill works on its own copy.
void SkillBase::Load(uint32_t id, Hero* owner) {
    TAMBLE_PATCH(void, "Tamble.SkillBase.Load", this, id, owner);
    const Table::SKILL* row = SkillTableManager::Instance().TryGetValue(id, false);
    if (!row) {
        engine::Destroy(this);
        return;
    }
    sTbl = std::make_unique<Table::SKILL>(*row);
    hero = owner;
    Load();
}

// Needs sTbl and hero set beforehand. An empty bundle or asset name means there is nothing to
// load, and OnSkillLoaded is then not called.
void SkillBase::Load() {
    TAMBLE_PATCH(void, "Tamble.SkillBase.Load", this);
    if (!sTbl || sTbl->bundle_name().empty() || sTbl->asset_name().empty()) return;
    // The load can finish after the skill has been destroyed; the Ref turns that late callback
    // into a no-op.
    engine::Ref<SkillBase> self(this);
    framework::ABMgr::LoadAssetAsync<engine::TemplateAsset>(
        sTbl->bundle_name(), sTbl->asset_name(), [self](std::shared_ptr<engine::TemplateAsset> asset) {
            if (self) self->OnLoadSuccess(asset);
        });
}

// Reads 0 until one of the Load overloads has set a row.
float SkillBase::attackScale() const {
    TAMBLE_PATCH(float, "Tamble.SkillBase.attackScale", this);
    return sTbl ? sTbl->attack_scale() : 0.f;
}

int32_t SkillBase::energyCost() const {
    TAMBLE_PATCH(int32_t, "Tamble.SkillBase.energyCost", this);
    return sTbl ? sTbl->energy_cost() : 0;
}

// Null without a hero, which is why each OnSkillLoaded tests the result before adding to a list.
framework::PlayerStateManager* SkillBase::HeroPsm() const {
    TAMBLE_PATCH(framework::PlayerStateManager*, "Tamble.SkillBase.HeroPsm", this);
    return hero ? hero->Psm() : nullptr;
}

void SkillBase::OnLoadSuccess(const std::shared_ptr<engine::TemplateAsset>& asset) {
    TAMBLE_PATCH(void, "Tamble.SkillBase.OnLoadSuccess", this, asset);
    // Bound while the hero is dead too: a weapon taken during death must leave the revived hero its
    // attacks, and nothing reloads the skills at a revive.
    if (!asset || !hero) return;
    // A second load replaces the first copy, which is destroyed at once so that two copies do not
    // sit under the hero.
    if (skillInfoGO) {
        engine::DestroyImmediate(skillInfoGO.get());
        skillInfoGO.reset();
    }
    // Made under the hero: the behaviours on the copy take their caster when they are created.
    engine::GameObject* go = engine::Instantiate(engine::Template(asset->json()), hero->transform());
    if (!go) return;
    skillInfoGO = go;
    // The template's own scale is saved and put back, so it holds whatever BindTo does to the
    // local transform.
    const glm::vec3 scale = go->transform()->localScale();
    framework::Util::BindTo(go->transform(), hero->transform());
    go->transform()->SetLocalScale(scale);
    // The clip must not start just because the skill was loaded.
    if (auto* legacy = go->GetComponent<engine::Animation>()) legacy->playAutomatically = false;
    std::string name = go->name;
    // Removes every "(Clone)", 7 characters each: "S_fuhuo(Clone)" becomes "S_fuhuo". The plain
    // name is the key in skillDic and is compared in Skill::OnSkillLoaded, so it is written back
    // before either is used.
    for (auto at = name.find("(Clone)"); at != std::string::npos; at = name.find("(Clone)"))
        name.erase(at, 7);
    go->name = name;

    framework::SkillInfo* info = go->GetComponent<framework::SkillInfo>();
    if (!info) {
        engine::Log::Warn("skill template without SkillInfo: " + sTbl->bundle_name() + "/" + name);
        return;
    }
    // Stays 1 when the caster has no state manager or attributes. With a table cooldown of 8 and a
    // factor of 0.75, CdTotal becomes 6.
    float cdFactor = 1.f;
    if (framework::AvatarBase* user = info->avatar())
        if (user->PsmNoAdd())
            if (framework::AvatarAttribute* attr = user->attribute()) cdFactor = attr->SkillCD();
    if (framework::SkillCoolDown* cd = info->CD()) cd->CdTotal = sTbl->cd() * cdFactor;
    PreloadEffects(info);
    // Switches off the direct children only; the copy itself stays as it was.
    for (engine::Transform* child : go->transform()->children()) child->gameObject()->SetActive(false);

    auto& dic = skillDic();
    // Another live skill already holds this name, so this one is not bound: skillInfo is not set
    // and OnSkillLoaded is not called. An entry whose skill has died, or one that is already this
    // skill's, is overwritten.
    if (auto it = dic.find(name); it != dic.end() && it->second && it->second.get() != this) return;
    dic[name] = this;
    // Set before the hook, so subclasses can rely on it there.
    skillInfo = info;
    OnSkillLoaded(info);
}

void SkillBase::PreloadEffects(framework::SkillInfo* info) {
    TAMBLE_PATCH(void, "Tamble.SkillBase.PreloadEffects", this, info);
    // Starts one task per effect or sound name. The results are not collected or waited for here,
    // so binding does not depend on them.
    auto start = [](engine::Routine r) { std::make_shared<framework::CorTask>(std::move(r), true); };
    if (framework::EventFX* fx = info->eventFX.get()) {
        for (const auto& e : fx->fxInfoList) start(AvatarResource::LoadFX_IE(e.fxName));
        for (const auto& n : fx->hurtFxList) start(AvatarResource::LoadFX_IE(n));
    }
    if (framework::EventSound* sound = info->eventSound.get()) {
        for (const auto& e : sound->soundInfoList) start(AvatarResource::LoadSound_IE(e.soundName));
        for (const auto& n : sound->hurtSoundList) start(AvatarResource::LoadSound_IE(n));
    }
}

void SkillBase::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.SkillBase.OnDestroy", this);
    // Runs before the copy is destroyed because the key is read from its name. The entry is erased
    // only if it is this skill's own, so another skill under the same name keeps its place.
    if (skillInfo && skillInfoGO) {
        auto& dic = skillDic();
        if (auto it = dic.find(skillInfoGO->name); it != dic.end() && it->second.get() == this) dic.erase(it);
    }
    if (skillInfoGO) engine::DestroyImmediate(skillInfoGO.get());
}

void SkillCommon::OnSkillLoaded(framework::SkillInfo* info) {
    TAMBLE_PATCH(void, "Tamble.SkillCommon.OnSkillLoaded", this, info);
    info->SetDamageLev(static_cast<int>(framework::SkillDamageLev::PuGong));
    if (auto* psm = HeroPsm()) psm->attckList.emplace_back(info);
}

void Skill::OnSkillLoaded(framework::SkillInfo* info) {
    TAMBLE_PATCH(void, "Tamble.Skill.OnSkillLoaded", this, info);
    // The choice hangs on the cleaned name: "S_fuhuo" gets ChaoBiSha, any other skill gets BiSha.
    info->SetDamageLev(static_cast<int>(info->gameObject()->name == "S_fuhuo"
                                            ? framework::SkillDamageLev::ChaoBiSha
                                            : framework::SkillDamageLev::BiSha));
    controlInfo = {};
    controlInfo.skillInfo = info;
    // The list gets a copy, so later changes to controlInfo do not reach it.
    if (auto* psm = HeroPsm()) psm->skillList.push_back(controlInfo);
}

void SkillWeapon::OnSkillLoaded(framework::SkillInfo* info) {
    TAMBLE_PATCH(void, "Tamble.SkillWeapon.OnSkillLoaded", this, info);
    info->SetDamageLev(static_cast<int>(framework::SkillDamageLev::BiSha));
    controlInfo = {};
    controlInfo.skillInfo = info;
    if (auto* psm = HeroPsm()) {
        auto& list = psm->skillList;
        // Inserts before the first entry with a greater pos, behind equal ones: a new pos 0 in a
        // list of 0, 0, 2 goes in front of the 2. controlInfo was just reset, so pos has its
        // default value here.
        auto at = std::find_if(list.begin(), list.end(), [this](const framework::SkillControlInfo& c) {
            return c.pos > controlInfo.pos;
        });
        list.insert(at, controlInfo);
    }
    // Passes a pointer into this skill's own row, valid only until sTbl is replaced or freed.
    if (hero && hero->logic() && sTbl->has_skill_param()) hero->logic()->SetSkillParam(&sTbl->skill_param());
    // Comes last, so the HUD refreshes after the list and the parameters are in place.
    if (IDungeonHud* hud = HudLink::hud()) hud->RefreshWeaponSkill();
}

void SkillCard::OnSkillLoaded(framework::SkillInfo* info) {
    TAMBLE_PATCH(void, "Tamble.SkillCard.OnSkillLoaded", this, info);
    info->SetDamageLev(static_cast<int>(framework::SkillDamageLev::ChaoBiSha));
    skillInfo = info;
    controlInfo = {};
    controlInfo.skillInfo = info;
    if (auto* psm = HeroPsm()) psm->skillList.push_back(controlInfo);
}

// Uses the current Hero::instance, not the stored owner, and answers false when there is no hero
// or it has no state manager.
bool SkillCard::OnSkillCardClick() {
    TAMBLE_PATCH(bool, "Tamble.SkillCard.OnSkillCardClick", this);
    Hero* h = Hero::instance.get();
    if (!h || !h->PsmNoAdd()) return false;
    return h->PsmNoAdd()->TryUseSkill(skillInfo.get(), true, true, "");
}

void SkillDDJ::OnSkillLoaded(framework::SkillInfo* info) {
    TAMBLE_PATCH(void, "Tamble.SkillDDJ.OnSkillLoaded", this, info);
    controlInfo = {};
    controlInfo.skillInfo = info;
    // A single slot, not a list: a later load replaces the earlier entry. No damage level is set
    // for this kind.
    if (auto* psm = HeroPsm()) psm->skillDDJ = controlInfo;
}

}  // namespace Tamble
