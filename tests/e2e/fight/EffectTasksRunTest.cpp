// The tree tasks that show something (an effect, a colour, a copied object) on a monster of the first
// fighting room, run as that monster's own tree.
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/bt/BehaviorTree.h"
#include "engine/bt/TreeLoader.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "framework/avatar/AvatarResourceBase.h"
#include "hero/HeroData.h"
#include "monsters/AvatarResource.h"
#include "monsters/Monster.h"
#include "tests/e2e/fight/FightRoom.h"
#include "ui/FxComponents.h"

namespace walk {
namespace {

using engine::bt::TaskStatus;

class EffectTasks : public FightRoom {
protected:
    void SetUp() override {
        FightRoom::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        monster = dynamic_cast<Monster*>(FirstMonster());
        ASSERT_TRUE(monster && monster->behaviorTree) << "a monster with its tree";
        hero = Game::curHeroData()->avatar;
        ASSERT_TRUE(hero);
    }
    // `root` replaces the monster's tree; "Hero" holds the hero, "Parent" and "Template" the objects
    // given. Runs until the tree completes; its status.
    TaskStatus RunTree(const nlohmann::json& root, engine::GameObject* parent = nullptr,
                       engine::GameObject* tpl = nullptr) {
        const nlohmann::json doc = {{"variables",
                                     {{{"name", "Hero"}, {"type", "GameObject"}},
                                      {{"name", "Parent"}, {"type", "GameObject"}},
                                      {{"name", "Template"}, {"type", "GameObject"}},
                                      {{"name", "Offset"}, {"type", "Vector3"}, {"value", {0, 1.5, 0}}}}},
                                    {"root", root}};
        auto tree = engine::bt::BehaviorLibrary::Instance().Add("EffectTaskProbe" + std::to_string(++trees), doc);
        EXPECT_TRUE(tree) << doc.dump();
        if (!tree) return TaskStatus::Inactive;
        engine::bt::BehaviorTree* bt = monster->behaviorTree.get();
        bt->SetExternalBehavior(tree);
        bt->SetVariableValue("Hero", engine::Ref<engine::GameObject>(hero->gameObject()));
        bt->SetVariableValue("Parent", engine::Ref<engine::GameObject>(parent));
        bt->SetVariableValue("Template", engine::Ref<engine::GameObject>(tpl));
        bt->EnableBehavior();
        const int frames = RunUntil(
            [bt] {
                return bt->executionStatus() == TaskStatus::Success ||
                       bt->executionStatus() == TaskStatus::Failure;
            },
            200);
        EXPECT_GT(frames, 0) << "the tree never completed: " << root.dump();
        return bt->executionStatus();
    }
    static std::vector<engine::GameObject*> ChildrenNamed(engine::GameObject* go, const std::string& name) {
        std::vector<engine::GameObject*> out;
        for (engine::Transform* c : go->transform()->children())
            if (c->gameObject()->name == name && !c->gameObject()->IsDestroying()) out.push_back(c->gameObject());
        return out;
    }
    static std::vector<engine::GameObject*> RootsNamed(const std::string& name) {
        std::vector<engine::GameObject*> out;
        for (engine::GameObject* go : engine::GameObject::AllObjects())
            if (go->name == name && !go->IsDestroying() && !go->transform()->parent()) out.push_back(go);
        return out;
    }

