// A creature's spring bones swing behind its motion and come back to rest; placing or turning the
// creature settles them at once instead of flinging them across the room.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/anim/SpringBone.h"
#include "tests/framework/avatar/CreatureFixture.h"

using namespace framework;
using creature_test::CreatureTest;

namespace {

class SpringBoneTest : public CreatureTest {
protected:
    // The creature with an antenna bone on its model, its tip half a unit up and back.
    static engine::SpringBone* MakeTailed(AvatarBase** out) {
        auto* root = engine::GameObject::Create("Tailed");
        auto* model = engine::GameObject::Create("Model");
        model->transform()->SetParent(root->transform(), false);
        model->AddComponent<framework::Model>();
        auto* tail = engine::GameObject::Create("Bip01 Tail");
        tail->transform()->SetParent(model->transform(), false);
        tail->transform()->SetLocalPosition({0.f, 1.f, 0.f});
        auto* bone = tail->AddComponent<engine::SpringBone>();
        bone->tipOffset = {0.f, 0.4f, -0.3f};
        *out = root->AddComponent<AvatarBase>();
        root->AddComponent<PlayerStateManager>();
        return bone;
    }
    static float Off(const engine::SpringBone* b) { return glm::length(b->tip() - b->PoseTip()); }
};

TEST_F(SpringBoneTest, TheTipLagsBehindAMoveAndComesBackToRest) {
    AvatarBase* a = nullptr;
    engine::SpringBone* bone = MakeTailed(&a);
    ASSERT_EQ(a->DynamicBones().size(), 1u);
    Frames(3);
    EXPECT_LT(Off(bone), 1e-4f);
    PlayerStateManager* psm = a->PsmNoAdd();
    psm->SetDir({1.f, 0.f, 0.f});
    psm->isMoving = true;
    Frames(6);
    // Still moving: the tip trails on the side it comes from.
    EXPECT_GT(Off(bone), 0.05f);
    EXPECT_LT(bone->tip().x, bone->PoseTip().x);
    psm->isMoving = false;
    Frames(80);
    EXPECT_LT(Off(bone), 1e-3f);
    EXPECT_NEAR(glm::length(bone->tip() - bone->transform()->position()), 0.5f, 1e-4f);  // keeps its length
}

TEST_F(SpringBoneTest, PlacingOrTurningTheCreatureSettlesItsBonesButAPlainJumpSwings) {
    enum class How { Place, Turn, Jump };
    struct Case {
        How how;
        bool settled;
    };
    for (const Case& c : {Case{How::Place, true}, Case{How::Turn, true}, Case{How::Jump, false}}) {
        SetUp();  // a fresh room for each case
        AvatarBase* a = nullptr;
        engine::SpringBone* bone = MakeTailed(&a);
        Frames(3);
        const glm::vec3 far(10.f, 0.f, 0.f);
        switch (c.how) {
            case How::Place:
                a->PsmNoAdd()->SetPostion(far, {1.f, 0.f, 0.f});
                break;
            case How::Turn:
                a->SetLookAt(-a->lookAt());
                break;
            case How::Jump:
                a->transform()->SetPosition(far);
                a->rig()->SetPosition(far);
                break;
        }
        Frames(1);
        if (c.settled)
            EXPECT_LT(Off(bone), 1e-3f) << static_cast<int>(c.how);
        else
            EXPECT_GT(Off(bone), 0.3f);
    }
}

}  // namespace
