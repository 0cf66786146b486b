/*
 * Runs a pair of boss monsters that share a manager, a common behaviour tree and one pool of hit
 * points. In its first frame each twin registers with the manager, which takes the tree first and
 * then stores the twin in it as a variable. Damage to either twin is taken from the static ShareHp
 * and copied to the other's record. When a twin's health falls past a threshold, the manager sends
 * the common tree one event for the pair. The death or destruction of one twin ends the manager
 * and that tree.
 */
#include "monsters/ShuangZi.h"

#include <algorithm>

#include "engine/bt/TreeLoader.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Transform.h"
#include "engine/script/PatchSlot.h"
#include "framework/core/Util.h"
#include "monsters/DamageNumbers.h"

namespace Tamble {

namespace {
// Filled by the first manager to awake and emptied when that manager is destroyed.
engine::Ref<ShuangZiBossManager>& LiveManager() {
    static engine::Ref<ShuangZiBossManager> live;
    return live;
}
}  // namespace

int32_t ShuangZiMonsterData::ShareHp = 0;

// The list does not own the records: the constructor adds a raw pointer and the destructor takes
// it out.
std::vector<ShuangZiMonsterData*>& ShuangZiMonsterData::shuangZiMonsterDatas() {
    TAMBLE_PATCH(std::vector<ShuangZiMonsterData*>&, "Tamble.ShuangZiMonsterData.shuangZiMonsterDatas");
    static std::vector<ShuangZiMonsterData*> list;
    return list;
}

TAMBLE_REGISTER_RESET("monsters.twins", [] {
    // Clearing only forgets the pointers; no record is deleted here.
    ShuangZiMonsterData::shuangZiMonsterDatas().clear();
    ShuangZiMonsterData::ShareHp = 0;
    LiveManager() = nullptr;
});

// ---- the twin ----

void ShuangZiAvatar::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.ShuangZiAvatar.Visit", this, v);
    Monster::Visit(v);
    v.Visit("externalBehavior", externalBehavior);
    v.Visit("BoneName", BoneName);
    v.Visit("WeaponTemplate", WeaponTemplate);
    v.Visit("bLeftBoss", bLeftBoss);
}

void ShuangZiAvatar::Awake() {
    TAMBLE_PATCH(void, "Tamble.ShuangZiAvatar.Awake", this);
    Monster::Awake();
    // Without a bone name, a bone of that name or a weapon template, the twin simply carries no
    // extra weapon.
    if (BoneName.empty()) return;
    engine::GameObject* bone = framework::Util::Find(gameObject(), BoneName, true, false);
    engine::GameObject* tpl = WeaponTemplate.object.get();
    if (!bone || !tpl) return;
    engine::GameObject* weapon = engine::Instantiate(tpl, bone->transform());
    if (!weapon) return;
    weapon->SetActive(true);
    // Position zero, identity rotation and scale 1 relative to the bone make the weapon sit
    // exactly on it, whatever pose the template had.
    weapon->transform()->SetLocalPosition(glm::vec3(0.f));
    weapon->transform()->SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
    weapon->transform()->SetLocalScale(glm::vec3(1.f));
    WeaponGo = weapon;
}

engine::Routine ShuangZiAvatar::FirstFrame() {
    TAMBLE_PATCH_CO("Tamble.ShuangZiAvatar.FirstFrame", this);
    ShuangZiBossManager* mgr = ShuangZiBossManager::Instance();
    if (mgr) {
        // The tree has to come before the boss, because SetBoss writes the tree variable only if a
        // tree is there. The second twin's call changes nothing once the first has supplied one.
        mgr->SetBehaviorTree(engine::bt::BehaviorLibrary::Instance().Find(externalBehavior));
        if (bLeftBoss)
            mgr->SetLeftBoss(this);
        else
            mgr->SetRightBoss(this);
    }
    // The base routine starts after the registration and is awaited, so this one does not finish
    // before it.
    engine::Routine base = Monster::FirstFrame();
    co_await std::move(base);
}

