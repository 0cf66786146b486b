// The builder refuses a package that lacks an asset the game can ask for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "tests/tools/bundler/TestFiles.h"
#include "tools/bundler/Bundler.h"

namespace {

namespace fs = std::filesystem;

using bundler_test::Read;
using bundler_test::Write;

// Builds small content trees on disk, runs the real bundler on them and checks whether it accepts
// or refuses the package. The fixture keeps its content as texts in memory: a test edits a text,
// and building writes the whole set out and returns the errors. Starting from a package that
// passes, each edit breaks one reference, so the error can be traced to it. The later tests turn
// to the sample game, first planting a missing name in a copy of its content, then comparing
// loader calls found in the sources with the list of names the code asks for.
std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
}

// A creature, its skill, tree, controller and sound, asked for by a MONSTER row, a STORY row and the
// code's list: the smallest package in which every rule has something to check.
class AssetCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One directory per test name, so tests do not overwrite each other's files.
        root_ = fs::path(TAMBLE_BINARY_DIR) / "test-tmp" / "asset-check" /
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root_);
        // Keys are paths below content/. The files refer to each other by name, so renaming one
        // means changing its users too, or the whole package no longer passes.
        files_ = {
            {"tables/MONSTER.json", R"({"rows":[{"id":1,"model_name":"m_x"}]})"},
            {"tables/STORY.json", R"({"rows":[{"id":"boss","res":{"bundle":"other","asset":"story_boss"}}]})"},
            {"monsters/m_x_prf.json", R"({"name":"m_x_prf","components":[
                {"type":"BehaviorTree","externalBehavior":"XTree"},
                {"type":"Monster","modelTemplate":"m_x","skillList":["S_hit:1"],"externalBehaviors":["XTree"]}],
              "children":[{"name":"m_x","components":[{"type":"Animator","controller":"m_x_ctrl"}]}]})"},
            {"monsters/m_x_ctrl.json", R"({"name":"m_x_ctrl","clips":[],"states":[]})"},
            {"skills/S_hit.json", R"({"name":"S_hit","components":[
                {"type":"EventSound","soundInfoList":["{\"soundName\": \"se_hit\"}"],"hurtSoundList":["se_hit"]}]})"},
            {"behavior/XTree.json", R"({"root":{"type":"Sequence","children":[
                {"type":"UseSkill","skillName":"S_hit"}]}})"},
            {"sounds/se_hit.json", R"({"waveform":"sine","frequency":440,"seconds":0.05})"},
            {"story/story_boss.json", R"({"name":"story_boss"})"},
            {"code_assets.json", R"({"assets":[{"bundle":"other","asset":"story_boss","from":"a.cpp"}]})"},
            {"bundles.json", R"({"codeAssets":"code_assets.json","bundles":[
                {"name":"table","tables":"tables"},
                {"name":"behavior","dirs":[{"dir":"behavior","type":"tree"}]},
                {"name":"sound","assets":[{"type":"sound","file":"sounds/se_hit.json"}]},
                {"name":"other","assets":[{"type":"template","file":"story/story_boss.json"}]},
                {"name":"char/m_x","assets":[{"type":"template","file":"monsters/m_x_prf.json"},
                                             {"type":"controller","file":"monsters/m_x_ctrl.json"}]},
                {"name":"skill/m_x","dirs":[{"dir":"skills","type":"template"}]}]})"},
        };
    }
    // Writes over what is there but deletes nothing: a file dropped from the map after an earlier
    // build would stay on disk until SetUp clears the root.
    bundler::Result Build() {
        for (const auto& [rel, text] : files_) Write(root_ / "content" / rel, text);
        return bundler::Build({root_ / "content", root_ / "package", "Android"});
    }
    // Changes the first match only. A text that is not found fails the test, since the build would
    // otherwise run on unchanged content; an unknown path ends the same way, because the map
    // yields an empty text for it.
    void Replace(const std::string& rel, const std::string& from, const std::string& to) {
        std::string& text = files_[rel];
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from << " in " << rel;
        text.replace(at, from.size(), to);
    }
    fs::path root_;
    std::map<std::string, std::string> files_;
};

// The baseline for the refusals below: without it, they could be caused by a fault in the sample
// instead of the edit.
TEST_F(AssetCheckTest, AWholePackagePasses) {
    auto r = Build();
    EXPECT_TRUE(r.ok) << Joined(r.errors);
}

