/*
 * Builds a creature's model template on Awake, then loads its skills over the following frames and
 * hands them to the state machine as castable slots. Awake settles the model name first, because
 * each skill bundle path is made from it. Start only launches a chain of routines, each awaited by
 * the one before: FirstFrame, LoadAllSkills, LoadOneSkill. The flag and event at the end of
 * LoadAllSkills tell other code that the slots are complete.
 */
#include "monsters/AvatarNPC.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/anim/AnimationAssets.h"
#include "engine/anim/AnimationLibrary.h"
#include "engine/assets/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/script/PatchSlot.h"
#include "framework/assets/ABMgr.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillInfo.h"
#include "monsters/AvatarResource.h"

namespace Tamble {

using framework::ABMgr;

namespace {
// The clips that a skill template's own legacy animation names (its timeline), not yet known.
std::vector<std::string> MissingSkillClips(const nlohmann::json& tpl) {
    // Malformed or absent parts of the template yield fewer names, not an error. With clip "a",
    // clips ["a", "b"] and "b" already in the library, the result is just ["a"].
    std::vector<std::string> names;
    if (!tpl.is_object() || !tpl.contains("components") || !tpl["components"].is_array()) return names;
    for (const auto& c : tpl["components"]) {
        if (!c.is_object() || c.value("type", "") != "Animation") continue;
        auto add = [&](const nlohmann::json& n) {
            if (!n.is_string()) return;
            const std::string name = n.get<std::string>();
            if (name.empty() || engine::AnimationLibrary::FindClip(name)) return;
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        };
        if (c.contains("clip")) add(c["clip"]);
        if (c.contains("clips") && c["clips"].is_array())
            for (const auto& n : c["clips"]) add(n);
    }
    return names;
}
}  // namespace

void AvatarNPC::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.AvatarNPC.Visit", this, v);
    AvatarBase::Visit(v);
    v.Visit("moveSpeedX", moveSpeedX);
    v.Visit("runSpeedX", runSpeedX);
    v.Visit("externalBehaviors", externalBehaviors);
    v.Visit("IgnoreDamageLevelLessThanThree", IgnoreDamageLevelLessThanThree);
    v.Visit("ShadowScale", ShadowScale);
    v.Visit("skillDamageLev", skillDamageLev);
    // The key "modelTemplate" fills the object reference; the inherited modelTemplate is derived
    // from it in Awake.
    v.Visit("modelTemplate", modelTemplateObject);
}

void AvatarNPC::Awake() {
    TAMBLE_PATCH(void, "Tamble.AvatarNPC.Awake", this);
    // The model template is a child kept inactive in the creature's template; the base's creation step
    // makes the model from it.
    if (engine::GameObject* src = modelTemplateObject.object.get()) {
        modelName_ = src->name;
        auto t = std::make_shared<engine::Template>(engine::Template::FromObject(src));
        // The source child is inactive and the copy inherits that, so without this the model would
        // be created inactive.
        t->json()["active"] = true;
        modelTemplate = std::move(t);
        // Detached first, so the source is no longer a child of the creature when the base's Awake
        // runs.
        src->transform()->SetParent(nullptr, false);
        engine::Destroy(src);
    } else if (modelTemplate && !modelTemplate->empty()) {
        modelName_ = modelTemplate->name();
    }
    AvatarBase::Awake();
    LoadAI();
}

void AvatarNPC::LoadAI() {
    TAMBLE_PATCH(void, "Tamble.AvatarNPC.LoadAI", this);
    // Never adds a machine: one listed after the avatar in a template would make a second.
    if (auto* psm = PsmNoAdd()) {
        // The speeds are copied once here; a later change to this avatar's fields does not reach
        // the machine by itself.
        psm->walkSpeedX = moveSpeedX;
        psm->runSpeedX = runSpeedX;
    }
}

void AvatarNPC::Start() {
    TAMBLE_PATCH(void, "Tamble.AvatarNPC.Start", this);
    StartCoroutine(FirstFrame());
}

