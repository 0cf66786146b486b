#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "framework/avatar/PlayerStateManager.h"

namespace engine {
class GameObject;
class TemplateAsset;
}  // namespace engine
namespace framework {
class SkillInfo;
}
namespace Table {
class SKILL;
}

namespace Tamble {

class Hero;

// A skill slot on the hero's object: loads one skill template, binds the copy under the hero,
// registers it by the copy's name and hands it to the state machine (the kind decides where).
class SkillBase : public engine::MonoBehaviour {
public:
    // Every loaded hero skill by the name of its skill object.
    static std::map<std::string, engine::Ref<SkillBase>>& skillDic();

    SkillBase();
    ~SkillBase() override;

    engine::Ref<Hero> hero;
    engine::Ref<engine::GameObject> skillInfoGO;
    engine::Ref<framework::SkillInfo> skillInfo;
    framework::SkillControlInfo controlInfo;
    std::unique_ptr<Table::SKILL> sTbl;
    bool lackStrengthTip = false;

    // A skill without a SKILL row: a row is built from the arguments (its cool-down is 0).
    void Load(const std::string& bundleName, const std::string& assetName, int32_t skillType, Hero* owner,
              float attackScale, int32_t energyCost, bool lackStrengthTip);
    // A skill by its SKILL row; without a row the slot removes itself.
    void Load(uint32_t id, Hero* owner);
    void OnLoadSuccess(const std::shared_ptr<engine::TemplateAsset>& asset);

    float attackScale() const;
    int32_t energyCost() const;

    void OnDestroy() override;

protected:
    virtual void OnSkillLoaded(framework::SkillInfo* info) = 0;
    framework::PlayerStateManager* HeroPsm() const;

private:
    void Load();
    void PreloadEffects(framework::SkillInfo* info);
};

// One step of the normal-attack chain.
class SkillCommon : public SkillBase {
protected:
    void OnSkillLoaded(framework::SkillInfo* info) override;
};

// A named skill cast against stamina (and the revive skill "S_fuhuo").
class Skill : public SkillBase {
protected:
    void OnSkillLoaded(framework::SkillInfo* info) override;
};

// A skill of the held weapon.
class SkillWeapon : public SkillBase {
protected:
    void OnSkillLoaded(framework::SkillInfo* info) override;
};

// The skill of a card, cast through the card's effect.
class SkillCard : public SkillBase {
public:
    bool OnSkillCardClick();

protected:
    void OnSkillLoaded(framework::SkillInfo* info) override;
};

// The state machine's single skillDDJ slot (nothing creates this kind; kept for content).
class SkillDDJ : public SkillBase {
protected:
    void OnSkillLoaded(framework::SkillInfo* info) override;
};

}  // namespace Tamble
