/*
 * Sets up hazards that hurt through hit-box groups on a SkillInfo. Trap, contact area and hot wax
 * run CommonSetUp in Awake, add an idle group over their own box and later activate it with
 * InitDynamic from a coroutine, after a trigger contact or a delay from Start. While the skill is
 * not running, HazardAvatar::FixedUpdate advances the groups. The trap, the contact area and the
 * tentacle announce themselves through static onAwake events; the tentacle takes its set-up from
 * AvatarNPC instead.
 */
#include "monsters/HazardAvatars.h"

#include <limits>

#include "engine/anim/Animator.h"
#include "engine/bt/BehaviorTree.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/HitBox.h"
#include "framework/avatar/Model.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillInfo.h"
#include "framework/core/Util.h"
#include "monsters/HazardData.h"

namespace Tamble {

namespace {
constexpr float kForever = std::numeric_limits<float>::max();
}  // namespace

engine::Event<TrapAvatar*> TrapAvatar::onAwake;
engine::Event<TouchHurtAvatar*> TouchHurtAvatar::onAwake;
engine::Event<TentacleAvatar*> TentacleAvatar::onAwake;

// The events are static and outlive the scene objects, so a reset has to drop their listeners by
// hand.
TAMBLE_REGISTER_RESET("monsters.hazards", [] {
    TrapAvatar::onAwake.Clear();
    TouchHurtAvatar::onAwake.Clear();
    TentacleAvatar::onAwake.Clear();
});

// ---- common ----

void HazardAvatar::CommonSetUp() {
    TAMBLE_PATCH(void, "Tamble.HazardAvatar.CommonSetUp", this);
    engine::GameObject* model = engine::GameObject::Create("Model");
    framework::Util::BindTo(model->transform(), transform());
    model->AddComponent<framework::Model>();
    skillInfo = GetComponent<framework::SkillInfo>();
    // After this skillInfo is set, and the Awake methods that follow use it without a test.
    if (!skillInfo) skillInfo = gameObject()->AddComponent<framework::SkillInfo>();
}

engine::BoxCollider* HazardAvatar::OwnBox() const {
    TAMBLE_PATCH(engine::BoxCollider*, "Tamble.HazardAvatar.OwnBox", this);
    return GetComponent<engine::BoxCollider>();
}

void HazardAvatar::BindRecord(std::unique_ptr<AvatarData> record) {
    TAMBLE_PATCH(void, "Tamble.HazardAvatar.BindRecord", this, record);
    if (!record) return;
    record->SetAvatar(this);
    // The base gets a raw pointer, which stays valid when ownership moves to record_. Moving last
    // also keeps an earlier record alive until the base has been given the new one.
    SetAvatarData(record.get());
    record_ = std::move(record);
}

void HazardAvatar::FixedUpdate() {
    TAMBLE_PATCH(void, "Tamble.HazardAvatar.FixedUpdate", this);
    if (!skillInfo || skillInfo->running()) return;
    const float dt = engine::Time::fixedDeltaTime();
    // A copy, because a step may change the skill's groups while the loop runs.
    const std::vector<engine::Ref<framework::HitBoxGroup>> groups = skillInfo->groups();
    for (const auto& g : groups)
        if (g) g->Step(dt);
}

// ---- trap ----

void TrapAvatar::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.TrapAvatar.Visit", this, v);
    HazardAvatar::Visit(v);
    v.Visit("hitWaitTime", hitWaitTime);
}

void TrapAvatar::Awake() {
    TAMBLE_PATCH(void, "Tamble.TrapAvatar.Awake", this);
    CommonSetUp();
    gameObject()->tag = "TagCanNotHurt";
    ani = GetComponentInChildren<engine::Animator>(true);
    // Idle until something steps on it.
    hbg = skillInfo->AddHitBoxDynamic(0.44f, 0.f, 0.f, false, OwnBox(), false, false);
    // Last, so that listeners receive a trap whose hit box and tag are in place.
    onAwake.Invoke(this);
}

void TrapAvatar::OnTriggerEnter(engine::Collider* /*other*/) {
    TAMBLE_PATCH(void, "Tamble.TrapAvatar.OnTriggerEnter", this);
    // Each contact its own snap: two steps within the wait snap twice.
    StartCoroutine(Snap());
}

engine::Routine TrapAvatar::Snap() {
    TAMBLE_PATCH_CO("Tamble.TrapAvatar.Snap", this);
    engine::WaitForSeconds wait{hitWaitTime};
    co_await wait;
    // The wait may outlast the hit box or the animator, so both are tested afterwards. The second
    // argument is 0.3 here, against kForever for the lasting hazards.
    if (hbg) hbg->InitDynamic(0.01f, 0.3f);
    if (ani) framework::Util::PlayAnimation(ani.get(), kSnapAnimation);
}