engine::Routine AvatarNPC::FirstFrame() {
    TAMBLE_PATCH_CO("Tamble.AvatarNPC.FirstFrame", this);
    if (auto* psm = PsmNoAdd(); psm && psm->CurModel()) psm->ResetStateToIdle();
    engine::Routine skills = LoadAllSkills();
    co_await std::move(skills);
    // Loading can span many frames, so the creature may have died in the meantime; a dead one gets
    // no shadow.
    if (!Dead()) AddShadow("Bip01 Footsteps", ShadowScale);
}

engine::Routine AvatarNPC::LoadAllSkills() {
    TAMBLE_PATCH_CO("Tamble.AvatarNPC.LoadAllSkills", this);
    // Strictly one after another: the slots keep the list's order.
    const std::vector<framework::SkillLevInfo> list = skillList;
    // The loop walks a copy, since skillList could change while the routine is suspended and
    // invalidate the iteration.
    for (const auto& s : list) {
        engine::Routine one = LoadOneSkill(s);
        co_await std::move(one);
    }
    // Set before the event, so a listener that asks allSkillLoaded() gets true. Both are reached
    // even when the list is empty or some skills were left out.
    allSkillLoaded_ = true;
    onAllSkillLoaded.Invoke();
}

// Takes its argument by value because the name and level are read again after suspensions.
engine::Routine AvatarNPC::LoadOneSkill(framework::SkillLevInfo s) {
    TAMBLE_PATCH_CO("Tamble.AvatarNPC.LoadOneSkill", this, s);
    if (s.skillName.empty()) co_return;
    std::shared_ptr<engine::TemplateAsset> got;
    auto keep = [&got](std::shared_ptr<engine::TemplateAsset> asset) { got = std::move(asset); };
    engine::Routine load =
        ABMgr::LoadAssetAsync_IE<engine::TemplateAsset>("skill/" + modelName_, s.skillName, keep, false);
    co_await std::move(load);
    if (!got) co_return;
    // The timeline's clips come with the skill's own bundle.
    for (const std::string& clipName : MissingSkillClips(got->json())) {
        std::shared_ptr<engine::Asset> clipAsset;
        auto keepClip = [&clipAsset](std::shared_ptr<engine::Asset> a) { clipAsset = std::move(a); };
        engine::Routine loadClip =
            ABMgr::LoadAssetAsync_IE<engine::Asset>("skill/" + modelName_, clipName, keepClip, true);
        co_await std::move(loadClip);
        // A clip that fails to load is passed over and the skill is still created.
        if (clipAsset) engine::AnimationAssets::Clip(clipAsset);
    }
    engine::Template tpl(got->json());
    engine::GameObject* go = engine::Instantiate(tpl, transform());
    if (!go) co_return;
    go->name = s.skillName;
    // Otherwise the timeline would start on instantiation, before any cast.
    if (auto* legacy = go->GetComponent<engine::Animation>()) legacy->playAutomatically = false;
    auto* info = go->GetComponent<framework::SkillInfo>();
    if (!info) {
        // A slot without a skill would break every task that casts by name.
        engine::Log::Error("Skill template \"" + s.skillName + "\" of " + gameObject()->name +
                           " has no SkillInfo; it is left out");
        engine::Destroy(go);
        co_return;
    }
    // A level of None falls back to the creature's own: with skillDamageLev 2, None gives 2, while
    // any other level is used as it stands.
    info->SetDamageLev(s.skillDamageLev == framework::SkillDamageLev::None
                           ? skillDamageLev
                           : static_cast<int>(s.skillDamageLev));
    if (framework::IAvatarData* record = avatarData()) info->pauseTotalTime = record->skillChargeTime();
    AvatarResource::LoadSkillFX(info);
    framework::SkillControlInfo slot;
    slot.skillInfo = info;
    // Reached only by skills that passed every check, so slot positions can differ from skillList:
    // if A, B and C are listed and B fails to load, C directly follows A.
    Psm()->skillList.push_back(slot);
}

}  // namespace Tamble
