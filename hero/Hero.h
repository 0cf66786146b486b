#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarTypes.h"
#include "framework/gameplay/avatar/Avatar.h"

namespace engine {
class GameObject;
class TemplateAsset;
}  // namespace engine

namespace Tamble {

class HeroData;
class ItemData;
class Skill;
class SkillCard;

// The hero's scene component on the object "MainPlayer": binds the run record, loads the model by
// hero id, the weapon model and skill slots by the held weapon, picks the animator and the input
// controller of the weapon class, and places a bomb 0.2 s into the bomb action.
class Hero : public Avatar {
public:
    static engine::Ref<Hero> instance;

    // Forced critical hits; nothing sets it.
    bool isCrit = false;
    std::shared_ptr<ItemData> weapon;
    std::map<uint32_t, engine::Ref<SkillCard>> skillCardDic;
    engine::Ref<engine::GameObject> modelGO;
    bool loadingWeapon = false;
    std::vector<engine::Ref<engine::GameObject>> weaponGOList;
    engine::Ref<Skill> rebornSkill;

    HeroData* heroData() const {
        TAMBLE_PATCH(HeroData*, "Tamble.Hero.heroData", this);
        return heroData_.lock().get();
    }

    void Awake() override;
    void OnDestroy() override;
    bool CanBeProtectedOnLand() const override {
        TAMBLE_PATCH(bool, "Tamble.Hero.CanBeProtectedOnLand", this);
        return true;
    }
    bool DestroyOnDead() const override {
        TAMBLE_PATCH(bool, "Tamble.Hero.DestroyOnDead", this);
        return false;
    }
    bool hitSlowMotion() const override {
        TAMBLE_PATCH(bool, "Tamble.Hero.hitSlowMotion", this);
        return true;
    }

    void Init(const std::shared_ptr<HeroData>& data);
    void CheckSwitchAvatar();
    void ChangeAvatar(uint32_t heroId);
    void ChangeWeapon(std::shared_ptr<ItemData> itemData, bool changeArmor);
    void LoadSkills();
    void LoadAllUseEnergySkills();
    Skill* LoadUseEnergySkill(const std::string& name, float attackScale, int32_t energyCost,
                              bool lackStrengthTip);
    void LoadCardSkills();
    void RefreshAnimatorController();
    void Bomb();
    // Every component of type T on the hero object and below it, destroyed at once.
    template <class T>
    void ClearSkill();

    // The weapon class: the held weapon's ITEM.profession, empty without a weapon row.
    std::string Profession() const;

private:
    void OnModelLoaded(const std::shared_ptr<engine::TemplateAsset>& asset);
    void OnWeaponLoaded(const std::shared_ptr<engine::TemplateAsset>& asset);
    void FinishWeaponLoad();
    void OnChangeWeaponFromRecord();
    void OnChangeState(framework::PlayerStateManager* psm, framework::PlayerState state);
    bool AtHome() const;

    std::weak_ptr<HeroData> heroData_;
    // Changes that came while a weapon model was loading, run in order once it is done.
    std::deque<std::pair<std::shared_ptr<ItemData>, bool>> pendingWeapons_;
    // The weapon's load ran to its end in a room: it counts as equipped (and is dropped when replaced)
    // even when its model was missing.
    bool weaponEquipped_ = false;
};

}  // namespace Tamble
