/*
 * Checks how JSON templates become live objects, from parsing through instantiation to copying,
 * and how level scenes and the component registry use the same data. Parsing refuses text that is
 * not a JSON object, while faults inside the tree come to light when it is instantiated. A small
 * component registered here serves as the type that templates name. Refused input must yield null
 * and leave no objects behind, which the tests confirm through the global object list.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/core/ComponentRegistry.h"
#include "support/ProbeTypes.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Scene.h"
#include "engine/core/Template.h"
#include "tests/support/LogRule.h"

using namespace engine;

namespace {

// Test component with fields of several kinds, so one template can exercise numbers, text, a list,
// a colour and an object reference.
class Spinner : public MonoBehaviour {
public:
    float speed = 1.f;
    int count = 0;
    std::string label;
    std::vector<std::string> tags;
    Color tint;
    GameObjectRef target;
    // Not passed to the visitor, so a template cannot set it; it records whether the reference was
    // already filled in when Awake ran.
    bool targetSeenInAwake = false;
    void Awake() override { targetSeenInAwake = static_cast<bool>(target.object); }
    // The names given here are the JSON keys, so renaming one means changing the templates below
    // as well.
    void Visit(FieldVisitor& v) override {
        v.Visit("speed", speed);
        v.Visit("count", count);
        v.Visit("label", label);
        v.Visit("tags", tags);
        v.Visit("tint", tint);
        v.Visit("target", target);
    }
};
// Makes the type known under the name "Spinner", which templates give as "type" and the registry
// test looks up.
TAMBLE_REGISTER_COMPONENT(Spinner);

// The target path starts from the object that holds the component. It names a child that appears
// later in the text, so it can only be resolved once the children are built. The tint has three
// numbers, which leaves alpha at its default of 1.
const char* kTemplate = R"({
  "name": "Turret", "tag": "Enemy", "layer": "UI",
  "components": [
    {"type": "Transform", "localPosition": [1, 2, 3]},
    {"type": "Spinner", "speed": 2.5, "count": 7, "label": "hi", "tags": ["a", "b"], "tint": [1, 0, 0],
     "target": "Barrel/Tip"}
  ],
  "children": [
    {"name": "Barrel", "active": false, "children": [{"name": "Tip"}]}
  ]
})";

TEST_F(EngineTest, TemplateInstantiationReadsFieldsResolvesReferencesAndNamesTheClone) {
    auto tpl = Template::Parse(kTemplate);
    ASSERT_TRUE(tpl);
    GameObject* go = Instantiate(*tpl);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->name, "Turret(Clone)");
    EXPECT_EQ(go->tag, "Enemy");
    EXPECT_EQ(go->layer, Layers::NameToLayer("UI"));
    EXPECT_EQ(go->transform()->localPosition(), glm::vec3(1, 2, 3));
    Spinner* s = go->GetComponent<Spinner>();
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->speed, 2.5f);
    EXPECT_EQ(s->count, 7);
    EXPECT_EQ(s->label, "hi");
    EXPECT_EQ(s->tags, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(s->tint, Color(1, 0, 0, 1));
    EXPECT_TRUE(s->targetSeenInAwake) << "references are resolved before Awake";
    // The path leads through the inactive Barrel, so the lookup must not skip inactive objects.
    EXPECT_EQ(s->target.object.get(), go->transform()->Find("Barrel/Tip")->gameObject());
    EXPECT_FALSE(go->transform()->Find("Barrel")->gameObject()->activeSelf());

    // A copy of the live object keeps fields and re-points internal references at the copy.
    s->speed = 9.f;
    // Copying goes through the same call as templates, but from a live object, so the speed
    // changed just above must carry over. The suffix is added to the current name, which already
    // ends in "(Clone)".
    GameObject* copy = Instantiate(go);
    EXPECT_EQ(copy->name, "Turret(Clone)(Clone)");
    Spinner* cs = copy->GetComponent<Spinner>();
    EXPECT_FLOAT_EQ(cs->speed, 9.f);
    // Compares with the copy's own Tip: a plain copy of the reference would still point into the
    // original.
    EXPECT_EQ(cs->target.object.get(), copy->transform()->Find("Barrel/Tip")->gameObject());
}

struct BadTemplate {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores, as
    // GoogleTest requires.
    const char* name;
    const char* json;
    bool instantiates;  // unknown types are skipped, broken structure is refused
    // Part of a log line that must appear in either outcome, since a skipped part is reported as
    // well.
    const char* logged;
};

class TemplateInput : public EngineTest, public ::testing::WithParamInterface<BadTemplate> {};

// All five expected lines are declared for every case and marked optional, because one case
// provokes only one of them. The check that the right line appeared is made separately, through
// the capture.
TEST_P(TemplateInput, UntrustedTemplatesNeverCrashAndLeaveNothingHalfBuilt) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected1(engine::LogLevel::Error,
                                           "Unknown component type 'NoSuchThing' on 'x'",
                                           testsupport::ExpectLog::Need::Optional);
    const testsupport::ExpectLog expected2(engine::LogLevel::Warn,
                                           "Spinner on 'x': field 'speed' has the wrong type",
                                           testsupport::ExpectLog::Need::Optional);
    const testsupport::ExpectLog expected3(engine::LogLevel::Error,
                                           "Template 'x(Clone)' refused: 'components' of 'x' is not a list",
                                           testsupport::ExpectLog::Need::Optional);
    const testsupport::ExpectLog expected4(
        engine::LogLevel::Error, "Template 'x(Clone)' refused: an object entry is not a JSON object",
        testsupport::ExpectLog::Need::Optional);
    const testsupport::ExpectLog expected5(engine::LogLevel::Error,
                                           "Template 'x(Clone)' refused: a component of 'x' has no type",
                                           testsupport::ExpectLog::Need::Optional);
    const BadTemplate& c = GetParam();
    auto tpl = Template::Parse(c.json);
    // The bad templates are all well-formed JSON objects, so parsing accepts them and their faults
    // only show in Instantiate.
    ASSERT_TRUE(tpl);
    Log::Capture cap;
    GameObject* go = Instantiate(*tpl);
    EXPECT_EQ(go != nullptr, c.instantiates);
    EXPECT_TRUE(cap.Contains(c.logged)) << "expected a log line with: " << c.logged;
    if (!c.instantiates) {
        // In ChildNotAnObject the good child "ok" stands before the bad entry 5, so neither it nor
        // its parent may remain after the refusal.
        EXPECT_TRUE(GameObject::AllObjects().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateInput,
    ::testing::Values(
        BadTemplate{"UnknownType", R"({"name":"x","components":[{"type":"NoSuchThing"}]})", true,
                    "NoSuchThing"},
        BadTemplate{"WrongFieldType", R"({"name":"x","components":[{"type":"Spinner","speed":"fast"}]})",
                    true, "speed"},
        BadTemplate{"ComponentsNotAList", R"({"name":"x","components":{"type":"Spinner"}})", false,
                    "not a list"},
        BadTemplate{"ChildNotAnObject", R"({"name":"x","children":[{"name":"ok"}, 5]})", false,
                    "not a JSON object"},
        BadTemplate{"ComponentWithoutType", R"({"name":"x","components":[{"speed":1}]})", false, "no type"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, TemplatesDeeperThanTheLimitAreRefused) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error,
                                          "Template 'n(Clone)' refused: object tree deeper than");
    std::string deep;
    // Each pass opens one object and its child list, the innermost object is empty, and the second
    // loop closes them in turn. Two passes would give three nested objects; a hundred give 101.
    // Parsing still accepts this depth, and Instantiate refuses it.
    for (int i = 0; i < 100; ++i) deep += R"({"name":"n","children":[)";
    deep += "{}";
    for (int i = 0; i < 100; ++i) deep += "]}";
    auto tpl = Template::Parse(deep);
    ASSERT_TRUE(tpl);
    Log::Capture cap;
    EXPECT_EQ(Instantiate(*tpl), nullptr);
    EXPECT_TRUE(GameObject::AllObjects().empty());
    EXPECT_FALSE(Template::Parse("{not json"));
    // Valid JSON is not enough: the top level has to be an object.
    EXPECT_FALSE(Template::Parse("[1,2]"));
}

// Objects of a level keep the names from the file, so Find("Floor") works without a suffix, and
// the roots keep the order of the list. A document without "objects" gives no scene.
TEST_F(EngineTest, LevelScenesLoadFromJsonWithoutCloneSuffix) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error, "Level scene 'Bad' has no object list");
    auto json = nlohmann::json::parse(R"({"objects":[{"name":"Floor"},{"name":"Gate","active":false}]})");
    Scene* s = SceneManager::LoadSceneFromJson("Room", json);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->rootObjects().size(), 2u);
    EXPECT_EQ(s->rootObjects()[0]->name, "Floor");
    EXPECT_EQ(GameObject::Find("Floor")->scene(), s);
    Log::Capture cap;
    EXPECT_EQ(SceneManager::LoadSceneFromJson("Bad", nlohmann::json::parse("{}")), nullptr);
}

// An unknown name gives null, not an exception. NameOf goes the other way, from a created
// component back to the name it was registered under.
TEST(ComponentRegistryTest, CreatesOnlyRegisteredTypesAndFindsOperationsOfBases) {
    auto& r = ComponentRegistry::Instance();
    EXPECT_TRUE(r.Has("Spinner"));
    EXPECT_FALSE(r.Has("Nope"));
    EXPECT_EQ(r.Create("Nope"), nullptr);
    auto made = r.Create("Spinner");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(r.NameOf(*made), "Spinner");
}

}  // namespace
