#include "framework/avatar/AvatarBase.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/anim/Animator.h"
#include "engine/anim/SpringBone.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "framework/avatar/AnimationComponents.h"
#include "framework/avatar/AvatarAttribute.h"
#include "framework/avatar/EventColor.h"
#include "framework/avatar/Fades.h"
#include "framework/avatar/GameLayers.h"
#include "framework/avatar/Model.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/Shadow.h"
#include "framework/core/PublicComponentExt.h"
#include "framework/core/Util.h"

namespace framework {

engine::Ref<AvatarBase> AvatarBase::mainAvatar;
std::vector<engine::Ref<AvatarBase>> AvatarBase::avatarList;
// Statics outlive the scene objects they point to, so a reset has to empty them explicitly.
TAMBLE_REGISTER_RESET("framework.avatar.list", [] {
    AvatarBase::mainAvatar = {};
    AvatarBase::avatarList.clear();
});

void AvatarBase::Visit(engine::FieldVisitor& v) {
    v.Visit("hurtChangeFace", hurtChangeFace);
    v.Visit("mirrorAniWhenBackwards", mirrorAniWhenBackwards);
    v.Visit("protectTime", protectTime);
    v.Visit("shadowBone", shadowBone_);
    v.Visit("shadowScale", shadowScale_);
    // Filled also when reading: a visitor that passes over the list (the pass resolving object
    // references) must leave it as it was.
    std::vector<std::string> skills;
    for (auto& s : skillList)
        skills.push_back(s.skillName + ":" + std::to_string(static_cast<int>(s.skillDamageLev)));
    v.Visit("skillList", skills);
    if (v.reading()) {
        // "name:level" per skill; a missing level is None.
        skillList.clear();
        for (auto& s : skills) {
            SkillLevInfo info;
            auto colon = s.rfind(':');
            // The last colon splits the entry, so a name may itself contain colons: "a:b:7" gives
            // the name "a:b" and a level clamped from 7 to 3. Without a colon the whole string is
            // the name.
            info.skillName = s.substr(0, colon);
            if (colon != std::string::npos) {
                int lev = std::atoi(s.c_str() + colon + 1);
                info.skillDamageLev = static_cast<SkillDamageLev>(std::clamp(lev, 0, 3));
            }
            skillList.push_back(std::move(info));
        }
    }
}

engine::GameObject* AvatarBase::Bip01() const {
    return Util::Find(gameObject(), "Bip01", true, false);
}

void AvatarBase::SetMoveType(MoveType t) {
    moveType_ = t;
    ResetLayer();  // also when unchanged: a state ending re-applies the layer this way
}

void AvatarBase::ResetLayer() {
    int layer = engine::Layers::NameToLayer(moveType_ == MoveType::Fly ? GameLayers::kAvatarFly
                                                                       : GameLayers::kAvatar);
    // A negative index means the layer name is not known; the object then keeps the layer it has.
    if (layer >= 0) gameObject()->layer = layer;
}

// Overlapping sources add up: after two raises the front stays invulnerable until two lowerings
// have come. At 0 a stray -1 is dropped, so the next +1 still gives 1.
void AvatarBase::SetGodFrontNumber(int delta) {
    godFront_ = std::max(0, godFront_ + delta);
}
void AvatarBase::SetGodBackNumber(int delta) {
    godBack_ = std::max(0, godBack_ + delta);
}

// Adds a state machine when the object has none. Callers that must not change the object, such as
// the death path, use PsmNoAdd instead.
PlayerStateManager* AvatarBase::Psm() {
    if (!psm_) psm_ = GetComponent<PlayerStateManager>();
    if (!psm_) psm_ = gameObject()->AddComponent<PlayerStateManager>();
    return psm_.get();
}

PlayerStateManager* AvatarBase::PsmNoAdd() const {
    return psm_ ? psm_.get() : GetComponent<PlayerStateManager>();
}

// A child named "Model" is preferred over any other Model component below the object. The cache is
// mutable so that this const getter can fill it, and an empty reference starts the search again,
// also after SetCurModel(nullptr).
Model* AvatarBase::CurModel() const {
    if (!model_) {
        if (engine::GameObject* m = Util::Find(gameObject(), "Model", true, false))
            model_ = m->GetComponent<Model>();
        if (!model_) model_ = GetComponentInChildren<Model>(true);
    }
    return model_.get();
}

void AvatarBase::SetCurModel(Model* model) {
    model_ = model;
}

AvatarAttribute* AvatarBase::attribute() const {
    return GetComponent<AvatarAttribute>();
}

void AvatarBase::SetRig(engine::Rigidbody* body) {
    rig_ = body;
}

void AvatarBase::Awake() {
    // The model: the child "Model", made from modelTemplate when the object has none.
    engine::GameObject* modelGo = Util::Find(gameObject(), "Model", true, false);
    // The model has to exist before the spring bones are collected further down, since they are
    // looked up among the children.
    if (!modelGo && modelTemplate && !modelTemplate->empty()) {
        modelGo = engine::Instantiate(*modelTemplate, transform());
        if (modelGo) modelGo->name = "Model";
    }
    if (modelGo) {
        model_ = modelGo->GetComponent<Model>();
        if (!model_) model_ = modelGo->AddComponent<Model>();
    }
    // A dynamic body with rotation frozen, moved by velocity: walls stop it and collisions reach it.
    rig_ = GetComponent<engine::Rigidbody>();
    if (!rig_) {
        // Only a body added here is made non-kinematic; one already on the object keeps its own
        // setting.
        rig_ = gameObject()->AddComponent<engine::Rigidbody>();
        rig_->isKinematic = false;
    }
    // Or-ing the flag in preserves the constraints an existing body already has.
    rig_->constraints |= engine::RigidbodyConstraints::FreezeRotation;
    if (autoGenHurtCollider() && !GetComponent<engine::Collider>()) {
        auto* capsule = gameObject()->AddComponent<engine::CapsuleCollider>();
        // Centre 1 and height 2 make the capsule reach from y = 0 to y = 2, so it stands on the
        // object's origin.
        capsule->center = {0.f, 1.f, 0.f};
        capsule->radius = 0.5f;
        capsule->height = 2.f;
        hurtCollider = capsule;
    } else {
        // This may be null, when generation is turned off and the object has no collider of its
        // own.
        hurtCollider = GetComponent<engine::Collider>();
    }
    // Frictionless against floors and walls: the velocity the machine sets is the velocity it gets.
    if (hurtCollider && !hurtCollider->isTrigger() && !hurtCollider->material()) {
        auto slide = std::make_shared<engine::PhysicMaterial>();
        slide->dynamicFriction = slide->staticFriction = 0.f;
        // With Minimum the zero wins over the other surface's friction; averaging with a floor of
        // 0.6 would still leave 0.3.
        slide->frictionCombine = engine::PhysicMaterialCombine::Minimum;
        hurtCollider->SetMaterial(slide);
    }
    // Code drives the body; the agent only plans.
    agent_ = GetComponent<engine::NavMeshAgent>();
    if (agent_) {
        agent_->updatePosition = false;
        agent_->updateRotation = false;
    }
    dynamicBones.clear();
    for (engine::SpringBone* b : GetComponentsInChildren<engine::SpringBone>(true))
        dynamicBones.emplace_back(b);
    psm_ = GetComponent<PlayerStateManager>();
    ResetLayer();
    // The hero is recognised by its object name, so the name must be set before Awake runs.
    if (gameObject()->name == "MainPlayer") mainAvatar = this;
}

void AvatarBase::OnEnable() {
    SetLookAt(lookAtForward() ? 1.f : -1.f);
    // SetLookAt settles the bones only when the facing changes, so enabling has to do it
    // explicitly.
    SettleSpringBones();
    std::erase_if(avatarList, [](const engine::Ref<AvatarBase>& r) { return !r; });
    // The search keeps a creature from being listed twice. One that was disabled has left the list
    // and rejoins at its end.
    if (std::find(avatarList.begin(), avatarList.end(), this) == avatarList.end())
        avatarList.emplace_back(this);
}

void AvatarBase::OnDisable() {
    LeaveList();
}

void AvatarBase::LeaveList() {
    std::erase_if(avatarList, [this](const engine::Ref<AvatarBase>& r) { return !r || r.get() == this; });
}

void AvatarBase::OnDestroy() {
    StopAllCoroutines();
    LeaveList();
    // Another creature may have become the hero in the meantime; its reference must survive this
    // one's destruction.
    if (mainAvatar.get() == this) mainAvatar.reset();
}

void AvatarBase::SetDead(bool dead) {
    if (!dead) {
        dead_ = false;
        // A revived creature stands up: the dying states are left only by a reset.
        if (auto* psm = PsmNoAdd()) {
            // Only the two death states are reset, so clearing the flag on a creature in another
            // state does not interrupt what it is doing.
            const PlayerState s = psm->CurStateType();
            if (s == PlayerState::Die || s == PlayerState::AfterDie) psm->ResetStateToIdle();
        }
        return;
    }
    if (dead_) return;
    // Set before the machine and the listeners are called, so a nested SetDead(true) from one of
    // them returns early and the event is not raised twice.
    dead_ = true;
    if (auto* psm = PsmNoAdd()) psm->Die();
    onAvatarDead.Invoke(this);
    // The listeners above (room drops, death effects, death skills) have run; a handler may already
    // have revived or destroyed the creature.
    if (dead_ && DestroyOnDead() && !gameObject()->IsDestroying()) {
        // An inactive object cannot run the waiting routine, so it is destroyed without the wait.
        if (gameObject()->activeInHierarchy())
            PublicComponentExt::StartRoutineSingleton(this, DestroyAfterDeath(), destroyHandle_);
        else
            engine::Destroy(gameObject());
    }
}

engine::Routine AvatarBase::DestroyAfterDeath() {
    // The object goes once its death animation has played (the machine has left Die), or after a
    // bound, so that a machine that never moves on cannot keep a dead creature in the room.
    const float until = engine::Time::time() + kDeathPlayLimit;
    // The wait can outlast the object, so the condition holds its own copy of a reference that
    // tests null once the creature is gone. A creature dying at time 10 waits until 13 at the
    // latest, and one without an enabled machine does not wait for an animation.
    engine::Ref<AvatarBase> self(this);
    engine::WaitUntil played{[self, until] {
        if (!self) return true;
        const PlayerStateManager* psm = self->PsmNoAdd();
        return !psm || !psm->isActiveAndEnabled() || psm->CurStateType() != PlayerState::Die ||
               engine::Time::time() >= until;
    }};
    co_await played;
    // Checked again because the creature may have been revived or destroyed during the wait.
    if (self && self->Dead() && self->DestroyOnDead()) engine::Destroy(self->gameObject());
}

void AvatarBase::OnDamage(AvatarBase* attacker, HitBox* attackerHitBox, int /*curDamageIndex*/) {
    if (avatarData_) avatarData_->OnDamage(this, attacker, attackerHitBox);
}

void AvatarBase::SetLookAt(float dir) {
    const float was = lookAt_;
    // Only the sign of the direction counts, and 0 faces +x. The facing is stored even without a
    // model; the next SetLookAt, such as the one in OnEnable, applies it to a model that has
    // appeared since.
    lookAt_ = dir >= 0.f ? 1.f : -1.f;
    // Forward (+z) turned to +x or -x.
    if (Model* m = CurModel())
        m->transform()->SetLocalRotation(glm::quat(glm::vec3(0.f, glm::radians(90.f * lookAt_), 0.f)));
    if (was != lookAt_) SettleSpringBones();  // the model turned at once, so would its tails
}

void AvatarBase::SettleSpringBones() {
    // Bones can vanish with a replaced model; dropping the empty references first keeps the loop
    // from dereferencing them.
    std::erase_if(dynamicBones, [](const auto& b) { return !b; });
    for (auto& b : dynamicBones) b->Settle();
}

void AvatarBase::Update() {
    if (avatarData_) avatarData_->Update();
    ReturnIfOutOfLevel();
}

void AvatarBase::ReturnIfOutOfLevel() {
    // Only a body falling fast is looked at: a fall of a few units from the floor reaches this speed, a
    // step or a hop does not, and the floor stops it before it gets far.
    constexpr float kFallSpeed = 6.f;
    // A body this far below the walkable floor beside it has left the level.
    constexpr float kBelowFloor = 3.f;
    constexpr float kReach = 40.f;
    engine::Rigidbody* body = rig();
    if (!body || body->isKinematic || body->velocity().y > -kFallSpeed) return;
    const glm::vec3 at = transform()->position();
    engine::NavMeshHit hit;
    if (!engine::NavMesh::SamplePosition(at, hit, kReach, engine::NavMesh::AllAreas)) return;
    if (hit.position.y - at.y < kBelowFloor) return;
    // A body shoved through a wall (a rush pinning the hero against it) or thrown over one falls for
    // ever beyond the floor, and a fight or a room would wait on it: it comes back to the floor nearest
    // to where it left.
    engine::Log::Info("Creature " + gameObject()->name + " fell out of the level; put back on the floor");
    transform()->SetPosition(hit.position);
    body->SetPosition(hit.position);
    body->SetVelocity(glm::vec3(0.f));
}

void AvatarBase::OnCollisionEnter(const engine::Collision& collision) {
    onColEnter.Invoke(collision);
}

void AvatarBase::AddShadow(const std::string& nodeName, float fScale) {
    engine::GameObject* bone = Util::Find(gameObject(), nodeName, true, false);
    // An unknown node name falls back to the creature's own object.
    Shadow::AddShadow(bone ? bone : gameObject(), fScale);
}

void AvatarBase::AddShadow() {
    AddShadow(shadowBone_, shadowScale_);
}

void AvatarBase::RemoveShadow() {
    Shadow::RemoveShadow(gameObject());
    // AddShadow may have been given a bone instead of the object itself, so the Shadow components
    // below the object are removed as well.
    for (Shadow* s : GetComponentsInChildren<Shadow>(true)) engine::Destroy(s);
}

void AvatarBase::BeginHurtProtecting() {
    if (!gameObject()->activeInHierarchy()) return;
    // A new hit restarts the time instead of adding to it: with protectTime 0.5, a second call at
    // 0.3 protects until 0.8.
    PublicComponentExt::StartRoutineSingleton(this, ProtectRoutine(), protectHandle_);
}

engine::Routine AvatarBase::ProtectRoutine() {
    protecting_ = true;
    engine::WaitForSeconds wait{protectTime};
    co_await wait;
    protecting_ = false;
}

std::vector<std::pair<engine::GameObject*, float>> AvatarBase::afterImages() const {
    std::vector<std::pair<engine::GameObject*, float>> out;
    // Images that have faded out leave empty references behind, which are skipped here and erased
    // when the next image is made.
    for (auto& [go, t] : afterImages_)
        if (go) out.emplace_back(go.get(), t);
    return out;
}

engine::GameObject* AvatarBase::MakeAfterImage(const engine::Color& color, float lifeTime,
                                               float fadeOutTime) {
    Model* model = CurModel();
    if (!model) return nullptr;
    engine::GameObject* copy = engine::Instantiate(model->gameObject(), nullptr);
    if (!copy) return nullptr;
    copy->name = gameObject()->name + " AfterImage";
    copy->transform()->SetPositionAndRotation(model->transform()->position(), model->transform()->rotation());
    // The copy has no parent, so its local scale has to take over the model's whole world scale,
    // parents included.
    copy->transform()->SetLocalScale(model->transform()->lossyScale());
    // Only the look stays: no animator, no model logic, no colliders.
    for (auto* a : copy->GetComponentsInChildren<engine::Animator>(true)) engine::DestroyImmediate(a);
    // Immediate destruction takes the components off before the copy is tinted and returned,
    // instead of leaving them on it for a while.
    for (auto* m : copy->GetComponentsInChildren<Model>(true)) engine::DestroyImmediate(m);
    for (auto* c : copy->GetComponentsInChildren<engine::Collider>(true)) engine::DestroyImmediate(c);
    Util::SetColor(copy, color);
    std::erase_if(afterImages_, [](auto& e) { return !e.first; });
    afterImages_.emplace_back(copy, engine::Time::time());
    // The lifetime is split into a hold and a fade: 1.0 with a fade of 0.3 holds for 0.7. A fade
    // longer than the lifetime is cut to it, so 1.0 with 2.0 holds for 0 and fades for 1.0.
    const float hold = std::max(0.f, lifeTime - fadeOutTime);
    const float fade = std::min(fadeOutTime, lifeTime);
    // The timer sits on the copy and goes with it. The handler captures the fade by value because
    // it runs long after this call has returned.
    AnimationTimer::Start(copy, hold, [fade](engine::GameObject* go) {
        auto* out = go->AddComponent<FadeOut>();
        out->time = fade;
        out->destroyOnEnd = true;
        // Without a fade time the copy goes as soon as the hold is over.
        if (fade <= 0.f) engine::Destroy(go);
    });
    return copy;
}

void AvatarBase::ApplyColorEvents(const std::vector<engine::Ref<EventColor>>& events) {
    for (const auto& e : events) {
        if (!e) continue;
        // Each entry serves as a template: its settings are copied to a new component on this
        // creature, so the same events can be applied again or to others. Psm() adds a state
        // machine if there is none yet.
        auto* c = gameObject()->AddComponent<EventColor>();
        c->delayTime = e->delayTime;
        c->lastTime = e->lastTime;
        c->color = e->color;
        c->power = e->power;
        c->psm = Psm();
    }
}

}  // namespace framework
