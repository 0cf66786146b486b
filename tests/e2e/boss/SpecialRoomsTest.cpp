// The hot-wax room's layers and the challenge rooms' waves in a real run of seed 111111.
#include <map>
#include <memory>
#include <vector>

#include "dungeon/Chapter.h"
#include "dungeon/RoomBossChallenge.h"
#include "dungeon/RoomChallenge.h"
#include "dungeon/RoomHotWax.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Selectable.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/gameplay/random/RoomRandom.h"
#include "framework/scene/Level.h"
#include "hero/HeroData.h"
#include "items/ItemPickups.h"
#include "monsters/HazardAvatars.h"
#include "monsters/MonsterData.h"
#include "table.pb.h"
#include "tests/e2e/FloorRooms.h"
#include "tests/e2e/walk/WalkFixture.h"
#include "ui/HotWaxUI.h"

namespace walk {
namespace {

using e2e::ItemCounts;

// Items of the room other than the gold that kills may drop (by the engine random).
size_t NonGold(const Room& room) {
    size_t n = 0;
    for (const auto& item : room.itemDataList)
        if (item && item->tableID() != 140) ++n;
    return n;
}

void KillAll(Room& room) {
    for (MonsterData* md : room.enemyDataListCopy())
        if (md && md->hp && md->hp->Current() > 0) md->hp->SetCurrent(0);
}

class SpecialRoomsTest : public WalkFixture {
protected:
    // Chapter 1 of the first run with its first normal room rebuilt as a room of kind T (chapter 1 of this
    // seed places neither kind itself), entered.
    template <class T>
    std::shared_ptr<T> EnterInChapterOne() {
        StartFirstRun();
        Game::current()->ChangeToNewChapter(1);
        if (RunUntil(InDungeon, 600) <= 0) return nullptr;
        const std::shared_ptr<Room> normal = e2e::FirstRoomOfKind(Room::SCENE_TYPE_NORMAL);
        if (!normal) return nullptr;
        const Vec at = normal->pos;
        const auto chapter = Game::current()->curChapter();
        auto room = Room::Create<T>(at, normal->roomID,
                                    Game::current()->chapterList[Game::current()->curChapterIndex]);
        (*chapter->roomArray)[at] = room;
        if (!Game::current()->ChangeRoom(at) || RunUntil(InDungeon, 600) <= 0) return nullptr;
        return room;
    }
};

constexpr int32_t kHotWax = RoomHotWax::kDamageTypeHotWax;

TEST_F(SpecialRoomsTest, HotWaxLayersPayTheirSeededAwardsAndOnlyHotWaxHurtsCount) {
    BootToTitle();
    auto room = EnterInChapterOne<RoomHotWax>();
    ASSERT_TRUE(room);
    EXPECT_TRUE(room->passed) << "passed on its first load";
    EXPECT_EQ(ItemCounts(*room)[RoomHotWax::kHotWaxId], 1) << "the puddle lies beside the centre";
    HeroData* hero = Game::curHeroData();
    // Hits of another kind, or reduced to nothing, count no layer.
    hero->afterDamage.Invoke(2, 1);
    hero->afterDamage.Invoke(0, kHotWax);
    EXPECT_EQ(room->hotWaxHurtCount, 0);
    auto* stream = framework::RoomRandom::GetTypeRoomRandom<framework::HotWaxRoomRandom>();
    ASSERT_TRUE(stream);
    const int32_t before = stream->hotWaxRandom->step;
    // The seed's weight row 1 reads 10, 80, 30: layer 1 pays its coin, layer 2 its bomb, layer 3 (30 is not
    // above 50) nothing; the listed layers take no draw from the hot-wax stream.
    const std::vector<std::map<uint32_t, int>> after = {
        {{160, 1}, {101, 1}},
        {{160, 1}, {101, 1}, {104, 1}},
        {{160, 1}, {101, 1}, {104, 1}},
    };
    for (size_t layer = 0; layer < after.size(); ++layer) {
        hero->afterDamage.Invoke(2, kHotWax);
        EXPECT_EQ(room->hotWaxHurtCount, static_cast<int32_t>(layer) + 1);
        EXPECT_EQ(ItemCounts(*room), after[layer]) << "layer " << layer + 1;
    }
    EXPECT_EQ(stream->hotWaxRandom->step, before);
    // Layer 4 is past the listed weights: one draw of the stream.
    hero->afterDamage.Invoke(2, kHotWax);
    EXPECT_EQ(stream->hotWaxRandom->step, before + 1);
    // Beyond layer 12 the count grows but nothing more is paid.
    for (int i = 5; i <= 12; ++i) hero->afterDamage.Invoke(2, kHotWax);
    const auto paid = ItemCounts(*room);
    const int32_t steps = stream->hotWaxRandom->step;
    hero->afterDamage.Invoke(2, kHotWax);
    EXPECT_EQ(room->hotWaxHurtCount, 13);
    EXPECT_EQ(ItemCounts(*room), paid);
    EXPECT_EQ(stream->hotWaxRandom->step, steps);
    EXPECT_TRUE(room->showMapOnLoaded());
    // Leaving drops the hook: a hurt elsewhere counts nothing here.
    Game::current()->ChangeRoom(Game::current()->curChapter()->startRoom()->pos);
    ASSERT_GT(RunUntil(InDungeon, 600), 0);
    hero->afterDamage.Invoke(2, kHotWax);
    EXPECT_EQ(room->hotWaxHurtCount, 13);
}

// A generated room's tentacle finds its model child and so its skills' bundle: the level resolves
// the reference from its own root.
TEST_F(SpecialRoomsTest, AGeneratedRoomsTentacleHasItsModelAndLoadsItsSkills) {
    BootToTitle();
    StartFirstRun();
    TentacleAvatar* tentacle = nullptr;
    for (int chapter = 2; chapter <= 7 && !tentacle; ++chapter) {
        Game::current()->ChangeToNewChapter(chapter);
        ASSERT_GT(RunUntil(InDungeon, 600), 0);
        for (const Vec at : e2e::PosOfRooms(Room::SCENE_TYPE_NORMAL)) {
            ASSERT_TRUE(Game::current()->ChangeRoom(at));
            ASSERT_GT(RunUntil(InDungeon, 600), 0);
            for (engine::GameObject* go : engine::GameObject::AllObjects())
                if (auto* t = go && go->activeInHierarchy() ? go->GetComponent<TentacleAvatar>() : nullptr)
                    tentacle = t;
            if (tentacle) break;
        }
    }
    ASSERT_TRUE(tentacle) << "no generated room of chapters 2 to 7 has a tentacle";
    EXPECT_EQ(tentacle->modelTemplateName(), "m_tentacle");
    engine::Ref<TentacleAvatar> alive(tentacle);
    EXPECT_GT(RunUntil([&alive] { return !alive || alive->allSkillLoaded(); }, 200), 0);
    ASSERT_TRUE(alive);
    EXPECT_TRUE(alive->allSkillLoaded()) << "the tentacle's skills never loaded";
}

// The puddle is the packaged hot-wax model: its "HitBox" becomes the hazard, which hurts the hero who
// stands in it with the hot-wax kind, and the room counts the hurt.
TEST_F(SpecialRoomsTest, ThePuddleHurtsTheHeroStandingInItAndTheRoomCountsIt) {
    BootToTitle();
    auto room = EnterInChapterOne<RoomHotWax>();
    ASSERT_TRUE(room);
    ItemHotWax* wax = nullptr;
    for (const auto& item : room->itemDataList)
        if (item && item->tableID() == RoomHotWax::kHotWaxId) wax = dynamic_cast<ItemHotWax*>(ItemBase::Of(item.get()));
    ASSERT_TRUE(wax);
    ASSERT_GT(RunUntil([wax] { return wax->hitBox.get() != nullptr; }, 100), 0) << "the model HotWaxGo never came";
    ASSERT_TRUE(wax->hitBox->GetComponent<HotWaxAvatar>());
    framework::AvatarBase* body = framework::AvatarBase::mainAvatar.get();
    ASSERT_TRUE(body);
    const glm::vec3 at = wax->transform()->position();
    body->transform()->SetPosition(glm::vec3(at.x, body->transform()->position().y, at.z));
    ASSERT_GT(RunUntil([&room] { return room->hotWaxHurtCount > 0; }, 200), 0) << "the puddle never hurt";
}

TEST_F(SpecialRoomsTest, TheHotWaxGaugeStandsAtTheRoomsOffsetAndFillsByTwelfths) {
    BootToTitle();
    auto room = EnterInChapterOne<RoomHotWax>();
    ASSERT_TRUE(room);
    HotWaxUI* gauge = HotWaxUI::Instance();
    ASSERT_TRUE(gauge && gauge->slider && gauge->wdj);
    EXPECT_TRUE(gauge->IsVisible()) << "the room shows its gauge";
    EXPECT_FLOAT_EQ(gauge->slider->value(), 0.f);
    const glm::vec3 at = framework::Level::Instance->centerPos() + RoomHotWax::m_HotWaxOffset;
    const glm::vec3 stands = gauge->wdj->transform()->position();
    EXPECT_NEAR(stands.x, at.x, 1e-4f);
    EXPECT_NEAR(stands.y, at.y, 1e-4f);
    EXPECT_NEAR(stands.z, at.z, 1e-4f);
    HeroData* hero = Game::curHeroData();
    const std::vector<std::pair<int32_t, float>> hurts = {{1, 1.f / 12}, {3, 4.f / 12}, {8, 1.f}, {2, 1.f}};
    for (auto [count, fill] : hurts) {
        for (int i = 0; i < count; ++i) hero->afterDamage.Invoke(2, kHotWax);
        EXPECT_FLOAT_EQ(gauge->slider->value(), fill) << room->hotWaxHurtCount << " hurts";
    }
}

TEST_F(SpecialRoomsTest, AChallengeStartsOnAPickUpRunsItsWavesAndPaysOnce) {
    BootToTitle();
    auto room = EnterInChapterOne<RoomChallenge>();
    ASSERT_TRUE(room);
    ASSERT_EQ(room->sTbl()->monster_list_size(), 1);
    ASSERT_EQ(room->sTbl()->monster_list2_size(), 1);
    EXPECT_FALSE(room->bTrigger);
    EXPECT_TRUE(room->IsGateShowed()) << "open until the prize is taken";
    EXPECT_TRUE(room->enemyDataList.empty());
    const size_t prize = NonGold(*room);
    EXPECT_EQ(prize, 1u) << "the row's one item placeholder";
    room->PickUpItem();
    EXPECT_TRUE(room->bTrigger);
    EXPECT_FALSE(room->IsGateShowed());
    // The three waves of the row, one after the other.
    const std::vector<int> waves = {static_cast<int>(room->sTbl()->monster_list(0).count()),
                                    static_cast<int>(room->sTbl()->monster_list2(0).count()),
                                    static_cast<int>(room->sTbl()->monster_list3(0).count())};
    for (size_t w = 0; w < waves.size(); ++w) {
        EXPECT_EQ(room->curMonsterListIdx, static_cast<int32_t>(w));
        EXPECT_FALSE(room->passed) << "wave " << w;
        ASSERT_GT(RunUntil([&] { return static_cast<int>(room->enemyDataList.size()) == waves[w]; }, 200), 0);
        EXPECT_EQ(room->MonsterCount(), waves[w]);
        Frames(2);
        KillAll(*room);
    }
    EXPECT_TRUE(room->passed) << "after the last wave the room passes";
    EXPECT_TRUE(room->IsGateShowed());
    EXPECT_EQ(NonGold(*room), prize + 1) << "the pass pays one consumable";
    // Taken again after the pass: nothing starts.
    room->PickUpItem();
    Frames(20);
    EXPECT_TRUE(room->enemyDataList.empty());
    EXPECT_EQ(NonGold(*room), prize + 1);
}

TEST_F(SpecialRoomsTest, AChallengeLeftMidFightStartsAgainFromTheFirstWave) {
    BootToTitle();
    auto room = EnterInChapterOne<RoomChallenge>();
    ASSERT_TRUE(room);
    const Vec pos = room->pos;
    room->PickUpItem();
    const int wave0 = static_cast<int>(room->sTbl()->monster_list(0).count());
    ASSERT_GT(RunUntil([&] { return static_cast<int>(room->enemyDataList.size()) == wave0; }, 200), 0);
    KillAll(*room);
    ASSERT_EQ(room->curMonsterListIdx, 1);
    Frames(5);
    ASSERT_TRUE(Game::current()->ChangeRoom(Game::current()->curChapter()->startRoom()->pos));
    ASSERT_GT(RunUntil(InDungeon, 600), 0);
    ASSERT_TRUE(Game::current()->ChangeRoom(pos));
    ASSERT_GT(RunUntil(InDungeon, 600), 0);
    EXPECT_EQ(room->curMonsterListIdx, 0);
    EXPECT_FALSE(room->IsGateShowed());
    EXPECT_EQ(static_cast<int>(room->enemyDataList.size()), wave0) << "fresh monsters of the first wave";
}

}  // namespace
}  // namespace walk
