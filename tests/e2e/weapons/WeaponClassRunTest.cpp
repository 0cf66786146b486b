// Each weapon class played in the first room of a real run with scripted keys: the sword's dodge and
// heavy attack, the great sword's charge held for a time, the staff's magic ball charged by the fourth
// normal attack on a slime and exploding when it comes back.
#include <memory>
#include <string>
#include <vector>

#include "app/CharLevelData.h"
#include "dungeon/Room.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "framework/avatar/HitBox.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillInfo.h"
#include "framework/core/CoroutineManager.h"
#include "hero/Hero.h"
#include "hero/HeroController_DaJian.h"
#include "hero/HeroController_FaZhang.h"
#include "hero/HeroController_Jian.h"
#include "hero/HeroData.h"
#include "hero/SkillBase.h"
#include "hero/SkillMagicBall.h"
#include "items/ItemBase.h"
#include "items/ItemData.h"
#include "monsters/Monster.h"
#include "monsters/MonsterData.h"
#include "monsters/Pet.h"
#include "table.pb.h"
#include "tests/e2e/walk/WalkFixture.h"

namespace walk {
namespace {

using engine::KeyCode;
using framework::PlayerState;

constexpr uint32_t kSword = 21012, kStaff = 22011, kGreatSword = 23011, kSlime = 100010;

class WeaponRun : public WalkFixture {
protected:
    // Into the first room with `weaponId` in hand and the talent `nodes` owned before its controller
    // is made (controllers read their talents once, when they are created).
    template <class Controller>
    void Enter(uint32_t weaponId, std::vector<int> nodes) {
        BootToTitle();
        StartFirstRun();
        // The run's own weapon first, so that the change below is the last one.
        ASSERT_GT(RunUntil([] { return InDungeon() && Game::current()->curRoom() && Settled(); }, 300), 0);
        for (int id : nodes) {
            auto node = std::make_shared<AttrNodeData>(id, 1);
            node->RefreshLevTable();
            Game::current()->UnlockAttrNode(node);
        }
        const engine::Ref<HeroControllerBase> before(HeroControllerBase::instance.get());
        Game::curHeroData()->set_weaponData(std::make_shared<ItemData>(weaponId, glm::vec3(0.f)));
        ASSERT_GT(RunUntil(
                      [&before] {
                          return !before && dynamic_cast<Controller*>(HeroControllerBase::instance.get()) &&
                                 Settled();
                      },
                      300),
                  0)
            << "the weapon never came into the hand";
        // The weapon put down lies beside the hero; J would take it up again and change back.
        Frames(40);
        for (const auto& item :
             std::vector<std::shared_ptr<ItemData>>(Game::current()->curRoom()->itemDataList)) {
            if (!item->iTbl() || item->iTbl()->item_type() != Table::ITEM_TYPE_WEAPON) continue;
            if (ItemBase* pickup = ItemBase::Of(item.get())) engine::Destroy(pickup->gameObject());
            Room::RemoveItem(item);
        }
        // The start room's waiting pet stands aside: a swing that lands on it pauses the swing.
        for (engine::GameObject* go : engine::GameObject::AllObjects())
            if (go->GetComponent<Tamble::Pet>())
                go->transform()->SetPosition(Tamble::Hero::instance->transform()->position() +
                                             glm::vec3(0.f, 0.f, 4.f));
        Frames(1);
        hero = Tamble::Hero::instance.get();
        psm = hero->PsmNoAdd();
        psm->onChangeState.Add(this, "skills", [this](framework::PlayerStateManager* m, PlayerState s) {
            if (s == PlayerState::Skill && m->skillCur())
                started.push_back(m->skillCur()->gameObject()->name);
        });
        ASSERT_GT(RunUntil([this] { return psm->CurStateType() == PlayerState::Idle; }, 100), 0);
    }
    // The hero holds a loaded weapon: its controller and its four attacks are in.
    static bool Settled() {
        Tamble::Hero* h = Tamble::Hero::instance.get();
        return h && h->modelGO && !h->loadingWeapon && HeroControllerBase::instance && h->PsmNoAdd() &&
               h->PsmNoAdd()->attckList.size() == 4 && Loaded("S_fuhuo");
    }
    static bool Loaded(const std::string& skill) {
        auto it = SkillBase::skillDic().find(skill);
        return it != SkillBase::skillDic().end() && it->second && it->second->skillInfo;
    }
    static void Press(KeyCode k) { engine::ScriptedInput::PressKey(k); }
    static void Release(KeyCode k) { engine::ScriptedInput::ReleaseKey(k); }
    static void Tap(KeyCode k) {
        Press(k);
        Frames(1);
        Release(k);
        Frames(1);
    }
    bool Idle() const { return psm->CurStateType() == PlayerState::Idle; }