void ShuangZiAvatar::SetHpPercentage(float v) {
    TAMBLE_PATCH(void, "Tamble.ShuangZiAvatar.SetHpPercentage", this, v);
    if (behaviorTree) {
        // A threshold counts as crossed when the old value was at or above it and the new one is
        // below. With a threshold of 0.5, going from 0.6 to 0.4 sends 0.4, and going on to 0.3
        // sends nothing. The break keeps a large hit that passes several thresholds to one event.
        for (float t : BehaviorState) {
            if (v < t && t <= hpPercentage_) {
                if (ShuangZiBossManager* mgr = ShuangZiBossManager::Existing()) mgr->SendHpState(v);
                break;
            }
        }
    }
    // Stored last, since the loop compares against the previous value.
    hpPercentage_ = v;
}

void ShuangZiAvatar::SetAIRunning(bool run) {
    TAMBLE_PATCH(void, "Tamble.ShuangZiAvatar.SetAIRunning", this, run);
    Monster::SetAIRunning(run);
    // The common tree wakes and sleeps with the room, like the twins' own trees.
    if (ShuangZiBossManager* mgr = ShuangZiBossManager::Existing()) mgr->SetAIRunning(run);
}

void ShuangZiAvatar::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.ShuangZiAvatar.OnDestroy", this);
    // Covers a twin that is removed without dying; after a death the manager ignores the repeated
    // call or is already gone.
    if (ShuangZiBossManager* mgr = ShuangZiBossManager::Existing()) mgr->OnAvatarDeath(this);
    Monster::OnDestroy();
}

// ---- the manager ----

ShuangZiBossManager* ShuangZiBossManager::Existing() {
    TAMBLE_PATCH(ShuangZiBossManager*, "Tamble.ShuangZiBossManager.Existing");
    return LiveManager().get();
}

void ShuangZiBossManager::Awake() {
    TAMBLE_PATCH(void, "Tamble.ShuangZiBossManager.Awake", this);
    SingletonMono<ShuangZiBossManager>::Awake();
    if (!LiveManager()) LiveManager() = this;
}

void ShuangZiBossManager::SetBehaviorTree(std::shared_ptr<const engine::bt::ExternalBehavior> tree) {
    TAMBLE_PATCH(void, "Tamble.ShuangZiBossManager.SetBehaviorTree", this, tree);
    // The first tree found is kept for the manager's life, and a failed lookup leaves room for the
    // other twin to supply one.
    if (externalBehavior || !tree) return;
    externalBehavior = tree;
    auto* bt = GetComponent<engine::bt::BehaviorTree>();
    // A tree component already on the object is reused, so there is not a second one.
    if (!bt) bt = gameObject()->AddComponent<engine::bt::BehaviorTree>();
    behaviorTree = bt;
    bt->SetExternalBehavior(std::move(tree));
}

void ShuangZiBossManager::SetBoss(engine::Ref<ShuangZiAvatar>& slot, ShuangZiAvatar* v,
                                  const char* variable) {
    TAMBLE_PATCH(void, "Tamble.ShuangZiBossManager.SetBoss", this, slot, v, variable);
    // Null empties the slot and ends there, with no subscription and no change to the tree
    // variable.
    slot = v;
    if (!v) return;
    // The manager is registered as owner so that OnDestroy can remove the handler, which captures
    // this.
    v->onAvatarDead.Add(this, "OnAvatarDeath", [this](framework::AvatarBase* a) { OnAvatarDeath(a); });
    if (behaviorTree)
        behaviorTree->SetVariableValue(
            variable, engine::bt::VariableValue(engine::Ref<engine::GameObject>(v->gameObject())));
}

void ShuangZiBossManager::SetLeftBoss(ShuangZiAvatar* v) {
    TAMBLE_PATCH(void, "Tamble.ShuangZiBossManager.SetLeftBoss", this, v);
    SetBoss(leftBoss_, v, "LeftBoss");
}

void ShuangZiBossManager::SetRightBoss(ShuangZiAvatar* v) {
    TAMBLE_PATCH(void, "Tamble.ShuangZiBossManager.SetRightBoss", this, v);
    SetBoss(rightBoss_, v, "RightBoss");
}

