// The reach check: the automated player plays fixed sessions (one as CI's seeds play, one for each
// later chapter with the hero's health kept up, and one for each chapter with the developer panel's
// drop tool; each a ctest entry of its own), and every
// type the booted game registers (component types, with the skill behaviours, hazards and windows
// among them; tree task types; monster models; boss templates; item effects; room kinds) is met in
// them or listed in content/reach_exempt.json with its reason.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "tests/e2e/reach/ReachCheck.h"

namespace {

namespace fs = std::filesystem;

nlohmann::json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    return nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {}), nullptr, false);
}

std::string Lines(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += "\n  " + x;
    return s;
}

// The sessions, each "seed and switches": one as CI's seeds play (two runs, a quit and a continue,
// home between), and one for each later chapter, which the first run goes to from its first room with
// the hero's health kept up. From chapter 2 on for at most 22400 frames (for a minute of them the boss
// acts unanswered): a player that has met a chapter's rooms goes round them again until the run leaves
// it (chapter 1 meets its boss late). Fixed:
// the player replays byte for byte, so the met set is the same at every run. Then one session per
// chapter with the developer panel (`--dev-drops K/7`): the card to the chapter's boss, whose room the
// exploring sessions do not all reach, then its seventh of the item rows, dropped, taken and used.
// What these meet of the developer-only types is their own doing.
// Chapter 3 is explored on seed 1, whose rooms hold the totem's room and the weapons no other session
// meets. In chapter 4 the hero pays hearts to the hot-wax room's wax down to one and goes into the boss
// challenge next door, which lets in no stronger hero.
const char* const kSessions[] = {
    "--seed 3",
    "--seed 3 --runs 1 --keep-alive --chapter 1",
    "--seed 3 --runs 1 --keep-alive --frames 22400 --chapter 2",
    "--seed 1 --runs 1 --keep-alive --frames 22400 --chapter 3",
    "--seed 3 --runs 1 --keep-alive --frames 22400 --chapter 4 --boss-challenge",
    "--seed 3 --runs 1 --keep-alive --frames 22400 --chapter 5",
    "--seed 3 --runs 1 --keep-alive --frames 22400 --chapter 6",
    "--seed 3 --runs 1 --keep-alive --frames 22400 --chapter 7",
    "--seed 3 --runs 1 --keep-alive --frames 22400 --chapter 1 --dev-drops 0/7",
    "--seed 3 --runs 1 --keep-alive --frames 22400 --chapter 2 --dev-drops 1/7",
    "--seed 3 --runs 1 --keep-alive --frames 22400 --chapter 3 --dev-drops 2/7",
    "--seed 3 --runs 1 --keep-alive --frames 22400 --chapter 4 --dev-drops 3/7",
    "--seed 3 --runs 1 --keep-alive --frames 22400 --chapter 5 --dev-drops 4/7",
    "--seed 3 --runs 1 --keep-alive --frames 22400 --chapter 6 --dev-drops 5/7",
    "--seed 3 --runs 1 --keep-alive --frames 22400 --chapter 7 --dev-drops 6/7",
};
// tests.cmake makes one ctest entry per session.
static_assert(std::size(kSessions) == REACH_SESSION_COUNT, "tests.cmake counts the sessions");

fs::path ReportOf(const fs::path& base, size_t i) {
    return base / ("report" + std::to_string(i) + ".json");
}

// The command that plays session `i` into `base`.
std::string SessionCommand(const fs::path& base, size_t i) {
    const std::string n = std::to_string(i);
    return std::string(AUTOPLAY_EXE) + " " + kSessions[i] + " --data " + (base / ("data" + n)).string() +
           " --report " + ReportOf(base, i).string() + " > " + (base / ("log" + n + ".txt")).string() +
           " 2>&1";
}

// CI plays each session as a ctest entry of its own (REACH_SESSION names it), all into one folder
// (REACH_DIR), and the check reads their reports; without REACH_DIR the check plays them all itself.
const char* ReportFolder() {
    return std::getenv("REACH_DIR");
}

