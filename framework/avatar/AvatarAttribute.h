#pragma once

#include "engine/core/Color.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"

namespace framework {

class AvatarBase;
class Model;

struct SpeedDebuffInfo {
    float speedDebuff = 0.f;
    float debuffTime = 0.f;
};

// A creature's combat modifiers. While `Valid` is false every gated getter answers its neutral
// value, whatever is stored.
class AvatarAttribute : public engine::MonoBehaviour {
public:
    bool Valid = true;
    engine::Ref<AvatarBase> avatarBase;

#define TAMBLE_GATED(Type, Name, Neutral)   \
    Type Name() const {                     \
        return Valid ? Name##_ : (Neutral); \
    }                                       \
    void Set##Name(Type v) {                \
        Name##_ = v;                        \
    }
    TAMBLE_GATED(int, AddAirHurtCount, 0)
    TAMBLE_GATED(float, AddGodTime, 0.f)
    TAMBLE_GATED(float, SpeedBuff, 0.f)
    TAMBLE_GATED(float, SpeedCutProbability, 0.f)
    TAMBLE_GATED(float, SpeedCutPercent, 0.f)
    TAMBLE_GATED(float, SpeedCutTime, 0.f)
    TAMBLE_GATED(float, SkillCD, 1.f)
    TAMBLE_GATED(float, XpAdd, 200.f)
    TAMBLE_GATED(float, AttackGetXp, 0.f)
    TAMBLE_GATED(float, DamageAdd, 1.f)
    TAMBLE_GATED(float, HemophagiaSkill, 0.f)
    TAMBLE_GATED(float, HemophagiaAttack, 0.f)
    TAMBLE_GATED(int, StoicCount, 0)
    TAMBLE_GATED(float, HpAdd, 1.f)
    TAMBLE_GATED(float, CatkAdd, 1.f)
    TAMBLE_GATED(float, CdefAdd, 1.f)
    TAMBLE_GATED(float, SatkAdd, 1.f)
    TAMBLE_GATED(float, SdefAdd, 1.f)
    TAMBLE_GATED(float, CritAdd, 1.f)
    TAMBLE_GATED(float, DecritAdd, 1.f)
    TAMBLE_GATED(float, InchurtAdd, 1.f)
    TAMBLE_GATED(float, InhurtAdd, 1.f)
    TAMBLE_GATED(float, DehurtAdd, 1.f)
    TAMBLE_GATED(float, ForceAdd, 1.f)
    TAMBLE_GATED(float, IntelAdd, 1.f)
    TAMBLE_GATED(int, AbsortDamageCount, 0)
    TAMBLE_GATED(float, AbsortDamageRate, 0.f)
    TAMBLE_GATED(int, SlientCount, 0)
#undef TAMBLE_GATED

    bool IsSpeedDebuff() const {
        return Valid && speedDebuffRunning_;
    }
    bool BStoic() const {
        return StoicCount() > 0;
    }
    bool BAbsortDamage() const {
        return AbsortDamageCount() > 0;
    }
    bool Slient() const {
        return SlientCount() > 0;
    }

    // Not gated. Writing the freeze count freezes the creature's model while it is above 0.
    int FreezeCount() const {
        return freezeCount_;
    }
    void SetFreezeCount(int v);
    float SpeedScanl = 1.f;
    float ArtifactSpeedScale = 0.f;
    float AvatarAttributeSpeedScanl() const;

    SpeedDebuffInfo speedDeInfo;
    // Keeps the slow and runs it for its time (a new one replaces the running one). While it runs the
    // creature's model wears the slow tint.
    void SetSpeedDeInfo(const SpeedDebuffInfo& info);
    static const engine::Color kSlowTint;
    // 1 - the running slow's amount, 1 when none runs; the state machine multiplies it into moves.
    float SlowFactor() const;

    virtual void Init() {}
    void Awake() override;
    void OnDisable() override;

private:
    engine::Routine SpeedDebuffRoutine(float seconds);
    void EndSlow();

    int AddAirHurtCount_ = 0;
    float AddGodTime_ = 0.f, SpeedBuff_ = 0.f, SpeedCutProbability_ = 0.f, SpeedCutPercent_ = 0.f,
          SpeedCutTime_ = 0.f, SkillCD_ = 1.f, XpAdd_ = 200.f, AttackGetXp_ = 0.f, DamageAdd_ = 1.f,
          HemophagiaSkill_ = 0.f, HemophagiaAttack_ = 0.f;
    int StoicCount_ = 0;
    float HpAdd_ = 1.f, CatkAdd_ = 1.f, CdefAdd_ = 1.f, SatkAdd_ = 1.f, SdefAdd_ = 1.f, CritAdd_ = 1.f,
          DecritAdd_ = 1.f, InchurtAdd_ = 1.f, InhurtAdd_ = 1.f, DehurtAdd_ = 1.f, ForceAdd_ = 1.f,
          IntelAdd_ = 1.f;
    int AbsortDamageCount_ = 0;
    float AbsortDamageRate_ = 0.f;
    int SlientCount_ = 0;
    int freezeCount_ = 0;
    bool speedDebuffRunning_ = false;
    engine::RoutineHandle debuffHandle_;
    engine::Ref<Model> slowTinted_;  // the model wearing the slow tint, kept when the creature swaps models
};

}  // namespace framework