    Tamble::Hero* hero = nullptr;
    framework::PlayerStateManager* psm = nullptr;
    std::vector<std::string> started;
    struct Charge {
        int index;
        bool exploded;
    };
    std::vector<Charge> charges;  // the ball's phase at each first hit of "A_04"
};

TEST_F(WeaponRun, TheSwordsDodgeThenKCastsTheQuickHeavyAttackWithItsTalent) {
    ASSERT_NO_FATAL_FAILURE(Enter<Tamble::HeroController_Jian>(kSword, {311}));
    Tap(KeyCode::LeftShift);
    ASSERT_EQ(psm->CurStateType(), PlayerState::Dodge);
    Tap(KeyCode::K);
    EXPECT_EQ(started, std::vector<std::string>{"D_kuaisu"});
    ASSERT_GT(RunUntil([this] { return Idle(); }, 200), 0);
    // Out of a plain stand the same key is the ordinary heavy attack.
    Tap(KeyCode::K);
    EXPECT_EQ(started, (std::vector<std::string>{"D_kuaisu", "D"}));
}

TEST_F(WeaponRun, TheGreatSwordsChargeHeldHalfASecondOrPastSixtyPercentReleasesItsStep) {
    ASSERT_NO_FATAL_FAILURE(Enter<Tamble::HeroController_DaJian>(kGreatSword, {421}));
    struct Hold {
        float seconds;
        const char* release;
    };
    for (const Hold& h : {Hold{0.5f, "D_3_2"}, Hold{0.7f, "D_3_3"}}) {
        started.clear();
        const float from = engine::Time::time();
        Press(KeyCode::K);
        ASSERT_GT(RunUntil([&] { return engine::Time::time() - from >= h.seconds - 1e-4f; }, 100), 0);
        Release(KeyCode::K);
        ASSERT_GT(RunUntil([&] { return started.size() == 3; }, 40), 0) << ::testing::PrintToString(started);
        EXPECT_EQ(started, (std::vector<std::string>{"D_1", "D_2", h.release})) << h.seconds;
        ASSERT_GT(RunUntil([this] { return Idle(); }, 200), 0);
        Frames(10);  // stamina for the next "D_1"
    }
}

TEST_F(WeaponRun, TheStaffsBallChargesOnFourthAttacksAndExplodesOnItsReturn) {
    ASSERT_NO_FATAL_FAILURE(Enter<Tamble::HeroController_FaZhang>(kStaff, {}));
    ASSERT_TRUE(Loaded("D") && Loaded("A_04"));
    engine::Ref<Tamble::HeroController_FaZhang> staff(
        dynamic_cast<Tamble::HeroController_FaZhang*>(HeroControllerBase::instance.get()));
    ASSERT_TRUE(staff);
    engine::Ref<Tamble::SkillMagicBall> ball(
        SkillBase::skillDic().at("D")->skillInfoGO->GetComponent<Tamble::SkillMagicBall>());
    ASSERT_TRUE(ball);

    // A sturdy slime that stands still just ahead of the hero.
    Room* room = Game::current()->curRoom();
    const size_t before = room->enemyDataList.size();
    const float ahead = hero->lookAt() > 0.f ? 1.f : -1.f;
    const glm::vec3 spot = hero->transform()->position() + glm::vec3(1.2f * ahead, 0.f, 0.f);
    auto load = std::make_shared<framework::CorTask>(room->LoadMonster(kSlime, 1, spot), true);
    ASSERT_GT(RunUntil([&] { return room->enemyDataList.size() == before + 1; }, 200), 0);
    MonsterData* slime = room->enemyDataList.back();
    engine::Ref<Monster> body(dynamic_cast<Monster*>(slime->LiveAvatar()));
    ASSERT_TRUE(body);
    slime->hp->SetBase(100000);
    slime->hp->SetCurrent(100000);
    auto holdStill = [&] {
        body->SetAIRunning(false);
        body->transform()->SetPosition(spot);
    };
    holdStill();
    Frames(2);

    Tap(KeyCode::K);
    ASSERT_EQ(started, std::vector<std::string>{"D"});
    ASSERT_EQ(staff->m_AliveMagicBalls.size(), 1u);
    ASSERT_GT(RunUntil([&] { return ball->Out(); }, 40), 0) << "never thrown";
    ASSERT_GT(RunUntil([this] { return Idle(); }, 100), 0);
    EXPECT_EQ(ball->index, 0);
    EXPECT_EQ(ball->level, 1) << "no talent 221";

    // Four-step chains at the slime while the ball is out. Each first hit of "A_04" charges it, up to
    // its level of 1; the ball's own handler came first (it subscribed at the throw), so each hit sees
    // the phase it left.
    psm->onHitTarget.Add(this, "a04",
                         [this, ball](framework::PlayerStateManager*, framework::HitBoxGroup* g) {
                             framework::HitBox* box = g ? g->groupBox.get() : nullptr;
                             if (ball && box && box->skillInfo &&
                                 box->skillInfo->gameObject()->name == "A_04" && g->HurtAvatarCount() == 1)
                                 charges.push_back({ball->index, ball->explode});
                         });
    for (int press = 0; press < 200 && charges.size() < 4 && ball; ++press) {
        holdStill();
        Tap(KeyCode::J);
        Frames(4);
    }
    psm->onHitTarget.Remove(this, "a04");
    ASSERT_TRUE(ball) << "the staff's skills were reloaded";
    ASSERT_EQ(charges.size(), 4u) << "the chains did not reach the slime four times";
    for (size_t i = 0; i < charges.size(); ++i) EXPECT_EQ(charges[i].index, 1) << "fourth attack " << i + 1;
    for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(charges[i].exploded) << "fourth attack " << i + 1;
    EXPECT_FLOAT_EQ(ball->scale, 1.f);

    ASSERT_GT(RunUntil([&] { return ball->explode; }, 400), 0) << "it never came back";
    ASSERT_TRUE(ball->explodeCol);
    EXPECT_TRUE(staff->m_AliveMagicBalls.empty());
    ASSERT_GT(RunUntil([this] { return Idle(); }, 100), 0);
    started.clear();
    Tap(KeyCode::K);
    EXPECT_EQ(started, std::vector<std::string>{"D"}) << "the heavy key throws again";
}

}  // namespace
}  // namespace walk
