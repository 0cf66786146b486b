/*
 * Checks the package index held by BundleInfoMgr: writing it as JSON, parsing it back, refusing or
 * trimming bad input, lookup by name and saving to disk. Each test builds its own manager, either
 * with SetInfoList and entries from a small helper or with FromJson and literal text, so no test
 * leans on another. FromJson refuses at two levels that the tests keep apart: a wrong type or
 * unfit number fails the whole parse with an error text, while a bad name or size drops only that
 * item and adds a line to the refused list. A table at the end covers the version rule.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/assets/BundleInfoMgr.h"

namespace {

using framework::BundleInfo;
using framework::BundleInfoMgr;

// The size of 123 and the one dependency differ from what the reader leaves for absent keys (0 and
// an empty list), so a key lost in writing would leave a different value.
BundleInfo Info(std::string name, std::string hash, int lev = 0) {
    BundleInfo i;
    i.name = std::move(name);
    i.hash = std::move(hash);
    i.size = 123;
    i.packageLev = lev;
    i.netState = 2;
    i.dependencies = {"shared"};
    return i;
}

TEST(BundleInfoMgrTest, WritesKeysInFileOrderAndReadsBackWhatItWrote) {
    BundleInfoMgr m;
    m.m_Version = "1.0.0.7";
    m.m_CurPackageLev = 3;
    m.SetInfoList({Info("ui/home", "00112233445566778899aabbccddeeff", 1), Info("table", "ff", 2)});
    std::string text = m.ToJson();
    const char* keys[] = {
        "\"m_Version\"", "\"m_CurPackageLev\"", "\"m_InfoList\"", "\"name\"",        "\"size\"",
        "\"hash\"",      "\"packageLev\"",      "\"netState\"",   "\"dependencies\""};
    // The search for a key starts where the one before was found, so success proves the order of
    // the keys and not just their presence.
    size_t at = 0;
    for (const char* k : keys) {
        size_t p = text.find(k, at);
        ASSERT_NE(p, std::string::npos) << k << " missing or out of order in\n" << text;
        at = p;
    }
    std::string err;
    auto back = BundleInfoMgr::FromJson(text, &err);
    ASSERT_TRUE(back) << err;
    EXPECT_EQ(back->m_Version, "1.0.0.7");
    EXPECT_EQ(back->m_CurPackageLev, 3);
    EXPECT_EQ(back->InfoList(), m.InfoList());
}

TEST(BundleInfoMgrTest, ReaderKeepsDefaultsIgnoresUnknownKeysAndRefusesWhatIsNoList) {
    auto ok = BundleInfoMgr::FromJson(R"({"extra":1,"m_InfoList":[{"name":"a","future":[1]}]})", nullptr);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->m_Version, "");
    EXPECT_EQ(ok->m_CurPackageLev, 0);
    ASSERT_EQ(ok->InfoList().size(), 1u);
    EXPECT_EQ(ok->InfoList()[0].size, 0);
    EXPECT_TRUE(ok->InfoList()[0].dependencies.empty());

    // Each text must fail as a whole: no JSON, a root that is not an object, a known key of the
    // wrong type, or a number its field cannot hold. For example 12.5 has a fraction, 3000000000
    // is above the 32-bit maximum of 2147483647, and 18446744073709551615 is above the signed
    // 64-bit maximum.
    const char* bad[] = {
        "",
        "not json",
        "[1,2,3]",
        "\"text\"",
        R"({"m_Version":5})",
        R"({"m_CurPackageLev":"high"})",
        R"({"m_InfoList":{}})",
        R"({"m_InfoList":[5]})",
        R"({"m_InfoList":[{"name":"a","size":"big"}]})",
        R"({"m_InfoList":[{"name":"a","dependencies":"b"}]})",
        R"({"m_InfoList":[{"name":"a","size":1e30}]})",
        R"({"m_InfoList":[{"name":"a","size":12.5}]})",
        R"({"m_InfoList":[{"name":"a","packageLev":3000000000}]})",
        R"({"m_CurPackageLev":-3000000000})",
        R"({"m_InfoList":[{"name":"a","size":18446744073709551615}]})",
    };
    for (const char* text : bad) {
        std::string err;
        EXPECT_FALSE(BundleInfoMgr::FromJson(text, &err)) << text;
        EXPECT_FALSE(err.empty()) << text;
    }
}

TEST(BundleInfoMgrTest, DropsEntriesWithHostileNamesOrSizesAndSaysWhy) {
    // The size limit is inclusive: 524288000 (500 * 1024 * 1024) stays and one byte more is
    // dropped. The index's own file name is refused as an entry and as a leading folder, whatever
    // its case.
    std::string text = R"({"m_InfoList":[
        {"name":"good","size":524288000},
        {"name":"../../etc/passwd"},
        {"name":"/abs/path"},
        {"name":"win\\path"},
        {"name":"sp ace"},
        {"name":"huge","size":9223372036854775807},
        {"name":"over","size":524288001},
        {"name":"negative","size":-1},
        {"name":"ResVer.json"},
        {"name":"resver.json/inner"},
        {"name":"last"}]})";
    std::vector<std::string> refused;
    auto m = BundleInfoMgr::FromJson(text, nullptr, &refused);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->InfoList().size(), 2u);
    EXPECT_EQ(m->InfoList()[0].name, "good");
    EXPECT_EQ(m->InfoList()[1].name, "last");
    // Eleven entries less the two kept gives nine, one line for each dropped entry.
    EXPECT_EQ(refused.size(), 9u);
}

TEST(BundleInfoMgrTest, ABadDependencyNameCostsOnlyThatDependency) {
    std::string text = R"({"m_InfoList":[
        {"name":"table","size":5,"hash":"ab","dependencies":["shared","../up","","/abs","shared/two"]}]})";
    std::vector<std::string> refused;
    auto m = BundleInfoMgr::FromJson(text, nullptr, &refused);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->InfoList().size(), 1u);
    const BundleInfo& table = m->InfoList()[0];
    EXPECT_EQ(table.name, "table");
    EXPECT_EQ(table.hash, "ab");
    // The valid names keep their order once the three bad ones, the empty one included, are taken
    // out.
    EXPECT_EQ(table.dependencies, (std::vector<std::string>{"shared", "shared/two"}));
    ASSERT_EQ(refused.size(), 3u);
    EXPECT_NE(refused[0].find("../up"), std::string::npos) << refused[0];
}

TEST(BundleInfoMgrTest, NamesToInfosKeepsTheAskedOrder) {
    BundleInfoMgr m;
    m.SetInfoList({Info("a", "1"), Info("b", "2"), Info("c", "3")});
    // The result follows the request and not the stored list: an unknown name is skipped and a
    // name asked for twice comes back twice.
    auto list = m.Names2Infos({"c", "missing", "a", "c"});
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "c");
    EXPECT_EQ(list[1].name, "a");
    EXPECT_EQ(list[2].name, "c");
}

TEST(BundleInfoMgrTest, ChangeOrAddReplacesInPlaceAndSavesWhereThePersistentStepReads) {
    auto dir = std::filesystem::path(TAMBLE_BINARY_DIR) / "test-tmp" / "bundle-info-save";
    std::filesystem::remove_all(dir);
    BundleInfoMgr m;
    // The count is compared with a starting value, so the test does not rely on it being 0;
    // setting a whole list counts as one change.
    int changes = m.changeCount();
    m.SetInfoList({Info("a", "1"), Info("b", "2")});
    EXPECT_EQ(m.changeCount(), changes + 1);
    // The folder must be known before the first call that saves; the manager without one at the
    // end of this test cannot save.
    m.SetPersistentDataPath(dir.string());
    // The flag decides whether the file is written. This change stays in memory, and the next call
    // writes the whole list, so the file read below must hold both changes.
    m.ChangeOrAddData(Info("a", "9"), false);
    m.ChangeOrAddData(Info("z", "5"), true);
    ASSERT_EQ(m.InfoList().size(), 3u);
    EXPECT_EQ(m.InfoList()[0].hash, "9");
    EXPECT_EQ(m.InfoList()[2].name, "z");

    std::ifstream in(dir / "ResVer.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto back = BundleInfoMgr::FromJson(text, nullptr);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->InfoList(), m.InfoList());

    BundleInfoMgr nowhere;
    EXPECT_FALSE(nowhere.SaveData(true));
}

TEST(ResVersionTest, AcceptsOnlyTheApplicationVersionOrItsContinuation) {
    struct Case {
        const char* res;
        const char* app;
        bool ok;
    };
    // A plain prefix test would let 1.10 and 1.1a through; what follows the application version
    // must start with a dot, which is why 1.1. passes.
    const Case cases[] = {
        {"1.1", "1.1", true},   {"1.1.3", "1.1", true}, {"1.1.3.4", "1.1", true},
        {"1.10", "1.1", false}, {"1.1a", "1.1", false}, {"1", "1.1", false},
        {"2.1", "1.1", false},  {"", "1.1", false},     {"1.1.", "1.1", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(framework::ResVersionMatchesApp(c.res, c.app), c.ok) << c.res << " vs " << c.app;
    }
}

}  // namespace
