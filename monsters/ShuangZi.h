#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/bt/BehaviorTree.h"
#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "framework/core/SingletonMono.h"
#include "monsters/Monster.h"
#include "monsters/MonsterData.h"

namespace Tamble {

// One of the two bodies of the twin boss: an ordinary monster with a weapon on a bone. The common
// tree runs on the manager; a threshold crossed by either twin raises "crazy" there once.
class ShuangZiAvatar : public Monster {
public:
    std::string externalBehavior;  // the common tree, by name
    std::string BoneName;
    engine::GameObjectRef WeaponTemplate;  // an inactive child copied under the bone
    bool bLeftBoss = false;
    engine::Ref<engine::GameObject> WeaponGo;

    void SetHpPercentage(float v) override;
    // Writes the fraction without looking at thresholds.
    void StoreHpPercentage(float v) {
        TAMBLE_PATCH(void, "Tamble.ShuangZiAvatar.StoreHpPercentage", this, v);
        hpPercentage_ = v;
    }
    void SetAIRunning(bool run) override;

    void Awake() override;
    void OnDestroy() override;
    engine::Routine FirstFrame() override;
    void Visit(engine::FieldVisitor& visitor) override;
};

// Runs the twins' common tree and ends it when either twin dies or goes.
class ShuangZiBossManager : public framework::SingletonMono<ShuangZiBossManager> {
public:
    std::shared_ptr<const engine::bt::ExternalBehavior> externalBehavior;
    engine::Ref<engine::bt::BehaviorTree> behaviorTree;

    // The live manager, without making one (a twin that goes must not create it).
    static ShuangZiBossManager* Existing();

    void SetBehaviorTree(std::shared_ptr<const engine::bt::ExternalBehavior> tree);
    ShuangZiAvatar* LeftBoss() const {
        TAMBLE_PATCH(ShuangZiAvatar*, "Tamble.ShuangZiBossManager.LeftBoss", this);
        return leftBoss_.get();
    }
    ShuangZiAvatar* RightBoss() const {
        TAMBLE_PATCH(ShuangZiAvatar*, "Tamble.ShuangZiBossManager.RightBoss", this);
        return rightBoss_.get();
    }
    void SetLeftBoss(ShuangZiAvatar* v);
    void SetRightBoss(ShuangZiAvatar* v);
    void SendHpState(float value);
    void OnAvatarDeath(framework::AvatarBase* avatar);
    void SetAIRunning(bool run);

    void Awake() override;
    void OnDestroy() override;

private:
    void SetBoss(engine::Ref<ShuangZiAvatar>& slot, ShuangZiAvatar* v, const char* variable);
    engine::Ref<ShuangZiAvatar> leftBoss_, rightBoss_;
    bool ending_ = false;
};

// A twin's record: every hit goes to the pool both twins share, and the other twin follows it.
class ShuangZiMonsterData : public MonsterData {
public:
    // Process-wide; a record leaves it when it goes, and one whose avatar is gone is skipped.
    static std::vector<ShuangZiMonsterData*>& shuangZiMonsterDatas();
    static int32_t ShareHp;

    explicit ShuangZiMonsterData(const Table::MONSTER& row);
    ~ShuangZiMonsterData() override;
    void MakeDamage(int32_t damage, int32_t damageType, bool bCritical) override;
};

}  // namespace Tamble