// Say the left twin falls to 0.4 while the right one still stores 0.6: the right one is lowered to
// 0.4 too. When its own health then arrives as 0.4, no threshold lies between old and new. A twin
// that is already lower keeps its value.
void ShuangZiBossManager::SendHpState(float value) {
    TAMBLE_PATCH(void, "Tamble.ShuangZiBossManager.SendHpState", this, value);
    if (behaviorTree) behaviorTree->SendEvent("crazy", {engine::bt::VariableValue(value)});
    // The other twin must not send the same crossing again.
    for (ShuangZiAvatar* twin : {leftBoss_.get(), rightBoss_.get()})
        if (twin && value < twin->hpPercentage()) twin->StoreHpPercentage(value);
}

void ShuangZiBossManager::SetAIRunning(bool run) {
    TAMBLE_PATCH(void, "Tamble.ShuangZiBossManager.SetAIRunning", this, run);
    if (!behaviorTree) return;
    if (run)
        behaviorTree->EnableBehavior();
    else
        behaviorTree->DisableBehavior();
}

void ShuangZiBossManager::OnAvatarDeath(framework::AvatarBase* /*avatar*/) {
    TAMBLE_PATCH(void, "Tamble.ShuangZiBossManager.OnAvatarDeath", this);
    // One dead twin ends the common tree.
    if (ending_) return;
    // Both twins' deaths and their OnDestroy lead here, so the flag lets only the first call
    // through. It also tells OnDestroy that the tree has been dealt with.
    ending_ = true;
    if (behaviorTree) engine::Destroy(behaviorTree.get());
    engine::Destroy(this);
}

void ShuangZiBossManager::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.ShuangZiBossManager.OnDestroy", this);
    // A surviving twin would otherwise keep a handler that points at a destroyed manager.
    for (ShuangZiAvatar* twin : {leftBoss_.get(), rightBoss_.get()})
        if (twin) twin->onAvatarDead.RemoveOwner(this);
    leftBoss_ = nullptr;
    rightBoss_ = nullptr;
    // Reached with the flag unset when the manager is removed for another reason, such as its
    // object being destroyed; the tree must go then too.
    if (behaviorTree && !ending_) engine::Destroy(behaviorTree.get());
    // A manager that was not the live one must not clear the entry of the one that is.
    if (LiveManager().get() == this) LiveManager() = nullptr;
}

// ---- the shared pool ----

ShuangZiMonsterData::ShuangZiMonsterData(const Table::MONSTER& row) : MonsterData(row) {
    TAMBLE_PATCH_CTOR("Tamble.ShuangZiMonsterData.ShuangZiMonsterData", this, row);
    // The last twin made sets the pool.
    ShareHp = maxHp;
    shuangZiMonsterDatas().push_back(this);
}

ShuangZiMonsterData::~ShuangZiMonsterData() {
    // MakeDamage walks this list, so a record has to leave it when it dies.
    std::erase(shuangZiMonsterDatas(), this);
}

void ShuangZiMonsterData::MakeDamage(int32_t damage, int32_t /*damageType*/, bool bCritical) {
    TAMBLE_PATCH(void, "Tamble.ShuangZiMonsterData.MakeDamage", this, damage, bCritical);
    framework::AvatarBase* a = LiveAvatar();
    // Without a living avatar or an hp stat the hit is dropped, and the pool stays as it was.
    if (!a || a->Dead() || !hp) return;
    DamageNumbers::Get().ShowDamageNumber(a->transform(), damage, bCritical, false, true);
    // The damage comes off the pool, not off this twin's own value. With a pool of 100, a hit of
    // 30 sets both twins to 70; a following hit of 90 stops at 0.
    hp->SetCurrent(std::max(0, ShareHp - damage));
    ShareHp = hp->Current();  // after the record's own clamping
    ShowHealth();
    // The other twin follows; its own watcher kills it on the same hit.
    const std::vector<ShuangZiMonsterData*> others = shuangZiMonsterDatas();
    const int32_t now = hp->Current();
    for (ShuangZiMonsterData* other : others) {
        if (other == this || !other->hp || !other->LiveAvatar()) continue;
        if (std::find(shuangZiMonsterDatas().begin(), shuangZiMonsterDatas().end(), other) ==
            shuangZiMonsterDatas().end())
            continue;  // went during this hit
        // Set directly and not through MakeDamage, which would take the damage from the pool a
        // second time and show a second number.
        other->hp->SetCurrent(now);
    }
}

}  // namespace Tamble
