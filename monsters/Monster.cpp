/*
 * Runs a monster's scene side: it sets tag and layer, answers whether a hit shows the hurt
 * animation, and turns health changes into tree events. Packs share one process-wide map: enabling
 * a monster puts it in the entry for its index, disabling or destroying it takes it out, and the
 * wake flag is read through that entry while it is a member. Awake hooks the death handler, which
 * hides the body, stops the tree and leaves the burst effects behind. The shielded variant counts
 * blocked hits on top of this and drops its shield when the count runs out.
 */
#include "monsters/Monster.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/GameLayers.h"
#include "framework/avatar/Model.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/core/Util.h"
#include "framework/scene/Camera_Editor.h"
#include "monsters/AvatarResource.h"

namespace Tamble {

using framework::PlayerState;

std::map<int, Monster::Group> Monster::groupDic;
// Monsters that outlive the reset keep their membership flag, but group() then finds no entry and
// they fall back to their own wake flag.
TAMBLE_REGISTER_RESET("monsters.groups", [] { Monster::groupDic.clear(); });

namespace {
glm::quat Euler(float x, float y, float z) {
    return glm::quat(glm::radians(glm::vec3(x, y, z)));
}
}  // namespace

void Monster::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.Monster.Visit", this, v);
    AvatarNPC::Visit(v);
    // Filled also when reading, so a visitor that passes over the list leaves it as it was.
    std::vector<std::string> thresholds;
    // Thresholds travel as text with six decimals, so 0.3 is written as "0.300000" and anything
    // finer is lost.
    for (float t : BehaviorState) thresholds.push_back(std::to_string(t));
    v.Visit("BehaviorState", thresholds);
    if (v.reading()) {
        BehaviorState.clear();
        for (const auto& s : thresholds) BehaviorState.push_back(std::strtof(s.c_str(), nullptr));
    }
    // Goes straight into the field without joining a group; OnEnable registers the monster under
    // whatever index is held by then.
    v.Visit("groupIndex", groupIndex_);
    v.Visit("isBigSize", isBigSize);
}

// The tree is looked up after the base has loaded the AI. Without one the reference stays null,
// and the pausing, rage and death code all skip it.
void Monster::LoadAI() {
    TAMBLE_PATCH(void, "Tamble.Monster.LoadAI", this);
    AvatarNPC::LoadAI();
    behaviorTree = GetComponent<engine::bt::BehaviorTree>();
}

void Monster::SetAIRunning(bool run) {
    TAMBLE_PATCH(void, "Tamble.Monster.SetAIRunning", this, run);
    if (!behaviorTree) return;
    if (run)
        behaviorTree->EnableBehavior();
    else
        behaviorTree->DisableBehavior();
}

void Monster::Awake() {
    TAMBLE_PATCH(void, "Tamble.Monster.Awake", this);
    AvatarNPC::Awake();
    onAvatarDead.Add(this, "OnDeath", [this](framework::AvatarBase* self) { OnDeath(self); });
    gameObject()->tag = "TagEnemy";
    if (rig() && isBigSize) rig()->mass = 1000.f;
    // The death effects are played from the shared cache; a room that did not preload them still shows them.
    AvatarResource::LoadFX(kDeathFx1);
    AvatarResource::LoadFX(kDeathFx2);
}

void Monster::OnEnable() {
    TAMBLE_PATCH(void, "Tamble.Monster.OnEnable", this);
    AvatarNPC::OnEnable();
    RegisterGroup(this);
}

void Monster::OnDisable() {
    TAMBLE_PATCH(void, "Tamble.Monster.OnDisable", this);
    AvatarNPC::OnDisable();
    UnregisterGroup(this);
}

// Often a second removal after OnDisable, which is harmless: UnregisterGroup returns when the
// monster is not in the list.
void Monster::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.Monster.OnDestroy", this);
    UnregisterGroup(this);
    AvatarNPC::OnDestroy();
}

void Monster::ResetLayer() {
    TAMBLE_PATCH(void, "Tamble.Monster.ResetLayer", this);
    // Flying wins over size, so a big flyer gets the flying layer. A name the engine does not know
    // gives a negative number and leaves the layer unchanged.
    const char* name = moveType() == framework::MoveType::Fly ? framework::GameLayers::kAvatarFly
                       : isBigSize                            ? framework::GameLayers::kAvatarBig
                                                              : framework::GameLayers::kAvatar;
    const int layer = engine::Layers::NameToLayer(name);
    if (layer >= 0) gameObject()->layer = layer;
}

