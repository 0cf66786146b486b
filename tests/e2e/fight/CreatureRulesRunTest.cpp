// Creature rules in a real run, on the monsters of the first fighting room.
#include "dungeon/Chapter.h"
#include "dungeon/Gate.h"
#include "dungeon/Room.h"
#include "engine/bt/BehaviorTree.h"
#include "engine/core/Bounds.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "framework/avatar/AvatarAttribute.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/HitBox.h"
#include "framework/avatar/MPBUtil.h"
#include "framework/avatar/Model.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/core/CoroutineManager.h"
#include "hero/Hero.h"
#include "hero/HeroData.h"
#include "items/ItemData.h"
#include "monsters/CheckWallAvatar.h"
#include "monsters/MonsterData.h"
#include "monsters/MovementTasks.h"
#include "monsters/Pet.h"
#include "tests/e2e/FloorRooms.h"
#include "tests/e2e/fight/FightRoom.h"

namespace walk {
namespace {

using framework::AvatarAttribute;
using framework::AvatarBase;

// The colour added over the model's renderers, as the shader reads it.
engine::Color AddedColour(framework::Model& model) {
    for (engine::Renderer* r : model.GetComponentsInChildren<engine::Renderer>(true))
        return framework::MPBUtil::MPBGetColor(r, "_AddColor", engine::Color(0, 0, 0, 0));
    return engine::Color(0, 0, 0, 0);
}

TEST_F(FightRoom, ASlowTintsTheCreatureWhileItLastsAndUnderAHurtFlash) {
    AvatarBase* monster = FirstMonster();
    ASSERT_TRUE(monster && monster->attribute() && monster->CurModel());
    AvatarAttribute& attr = *monster->attribute();
    framework::Model& model = *monster->CurModel();
    ASSERT_NE(AddedColour(model), AvatarAttribute::kSlowTint);

    attr.SetSpeedDeInfo({0.5f, 1.f});
    Frames(1);
    EXPECT_TRUE(attr.IsSpeedDebuff());
    EXPECT_EQ(AddedColour(model), AvatarAttribute::kSlowTint) << "no effect on the slowed creature";
    // A hurt flash shows over it and gives it back when it ends.
    const engine::Color flash(1, 0, 0, 1);
    model.PushColor(flash);
    EXPECT_EQ(AddedColour(model), flash);
    model.RemoveColor(flash);
    EXPECT_EQ(AddedColour(model), AvatarAttribute::kSlowTint);
    // A second slow replaces the first without a second tint to clear.
    Frames(20);
    attr.SetSpeedDeInfo({0.5f, 1.f});
    Frames(30);
    EXPECT_TRUE(attr.IsSpeedDebuff()) << "the replacing slow runs its own second";
    ASSERT_GT(RunUntil([&] { return !attr.IsSpeedDebuff(); }, 40), 0);
    EXPECT_EQ(AddedColour(model), engine::Color(0, 0, 0, 0)) << "the tint outlived the slow";
    EXPECT_TRUE(model.tintStack().empty());
}

// The re-roll die tops the room up to its monster count. In a room that lacks none it rolls nothing
// and keeps its charge rather than spend it for nothing.
TEST_F(FightRoom, TheRerollDieKeepsItsChargeWhenTheRoomLacksNoMonster) {
    constexpr uint32_t kD10 = 41008;
    HeroData* hero = Game::curHeroData();
    ASSERT_TRUE(hero);
    hero->PickUpActive(std::make_shared<ItemData>(kD10, glm::vec3(0.f)));
    ASSERT_TRUE(hero->activeItem() && hero->activeItem()->energy);
    auto& energy = *hero->activeItem()->energy;
    Room* room = CurRoom();
    const int32_t live = room->EnemyDataCount();
    ASSERT_GE(live, room->MonsterCount());
    energy.SetCurrent(energy.Max());
    EXPECT_FALSE(hero->UseActiveItem(true));
    EXPECT_EQ(energy.Current(), energy.Max());
    Frames(40);
    EXPECT_EQ(room->EnemyDataCount(), live) << "nothing was rolled";
}

// The wall-feeling bat (a sample monster of the first chapters): a contact with a side wall while it
// feels for walls tells its tree, a wall facing along z or a contact while it does not feel changes
// nothing, and its tree answers the news with its dazed branch after its next rush.
TEST_F(FightRoom, ABatThatRunsIntoASideWallTellsItsTree) {
    constexpr uint32_t kBat = 11;
    Room* room = CurRoom();
    engine::GameObject* left = engine::GameObject::Find("wallLeft");
    engine::GameObject* top = engine::GameObject::Find("wallTop");
    ASSERT_TRUE(left && top) << "the room's walls";
    const size_t before = room->enemyDataList.size();
    auto load = std::make_shared<framework::CorTask>(room->LoadMonster(kBat, 1, glm::vec3(0.f)), true);
    ASSERT_GT(RunUntil([&] { return room->enemyDataList.size() == before + 1; }, 200), 0);
    engine::Ref<CheckWallAvatar> bat(
        dynamic_cast<CheckWallAvatar*>(room->enemyDataList.back()->LiveAvatar()));
    ASSERT_TRUE(bat) << "the bat is a wall-feeling monster";
    auto* tree = bat->GetComponent<engine::bt::BehaviorTree>();
    ASSERT_TRUE(tree);
    auto perform = [&] {
        return std::get<bool>(tree->GetVariable(CheckWallAvatar::kPerformVariable)->value);
    };
    // Just touching the wall's inner face, from the middle of the room.
    auto against = [](engine::GameObject* wall) {
        const engine::Bounds b = wall->GetComponent<engine::BoxCollider>()->bounds();
        const bool side = b.extents.x < b.extents.z;
        glm::vec3 p(0.f);
        if (side)
            p.x = b.center.x + (b.center.x < 0.f ? b.extents.x + 0.3f : -b.extents.x - 0.3f);
        else
            p.z = b.center.z + (b.center.z < 0.f ? b.extents.z + 0.3f : -b.extents.z - 0.3f);
        return p;
    };
    struct Case {
        engine::GameObject* wall;
        bool feel;
        bool told;
    };
    const Case cases[] = {{top, true, false}, {left, false, false}, {left, true, true}};
    for (const Case& c : cases) {
        bat->SetAIRunning(false);
        tree->SetVariableValue(CheckWallAvatar::kPerformVariable, engine::bt::VariableValue(false));
        PlaceAvatar(bat.get(), glm::vec3(0.f));
        Frames(5);
        bat->SetBNeedCalcReflect(c.feel);
        PlaceAvatar(bat.get(), against(c.wall));
        Frames(5);
        EXPECT_EQ(perform(), c.told) << c.wall->name << (c.feel ? " feeling" : " not feeling");
    }
    ASSERT_TRUE(perform());
    PlaceAvatar(bat.get(), glm::vec3(0.f));
    bat->SetAIRunning(true);
    framework::PlayerStateManager* psm = bat->PsmNoAdd();
    EXPECT_GT(RunUntil([&] { return psm->CurStateType() == framework::PlayerState::Perform; }, 800), 0)
        << "the tree never answered";
    EXPECT_FALSE(perform()) << "the tree took the news";
}

// Hit groups know no sides: the hero's swing touches his own pet like any creature and is held by the
// hit as any hit holds it, and the pet's record takes nothing from it.
TEST_F(WalkFixture, TheHerosSwingTouchesHisOwnPetAndHoldsLikeAnyHit) {
    ASSERT_NO_FATAL_FAILURE(BootIntoFirstRunWithHero());
    // A run that has its pet (as a taken offer leaves it) brings it along into the next room the game
    // loads; a room without monsters keeps the swing to the hero and the pet.
    Game::SetPet(static_cast<int32_t>(Pet::kPetId));
    ASSERT_EQ(Pet::current(), nullptr);
    Vec quiet(-1, -1);
    Chapter* chapter = Game::current()->curChapter();
    for (int y = 0; y < chapter->roomArray->Height() && quiet == Vec(-1, -1); ++y)
        for (int x = 0; x < chapter->roomArray->Width(); ++x)
            if (auto r = (*chapter->roomArray)[Vec(x, y)];
                r && r->pos != Game::current()->curPos && r->sceneType() != Room::SCENE_TYPE_INVALID &&
                r->MonsterCount() == 0) {
                quiet = r->pos;
                break;
            }
    ASSERT_NE(quiet, Vec(-1, -1)) << "the floor has no second room without monsters";
    Gate::lastTeleportDir = framework::Direction::None();
    ASSERT_TRUE(Game::current()->ChangeRoom(quiet));
    ASSERT_GT(RunUntil([] { return InDungeon() && Pet::current() != nullptr; }, 600), 0)
        << "the pet never came";
    Frames(10);
    Pet::SetAI(false);
    Pet* pet = Pet::current();
    AvatarBase* hero = Game::curHeroData()->avatar;
    framework::PlayerStateManager* psm = hero->PsmNoAdd();
    ASSERT_TRUE(psm && pet->PsmNoAdd());
    int petHits = 0;
    bool held = false;
    psm->onHitTarget.Add(this, "test", [&](framework::PlayerStateManager* target, framework::HitBoxGroup*) {
        if (target == pet->PsmNoAdd()) ++petHits;
    });
    // The pet just in front of the hero, who faces it.
    hero->SetLookAt(1.f);
    pet->transform()->SetPosition(hero->transform()->position() + glm::vec3(0.8f, 0.f, 0.f));
    Frames(2);
    engine::ScriptedInput::PressKey(engine::KeyCode::J);
    for (int f = 0; f < 40 && !held; ++f) {
        Frames(1);
        held = held || (petHits > 0 && psm->hitPaused());
    }
    engine::ScriptedInput::ReleaseKey(engine::KeyCode::J);
    psm->onHitTarget.Remove(this, "test");
    EXPECT_GT(petHits, 0) << "the swing never touched the pet";
    EXPECT_TRUE(held) << "the hit on the pet did not hold the swing";
    Frames(40);
    ASSERT_TRUE(Pet::current());
    EXPECT_FALSE(Pet::current()->Dead());
}

}  // namespace
}  // namespace walk
