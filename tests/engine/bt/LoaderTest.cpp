/*
 * Feeds tree documents and global variable files to the loader and checks that a bad one is
 * refused with a message naming the mistake, while a good one binds its parameters. Refusals go
 * from parsed JSON into CheckTreeDocument or GlobalVariables::Load and come back as text; the
 * binding test goes on through MakeTree and RunTrace and reads the probe trace. The globals and
 * the tree library are singletons shared by the tests, so the base SetUp resets both first.
 */
#include <gmock/gmock.h>

#include "TreeTestSupport.h"
#include "engine/core/Log.h"
#include "tests/support/LogRule.h"

using engine::bt::BehaviorTree;
using engine::bt::GlobalVariables;
using engine::bt::VariableValue;
using ::testing::HasSubstr;

namespace {

// One broken document and the text its error has to contain. The label ends up in the gtest name,
// so it has to be unique in the suite and made of letters and digits.
struct BadTree {
    const char* label;
    const char* doc;
    const char* message;  // part of the one expected error
};

class BadTreeTest : public bttest::TreeTest, public ::testing::WithParamInterface<BadTree> {
protected:
    // The base SetUp resets the globals, so minWaitTime is loaded after it. With one global
    // declared, the case asking for maxWaitTime shows that the lookup fails by name and not
    // because the set is empty.
    void SetUp() override {
        bttest::TreeTest::SetUp();
        std::string error;
        ASSERT_TRUE(GlobalVariables::Instance().Load(
            nlohmann::json::parse(R"({"globals": [{"name": "minWaitTime", "type": "Float", "value": 0.5}]})"),
            error));
    }
};

TEST_P(BadTreeTest, IsRefusedNamingTheNode) {
    std::vector<std::string> errors;
    EXPECT_FALSE(engine::bt::CheckTreeDocument(nlohmann::json::parse(GetParam().doc),
                                               GlobalVariables::Instance().variables(), errors));
    // Stops here when the count is off, since errors[0] is read next. Demanding one error also
    // catches a single mistake that is reported twice.
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_THAT(errors[0], HasSubstr(GetParam().message));
}

// Node paths count children from 0: in UnknownTask the Probe is root/0 and passes, as the fixture
// registers it, so the error names root/1. A node without a name shows just its type, as in "node
// root (Wait)". A document added here has to yield exactly one error.
INSTANTIATE_TEST_SUITE_P(
    Loader, BadTreeTest,
    ::testing::Values(
        BadTree{
            "UnknownTask",
            R"({"root": {"type": "Sequence", "children": [{"type": "Probe"}, {"type": "Jump", "name": "Hop"}]}})",
            "node root/1 (Jump \"Hop\"): unknown task type \"Jump\""},
        BadTree{
            "UnknownParameter",
            R"({"root": {"type": "Sequence", "children": [{"type": "Wait", "name": "Pause", "wiatTime": 1}]}})",
            "node root/0 (Wait \"Pause\"): unknown parameter \"wiatTime\""},
        BadTree{"UnboundVariable", R"({"root": {"type": "Wait", "waitTime": {"var": "Delay"}}})",
                "node root (Wait): parameter \"waitTime\": variable \"Delay\" is not declared"},
        BadTree{"UndeclaredGlobal", R"({"root": {"type": "Wait", "waitTime": {"global": "maxWaitTime"}}})",
                "global \"maxWaitTime\" is not declared"},
        BadTree{"BindingOfAnotherType",
                R"({"variables": [{"name": "Delay", "type": "Int"}],
                    "root": {"type": "Wait", "waitTime": {"var": "Delay"}}})",
                "variable \"Delay\" is a Int, the parameter takes a Float"},
        BadTree{"LiteralOfAnotherType", R"({"root": {"type": "Wait", "randomWait": 1}})",
                "parameter \"randomWait\": expected true or false"},
        BadTree{"PlainParameterBound", R"({"root": {"type": "Sequence", "abortType": {"var": "X"},
                    "children": [{"type": "Idle"}]}})",
                "parameter \"abortType\": cannot be bound to a variable"},
        BadTree{"UnknownAbortType",
                R"({"root": {"type": "Selector", "abortType": "Lower", "children": [{"type": "Idle"}]}})",
                "abortType \"Lower\" is not one of"},
        BadTree{"ParallelHasNoAborts",
                R"({"root": {"type": "Parallel", "abortType": "Self", "children": [{"type": "Idle"}]}})",
                "unknown parameter \"abortType\""},
        BadTree{"DecoratorWithTwoChildren",
                R"({"root": {"type": "Inverter", "children": [{"type": "Idle"}, {"type": "Idle"}]}})",
                "node root (Inverter): has 2 children, takes exactly 1"},
        BadTree{"CompositeWithoutChildren", R"({"root": {"type": "Sequence"}})", "has 0 children"},
        BadTree{"LeafWithChildren", R"({"root": {"type": "Idle", "children": [{"type": "Idle"}]}})",
                "a Idle has no children"},
        BadTree{"EventStoreGivenALiteral", R"({"root": {"type": "HasReceivedEvent", "storedValue1": 3}})",
                "takes a variable"},
        BadTree{"SetWithoutTargetVariable", R"({"root": {"type": "SetSharedFloat", "targetValue": 2}})",
                "targetVariable must name a variable"},
        BadTree{"BadVariableDeclaration",
                R"({"variables": [{"name": "A", "type": "Double"}], "root": {"type": "Idle"}})",
                "unknown type \"Double\""},
        BadTree{"NodeWithoutType", R"({"root": {"type": "Sequence", "children": [{"name": "X"}]}})",
                "node root/0: no \"type\""},
        BadTree{"NotATreeFile", R"({"nodes": []})", "a tree file is"}),
    [](const auto& info) { return std::string(info.param.label); });

