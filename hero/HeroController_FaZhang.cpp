/*
 * Turns key presses into the staff's two moves: a timed guard shield on the dodge key, and a heavy
 * skill that either starts a new ball or calls a flying one back. The shield runs as a coroutine,
 * from raising the guards through the effect load and the fade to FinishGodShield, which OnDestroy
 * also calls. usingGodShield links the parts: it blocks a second shield and tells a late effect
 * load that its shield is over.
 */
#include "hero/HeroController_FaZhang.h"

#include "app/Game.h"
#include "engine/assets/Asset.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/script/PatchSlot.h"
#include "engine/tween/DOTween.h"
#include "framework/assets/ABMgr.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/CustomData.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/core/Util.h"
#include "hero/SkillMagicBall.h"
#include "table.pb.h"

namespace Tamble {

void HeroController_FaZhang::Awake() {
    TAMBLE_PATCH(void, "Tamble.HeroController_FaZhang.Awake", this);
    HeroControllerBase::Awake();
    canTakeBack = TalentUnlocked(Table::ATTR_NODE_TYPE_FAZHANG_MND);
    // The magic ball reads its highest phase from here.
    const int fusion =
        TalentHeld(Table::ATTR_NODE_TYPE_FAZHANG_MNRH) ? TalentEffect(Table::ATTR_NODE_TYPE_FAZHANG_MNRH) : 1;
    framework::CustomData::Set(gameObject(), std::any(fusion));
}

void HeroController_FaZhang::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.HeroController_FaZhang.OnDestroy", this);
    HeroControllerBase::OnDestroy();
    FinishGodShield();
}

void HeroController_FaZhang::OnKeyDown(engine::KeyCode key) {
    TAMBLE_PATCH(void, "Tamble.HeroController_FaZhang.OnKeyDown", this, key);
    HeroControllerBase::OnKeyDown(key);
    if (key == kDodgeKey) {
        // A press while the shield is up leaves before the stamina check, so it costs nothing and
        // shows no tip.
        if (usingGodShield) return;
        if (StrengthCanUse(HUDUN_COST)) {
            StartCoroutine(GodShield());
            ReduceStrength(HUDUN_COST);
        } else {
            ShowLackStrengthTip();
        }
        return;
    }
    if (key != kHeavyAttackKey) return;
    // Only thrown, unexploded balls count: a ball that never flies cannot block the heavy skill.
    SkillMagicBall* oldest = nullptr;
    // The list is oldest first, so the first match is the oldest ball in flight: with A still held
    // and B and C thrown, the loop stops at B.
    for (const auto& b : m_AliveMagicBalls)
        if (b && b->Out()) {
            oldest = b.get();
            break;
        }
    // With a ball in flight and no take-back talent the key does nothing.
    if (!oldest)
        UseSkill("D");
    else if (canTakeBack)
        oldest->TakeBack();
}

engine::Routine HeroController_FaZhang::GodShield() {
    TAMBLE_PATCH_CO("Tamble.HeroController_FaZhang.GodShield", this);
    if (framework::PlayerStateManager* m = psm())
        if (framework::AvatarBase* a = m->AvatarComponent()) {
            a->SetGodBackNumber(1);
            a->SetGodFrontNumber(1);
            // Remembered so that FinishGodShield lowers the same creature's guards, whatever psm()
            // returns by then.
            guarded_ = a;
        }
    usingGodShield = true;
    engine::Ref<HeroController_FaZhang> self(this);
    framework::ABMgr::LoadAssetAsync<engine::TemplateAsset>(
        "fx", "FX_god_shield", [self](std::shared_ptr<engine::TemplateAsset> asset) {
            // The load can finish after the shield has ended; an effect created then would have
            // nobody left to destroy it.
            if (!self || !asset || !self->usingGodShield) return;
            engine::GameObject* fx = engine::Instantiate(engine::Template(asset->json()), nullptr);
            if (!fx) return;
            // A slow load from an earlier shield can arrive during the next one, so two effects
            // may be delivered for one shield.
            if (self->fxGodShield) engine::Destroy(self->fxGodShield.get());
            framework::Util::BindTo(fx->transform(), self->transform());
            self->fxGodShield = fx;
        });
    // With the defaults the hold is 1 - 0.3 = 0.7 s and the fade fills the last 0.3 s, so the
    // guards drop at 1 s.
    engine::WaitForSeconds hold{godTimeDuration - godTimeFadeOutDuration};
    co_await hold;
    if (fxGodShield)
        for (engine::MeshRenderer* r : fxGodShield->GetComponentsInChildren<engine::MeshRenderer>(true))
            if (r->sharedMaterial()) TweenProperty(r);
    engine::WaitForSeconds fade{godTimeFadeOutDuration};
    co_await fade;
    FinishGodShield();
}

// Fades through the renderer's property block, so the shared material stays unchanged for its
// other users. The caller must have checked that a material exists.
void HeroController_FaZhang::TweenProperty(engine::MeshRenderer* r) {
    TAMBLE_PATCH(void, "Tamble.HeroController_FaZhang.TweenProperty", this, r);
    engine::MaterialPropertyBlock block;
    r->GetPropertyBlock(block);
    const std::shared_ptr<engine::Material> mat = r->sharedMaterial();
    const bool hasTint = mat->HasProperty("_TintColor"), hasColor = mat->HasProperty("_Color");
    const engine::Color tint =
        block.GetColor("_TintColor", hasTint ? mat->GetColor("_TintColor") : engine::Color::white());
    const engine::Color color =
        block.GetColor("_Color", hasColor ? mat->GetColor("_Color") : engine::Color::white());
    engine::Ref<engine::MeshRenderer> target(r);
    engine::DOTween::To(
        [target, tint, color, hasTint, hasColor](const float& a) {
            if (!target) return;
            engine::MaterialPropertyBlock b;
            // Read back at each step so that other properties in the block survive the write.
            target->GetPropertyBlock(b);
            if (hasTint) b.SetColor("_TintColor", engine::Color(tint.r, tint.g, tint.b, a));
            if (hasColor) b.SetColor("_Color", engine::Color(color.r, color.g, color.b, a));
            target->SetPropertyBlock(b);
        },
        1.f, 0.f, godTimeFadeOutDuration);
}

void HeroController_FaZhang::FinishGodShield() {
    TAMBLE_PATCH(void, "Tamble.HeroController_FaZhang.FinishGodShield", this);
    // Lowers only what the shield raised: ending without a shield up leaves the guards alone.
    if (guarded_) {
        guarded_->SetGodBackNumber(-1);
        guarded_->SetGodFrontNumber(-1);
        guarded_.reset();
    }
    usingGodShield = false;
    if (fxGodShield) engine::Destroy(fxGodShield.get());
    fxGodShield.reset();
}

}  // namespace Tamble