TEST(Reach, PlaysItsSession) {
    const char* dir = ReportFolder();
    const char* index = std::getenv("REACH_SESSION");
    if (!dir || !index) GTEST_SKIP() << "REACH_DIR and REACH_SESSION name the folder and the session";
    const size_t i = std::strtoul(index, nullptr, 10);
    ASSERT_LT(i, std::size(kSessions));
    const fs::path base(dir);
    fs::create_directories(base);
    // A report of an earlier play must not stand in for this one.
    fs::remove(ReportOf(base, i));
    fs::remove_all(base / ("data" + std::to_string(i)));
    // Whatever its verdict, the session's report is what the check reads.
    std::system(SessionCommand(base, i).c_str());
    const nlohmann::json report = ReadJson(ReportOf(base, i));
    ASSERT_TRUE(report.is_object()) << "no report of '" << kSessions[i] << "', see " << base;
    std::cout << "'" << kSessions[i] << "': " << report.value("verdict", std::string()) << "\n";
    // A session may end at its frame limit or still in its chapter, but not stalled (what it met then
    // came from a player that was no longer playing) and not with a warning or error line.
    EXPECT_FALSE(report.value("stuck", false)) << report.value("stuckWhere", std::string());
    const nlohmann::json faults = report.value("faults", nlohmann::json::array());
    EXPECT_TRUE(faults.empty()) << faults.size() << " error or warning lines, first: " << faults.front();
}