TEST_F(AssetCheckTest, RefusesAPackageThatLacksWhatIsAskedFor) {
    struct Case {
        const char* what;
        const char* file;
        const char* from;
        const char* to;
        const char* named;  // the error names the missing thing
    };
    // The quotes in the searched texts matter: "m_x" with both quotes cannot match inside m_x_prf
    // or m_x_ctrl.
    const Case cases[] = {
        {"model of a monster row", "tables/MONSTER.json", "\"m_x\"", "\"m_gone\"", "m_gone_prf"},
        {"story picture of a story row", "tables/STORY.json", "\"story_boss\"", "\"story_gone\"", "story_gone"},
        {"skill of a creature", "monsters/m_x_prf.json", "\"S_hit:1\"", "\"S_hit:1\", \"S_kick:1\"", "S_kick"},
        {"tree of a creature", "monsters/m_x_prf.json", "\"externalBehaviors\":[\"XTree\"]",
         "\"externalBehaviors\":[\"XTree\", \"YTree\"]", "YTree"},
        {"controller of an animator", "monsters/m_x_prf.json", "\"controller\":\"m_x_ctrl\"",
         "\"controller\":\"m_y_ctrl\"", "m_y_ctrl"},
        {"sound of a skill", "skills/S_hit.json", "\"hurtSoundList\":[\"se_hit\"]",
         "\"hurtSoundList\":[\"se_quiet\"]", "se_quiet"},
        {"skill a tree uses that its creature lacks", "behavior/XTree.json", "\"S_hit\"", "\"S_bite\"", "S_bite"},
        {"name the code loads", "code_assets.json", "\"story_boss\"", "\"logo\"", "logo"},
    };
    for (const Case& c : cases) {
        // Called again for each case to restore the unedited texts and empty the directory;
        // otherwise the edits would pile up and a later case could fail for an earlier one's
        // reason.
        SetUp();
        Replace(c.file, c.from, c.to);
        auto r = Build();
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_NE(Joined(r.errors).find(c.named), std::string::npos) << c.what << ":\n" << Joined(r.errors);
        // A refused build must not leave a version list behind. The root was emptied for this
        // case, so a file found here would come from this build.
        EXPECT_FALSE(fs::exists(root_ / "package/Android/ResVer.json")) << c.what;
    }
}

TEST_F(AssetCheckTest, AControllerMayComeWithABundleDependedOn) {
    // The controller moves out of char/m_x into a bundle of its own, and the dependency is what
    // still makes it reachable for the creature's animator.
    files_["bundles.json"] = R"({"codeAssets":"code_assets.json","bundles":[
        {"name":"table","tables":"tables"},
        {"name":"behavior","dirs":[{"dir":"behavior","type":"tree"}]},
        {"name":"sound","assets":[{"type":"sound","file":"sounds/se_hit.json"}]},
        {"name":"other","assets":[{"type":"template","file":"story/story_boss.json"}]},
        {"name":"ctrls","assets":[{"type":"controller","file":"monsters/m_x_ctrl.json"}]},
        {"name":"char/m_x","dependencies":["ctrls"],"assets":[{"type":"template","file":"monsters/m_x_prf.json"}]},
        {"name":"skill/m_x","dirs":[{"dir":"skills","type":"template"}]}]})";
    auto r = Build();
    EXPECT_TRUE(r.ok) << Joined(r.errors);
}

// The sample game's own content, with one missing name planted: the real builder refuses it.
TEST(SampleContentAssets, APlantedMissingNameIsRefused) {
    const fs::path source = fs::path(TAMBLE_SOURCE_DIR) / "content";
    const fs::path root = fs::path(TAMBLE_BINARY_DIR) / "test-tmp" / "asset-check" / "sample";
    fs::remove_all(root);
    fs::create_directories(root);
    // Works on a copy, so the planted name never touches the real content.
    fs::copy(source, root / "content", fs::copy_options::recursive);
    const fs::path story = root / "content/tables/STORY.json";
    std::string text = Read(story);
    const size_t at = text.find("\"story_boss_satan\"");
    // Fails here if the sample story no longer holds this name; replacing at npos would throw
    // instead.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string("\"story_boss_satan\"").size(), "\"story_boss_nobody\"");
    Write(story, text);
    // Signed as the real build signs, so the hot-patch script's signature is there to be found.
    std::string pem, keyError;
    // The root was just made anew and holds no key file, so this call has to succeed without one.
    ASSERT_TRUE(bundler::LoadSigningKey(root / "dev.pem", pem, keyError)) << keyError;
    auto r = bundler::Build({root / "content", root / "package", "Android", pem});
    EXPECT_FALSE(r.ok);
    const std::string errors = Joined(r.errors);
    EXPECT_NE(errors.find("story_boss_nobody"), std::string::npos) << errors;
    // Only the planted name: the sample game otherwise has every asset it asks for.
    EXPECT_EQ(r.errors.size(), 1u) << errors;
    fs::remove_all(root);
}