    Monster* monster = nullptr;
    framework::AvatarBase* hero = nullptr;
    int trees = 0;
};

// The warning mark plays from the effect cache on the target, or on the tree's own object without one,
// at the offset; two in a row make two (no same-name check).
TEST_F(EffectTasks, TheWarningMarkPlaysOnItsTargetAtItsOffset) {
    const nlohmann::json offset = {{"var", "Offset"}};
    struct Case {
        const char* what;
        nlohmann::json target;
        bool onHero;
    };
    const Case cases[] = {{"on the hero", {{"var", "Hero"}}, true},
                          {"on the tree's own object", {{"var", "Parent"}}, false}};
    for (const Case& c : cases) {
        engine::GameObject* on = c.onHero ? hero->gameObject() : monster->behaviorTree->gameObject();
        const size_t before = ChildrenNamed(on, "FX_tanhao(Clone)").size();
        const nlohmann::json fx = {{"type", "PlayFX"}, {"target", c.target}, {"offSet", offset}};
        // The effect comes from the cache, filled while the room loaded.
        ASSERT_EQ(RunTree({{"type", "Sequence"}, {"children", {fx, fx}}}), TaskStatus::Success) << c.what;
        const auto marks = ChildrenNamed(on, "FX_tanhao(Clone)");
        ASSERT_EQ(marks.size(), before + 2) << c.what;
        for (size_t i = before; i < marks.size(); ++i)
            EXPECT_EQ(marks[i]->transform()->localPosition(), glm::vec3(0.f, 1.5f, 0.f)) << c.what;
        // A frame on, each flat mark has turned to face the camera, wherever its carrier faces.
        Frames(1);
        const engine::Camera* cam = engine::Camera::main();
        ASSERT_TRUE(cam);
        for (size_t i = before; i < marks.size(); ++i) {
            const glm::vec3 toCamera =
                glm::normalize(cam->transform()->position() - marks[i]->transform()->position());
            EXPECT_GT(glm::dot(marks[i]->transform()->forward(), toCamera), 0.999f) << c.what;
        }
    }
}

// A monster's attack flash cools from its own colour towards the template's target while it lives, and
// the tint ends there.
TEST_F(EffectTasks, TheAttackFlashCoolsTowardsItsTargetColour) {
    AvatarResource::LoadFX("FX_Monster_Attack");
    const auto cached = [] { return framework::AvatarResourceBase::fxTemplateDic.count("FX_Monster_Attack") > 0; };
    ASSERT_GT(RunUntil(cached, 200), 0);
    engine::GameObject* flash = framework::AvatarResourceBase::PlayFX(
        "FX_Monster_Attack", monster->transform(), glm::vec3(0.f, 0.5f, 0.f), true, 0.f);
    ASSERT_TRUE(flash);
    const engine::Ref<engine::GameObject> alive(flash);
    auto* r = flash->GetComponent<engine::Renderer>();
    ASSERT_TRUE(r && flash->GetComponent<ChangeColor>());
    const engine::Color start = r->material()->GetColor("_Color");
    Frames(3);
    const engine::Color mid = r->material()->GetColor("_Color");
    EXPECT_LT(mid.r, start.r - 0.05f) << "the red falls";
    EXPECT_LT(mid.g, start.g) << "and the green with it";
    // Done before the flash's own timer takes it.
    const auto tinting = [&] {
        auto* c = alive ? flash->GetComponent<ChangeColor>() : nullptr;
        return c && !c->IsDestroying();
    };
    ASSERT_GT(RunUntil([&] { return !tinting(); }, 40), 0);
    ASSERT_TRUE(alive) << "the flash went before its tint arrived";
    const engine::Color end = r->material()->GetColor("_Color");
    EXPECT_NEAR(end.r, 0.35f, 1e-3f);
    EXPECT_NEAR(end.g, 0.05f, 1e-3f);
    EXPECT_NEAR(end.b, 0.08f, 1e-3f);
}

// The added colour goes into every material under the creature, and a later one replaces it.
TEST_F(EffectTasks, TheColourTaskTintsEveryMaterialUnderTheCreature) {
    const auto renderers = monster->gameObject()->GetComponentsInChildren<engine::Renderer>(true);
    ASSERT_FALSE(renderers.empty());
    for (const glm::vec3 colour : {glm::vec3(0.45f, 0.08f, 0.08f), glm::vec3(0.f)}) {
        ASSERT_EQ(RunTree({{"type", "ColorUpdate"}, {"materialColor", {colour.x, colour.y, colour.z}}}),
                  TaskStatus::Success);
        for (engine::Renderer* r : renderers) {
            ASSERT_TRUE(r->material());
            EXPECT_EQ(r->material()->GetColor("_AddColor"), engine::Color(colour.x, colour.y, colour.z, 1.f))
                << r->gameObject()->name;
        }
    }
}

// A copy of the template: where the template stands without a parent; under a parent it starts at the
// parent, is let go on the floor below it and lies face up; without a template the task fails.
TEST_F(EffectTasks, TheCopyTaskPlacesItsCopyOnTheFloorUnderItsParent) {
    engine::GameObject* tpl = engine::GameObject::Create("Puddle");
    tpl->transform()->SetPosition({-2.f, 0.5f, 1.f});
    engine::GameObject::Create("Drop")->transform()->SetParent(tpl->transform(), false);
    engine::GameObject* perch = engine::GameObject::Create("Perch");
    perch->transform()->SetPosition({1.5f, 2.f, -1.f});
    perch->transform()->SetRotation(glm::quat(glm::radians(glm::vec3(0.f, 45.f, 0.f))));
    const nlohmann::json copy = {{"type", "InstanceGo"}, {"parent", {{"var", "Parent"}}},
                                 {"template", {{"var", "Template"}}}};

    EXPECT_EQ(RunTree(copy, nullptr, nullptr), TaskStatus::Failure) << "no template";
    EXPECT_TRUE(RootsNamed("Puddle(Clone)").empty());

    ASSERT_EQ(RunTree(copy, nullptr, tpl), TaskStatus::Success);
    auto copies = RootsNamed("Puddle(Clone)");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0]->transform()->position(), glm::vec3(-2.f, 0.5f, 1.f));
    EXPECT_EQ(ChildrenNamed(copies[0], "Drop").size(), 1u) << "the copy has the template's children";

    ASSERT_EQ(RunTree(copy, perch, tpl), TaskStatus::Success);
    EXPECT_TRUE(ChildrenNamed(perch, "Puddle(Clone)").empty()) << "the copy stays under its parent";
    copies = RootsNamed("Puddle(Clone)");
    ASSERT_EQ(copies.size(), 2u);
    engine::GameObject* placed = copies[0]->transform()->position().y == 0.f ? copies[0] : copies[1];
    EXPECT_EQ(placed->transform()->position(), glm::vec3(1.5f, 0.f, -1.f));
    const glm::quat want(glm::radians(glm::vec3(-90.f, 0.f, 180.f)));
    EXPECT_GT(std::abs(glm::dot(placed->transform()->rotation(), want)), 0.9999f);
}

}  // namespace
}  // namespace walk