// ---- contact area ----

void TouchHurtAvatar::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.TouchHurtAvatar.Visit", this, v);
    HazardAvatar::Visit(v);
    v.Visit("delayTime", delayTime);
    v.Visit("radius", radius);
}

void TouchHurtAvatar::Awake() {
    TAMBLE_PATCH(void, "Tamble.TouchHurtAvatar.Awake", this);
    // No record is made here, in contrast to HotWaxAvatar::Awake; listeners of onAwake get the
    // avatar without one.
    CommonSetUp();
    skillInfo->everyHitNeedAudio = true;
    framework::Util::SetLayer(gameObject(), "Trap");
    // Made idle at once, so that it already knows who stands in it when it starts hitting.
    hbg_ = skillInfo->AddHitBoxDynamic(radius, 0.f, 0.f, true, OwnBox(), false, false);
    onAwake.Invoke(this);
}

void TouchHurtAvatar::Start() {
    TAMBLE_PATCH(void, "Tamble.TouchHurtAvatar.Start", this);
    if (auto* psm = PsmNoAdd()) psm->ResetStateToIdle();
    StartCoroutine(Arm());
}

engine::Routine TouchHurtAvatar::Arm() {
    TAMBLE_PATCH_CO("Tamble.TouchHurtAvatar.Arm", this);
    engine::WaitForSeconds wait{delayTime};
    co_await wait;
    framework::HitBoxGroup* g = hbg_.get();
    if (!g) co_return;
    // The two zeros are written after InitDynamic, so nothing it sets can replace them.
    g->InitDynamic(0.01f, kForever);
    if (g->groupBox) {
        g->groupBox->boomDist = 0.f;
        g->groupBox->hurtSmoothTime = 0.f;
    }
}

// ---- hot wax ----

void HotWaxAvatar::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.HotWaxAvatar.Visit", this, v);
    HazardAvatar::Visit(v);
    v.Visit("delayTime", delayTime);
}

void HotWaxAvatar::Awake() {
    TAMBLE_PATCH(void, "Tamble.HotWaxAvatar.Awake", this);
    CommonSetUp();
    skillInfo->everyHitNeedAudio = true;
    // Hot wax makes its own record and raises no onAwake event; the record is bound before the hit
    // box is added.
    BindRecord(std::make_unique<HotWaxData>());
    hbg_ = skillInfo->AddHitBoxDynamic(0.44f, 0.f, 0.f, true, OwnBox(), true, false);
}

void HotWaxAvatar::Start() {
    TAMBLE_PATCH(void, "Tamble.HotWaxAvatar.Start", this);
    if (auto* psm = PsmNoAdd()) psm->ResetStateToIdle();
    StartCoroutine(Arm());
}

engine::Routine HotWaxAvatar::Arm() {
    TAMBLE_PATCH_CO("Tamble.HotWaxAvatar.Arm", this);
    engine::WaitForSeconds wait{delayTime};
    co_await wait;
    if (hbg_) hbg_->InitDynamic(0.01f, kForever);
}

// ---- tentacle ----

void TentacleAvatar::Awake() {
    TAMBLE_PATCH(void, "Tamble.TentacleAvatar.Awake", this);
    AvatarNPC::Awake();
    // The tree is handed the animated object in its variable "AnimatorGo"; a tentacle lacking a
    // tree or an animator goes on without it.
    if (auto* tree = GetComponent<engine::bt::BehaviorTree>()) {
        if (auto* animator = GetComponentInChildren<engine::Animator>(true))
            tree->SetVariableValue(
                "AnimatorGo",
                engine::bt::VariableValue(engine::Ref<engine::GameObject>(animator->gameObject())));
    }
    // Set after the base Awake, so a tag given there does not win.
    gameObject()->tag = "TagCanNotHurt";
    onAwake.Invoke(this);
}

void TentacleAvatar::BindRecord(std::unique_ptr<AvatarData> record) {
    TAMBLE_PATCH(void, "Tamble.TentacleAvatar.BindRecord", this, record);
    if (!record) return;
    // Same order as HazardAvatar::BindRecord, and for the same reason: the base holds a raw
    // pointer to what record_ owns.
    record->SetAvatar(this);
    SetAvatarData(record.get());
    record_ = std::move(record);
}

// ---- a monster that takes its head along ----

void DestoryOnDeadAvatar::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.DestoryOnDeadAvatar.OnDestroy", this);
    // The head is a separate object looked up by its exact name, so renaming it breaks the link.
    // This runs when the monster's object is destroyed, whatever the cause, not just on death.
    if (engine::GameObject* head = engine::GameObject::Find("tou_prf(Clone)")) engine::Destroy(head);
    Monster::OnDestroy();
}

}  // namespace Tamble