class LoaderTest : public bttest::TreeTest {};

TEST_F(LoaderTest, TooDeepATreeIsRefused) {
    std::string doc = R"({"type": "Idle"})";
    // Wraps the document from the inside out: 80 inverters around one Idle make 81 nested nodes,
    // past the limit of 64 in the message.
    for (int i = 0; i < 80; ++i) doc = R"({"type": "Inverter", "children": [)" + doc + "]}";
    std::vector<std::string> errors;
    EXPECT_FALSE(engine::bt::CheckTreeDocument(nlohmann::json::parse(R"({"root": )" + doc + "}"),
                                               GlobalVariables::Instance().variables(), errors));
    EXPECT_THAT(::testing::PrintToString(errors), HasSubstr("deeper than 64 levels"));
}

TEST_F(LoaderTest, ParametersTakeLiteralsVariablesAndGlobals) {
    std::string error;
    ASSERT_TRUE(GlobalVariables::Instance().Load(
        nlohmann::json::parse(R"({"globals": [{"name": "maxWaitTime", "type": "Float", "value": 1.5}]})"),
        error));
    // Copy is declared without a value, so the 1.5 checked at the end must have come from the
    // global by way of SetSharedFloat. The Repeater reads its count of 2 from a variable.
    BehaviorTree* tree = MakeTree(R"({
        "variables": [{"name": "Count", "type": "Int", "value": 2}, {"name": "Copy", "type": "Float"}],
        "root": {"type": "Sequence", "children": [
            {"type": "SetSharedFloat", "targetValue": {"global": "maxWaitTime"}, "targetVariable": {"var": "Copy"}},
            {"type": "Repeater", "count": {"var": "Count"}, "children": [{"type": "Probe", "name": "A"}]}]}})");
    // The first run of A falls in frame 1 beside the SetSharedFloat, which leaves no trace, the
    // second in frame 2, where the tree completes. The empty third frame shows that no further run
    // follows.
    EXPECT_EQ(RunTrace(3), (std::vector<std::string>{"A+ A:S A-", "A+ A:S A- A!", ""}));
    EXPECT_FLOAT_EQ(std::get<float>(tree->GetVariable("Copy")->value), 1.5f);
}

TEST_F(LoaderTest, GlobalsStayBoundAcrossAReloadAndRefuseOtherTypes) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected1(engine::LogLevel::Warn,
                                           "Global tree variable \"run\" cannot take a Float");
    const testsupport::ExpectLog expected2(engine::LogLevel::Warn,
                                           "Global tree variable \"difficulty\" is not declared");
    auto& g = GlobalVariables::Instance();
    std::string error;
    ASSERT_TRUE(g.Load(
        nlohmann::json::parse(R"({"globals": [{"name": "run", "type": "Bool", "value": false}]})"), error));
    auto slot = g.GetVariable("run");
    ASSERT_TRUE(g.Load(nlohmann::json::parse(R"({"globals": [{"name": "run", "type": "Bool", "value": true},
        {"name": "speedScale", "type": "Float", "value": 1}]})"),
                       error));
    // The reload updates the existing slot in place: same pointer, new value. A fresh slot would
    // leave holders of the old one reading false.
    EXPECT_EQ(g.GetVariable("run"), slot);
    EXPECT_TRUE(std::get<bool>(slot->value));

    // Opened after both loads, so the count of 2 below covers just the set calls: one warning for
    // the Float offered to a Bool, one for the undeclared name, none for speedScale.
    engine::Log::Capture log;
    EXPECT_FALSE(g.SetVariableValue("run", 2.5f));
    EXPECT_FALSE(g.SetVariableValue("difficulty", 3));
    EXPECT_TRUE(g.SetVariableValue("speedScale", 2));  // a whole number where a number is wanted
    EXPECT_FLOAT_EQ(std::get<float>(g.GetVariable("speedScale")->value), 2.f);
    EXPECT_EQ(log.Count(engine::LogLevel::Warn), 2);

    // A refused file must leave the current values alone: run keeps the true of the second load.
    // The number 1 is not taken for a Bool, and the error gives the index in the globals list,
    // here 0, beside the name.
    EXPECT_FALSE(g.Load(
        nlohmann::json::parse(R"({"globals": [{"name": "run", "type": "Bool", "value": 1}]})"), error));
    EXPECT_THAT(error, HasSubstr("variable 0 \"run\": expected true or false"));
    EXPECT_TRUE(std::get<bool>(slot->value));
}