// Refusals come first: a monster landing from an air hit or standing up is not interrupted, and
// the record may refuse too, as a boss's does. Then, with the damage-level flag set, only a hit of
// level 3 or more plays; with no state manager there is no level to read, so the answer is no.
bool Monster::PlayHurtAnimation() const {
    TAMBLE_PATCH(bool, "Tamble.Monster.PlayHurtAnimation", this);
    framework::PlayerStateManager* psm = PsmNoAdd();
    if (psm) {
        const PlayerState s = psm->CurStateType();
        if (s == PlayerState::AirHurtLand || s == PlayerState::StandUp) return false;
    }
    if (const framework::IAvatarData* record = avatarData(); record && !record->playHurtAnimation())
        return false;
    if (!IgnoreDamageLevelLessThanThree) return true;
    return psm && psm->hurtInfo.hurtLev >= 3;
}

void Monster::SetHpPercentage(float v) {
    TAMBLE_PATCH(void, "Tamble.Monster.SetHpPercentage", this, v);
    if (behaviorTree) {
        for (float t : BehaviorState) {
            // Fires only on the way down, and strictly below the threshold: with 0.5, a drop from
            // 0.6 to 0.5 sends nothing and the next one to 0.4 does. With 0.5 and 0.3, a drop from
            // 0.6 to 0.2 sends a single event carrying 0.2.
            if (v < t && t <= hpPercentage_) {
                behaviorTree->SendEvent("crazy", {engine::bt::VariableValue(v)});
                break;  // one event per change, however many thresholds one hit crosses
            }
        }
    }
    hpPercentage_ = v;
}

// The pointer is good only until the group loses its last member, as the entry is then erased;
// don't keep it.
Monster::Group* Monster::group() const {
    TAMBLE_PATCH(Monster::Group*, "Tamble.Monster.group", this);
    if (!inGroup_) return nullptr;
    auto it = groupDic.find(groupIndex_);
    return it == groupDic.end() ? nullptr : &it->second;
}

void Monster::SetGroupIndex(int index) {
    TAMBLE_PATCH(void, "Tamble.Monster.SetGroupIndex", this, index);
    if (index == groupIndex_) return;
    // Must run before the index changes, because the old group is looked up by it. A disabled
    // monster joins its new group later, in OnEnable.
    UnregisterGroup(this);
    groupIndex_ = index;
    if (isActiveAndEnabled()) RegisterGroup(this);
}

bool Monster::wakeup() const {
    TAMBLE_PATCH(bool, "Tamble.Monster.wakeup", this);
    if (const Group* g = group()) return g->wakeup;
    return wakeup_;
}

void Monster::SetWakeup(bool v) {
    TAMBLE_PATCH(void, "Tamble.Monster.SetWakeup", this, v);
    // The whole pack sees the group's flag, while only this monster's own copy is updated for when
    // it stands alone.
    if (Group* g = group()) g->wakeup = v;
    wakeup_ = v;
}

void Monster::RegisterGroup(Monster* m) {
    TAMBLE_PATCH(void, "Tamble.Monster.RegisterGroup", m);
    // An index of -1 means no group.
    if (!m || m->groupIndex_ == -1) return;
    Group& g = groupDic[m->groupIndex_];  // a group made afresh starts asleep
    std::erase_if(g.mList, [](const engine::Ref<Monster>& r) { return !r; });
    // Entering twice is harmless; a duplicate would survive a single removal and keep the group
    // alive.
    if (std::find(g.mList.begin(), g.mList.end(), m) == g.mList.end()) g.mList.emplace_back(m);
    m->inGroup_ = true;
}

void Monster::UnregisterGroup(Monster* m) {
    TAMBLE_PATCH(void, "Tamble.Monster.UnregisterGroup", m);
    if (!m || m->groupIndex_ == -1) return;
    auto it = groupDic.find(m->groupIndex_);
    if (it == groupDic.end()) return;
    auto& list = it->second.mList;
    auto pos = std::find(list.begin(), list.end(), m);
    if (pos == list.end()) return;
    list.erase(pos);
    std::erase_if(list, [](const engine::Ref<Monster>& r) { return !r; });
    // The wake flag goes with the entry, so a pack that empties and fills again starts asleep.
    if (list.empty()) groupDic.erase(it);
    m->inGroup_ = false;
}

int Monster::summonMonsterNumber() const {
    TAMBLE_PATCH(int, "Tamble.Monster.summonMonsterNumber", this);
    // Every live creature counts, grouped or not: a summoner without a group would otherwise summon
    // without bound.
    int n = 0;
    for (const auto& a : AvatarBase::avatarList) {
        const auto* m = dynamic_cast<const Monster*>(a.get());
        if (m && m->creater.get() == this && !m->Dead()) ++n;
    }
    return n;
}