// Every bundle and asset name the code passes to a loader, as literals or as named constants, is in the
// list the builder checks, so a new literal cannot slip past the check.
TEST(SampleContentAssets, TheCodeListHoldsEveryLiteralALoaderIsGiven) {
    const fs::path src = TAMBLE_SOURCE_DIR;
    std::map<std::string, std::string> text;
    // Source directories are listed by hand, so loader calls in a directory not named here are not
    // checked.
    for (const char* dir : {"framework", "app", "hero", "dungeon", "items", "monsters", "ui", "menus"})
        for (const auto& e : fs::recursive_directory_iterator(src / dir)) {
            const std::string ext = e.path().extension().string();
            if (e.is_regular_file() && (ext == ".cpp" || ext == ".h"))
                text[fs::relative(e.path(), src).generic_string()] = Read(e.path());
        }
    // Matches a name, optionally followed by [], set to a literal that ends the statement: kName[]
    // = "table"; gives kName and table.
    const std::regex constant(R"re(\b([A-Za-z_]\w*)(?:\[\])?\s*=\s*"([^"]*)"\s*;)re");
    // Keeps the set of values for each name, so that a name given different values in different
    // files can be recognized as ambiguous.
    std::map<std::string, std::set<std::string>> everywhere;
    for (const auto& [file, t] : text)
        for (std::sregex_iterator m(t.begin(), t.end(), constant), end; m != end; ++m)
            everywhere[(*m)[1]].insert((*m)[2]);
    // The value of a loader argument: a literal, or a constant defined once in its file or the sources.
    auto value = [&](const std::string& file, std::string arg) -> std::optional<std::string> {
        // The call pattern captures at least one character, so front() is valid. A literal still
        // carries its quotes, which are cut off here.
        if (arg.front() == '"') return arg.substr(1, arg.size() - 2);
        // Drops qualifiers, since constants are recorded by bare name: Foo::kBar is looked up as
        // kBar.
        if (auto c = arg.rfind("::"); c != std::string::npos) arg = arg.substr(c + 2);
        std::set<std::string> own;
        const std::string& t = text[file];
        for (std::sregex_iterator m(t.begin(), t.end(), constant), end; m != end; ++m)
            if ((*m)[1] == arg) own.insert((*m)[2]);
        if (own.size() == 1) return *own.begin();
        auto it = everywhere.find(arg);
        if (it != everywhere.end() && it->second.size() == 1) return *it->second.begin();
        return std::nullopt;  // a name made at run time: the table and template rules cover those
    };
    // Captures the first two arguments when each is a plain literal or a possibly qualified name.
    // An argument built by an expression or a call does not match, and line breaks between the
    // parts are allowed.
    const std::regex call(
        R"re(\b(?:LoadAssetAsync(?:_IE)?\s*<[^>]*>|LoadLevelAsync|LoadCreatureTemplate)\s*\(\s*("[^"]*"|[A-Za-z_][\w:]*)\s*,\s*("[^"]*"|[A-Za-z_][\w:]*)\s*[,)])re");
    const nlohmann::json list = nlohmann::json::parse(Read(fs::path(TAMBLE_SOURCE_DIR) / "content/code_assets.json"));
    // Holds pairs, so an asset listed under a different bundle does not count.
    std::set<std::pair<std::string, std::string>> listed;
    for (const auto& e : list.at("assets")) listed.insert({e.at("bundle").get<std::string>(), e.at("asset").get<std::string>()});
    int found = 0;
    for (const auto& [file, t] : text)
        for (std::sregex_iterator m(t.begin(), t.end(), call), end; m != end; ++m) {
            auto bundle = value(file, (*m)[1]), asset = value(file, (*m)[2]);
            // Counts and checks a call only when both names resolve; one unresolved argument
            // leaves no pair to look up.
            if (!bundle || !asset) continue;
            ++found;
            EXPECT_TRUE(listed.count({*bundle, *asset}))
                << file << " loads " << *asset << " of bundle " << *bundle << ", which content/code_assets.json lacks";
        }
    // Guards against passing with nothing checked: if the pattern stopped matching, the loop above
    // would find no calls and report no failure.
    EXPECT_GT(found, 10) << "the loader calls were not found: has their form changed?";
}

}  // namespace