TEST(Reach, EveryRegisteredTypeIsMetByThePlayerOrListedWithItsReason) {
    const fs::path package = fs::path(TAMBLE_BINARY_DIR) / "package";
    if (!fs::exists(package / "boot" / "boot_scene.json")) GTEST_SKIP() << "package not built";
    const bool played = ReportFolder() != nullptr;
    const fs::path base = played ? fs::path(ReportFolder())
                                 : fs::temp_directory_path() / ("tamble_reach_" + std::to_string(::getpid()));
    if (!played) {
        fs::create_directories(base);
        // In parallel: the sessions are independent processes on their own data folders.
        std::string cmd;
        for (size_t i = 0; i < std::size(kSessions); ++i) cmd += SessionCommand(base, i) + " & ";
        cmd += "wait";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::cout << "reports: " << base.string() << "\n";
    std::vector<nlohmann::json> reports;
    for (size_t i = 0; i < std::size(kSessions); ++i) {
        reports.push_back(ReadJson(ReportOf(base, i)));
        ASSERT_TRUE(reports.back().is_object()) << "no report of '" << kSessions[i] << "', see " << base;
    }
    const reach::Names registered = reach::Registered(reports.front());
    for (const char* kind : {"component", "treeTask", "monster", "boss", "itemEffect", "room"})
        ASSERT_FALSE(registered.count(kind) == 0 || registered.at(kind).empty())
            << "the game registered no " << kind;
    const nlohmann::json file = ReadJson(fs::path(TAMBLE_SOURCE_DIR) / "content" / "reach_exempt.json");
    ASSERT_TRUE(file.is_object()) << "content/reach_exempt.json is not a JSON object";

    reach::Names met;
    const reach::Names exempt = reach::Listed(file, "exempt");
    for (const auto& r : reports)
        reach::Merge(met, r.contains("devPanel") ? reach::MetWithoutExempt(r, exempt) : reach::Met({r}));
    const reach::Findings f = reach::Check(registered, met, file);
    EXPECT_TRUE(f.unlisted.empty()) << "neither met by the player nor listed in content/reach_exempt.json:"
                                    << Lines(f.unlisted);
    EXPECT_TRUE(f.stale.empty()) << "listed in content/reach_exempt.json, but the game has no such type:"
                                 << Lines(f.stale);
    EXPECT_TRUE(f.notTestOnly.empty())
        << "listed as test- or developer-only, but met in play:" << Lines(f.notTestOnly);
    EXPECT_TRUE(f.noReason.empty()) << "listed without a reason:" << Lines(f.noReason);
    // Reached now: the list can lose these (not a failure, the player's own changes move it).
    if (!f.nowMet.empty()) std::cout << "listed as not reached yet, but met:" << Lines(f.nowMet) << "\n";
    // The table for the record.
    for (const auto& [kind, names] : registered) {
        size_t n = 0;
        for (const auto& name : names) n += reach::Has(met, kind, name) ? 1 : 0;
        std::cout << kind << ": " << n << " met of " << names.size() << "\n";
    }
    // The reports stay for a look when the check fails, and where the sessions' entries wrote them.
    if (!HasFailure() && !played) fs::remove_all(base);
}

// The comparison itself, on small made-up sets.
TEST(Reach, TheCheckTellsUnlistedStaleTestOnlyAndUnexplainedNames) {
    const reach::Names registered = {{"component", {"A", "B", "C", "D"}}, {"treeTask", {"Wait"}}};
    const reach::Names met = {{"component", {"A", "C"}}, {"treeTask", {"Wait"}}};
    struct Case {
        const char* file;
        std::vector<std::string> unlisted = {}, stale = {}, notTestOnly = {}, nowMet = {}, noReason = {};
    };
    const Case cases[] = {
        {R"({"exempt": {"component": {"B": "test rows"}}, "notYetMet": {"component": {"D": "late chapter"}}})"},
        {R"({})", {"component B", "component D"}},
        {R"({"exempt": {"component": {"B": "x", "D": "y", "Z": "gone"}}})", {}, {"component Z"}},
        {R"({"exempt": {"component": {"B": "x", "D": "y", "A": "dev"}}})", {}, {}, {"component A"}},
        {R"({"exempt": {"component": {"B": "x"}}, "notYetMet": {"component": {"D": "y", "C": "z"}}})",
         {},
         {},
         {},
         {"component C"}},
        {R"({"exempt": {"component": {"B": ""}}, "notYetMet": {"component": {"D": 3}}})",
         {},
         {},
         {},
         {},
         {"component B", "component D"}},
    };
    for (const auto& c : cases) {
        const reach::Findings f = reach::Check(registered, met, nlohmann::json::parse(c.file));
        EXPECT_EQ(f.unlisted, c.unlisted) << c.file;
        EXPECT_EQ(f.stale, c.stale) << c.file;
        EXPECT_EQ(f.notTestOnly, c.notTestOnly) << c.file;
        EXPECT_EQ(f.nowMet, c.nowMet) << c.file;
        EXPECT_EQ(f.noReason, c.noReason) << c.file;
    }
}

TEST(Reach, ASessionWithTheDeveloperPanelMeetsItsDeveloperOnlyTypesWithoutFailingTheCheck) {
    const auto file = nlohmann::json::parse(R"({"exempt": {"component": {"UIGM": "developer panel"}}})");
    const auto report = nlohmann::json::parse(R"({"reach": {"component": {"UIGM": 1, "Hero": 2}}})");
    const reach::Names met = reach::MetWithoutExempt(report, reach::Listed(file, "exempt"));
    EXPECT_EQ(met.at("component"), (std::set<std::string>{"Hero"}));
    const reach::Findings f = reach::Check({{"component", {"UIGM", "Hero"}}}, met, file);
    EXPECT_TRUE(f.notTestOnly.empty());
    // The same names met without the panel fail.
    EXPECT_EQ(reach::Check({{"component", {"UIGM", "Hero"}}}, reach::Met({report}), file).notTestOnly,
              (std::vector<std::string>{"component UIGM"}));
}

TEST(Reach, MonstersCountByModelAndRoomsByKind) {
    const auto report = nlohmann::json::parse(
        R"({"reach": {"monster": {"10 m_slime": 2, "220 m_slime": 1, "13 m_roller": 1}, "boss": {"boss_twin_l": 1}},
            "roomsByKind": {"start": 1, "hotWax": 2}})");
    const reach::Names met = reach::Met({report});
    EXPECT_EQ(met.at("monster"), (std::set<std::string>{"m_slime", "m_roller"}));
    EXPECT_EQ(met.at("boss"), (std::set<std::string>{"boss_twin_l"}));
    EXPECT_EQ(met.at("room"), (std::set<std::string>{"start", "hotWax"}));
}

}  // namespace
