/*
 * Checks four visual effect components on small models built in code: a fade that ends in removal,
 * a colour change, a blinking outline and a projector driver. Each test adds the component, sets
 * its fields, steps frames of 1/40 s and reads the values back from the material or the renderer's
 * property block. Engine references show whether an object or component has been destroyed,
 * because they turn false when it goes.
 */
#include "UiGameSupport.h"
#include "engine/render/Material.h"
#include "engine/render/Projector.h"
#include "engine/render/Renderer.h"
#include "ui/FxComponents.h"

using namespace Tamble;
using uigame::UiGameFixture;

namespace {

class FxComponentsTest : public UiGameFixture {
protected:
    // A model with a body and a shadow, each a mesh renderer of its own material.
    engine::GameObject* Model(const char* shader = "Diffuse", engine::Color body = engine::Color(1, 1, 1, 1)) {
        engine::GameObject* root = engine::GameObject::Create("Model");
        for (const char* name : {"Body", "Shadow"}) {
            engine::GameObject* part = engine::GameObject::Create(name);
            part->transform()->SetParent(root->transform(), false);
            auto* r = part->AddComponent<engine::MeshRenderer>();
            // A new material for each part keeps a colour written to the body from showing up on
            // the shadow, which the colour tests compare separately.
            r->SetSharedMaterial(std::make_shared<engine::Material>(engine::Shader::Find(shader)));
            r->material()->SetColor("_Color", body);
        }
        return root;
    }
    // Reads through the same material accessor that Model() writes to. The part has to exist, as
    // the result of Find is used directly.
    static engine::Color ColorOf(engine::GameObject* root, const char* part) {
        return root->transform()->Find(part)->gameObject()->GetComponent<engine::MeshRenderer>()->material()->GetColor(
            "_Color");
    }
};

TEST_F(FxComponentsTest, BlendDisappearFadesOnlyAfterDead) {
    engine::GameObject* m = Model();
    // The raw pointer must not be used once the fade has removed the object, so its end is
    // observed through this reference.
    engine::Ref<engine::GameObject> ref(m);
    auto* fade = m->AddComponent<BlendDisappear>();
    Frame(40);
    EXPECT_FLOAT_EQ(fade->color.a, 1.f);
    fade->Dead();
    Frame(40);  // 1 s: half faded
    EXPECT_NEAR(fade->color.a, 0.5f, 1e-4f);
    EXPECT_NEAR(ColorOf(m, "Body").a, 0.5f, 1e-4f);
    // The alpha falls by 0.5 a second. If this call restarted the fade, the object would outlive
    // the last check. After 79 fading frames (1.975 s) it is still there, and after 81 (2.025 s)
    // it is gone.
    fade->Dead();  // again while fading: nothing changes
    Frame(39);
    ASSERT_TRUE(ref);
    Frame(2);
    EXPECT_FALSE(ref) << "gone once the alpha reaches 0, two seconds after Dead()";
}

TEST_F(FxComponentsTest, ChangeColorCases) {
    struct Case {
        const char* what;
        engine::Color start;
        std::optional<engine::Color> target;
        float time;
        bool removedAtStart;
    };
    // The third case ends at once although green and blue still differ from the target: a red
    // channel that already matches is enough. The last case starts with red at 0 and therefore
    // runs.
    const std::vector<Case> cases = {
        {"no target", {1, 1, 1, 1}, std::nullopt, 0.5f, true},
        {"no time", {1, 1, 1, 1}, engine::Color(1, 0, 0, 1), 0.f, true},
        {"red already there", {1, 1, 1, 1}, engine::Color(1, 0, 0, 1), 0.5f, true},
        {"towards red", {0, 1, 1, 1}, engine::Color(1, 0, 0, 1), 0.5f, false},
    };
    for (const Case& c : cases) {
        engine::GameObject* m = Model("Diffuse", c.start);
        auto* cc = m->AddComponent<ChangeColor>();
        // The fields are set after the component is added but before its first frame, which is
        // when it decides whether there is anything to do.
        cc->dstColor = c.target;
        cc->time = c.time;
        engine::Ref<ChangeColor> ref(cc);
        Frame();
        EXPECT_EQ(!ref, c.removedAtStart) << c.what;
        if (c.removedAtStart) continue;
        Frame(30);  // 0.5 s and a little more
        EXPECT_FALSE(ref) << c.what << ": removed once arrived";
        // An exact comparison: the change has to land on the target itself and not merely close to
        // it.
        EXPECT_EQ(ColorOf(m, "Body"), *c.target) << c.what;
        EXPECT_EQ(ColorOf(m, "Shadow"), c.start) << c.what << ": shadows keep their colour";
    }
    // The newest one on an object wins.
    engine::GameObject* m = Model();
    // The older component is gone as soon as the second is added, with no frame in between.
    engine::Ref<ChangeColor> older(m->AddComponent<ChangeColor>());
    m->AddComponent<ChangeColor>();
    EXPECT_FALSE(older);
    EXPECT_EQ(m->GetComponents<ChangeColor>().size(), 1u);
}

TEST_F(FxComponentsTest, OutlineBlinksOnlyOutlinedRenderers) {
    engine::GameObject* plain = Model("Diffuse");
    EXPECT_TRUE(plain->AddComponent<OutLineBlink>()->tweenerList.empty());

    engine::GameObject* m = Model("Outlined/Diffuse");
    auto* blink = m->AddComponent<OutLineBlink>();
    EXPECT_EQ(blink->tweenerList.size(), 4u);  // colour and width for both parts
    auto* body = m->transform()->Find("Body")->gameObject()->GetComponent<engine::MeshRenderer>();
    // The outline values are read from the renderer's property block, where the blink writes them.
    // The width starts at 0.03 and swings up to at most 0.05.
    EXPECT_EQ(body->propertyBlock().GetFloat("_Outline"), 0.03f);
    Frame(3);
    const float w = body->propertyBlock().GetFloat("_Outline");
    EXPECT_GT(w, 0.03f);
    EXPECT_LE(w, 0.05f);
    // A copy, because the component's own list goes away with it. The copy keeps the tweens
    // reachable for the check that they were stopped.
    auto tweens = blink->tweenerList;
    // Immediate destruction runs the cleanup before the next line, so the restored black colour
    // and width can be read without a frame.
    engine::DestroyImmediate(blink);
    EXPECT_EQ(body->propertyBlock().GetColor("_OutlineColor"), engine::Color(0, 0, 0, 1));
    EXPECT_EQ(body->propertyBlock().GetFloat("_Outline"), 0.03f);
    for (auto& t : tweens) EXPECT_FALSE(t->IsActive());
}

TEST_F(FxComponentsTest, ProjectorWritesOnlyMovedValues) {
    engine::GameObject* go = engine::GameObject::Create("Marker");
    auto* projector = go->AddComponent<engine::Projector>();
    auto shared = std::make_shared<engine::Material>(engine::Shader::Find("Projector/Multiply"));
    shared->SetColor("_Color", engine::Color(1, 1, 1, 1));
    shared->SetVector("_Args", {1, 1, 0, 0});
    // The material has to be in place before the control is added, since the control already holds
    // its copy right after AddComponent.
    projector->SetSharedMaterial(shared);
    auto* control = go->AddComponent<ProjectorsControl>();
    ASSERT_NE(control->projectorMat, nullptr);
    EXPECT_NE(control->projectorMat, shared) << "the projector draws a copy";
    EXPECT_EQ(projector->sharedMaterial(), control->projectorMat);

    control->color = engine::Color(0.5f, 1, 1, 1);
    Frame(2);
    EXPECT_EQ(control->projectorMat->GetColor("_Color"), engine::Color(1, 1, 1, 1)) << "animation off";
    control->enableAnim = true;
    // The change of 0.002 is under the step of 1/256, about 0.0039, so the material keeps pure
    // white even with the animation on.
    control->color = engine::Color(1 - 0.002f, 1, 1, 1);  // below 1/256: not written
    Frame();
    EXPECT_EQ(control->projectorMat->GetColor("_Color"), engine::Color(1, 1, 1, 1));
    control->color = engine::Color(0.5f, 1, 1, 1);
    // The amplification lands in the second component of _Args, which turns (1, 1, 0, 0) into (1,
    // 2, 0, 0).
    control->amplify = 2.f;
    Frame();
    EXPECT_EQ(control->projectorMat->GetColor("_Color"), control->color);
    EXPECT_EQ(control->projectorMat->GetVector("_Args"), glm::vec4(1, 2, 0, 0));
    EXPECT_EQ(shared->GetColor("_Color"), engine::Color(1, 1, 1, 1)) << "the shared material is untouched";
}

}  // namespace