void Monster::OnDeath(framework::AvatarBase* /*self*/) {
    TAMBLE_PATCH(void, "Tamble.Monster.OnDeath", this);
    engine::Transform* t = transform();
    engine::GameObject* fx1 = AvatarResource::PlayFX(kDeathFx1, t, glm::vec3(0.f), true, 0.f);
    engine::GameObject* fx2 = AvatarResource::PlayFX(kDeathFx2, t, glm::vec3(0.f), true, 0.f);
    if (fx1 && fx2) fx2->transform()->SetParent(fx1->transform(), false);

    if (framework::Model* model = CurModel()) {
        // The parts are hidden one by one and the model object itself stays active. The list is
        // copied before the loop.
        const std::vector<engine::Transform*> parts = model->transform()->children();
        for (engine::Transform* part : parts) part->gameObject()->SetActive(false);
    }
    if (engine::Collider* hurt = HurtCollider()) hurt->SetEnabled(false);
    if (behaviorTree) behaviorTree->SetEnabled(false);
    RemoveShadow();

    if (fx1) {
        glm::vec3 offset(0.f, 0.6f, 0.f);
        bool positive = true;
        const framework::PlayerStateManager* psm = PsmNoAdd();
        const framework::HurtInfo* hurt = psm ? &psm->hurtInfo : nullptr;
        // The burst flies the way the hit pushed: moveDist.x of -2 gives an offset of (-0.6, 0.6,
        // 0). Without a push it follows the attacker's facing, and with neither it only rises by
        // 0.6.
        if (hurt && hurt->moveDist.x != 0.f) {
            positive = hurt->moveDist.x > 0.f;
            offset.x = positive ? 0.6f : -0.6f;
        } else if (hurt && hurt->srcAvatar) {
            const float sign = hurt->srcAvatar->lookAt() > 0.f ? 1.f : -1.f;
            offset.x = sign * 0.6f;
            positive = sign > 0.f;
        }
        // Taken off the monster first, so the effect no longer hangs on a dying creature's
        // transform.
        fx1->transform()->SetParent(nullptr, true);
        fx1->transform()->SetPosition(fx1->transform()->position() + offset);
        // The second effect is a child of the first and has moved along with it; only its height
        // is put back to 0.
        if (fx2) {
            glm::vec3 p = fx2->transform()->position();
            fx2->transform()->SetPosition({p.x, 0.f, p.z});
        }
        // The two directions are mirror images: opposite yaw and a flipped x scale.
        if (positive) {
            fx1->transform()->SetLocalRotation(Euler(0.f, -90.f, 0.f));
            fx1->transform()->SetLocalScale({-1.f, 1.f, 1.f});
        } else {
            fx1->transform()->SetLocalRotation(Euler(0.f, 90.f, 0.f));
            fx1->transform()->SetLocalScale({1.f, 1.f, 1.f});
        }
    }
    if (auto& cam = framework::Camera_Editor::Instance) cam->HitSlowMotion(0.1f);
}

void DunMonster::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.DunMonster.Visit", this, v);
    Monster::Visit(v);
    v.Visit("dunName", dunName);
    v.Visit("fx", fx);
    v.Visit("hurtNumber", hurtNumber);
}

void DunMonster::Awake() {
    TAMBLE_PATCH(void, "Tamble.DunMonster.Awake", this);
    Monster::Awake();
    // Taken back by the -1 in OnGodDodge when the shield breaks.
    SetGodFrontNumber(1);
}

void DunMonster::OnGodDodge() {
    TAMBLE_PATCH(void, "Tamble.DunMonster.OnGodDodge", this);
    // With the default of 8, seven blocks only count down and the eighth breaks the shield. Later
    // calls stop here, so the front block is taken back just once; a count loaded as zero or less
    // never reaches the break.
    if (hurtNumber <= 0) return;
    if (--hurtNumber > 0) return;
    SetGodFrontNumber(-1);
    IgnoreDamageLevelLessThanThree = false;
    framework::Model* model = CurModel();
    engine::GameObject* shield =
        model ? framework::Util::Find(model->gameObject(), dunName, true, false) : nullptr;
    // The front block is already gone at this point; a model without the named object merely shows
    // no break.
    if (!shield) return;
    goDun = shield;
    if (engine::GameObject* tpl = fx.object.get()) {
        // The burst hangs beside the shield, not under it, or hiding the shield below would hide
        // the burst as well.
        engine::Transform* parent = shield->transform()->parent();
        engine::GameObject* burst = engine::Instantiate(tpl, parent);
        if (burst) {
            burst->SetActive(true);
            burst->transform()->SetLocalRotation(Euler(0.f, 110.f, 0.f));
            burst->transform()->SetPosition(shield->transform()->position());
        }
    }
    shield->SetActive(false);
}

}  // namespace Tamble
