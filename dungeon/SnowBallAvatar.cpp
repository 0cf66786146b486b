/*
 * Builds a snowball avatar in steps, from a bare object to a running skill that ends with the
 * object's destruction. Awake sets up the data and requests the model; OnModelLoaded attaches the
 * copy and loads the effects its skill names; BeginSkill then starts the Opening routine. The
 * waiting callbacks hold a Ref to the ball and do nothing if it has gone in the meantime.
 */
#include "dungeon/SnowBallAvatar.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "framework/assets/ABMgr.h"
#include "framework/avatar/EventFX.h"
#include "framework/avatar/Model.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillInfo.h"
#include "framework/core/CoroutineManager.h"
#include "monsters/AvatarResource.h"

namespace Tamble {

namespace {
// A layer belongs to one object and does not pass to its children, so the whole tree is walked.
void SetLayerDeep(engine::Transform* t, int layer) {
    if (!t) return;
    t->gameObject()->layer = layer;
    for (engine::Transform* c : t->children()) SetLayerDeep(c, layer);
}
}  // namespace

SnowBallAvatar* SnowBallAvatar::Create(glm::vec3 pos, framework::AvatarBase* creator) {
    TAMBLE_PATCH(SnowBallAvatar*, "Tamble.SnowBallAvatar.Create", pos, creator);
    engine::GameObject* go = engine::GameObject::Create("SnowBall");
    go->transform()->SetPosition(pos);
    // The creator first: the model load that Awake starts may answer inside the call.
    auto* ball = go->AddComponent<SnowBallAvatar>();
    ball->creator_ = creator;
    return ball;
}

void SnowBallAvatar::Awake() {
    TAMBLE_PATCH(void, "Tamble.SnowBallAvatar.Awake", this);
    framework::AvatarBase::Awake();
    gameObject()->tag = "TagFriend";
    engine::GameObject* model = engine::GameObject::Create("Model");
    model->transform()->SetParent(transform(), false);
    model->AddComponent<framework::Model>();
    data_ = std::make_unique<SnowBallData>();
    // The base class gets a plain pointer while data_ keeps ownership, which is why OnDestroy has
    // to clear it again.
    SetAvatarData(data_.get());
    data_->SetAvatar(this);
    if (framework::PlayerStateManager* psm = Psm()) psm->ResetStateToIdle();
    engine::Ref<SnowBallAvatar> self(this);
    framework::ABMgr::LoadAssetAsync<engine::TemplateAsset>(
        "scene_item", "SnowBall", [self](std::shared_ptr<engine::TemplateAsset> asset) {
            if (!self || !asset) return;
            // The template lives only for this call: OnModelLoaded must copy from it at once and
            // not keep the pointer.
            const engine::Template tpl(asset->json());
            self->OnModelLoaded(&tpl);
        });
}

void SnowBallAvatar::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.SnowBallAvatar.OnDestroy", this);
    // Both directions of the link are cut before the base class cleans up.
    if (data_) data_->SetAvatar(nullptr);
    SetAvatarData(nullptr);
    framework::AvatarBase::OnDestroy();
}

void SnowBallAvatar::OnModelLoaded(const engine::Template* tpl) {
    TAMBLE_PATCH(void, "Tamble.SnowBallAvatar.OnModelLoaded", this, tpl);
    engine::GameObject* copy = tpl ? engine::Instantiate(*tpl, nullptr) : nullptr;
    if (!copy) return;  // no model: the skill never starts and nothing ends the ball
    std::string name = copy->name;
    // 7 is the length of "(Clone)", so "SnowBall(Clone)" becomes "SnowBall".
    if (const auto at = name.find("(Clone)"); at != std::string::npos) name.erase(at, 7);
    copy->name = name;
    copy->transform()->SetParent(transform(), false);
    // The local pose is reset so that an offset stored in the template can't shift the model from
    // the ball. The quaternion takes w first, so this is the identity.
    copy->transform()->SetLocalPosition(glm::vec3(0.f));
    copy->transform()->SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
    copy->transform()->SetLocalScale(glm::vec3(1.f));
    SetLayerDeep(copy->transform(), engine::Layers::NameToLayer("HitBox"));
    // The order matters: the call above also put the root on the HitBox layer, and only the root
    // goes back to layer 0.
    copy->layer = 0;
    skillInfo_ = copy->GetComponent<framework::SkillInfo>();
    std::vector<engine::Routine> loads;
    if (skillInfo_) {
        // Opening later reads this value back as its waiting time.
        skillInfo_->SetLifeTime(kLifeTime);
        if (skillInfo_->eventFX)
            for (const auto& fx : skillInfo_->eventFX->fxInfoList)
                if (!fx.fxName.empty()) loads.push_back(AvatarResource::LoadFX_IE(fx.fxName));
    }
    engine::Ref<SnowBallAvatar> self(this);
    framework::CoroutineManager::DoIEnumerators(std::move(loads), true, [self] {
        if (self) self->BeginSkill();
    });
}

// Each call starts another Opening; with two running, the one that finishes first destroys the
// ball.
void SnowBallAvatar::BeginSkill() {
    TAMBLE_PATCH(void, "Tamble.SnowBallAvatar.BeginSkill", this);
    StartCoroutine(Opening());
}

engine::Routine SnowBallAvatar::Opening() {
    TAMBLE_PATCH_CO("Tamble.SnowBallAvatar.Opening", this);
    // The skill starts only after two end-of-frame waits, and skillInfo_ is tested after them
    // because the component may have gone by then.
    engine::EndOfFrame first;
    co_await first;
    engine::EndOfFrame second;
    co_await second;
    // Half a second applies only when the model has no SkillInfo; otherwise the skill's own life
    // time, set to kLifeTime (4 seconds) on loading, replaces it.
    float life = 0.5f;
    if (skillInfo_) {
        if (framework::PlayerStateManager* psm = Psm()) psm->SetSkillCur(skillInfo_.get());
        skillInfo_->BeginSkill();
        life = skillInfo_->lifeTime();
    }
    engine::WaitForSeconds wait{life};
    co_await wait;
    // The model copy is a child of this object and goes with it.
    engine::Destroy(gameObject());
}

}  // namespace Tamble