TEST_F(LoaderTest, ContentTextInAnErrorIsCutAndEscaped) {
    const std::string huge(1 << 20, 'h');
    const std::string deep = std::string(200, '[') + "\"x\"" + std::string(200, ']');
    struct Case {
        const char* what;
        std::string doc;
        bool globals;
    };
    // The \n in these raw strings is a JSON escape, so parsing turns it into a real line break
    // inside the name or value. Copied unescaped into an error, the Jump case would put "[error]
    // forged" at the start of a line, looking like a log entry.
    const Case cases[] = {
        {"a long literal of the wrong kind", R"({"root": {"type": "Wait", "randomWait": ")" + huge + R"("}})",
         false},
        {"a deep literal of the wrong kind", R"({"root": {"type": "Wait", "randomWait": )" + deep + "}}",
         false},
        {"a long task type with a newline", R"({"root": {"type": "Jump\n[error] forged)" + huge + R"("}})",
         false},
        {"a long variable name",
         R"({"variables": [{"name": ")" + huge + R"(", "type": "Int", "value": "x\n"}],
            "root": {"type": "Idle"}})",
         false},
        {"a global of the wrong kind",
         R"({"globals": [{"name": "a\nb", "type": "Int", "value": )" + deep + "}]}", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> errors;
        std::string error;
        if (c.globals) {
            EXPECT_FALSE(GlobalVariables::Instance().Load(nlohmann::json::parse(c.doc), error));
            // Load reports through one string; putting it in the list lets both routes share the
            // checks below.
            errors.push_back(error);
        } else {
            EXPECT_FALSE(engine::bt::CheckTreeDocument(nlohmann::json::parse(c.doc),
                                                       GlobalVariables::Instance().variables(), errors));
        }
        // Without this an empty list would skip the loop and pass.
        ASSERT_FALSE(errors.empty());
        for (const std::string& e : errors) {
            EXPECT_LT(e.size(), 600u) << e.substr(0, 200);
            EXPECT_EQ(e.find('\n'), std::string::npos) << e.substr(0, 200);
        }
    }
    // A name asked for by code that came from content: one short warning line.
    const testsupport::ExpectLog expected(engine::LogLevel::Warn, "... (41943041 bytes)\" is not declared");
    engine::Log::Capture log;
    // 40 << 20 is 41,943,040 characters, and the line break makes 41,943,041, the byte count the
    // expected warning gives after the cut.
    EXPECT_FALSE(GlobalVariables::Instance().SetVariableValue(std::string(40 << 20, 'v') + "\n", 1));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_LT(log.lines()[0].text.size(), 600u);
}

TEST_F(LoaderTest, TreeOnAnObjectThatNamesNoLoadedAssetLogsAndDoesNotRun) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error,
                                          "Behavior tree \"missing\" on Lost is not loaded");
    engine::Log::Capture log;
    auto* go = engine::GameObject::Create("Lost");
    // The object is inactive while the component is added and given its asset name, so the name is
    // in place when activation looks for the asset.
    go->SetActive(false);
    auto* tree = go->AddComponent<BehaviorTree>();
    tree->externalBehavior = "missing";
    go->SetActive(true);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "\"missing\" on Lost is not loaded"));
    EXPECT_FALSE(tree->loaded());
}

TEST_F(LoaderTest, EngineResetForgetsTheGlobalsAndTheTreeAssets) {
    std::string error;
    // Both additions are asserted, so entries missing after the reset are gone because of it and
    // not because the setup failed.
    ASSERT_TRUE(GlobalVariables::Instance().Load(
        nlohmann::json::parse(R"({"globals": [{"name": "run", "type": "Bool"}]})"), error));
    ASSERT_TRUE(engine::bt::BehaviorLibrary::Instance().Add(
        "kept", nlohmann::json::parse(R"({"root": {"type": "Idle"}})")));
    engine::Engine::Instance().Reset();
    EXPECT_FALSE(GlobalVariables::Instance().GetVariable("run"));
    EXPECT_FALSE(engine::bt::BehaviorLibrary::Instance().Find("kept"));
}

}  // namespace
