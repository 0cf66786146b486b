// The hero avatar from the built package: model by hero id, weapon model and skill slots by the
// weapon's class, the animator and input controller of the class, weapon changes (also while dead or
// while a weapon model still loads, each put down into the room) and the bomb lit 0.2 s into the bomb
// action or a bomb skill.
#include <algorithm>
#include <set>

#include "dungeon/BombAvatar.h"
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "framework/avatar/Ballistic.h"
#include "framework/avatar/Model.h"
#include "framework/avatar/Shadow.h"
#include "framework/avatar/SkillCoolDown.h"
#include "framework/core/Util.h"
#include "hero/HeroController_DaJian.h"
#include "hero/HeroController_FaZhang.h"
#include "hero/HeroController_Jian.h"
#include "hero/SkillDelayKinds.h"
#include "items/ItemBase.h"
#include "monsters/MonsterSpawn.h"
#include "tables/OtherTableManagers.h"
#include "tests/hero/HeroFixture.h"

namespace hero_test {
namespace {

using Tamble::Hero;
using Tamble::HeroControllerBase;
using Tamble::SkillBase;

struct ClassCase {
    const char* label;
    uint32_t weaponId;
    uint32_t heroId;
    std::vector<std::string> energySkills;  // in load order, "S_fuhuo" last
    std::vector<std::string> weaponSkills;
    // One energy skill with its scale, cost and toast flag.
    const char* probe;
    float probeScale;
    int probeCost;
    bool probeTip;
};

class HeroClass : public HeroFixture, public ::testing::WithParamInterface<ClassCase> {};

TEST_P(HeroClass, LoadsModelWeaponSlotsAndTheControllersOfItsClass) {
    const ClassCase& c = GetParam();
    Hero* hero = Spawn(c.weaponId, c.heroId);
    ASSERT_TRUE(hero && Loaded(hero));
    auto* psm = hero->PsmNoAdd();
    auto* mgr = Tamble::GameStateManager::Instance();

    ASSERT_TRUE(hero->modelGO);
    EXPECT_EQ(hero->modelGO->transform()->parent(), hero->transform());
    EXPECT_EQ(hero->CurModel(), hero->modelGO->GetComponent<framework::Model>());
    EXPECT_EQ(hero->gameObject()->tag, "TagFriend");
    auto shadows = hero->GetComponentsInChildren<framework::Shadow>(true);
    ASSERT_EQ(shadows.size(), 1u);
    EXPECT_EQ(shadows[0]->gameObject()->name, "Bip01 Footsteps");

    // The weapon model sits on the hand bone, one copy per "wuqi_youshou" bone.
    ASSERT_EQ(hero->weaponGOList.size(), 1u);
    EXPECT_EQ(hero->weaponGOList[0]->transform()->parent()->gameObject()->name, "wuqi_youshou");
    EXPECT_EQ(hero->weaponHurtSoundName, "se_weapon_hit");

    std::vector<std::string> attacks;
    for (auto& a : psm->attckList) attacks.push_back(a->gameObject()->name);
    EXPECT_EQ(attacks, (std::vector<std::string>{"A_01", "A_02", "A_03", "A_04"}));
    for (auto& a : psm->attckList) EXPECT_EQ(a->DamageLev(), 1);
    EXPECT_FLOAT_EQ(SkillBase::skillDic().at("A_04")->attackScale(), 1.3f);
    EXPECT_FLOAT_EQ(SkillBase::skillDic().at("A_01")->attackScale(), 1.f);

    // The energy skills and the weapon's own. The card slots loaded at Init; the skill reload that
    // followed the weapon emptied the list of their records, as the cards cast through their slots.
    std::vector<std::string> names = SkillNames(psm);
    std::vector<std::string> expected = c.energySkills;
    expected.insert(expected.end(), c.weaponSkills.begin(), c.weaponSkills.end());
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    std::set<std::string> cards;
    for (auto& [id, card] : hero->skillCardDic) {
        ASSERT_TRUE(card && card->skillInfo) << id;
        EXPECT_EQ(card->skillInfo->DamageLev(), 3);
        cards.insert(card->skillInfo->gameObject()->name);
    }
    // Every card skill of the package gets its own slot.
    EXPECT_EQ(cards, (std::set<std::string>{"skill_card_liuxing", "skill_card_leiting", "skill_card_boli"}));
    // The class's animator plays every card it can cast.
    for (const std::string& card : cards)
        EXPECT_TRUE(hero->CurModel()->animator()->HasState(0, card)) << hero->Profession() << " " << card;

    SkillBase* probe = SkillBase::skillDic().at(c.probe).get();
    EXPECT_FLOAT_EQ(probe->attackScale(), c.probeScale);
    EXPECT_EQ(probe->energyCost(), c.probeCost);
    EXPECT_EQ(probe->lackStrengthTip, c.probeTip);
    EXPECT_EQ(probe->skillInfo->DamageLev(), 2);
    // A row built from arguments has no cool-down, whatever the hero's cool-down factor.
    EXPECT_FLOAT_EQ(probe->skillInfo->CD()->CdTotal, 0.f);
    ASSERT_TRUE(hero->rebornSkill && hero->rebornSkill->skillInfo);
    EXPECT_EQ(hero->rebornSkill->skillInfo->gameObject()->name, "S_fuhuo");
    EXPECT_EQ(hero->rebornSkill->skillInfo->DamageLev(), 3);
    // A weapon skill keeps its row's cool-down; the skill objects' children start inactive.
    SkillBase* ws = SkillBase::skillDic().at(c.weaponSkills.front()).get();
    EXPECT_GT(ws->skillInfo->CD()->CdTotal, 0.f);
    EXPECT_FALSE(framework::Util::Find(ws->skillInfoGO.get(), "HitBox", true, false)->activeSelf());
    EXPECT_EQ(ws->skillInfo->DamageLev(), 2);

    const std::string prof = hero->Profession();
    engine::ControllerPtr ctrl = prof == "zhujue_fazhang"  ? mgr->ControllerFaZhang()
                                 : prof == "zhujue_dajian" ? mgr->ControllerDaJian()
                                                           : mgr->ControllerJian();
    ASSERT_TRUE(ctrl);
    EXPECT_EQ(hero->CurModel()->animator()->runtimeAnimatorController(), ctrl);
    HeroControllerBase* control = HeroControllerBase::instance.get();
    ASSERT_NE(control, nullptr);
    const bool rightKind =
        prof == "zhujue_fazhang"  ? dynamic_cast<Tamble::HeroController_FaZhang*>(control) != nullptr
        : prof == "zhujue_dajian" ? dynamic_cast<Tamble::HeroController_DaJian*>(control) != nullptr
                                  : dynamic_cast<Tamble::HeroController_Jian*>(control) != nullptr;
    EXPECT_TRUE(rightKind);
    EXPECT_EQ(hero->GetComponents<HeroControllerBase>().size(), 1u);
    EXPECT_EQ(psm->CurStateType(), PlayerState::Idle);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, HeroClass,
    ::testing::Values(
        ClassCase{"Sword",
                  21012,
                  100001,
                  {"D", "D_kuaisu", "D_A", "S_fuhuo"},
                  {"skill_jian_xuanfeng"},
                  "D",
                  4.5f,
                  30,
                  true},
        // A hero id without a row falls back to the default hero's model.
        ClassCase{"UnknownHeroSword",
                  21014,
                  999,
                  {"D", "D_kuaisu", "D_A", "S_fuhuo"},
                  {"skill_jian_xuanfeng", "skill_jian_tuci"},
                  "D_kuaisu",
                  5.f,
                  25,
                  false},
        ClassCase{"Staff", 22011, 100002, {"D", "S_fuhuo"}, {"skill_fazhang_huoqiu"}, "D", 2.f, 45, true},
        ClassCase{
            "GreatSword",
            23011,
            100003,
            {"D_1", "D_2", "D_3_1", "D_3_2", "D_3_3", "D_zhan_1", "D_zhan_2", "gedang", "D_tulu", "S_fuhuo"},
            {"skill_dajian_zhendi"},
            "gedang",
            0.f,
            30,
            true}),
    [](const auto& info) { return std::string(info.param.label); });

// Weapon changes from the record: the old weapon is thrown back into the room, also when the
// change comes while the hero is dead, and the revived hero fights with the new weapon's skills.
TEST_F(HeroFixture, AWeaponTakenWhileDeadLeavesTheRevivedHeroItsAttacks) {
    Hero* hero = Spawn(21012);
    const auto room = EnterRoom();
    auto* psm = hero->PsmNoAdd();
    hero->SetDead(true);
    record->dead = true;
    Frames(2);
    record->set_weaponData(std::make_shared<Tamble::ItemData>(22011, glm::vec3(0.f)));
    ASSERT_GT(RunUntil([hero] { return Loaded(hero); }, 200), 0);
    EXPECT_EQ(Ids(room->itemDataList), std::vector<uint32_t>{21012});
    EXPECT_EQ(hero->Profession(), "zhujue_fazhang");
    EXPECT_EQ(SkillNames(psm), (std::vector<std::string>{"D", "S_fuhuo", "skill_fazhang_huoqiu"}));
    ASSERT_TRUE(dynamic_cast<Tamble::HeroController_FaZhang*>(HeroControllerBase::instance.get()));

    hero->SetDead(false);
    record->dead = false;
    psm->ResetStateToIdle();
    HeroControllerBase::KeyDown(HeroControllerBase::kAttackKey);
    HeroControllerBase::KeyUp(HeroControllerBase::kAttackKey);
    ASSERT_GT(RunUntil([psm] { return psm->CurStateType() == PlayerState::Attack; }, 10), 0);
    EXPECT_EQ(hero->CurModel()->curAniName(), "A_01");
}

TEST_F(HeroFixture, ChangesThatComeWhileAWeaponLoadsDropEveryReplacedWeaponInTurn) {
    Hero* hero = Spawn(21012, Tamble::HeroData::DEFAULT_HERO_ID, {3, 0, -2});
    const auto room = EnterRoom();
    // The second and third changes arrive before the first weapon's bundle has answered.
    record->set_weaponData(std::make_shared<Tamble::ItemData>(23011, glm::vec3(0.f)));
    ASSERT_TRUE(hero->loadingWeapon);
    record->set_weaponData(std::make_shared<Tamble::ItemData>(22011, glm::vec3(0.f)));
    record->set_weaponData(std::make_shared<Tamble::ItemData>(21001, glm::vec3(0.f)));
    ASSERT_GT(RunUntil([&] { return Loaded(hero) && hero->weapon == record->weaponData; }, 400), 0);
    EXPECT_EQ(Ids(room->itemDataList), (std::vector<uint32_t>{21012, 23011, 22011}));
    // Each lies as a pickup thrown from the hero.
    for (const auto& item : room->itemDataList) {
        const Tamble::ItemBase* pickup = Tamble::ItemBase::Of(item.get());
        ASSERT_TRUE(pickup) << item->tableID();
        EXPECT_LT(glm::distance(item->pos, glm::vec3(3, 0, -2)), 4.f) << item->tableID();
    }
    EXPECT_EQ(hero->weapon->tableID(), 21001u);
    EXPECT_EQ(hero->weaponGOList.size(), 1u);
    EXPECT_EQ(hero->GetComponentsInChildren<framework::WeaponInfo>(true).size(), 0u);
    EXPECT_TRUE(SkillBase::skillDic().count("skill_jian_tuci"));
    EXPECT_FALSE(SkillBase::skillDic().count("skill_dajian_zhendi"));
}

// A bomb the hero lights, by the bomb action or by a skill that lights one at its caster, is a bomb
// of the room's template, lit a fifth of a second in, at the hero, with the hero as its creator.
TEST_F(HeroFixture, TheBombActionAndABombSkillLightABombAtTheHeroAFifthOfASecondIn) {
    struct Case {
        const char* label;
        std::function<void(Hero*)> start;
    };
    const Case cases[] = {
        {"the bomb action",
         [](Hero* hero) {
             auto* psm = hero->PsmNoAdd();
             ASSERT_TRUE(psm->TryBomb());
             EXPECT_EQ(psm->CurStateType(), PlayerState::Bomb);
         }},
        {"a bomb skill",
         [](Hero* hero) {
             auto* go = engine::GameObject::Create("B");
             go->transform()->SetParent(hero->transform(), false);
             auto* info = go->AddComponent<framework::SkillInfo>();
             go->AddComponent<Tamble::SkillCreateBomb>()->shootDelay = 0.2f;
             info->BeginSkill();
         }},
    };
    Hero* hero = Spawn(21012, Tamble::HeroData::DEFAULT_HERO_ID, {2, 0, 3});
    // Loaded once beforehand, the template answers inside the call, so the bomb stands in the frame it is
    // lit.
    bool cached = false;
    Tamble::LoadCreatureTemplate("scene_item", "Bomb", [&](auto tpl) { cached = tpl != nullptr; });
    ASSERT_GT(RunUntil([&] { return cached; }, 100), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        hero->PsmNoAdd()->ResetStateToIdle();
        c.start(hero);
        Frames(7);  // 0.175 s
        EXPECT_FALSE(engine::GameObject::Find("Bomb(Clone)"));
        Frames(2);
        engine::GameObject* go = engine::GameObject::Find("Bomb(Clone)");
        ASSERT_TRUE(go);
        auto* bomb = go->GetComponent<Tamble::BombAvatar>();
        ASSERT_TRUE(bomb);
        EXPECT_EQ(bomb->creatorRef.get(), hero);
        EXPECT_NEAR(go->transform()->position().x, 2.f, 1e-3f);
        EXPECT_NEAR(go->transform()->position().z, 3.f, 1e-3f);
        engine::DestroyImmediate(go);
    }
}

}  // namespace
}  // namespace hero_test
