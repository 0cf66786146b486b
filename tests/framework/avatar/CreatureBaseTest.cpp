/*
 * Checks the state a creature carries from its creation on: its place in the static list, its body
 * and model, its counters, death event, layer, tints, after-images and shadow. MakeCreature builds
 * the object, a setter or a number of fixed 0.025 s frames changes it, and the test reads the
 * result back. The two tests at the end use no fixture, so they reset the engine or the resource
 * cache themselves before and after.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Layers.h"
#include "engine/render/Material.h"
#include "framework/avatar/AvatarAttribute.h"
#include "framework/avatar/AvatarResourceBase.h"
#include "framework/avatar/GameLayers.h"
#include "framework/avatar/Shadow.h"
#include "tests/framework/avatar/CreatureFixture.h"

using namespace framework;
using creature_test::CreatureTest;

namespace {

class CreatureBaseTest : public CreatureTest {};

// Turns the static list into plain pointers in the same order, leaving out references whose
// creature is gone, so tests can compare it with an exact list.
std::vector<AvatarBase*> Listed() {
    std::vector<AvatarBase*> out;
    for (auto& r : AvatarBase::avatarList)
        if (r) out.push_back(r.get());
    return out;
}

TEST_F(CreatureBaseTest, EnabledCreaturesAreListedAndLeaveWhenDisabledOrDestroyed) {
    AvatarBase* a = MakeCreature("A");
    AvatarBase* b = MakeCreature("B");
    EXPECT_EQ(Listed(), (std::vector<AvatarBase*>{a, b}));
    a->gameObject()->SetActive(false);
    EXPECT_EQ(Listed(), (std::vector<AvatarBase*>{b}));
    a->gameObject()->SetActive(true);
    // A creature that is enabled again joins at the end and does not get its old place back.
    EXPECT_EQ(Listed(), (std::vector<AvatarBase*>{b, a}));
    engine::Destroy(b->gameObject());
    Frames(1);
    EXPECT_EQ(Listed(), (std::vector<AvatarBase*>{a}));
}

TEST_F(CreatureBaseTest, CreationGivesARotationFrozenDynamicBodyAHurtVolumeAndTheModel) {
    AvatarBase* a = MakeCreature();
    ASSERT_NE(a->rig(), nullptr);
    EXPECT_FALSE(a->rig()->isKinematic);
    EXPECT_TRUE(a->rig()->freezeRotation());
    ASSERT_NE(a->HurtCollider(), nullptr);
    // The cast checks the actual shape of the hurt volume, which the base collider pointer does
    // not tell.
    EXPECT_NE(dynamic_cast<engine::CapsuleCollider*>(a->HurtCollider()), nullptr);
    ASSERT_NE(a->CurModel(), nullptr);
    EXPECT_EQ(a->CurModel()->gameObject()->name, "Model");
    // The creature and its state machine must refer to the same model.
    EXPECT_EQ(a->PsmNoAdd()->CurModel(), a->CurModel());
}

TEST_F(CreatureBaseTest, InvulnerabilityCountersAreCountsThatNeverGoNegative) {
    AvatarBase* a = MakeCreature();
    a->SetGodFrontNumber(1);
    a->SetGodFrontNumber(1);
    // Two raises and one lowering leave 1. A plain flag would already be off here and would end
    // the protection of the source that is still active.
    a->SetGodFrontNumber(-1);
    EXPECT_TRUE(a->godFront());  // two sources, one ended
    a->SetGodFrontNumber(-1);
    EXPECT_FALSE(a->godFront());
    // Lowerings without a raise (a controller destroyed twice) leave the next raise in force.
    a->SetGodBackNumber(-1);
    // Both lowerings stop at 0, so the single raise below gives 1. Without that floor the count
    // would go from -2 to -1 and the raise would have no effect.
    a->SetGodBackNumber(-1);
    EXPECT_FALSE(a->godBack());
    a->SetGodBackNumber(1);
    EXPECT_TRUE(a->godBack());
}

TEST_F(CreatureBaseTest, DeathIsRaisedOnceForEachChangeFromAliveToDead) {
    AvatarBase* a = MakeCreature();
    int deaths = 0;
    // The handler sees the creature as dead already, so the state has to be written before the
    // event is raised.
    a->onAvatarDead.Add(this, "count", [&](AvatarBase* who) {
        EXPECT_EQ(who, a);
        EXPECT_TRUE(who->Dead());
        ++deaths;
    });
    a->SetDead(true);
    // Writing the same value again raises nothing; only the revival below makes a second death
    // possible.
    a->SetDead(true);
    EXPECT_EQ(deaths, 1);
    // Death also moves the state machine, with no frame needed in between.
    EXPECT_EQ(a->PsmNoAdd()->CurStateType(), PlayerState::Die);
    a->SetDead(false);  // revive
    EXPECT_FALSE(a->Dead());
    a->SetDead(true);
    EXPECT_EQ(deaths, 2);
}

TEST_F(CreatureBaseTest, WritingTheMoveTypeAppliesItsLayerEvenWhenUnchanged) {
    AvatarBase* a = MakeCreature();
    const int walk = engine::Layers::NameToLayer(GameLayers::kAvatar);
    const int fly = engine::Layers::NameToLayer(GameLayers::kAvatarFly);
    // A layer name that is not registered would give a negative index, and the comparisons below
    // would then say nothing about the layers.
    ASSERT_GE(walk, 0);
    ASSERT_GE(fly, 0);
    EXPECT_EQ(a->gameObject()->layer, walk);
    a->SetMoveType(MoveType::Fly);
    EXPECT_EQ(a->gameObject()->layer, fly);
    a->gameObject()->layer = 0;  // something else moved it
    // The setter must not return early when the type is unchanged, or the layer overwritten above
    // would stay wrong.
    a->SetMoveType(MoveType::Fly);
    EXPECT_EQ(a->gameObject()->layer, fly);
    a->SetMoveType(MoveType::Walk);
    EXPECT_EQ(a->gameObject()->layer, walk);
}

TEST_F(CreatureBaseTest, HurtProtectionLastsItsTime) {
    AvatarBase* a = MakeCreature();
    a->protectTime = 0.5f;
    a->BeginHurtProtecting();
    EXPECT_TRUE(a->isProtecting());
    // 0.5 s is 20 steps. The checks sit at 19 (0.475 s) and 21 (0.525 s), because at exactly 20
    // the rounding of the summed steps could decide the result.
    Frames(19);
    EXPECT_TRUE(a->isProtecting());
    Frames(2);
    EXPECT_FALSE(a->isProtecting());
}

TEST_F(CreatureBaseTest, ModelTintStackShowsTheNewestColourAndTintsEndIndependently) {
    AvatarBase* a = MakeCreature();
    Model* m = a->CurModel();
    auto* r = m->GetComponentInChildren<engine::Renderer>();
    // The fallback colour of nines is returned when the property is not set, so a missing value
    // cannot pass for one of the expected colours.
    auto addColor = [r] { return r->propertyBlock().GetColor("_AddColor", engine::Color(9, 9, 9, 9)); };
    const engine::Color A(1, 0, 0, 1), B(0, 0, 1, 1);
    m->PushColor(A);
    m->PushColor(B);
    EXPECT_EQ(addColor(), B);
    // The older tint is taken from below the newer one, so the visible colour stays.
    m->RemoveColor(A);
    EXPECT_EQ(addColor(), B);
    m->RemoveColor(A);  // already gone: nothing changes
    EXPECT_EQ(addColor(), B);
    m->RemoveColor(B);
    // Four zeros and not the nines of the fallback: removing the last tint writes a neutral colour
    // instead of leaving the property unset.
    EXPECT_EQ(addColor(), engine::Color(0, 0, 0, 0));
}

TEST_F(CreatureBaseTest, AfterImagesCopyTheModelWithoutItsAnimatorAndFadeOut) {
    AvatarBase* a = MakeCreature();
    engine::GameObject* copy = a->MakeAfterImage(engine::Color(0, 1, 1, 0.5f), 0.2f, 0.1f);
    ASSERT_NE(copy, nullptr);
    // The reference can tell later that the copy was destroyed, which the raw pointer cannot.
    engine::Ref<engine::GameObject> ref(copy);
    EXPECT_EQ(copy->GetComponentInChildren<engine::Animator>(true), nullptr);
    EXPECT_EQ(copy->GetComponentInChildren<Model>(true), nullptr);
    ASSERT_NE(copy->GetComponentInChildren<engine::Renderer>(true), nullptr);
    EXPECT_EQ(a->afterImages().size(), 1u);
    // The 0.2 s of holding and fading take 8 steps, so 4 are to spare before the copy and its list
    // entry must be gone.
    Frames(12);  // 0.3 s: held 0.1, faded 0.1
    EXPECT_FALSE(ref);
    EXPECT_TRUE(a->afterImages().empty());
}

TEST_F(CreatureBaseTest, ShadowFollowsOnTheGroundAndGoesWithItsCreature) {
    // The position is chosen so that mistakes show: a shadow left at the origin fails in x and z,
    // and one that copies the creature's height of 1 fails the check on y.
    AvatarBase* a = MakeCreature("Walker", {2, 1, 3});
    a->AddShadow("NoSuchBone", 1.5f);  // a missing bone shades the creature itself
    auto* shadow = a->GetComponent<Shadow>();
    ASSERT_NE(shadow, nullptr);
    engine::Ref<engine::GameObject> blob(shadow->shadowObject());
    ASSERT_TRUE(blob);
    Frames(1);
    glm::vec3 p = blob->transform()->position();
    EXPECT_NEAR(p.x, a->transform()->position().x, 1e-4f);
    EXPECT_NEAR(p.z, a->transform()->position().z, 1e-4f);
    EXPECT_LT(p.y, 0.1f);
    a->RemoveShadow();
    Frames(1);
    EXPECT_FALSE(blob);
}

TEST(AvatarAttributeTest, InvalidBlockAnswersNeutralValuesWhateverIsStored) {
    engine::Engine::Instance().Reset();
    auto* attr = engine::GameObject::Create("A")->AddComponent<AvatarAttribute>();
    attr->SetSkillCD(0.5f);
    attr->SetXpAdd(10.f);
    attr->SetDamageAdd(3.f);
    attr->SetStoicCount(2);
    attr->SetSlientCount(1);
    attr->SetHpAdd(2.f);
    // These two reads show that stored values come through while the block is valid, so the
    // neutral answers below are due to the flag alone.
    EXPECT_FLOAT_EQ(attr->SkillCD(), 0.5f);
    EXPECT_TRUE(attr->BStoic());
    attr->Valid = false;
    struct Case {
        const char* name;
        float got, neutral;
    };
    // The stored values all differ from the neutral ones, for example 10 against 200 for XpAdd, so
    // a getter that ignored the flag would fail.
    for (const Case& c : {Case{"SkillCD", attr->SkillCD(), 1.f}, Case{"XpAdd", attr->XpAdd(), 200.f},
                          Case{"DamageAdd", attr->DamageAdd(), 1.f}, Case{"HpAdd", attr->HpAdd(), 1.f},
                          Case{"StoicCount", float(attr->StoicCount()), 0.f},
                          Case{"SlientCount", float(attr->SlientCount()), 0.f}})
        EXPECT_FLOAT_EQ(c.got, c.neutral) << c.name;
    EXPECT_FALSE(attr->BStoic());
    EXPECT_FALSE(attr->Slient());
    // Not gated: the speed factor, never below 0.
    attr->SpeedScanl = 0.5f;
    // The two factors are added: 0.5 - 2 gives -1.5, which is raised to 0, and 0.5 + 0.25 gives
    // 0.75.
    attr->ArtifactSpeedScale = -2.f;
    EXPECT_FLOAT_EQ(attr->AvatarAttributeSpeedScanl(), 0.f);
    attr->ArtifactSpeedScale = 0.25f;
    EXPECT_FLOAT_EQ(attr->AvatarAttributeSpeedScanl(), 0.75f);
    attr->SetFreezeCount(attr->FreezeCount() - 1);
    EXPECT_EQ(attr->FreezeCount(), 0);
    engine::Engine::Instance().Reset();
}

TEST(AvatarResourceBaseTest, ASecondClipUnderACachedNameIsIgnored) {
    // The cache is static, so clips left by another test could already hold this name.
    AvatarResourceBase::ClearAll();
    auto first = std::make_shared<engine::AudioClip>();
    auto second = std::make_shared<engine::AudioClip>();
    EXPECT_FALSE(AvatarResourceBase::ClipLoaded("hit"));
    AvatarResourceBase::AddClip("hit", first);
    // The first clip stays, so whoever already fetched it and later callers share one object.
    AvatarResourceBase::AddClip("hit", second);  // overlapping preloads
    EXPECT_TRUE(AvatarResourceBase::ClipLoaded("hit"));
    EXPECT_EQ(AvatarResourceBase::GetClip("hit"), first);
    EXPECT_EQ(AvatarResourceBase::FindShader("Unlit/Color"), AvatarResourceBase::FindShader("Unlit/Color"));
    AvatarResourceBase::ClearAll();
    EXPECT_FALSE(AvatarResourceBase::ClipLoaded("hit"));
}

}  // namespace
