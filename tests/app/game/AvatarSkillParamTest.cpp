/*
 * Follows a skill parameter from a creature's record to the component that should receive it. The
 * record reaches its avatar, the avatar's state manager holds the skill slots, the slot is picked
 * by skill name, and on that skill's object the component is picked by type name and its SetParam
 * operation is called. The fixture builds a monster with two skills carrying the same probe, so a
 * parameter delivered to the wrong skill would be noticed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common.pb.h"
#include "engine/core/ComponentRegistry.h"
#include "support/ProbeTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Transform.h"
#include "framework/avatar/CreatureComponents.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillInfo.h"
#include "framework/gameplay/avatar/Avatar.h"
#include "framework/gameplay/avatar/BombData.h"

using namespace Tamble;

namespace {

// A skill behaviour with a parameter operation, as monster skill components have.
class ParamProbe : public engine::MonoBehaviour {
public:
    void SetParam(std::vector<std::string> params) { got = std::move(params); }
    std::vector<std::string> got;
};
// One without: the call is passed over.
class NoParamProbe : public engine::MonoBehaviour {};

// Registration makes the types findable by name, which is all a SkillParam carries; the operation
// is registered separately, so NoParamProbe can be found and still have no SetParam.
TAMBLE_REGISTER_COMPONENT(ParamProbe);
TAMBLE_REGISTER_COMPONENT(NoParamProbe);
TAMBLE_REGISTER_OPERATION(ParamProbe, SetParam);

class AvatarSkillParamTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Instance().Reset();
        framework::RegisterCreatureComponents();
        auto* go = engine::GameObject::Create("Monster");
        avatar = go->AddComponent<Avatar>();
        // The link is made from both ends: the avatar learns its record here and the record learns
        // its avatar on the next line.
        avatar->SetLogic(&record);
        record.SetAvatar(avatar);
        psm = avatar->Psm();
        // Slots and probes are filled in the same order, so probes[0] belongs to S_spit and
        // probes[1] to S_roll.
        for (const char* name : {"S_spit", "S_roll"}) {
            auto* s = engine::GameObject::Create(name);
            s->transform()->SetParent(go->transform(), false);
            framework::SkillControlInfo slot;
            slot.skillInfo = s->AddComponent<framework::SkillInfo>();
            psm->skillList.push_back(slot);
            probes.push_back(s->AddComponent<ParamProbe>());
        }
    }
    void TearDown() override { engine::Engine::Instance().Reset(); }
    static Common::SkillParam Param(const std::string& skill, const std::string& component) {
        Common::SkillParam p;
        p.set_skill_name(skill);
        p.set_component_name(component);
        p.add_param_list("3");
        p.add_param_list("0.5");
        return p;
    }
    BombData record;
    Avatar* avatar = nullptr;
    framework::PlayerStateManager* psm = nullptr;
    std::vector<ParamProbe*> probes;
};

TEST_F(AvatarSkillParamTest, SettingTheLogicMakesItTheCreaturesRecord) {
    EXPECT_EQ(avatar->logic(), &record);
    EXPECT_EQ(avatar->avatarData(), &record);
    EXPECT_EQ(record.avatar, avatar);
}

TEST_F(AvatarSkillParamTest, ParametersReachTheNamedComponentOfTheNamedSkillOnly) {
    // Both skills carry a ParamProbe, so the skill name alone decides: probes[1] gets "3" and
    // "0.5", and probes[0] stays empty.
    const Common::SkillParam p = Param("S_roll", "ParamProbe");
    record.SetSkillParam(&p);
    EXPECT_TRUE(probes[0]->got.empty());
    EXPECT_EQ(probes[1]->got, (std::vector<std::string>{"3", "0.5"}));
}

TEST_F(AvatarSkillParamTest, AMissingPieceDoesNothing) {
    struct Case {
        const char* skill;
        const char* component;
    };
    // One lookup fails in each case: an unknown skill, an unknown type, and finally SkillInfo,
    // which is present on the object but offers no parameter operation to the call.
    for (const Case& c :
         {Case{"S_none", "ParamProbe"}, Case{"S_spit", "NoSuchType"}, Case{"S_spit", "SkillInfo"}}) {
        const Common::SkillParam p = Param(c.skill, c.component);
        record.SetSkillParam(&p);
        EXPECT_TRUE(probes[0]->got.empty()) << c.skill << " " << c.component;
    }
    probes[0]->gameObject()->AddComponent<NoParamProbe>();
    const Common::SkillParam p = Param("S_spit", "NoParamProbe");
    record.SetSkillParam(&p);  // a type without the operation
    record.SetSkillParam(nullptr);
    // The skill object and its probe still exist, so finding nothing now shows that the search
    // goes through the slots of the state manager and not through the child objects.
    psm->skillList.clear();
    const Common::SkillParam q = Param("S_spit", "ParamProbe");
    record.SetSkillParam(&q);
    EXPECT_TRUE(probes[0]->got.empty());
}

}  // namespace
