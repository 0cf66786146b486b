/*
 * Builds a small content tree on disk and checks that a faulty behaviour tree stops the bundle
 * build with a precise error. Each case writes the same bundle list and globals plus its own
 * Slime.json, then runs bundler::Build for Android. A good tree must leave a packaged behavior
 * entry, while a bad one must give exactly one error and no entry.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/tools/bundler/TestFiles.h"
#include "tools/bundler/Bundler.h"

namespace {

namespace fs = std::filesystem;

using bundler_test::Write;

// minWaitTime is the one declared global: the Good tree refers to it, and UnboundGlobal asks for
// maxWaitTime to miss it.
const char* kGlobals = R"({"globals": [{"name": "minWaitTime", "type": "Float", "value": 0.5}]})";
const char* kBundles = R"({"version": "1.0.0", "bundles": [
    {"name": "behavior", "dirs": [{"dir": "behavior", "type": "tree"}]}]})";

struct TreeCase {
    const char* label;
    const char* tree;
    const char* error;  // empty: the build succeeds
};

class TreeCheckTest : public ::testing::TestWithParam<TreeCase> {};

TEST_P(TreeCheckTest, TreesAreCheckedAtBuildTime) {
    const fs::path root = fs::path(TAMBLE_BINARY_DIR) / "test-tmp" / "bundler-trees" / GetParam().label;
    // The directory outlives the run, so a package left by an earlier one would otherwise satisfy
    // or break the exists checks below.
    fs::remove_all(root);
    Write(root / "content/bundles.json", kBundles);
    Write(root / "content/behavior/GlobalVariables.json", kGlobals);
    Write(root / "content/behavior/Slime.json", GetParam().tree);
    auto r = bundler::Build({root / "content", root / "package", "Android"});
    if (std::string(GetParam().error).empty()) {
        EXPECT_TRUE(r.ok) << ::testing::PrintToString(r.errors);
        EXPECT_TRUE(fs::exists(root / "package/Android/behavior"));
        return;
    }
    EXPECT_FALSE(r.ok);
    // ElementsAre with one matcher also fixes the count: a second error from the same fault fails
    // the case.
    EXPECT_THAT(r.errors, ::testing::ElementsAre(::testing::HasSubstr(GetParam().error)));
    EXPECT_FALSE(fs::exists(root / "package/Android/behavior"));
}

// Node paths in the expected errors use zero-based child indices: in UnknownTask, Idle is root/0
// and Jump is root/1. The label serves as both test name suffix and directory name, so it must be
// unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Bundler, TreeCheckTest,
    ::testing::Values(
        TreeCase{"Good",
                 R"({"variables": [{"name": "Target", "type": "GameObject"}], "root": {"type": "Sequence",
                     "children": [{"type": "FindWithTag", "tag": "TagFriend", "storeValue": {"var": "Target"}},
                                  {"type": "Wait", "waitTime": {"global": "minWaitTime"}}]}})",
                 ""},
        TreeCase{
            "UnknownTask",
            R"({"root": {"type": "Sequence", "children": [{"type": "Idle"}, {"type": "Jump", "name": "Hop"}]}})",
            "behavior/Slime.json: node root/1 (Jump \"Hop\"): unknown task type \"Jump\""},
        TreeCase{"UnknownParameter", R"({"root": {"type": "Wait", "name": "Pause", "wiatTime": 2}})",
                 "behavior/Slime.json: node root (Wait \"Pause\"): unknown parameter \"wiatTime\""},
        TreeCase{"UnboundVariable", R"({"root": {"type": "Wait", "waitTime": {"var": "Delay"}}})",
                 "behavior/Slime.json: node root (Wait): parameter \"waitTime\": variable \"Delay\" is not "
                 "declared"},
        TreeCase{"UnboundGlobal", R"({"root": {"type": "Wait", "waitTime": {"global": "maxWaitTime"}}})",
                 "behavior/Slime.json: node root (Wait): parameter \"waitTime\": global \"maxWaitTime\" is "
                 "not declared"},
        TreeCase{"NotJson", R"({"root": )", "behavior/Slime.json: not a JSON document"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
