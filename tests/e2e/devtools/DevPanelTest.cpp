// The developer panel, its entry and the capture tool in a --dev run, and their absence from a normal
// run: the ten taps, page 0's tools, the error log's bound, the test address, the table lookup, the drop
// tool's list and messages, and the save upload against a loopback service.
#include <httplib.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "app/Debug2.h"
#include "app/Game.h"
#include "app/GameApp.h"
#include "app/save/SaveCodec.h"
#include "app/services/SDKMgr.h"
#include "app/state/DungeonState.h"
#include "dungeon/Room.h"
#include "engine/assets/Hash.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/ui/EventSystem.h"
#include "framework/assets/ABMgr.h"
#include "hero/HeroData.h"
#include "menus/UIGM.h"
#include "monsters/TimeManager.h"
#include "tables/ItemTableManager.h"
#include "tests/e2e/devtools/DevToolsFixture.h"
#include "tests/support/LogRule.h"
#include "ui/CaptureScreen.h"
#include "ui/ClientUtil.h"
#include "ui/StartWindow.h"
#include "ui/TabMgr.h"

namespace {

using namespace Tamble;
using devtools::DevToolsTest;
namespace fs = std::filesystem;

// Looks the panel up by object name on each call, so a null result means that no such object
// exists in the scene; the tap test uses this to tell a normal run from a developer run.
UIGM* Panel() {
    engine::GameObject* go = engine::GameObject::Find("UIGM");
    return go ? go->GetComponent<UIGM>() : nullptr;
}

// Fixture for the tests that start from an open panel. Each test calls OpenPanel first, then
// either taps the real buttons or calls the panel's handlers directly and reads its fields.
class DevPanel : public DevToolsTest {
protected:
    // Boots in developer mode and opens the panel the way a user would, by tapping the version
    // label. A failed ASSERT returns from this helper alone, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void OpenPanel() {
        ASSERT_NO_FATAL_FAILURE(BootToTitle(true));
        engine::GameObject* version = Under(StartWindow::Instance(), "Version");
        // The count comes from the window's own constant, so this helper follows a change of the
        // threshold, while the tap cases below spell out 9 and 10 and would fail.
        for (int i = 0; i < StartWindow::kDeveloperTaps; ++i) ASSERT_NO_FATAL_FAILURE(Tap(version));
        Frames(10);
        panel = Panel();
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->IsVisible());
    }
    // No range check here: the index must be one of the panel's existing pages.
    engine::GameObject* Page(int i) { return panel->m_Pages[static_cast<size_t>(i)].get(); }
    // Sets the text straight on the field without focus or key events. The test that plays a
    // tester at the keyboard has its own typeInto for that.
    static void Type(engine::InputField* field, const std::string& text) {
        ASSERT_NE(field, nullptr);
        field->SetText(text);
    }
    // Null until OpenPanel has run. The scene's object owns the component, so this pointer must
    // not be deleted.
    UIGM* panel = nullptr;
};

// ---- the entry and what a normal run has of it ----

struct TapCase {
    // Whether the game is booted with the developer mode on.
    bool dev;
    int taps;
    // Whether the panel should be visible after that many taps.
    bool opened;
};

// Derives from DevToolsTest and not from DevPanel, because each case picks its own boot mode and
// number of taps, which OpenPanel fixes.
class DeveloperPanelTaps : public DevToolsTest, public ::testing::WithParamInterface<TapCase> {};

// Checks what exists before a tap, then taps and compares the panel's visibility with the case.
// The case that opens it goes on through both tabs, the drop tool's button and the close button.
TEST_P(DeveloperPanelTaps, TheTenthTapOpensThePanelWithTabsToItsFirstTwoPagesOnlyInADevRun) {
    const TapCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(BootToTitle(c.dev));
    // A normal run has no developer object at all and mirrors no error line.
    EXPECT_EQ(Panel() != nullptr, c.dev);
    EXPECT_EQ(engine::GameObject::Find("UIGMEntry") != nullptr, c.dev);
    EXPECT_EQ(engine::GameObject::Find("CaptureScreen") != nullptr, c.dev);
    EXPECT_EQ(Debug2::onErrorLine.Count(), c.dev ? 1 : 0);
    engine::GameObject* version = Under(StartWindow::Instance(), "Version");
    for (int i = 0; i < c.taps; ++i) ASSERT_NO_FATAL_FAILURE(Tap(version));
    Frames(10);
    UIGM* panel = Panel();
    // In a normal run the panel is null, so the left side is false without a dereference and
    // matches the expected false.
    EXPECT_EQ(panel && panel->IsVisible(), c.opened);
    // The nine-tap case and the normal run end here; what follows needs an open panel.
    if (!c.opened) return;
    ASSERT_TRUE(panel->m_TabMgr);
    // The tab bar's nested layout arrives from its bundle a few frames later.
    RunUntil([panel] { return !panel->m_TabMgr->m_Datas.empty(); }, 100);
    // The wait above does not report a timeout, so this assertion is what catches a tab bar that
    // did not arrive, before the entries are indexed.
    ASSERT_EQ(panel->m_TabMgr->m_Datas.size(), 2u);
    EXPECT_EQ(panel->m_TabMgr->m_Datas[0].data.text, "页签0");
    EXPECT_EQ(panel->m_TabMgr->m_Datas[1].data.text, "页签1");
    EXPECT_EQ(panel->m_LastShowTabIdx, 0);
    EXPECT_TRUE(panel->m_Pages[0]->activeSelf());
    EXPECT_FALSE(panel->m_Pages[1]->activeSelf());
    // There is a third page object but no third tab, so it has to stay hidden while the first tab
    // is selected.
    EXPECT_FALSE(panel->m_Pages[2]->activeSelf());
    // The second tab leads to the page of the drop tool, and back.
    ASSERT_NO_FATAL_FAILURE(Tap(FindChildDeep(panel->gameObject(), "Tab1")));
    EXPECT_EQ(panel->m_LastShowTabIdx, 1);
    EXPECT_FALSE(panel->m_Pages[0]->activeSelf());
    EXPECT_TRUE(panel->m_Pages[1]->activeSelf());
    // The drop tool sits inside page 1 and counts as active in the hierarchy just while that page
    // is shown too, so the tab has to be tapped first.
    ASSERT_NO_FATAL_FAILURE(Tap(FindChildDeep(panel->m_Pages[1].get(), "DropCtrEnter")));
    EXPECT_TRUE(panel->m_Page1_DropCtr->activeInHierarchy());
    ASSERT_NO_FATAL_FAILURE(Tap(FindChildDeep(panel->gameObject(), "Tab0")));
    EXPECT_TRUE(panel->m_Pages[0]->activeSelf());
    EXPECT_FALSE(panel->m_Pages[1]->activeSelf());
    // Its close button hides it.
    ASSERT_NO_FATAL_FAILURE(Tap(FindChildDeep(panel->gameObject(), "Close")));
    EXPECT_FALSE(panel->IsVisible());
}

// Nine taps are one short of the threshold and ten reach it. Ten in a normal run show that the
// number of taps alone is not enough.
INSTANTIATE_TEST_SUITE_P(Taps, DeveloperPanelTaps,
                         ::testing::Values(TapCase{true, 9, false}, TapCase{true, 10, true},
                                           TapCase{false, 10, false}),
                         [](const auto& info) {
                             // Builds the names Dev9Taps, Dev10Taps and Player10Taps. GoogleTest
                             // needs the names in a suite to be unique and made of plain letters
                             // and digits.
                             return std::string(info.param.dev ? "Dev" : "Player") +
                                    std::to_string(info.param.taps) + "Taps";
                         });

// Both buttons carry a label that names what the next tap will do, not the current state, so every
// tap is checked on the entry itself and on the label.
TEST_F(DevPanel, TheEntryButtonSwitchAndItsTransparency) {
    ASSERT_NO_FATAL_FAILURE(OpenPanel());
    engine::GameObject* p0 = Page(0);
    engine::GameObject* entry = panel->m_EnterBtn.get();
    ASSERT_NE(entry, nullptr);
    // The entry starts hidden, which is why the first label offers to show it.
    EXPECT_FALSE(entry->activeSelf());
    EXPECT_EQ(TextOf(Under(Under(p0, "EnterBtnCtr"), "Text")), "显示入口");
    ASSERT_NO_FATAL_FAILURE(Tap(Under(p0, "EnterBtnCtr")));
    EXPECT_TRUE(entry->activeSelf());
    // The switch is also written to the preferences, as 1 for shown and 0 for hidden.
    EXPECT_EQ(engine::Prefs::GetInt(UIGM::KEY_SHOW_ENTER_BTN), 1);
    EXPECT_EQ(TextOf(Under(Under(p0, "EnterBtnCtr"), "Text")), "隐藏入口");
    // Hiding every window at a state change leaves the entry; it opens the panel again.
    SingleWindowManager::HideAll();
    EXPECT_TRUE(entry->activeInHierarchy());
    ASSERT_NO_FATAL_FAILURE(Tap(entry));
    Frames(5);
    EXPECT_TRUE(panel->IsVisible());
    EXPECT_EQ(TextOf(Under(Under(p0, "EnterBtnColor"), "Text")), "透明入口");
    ASSERT_NO_FATAL_FAILURE(Tap(Under(p0, "EnterBtnColor")));
    // Transparency changes the image's alpha and nothing else checked here: the entry object stays
    // active. The values are set outright, 0 or 1, so an exact comparison works.
    EXPECT_EQ(panel->m_EnterBtnImage->color().a, 0.f);
    EXPECT_EQ(TextOf(Under(Under(p0, "EnterBtnColor"), "Text")), "不透入口");
    ASSERT_NO_FATAL_FAILURE(Tap(Under(p0, "EnterBtnColor")));
    EXPECT_EQ(panel->m_EnterBtnImage->color().a, 1.f);
    ASSERT_NO_FATAL_FAILURE(Tap(Under(p0, "EnterBtnCtr")));
    EXPECT_FALSE(entry->activeSelf());
    EXPECT_EQ(engine::Prefs::GetInt(UIGM::KEY_SHOW_ENTER_BTN), 0);
}

// Deleting the file is not enough while a record in memory could be saved again. The test keeps
// its own reference to the record, puts it back after the deletion and expects the next save to be
// refused.
TEST_F(DevPanel, DeletingTheSaveAlsoStopsTheRecordInMemoryFromWritingItBack) {
    ASSERT_NO_FATAL_FAILURE(OpenPanel());
    // This shared pointer keeps the record alive after the panel drops the current one, so the
    // same object can be made current again below.
    auto record = std::make_shared<Game>();
    Game::SetCurrent(record);
    // The file must exist before the tap, or its absence afterwards would prove nothing.
    ASSERT_TRUE(Game::Save("test", false));
    ASSERT_TRUE(Game::ExistsSaveFile());
    ASSERT_NO_FATAL_FAILURE(Tap(Under(Page(0), "DeleteSave")));
    EXPECT_FALSE(Game::ExistsSaveFile());
    EXPECT_EQ(TextOf(panel->m_Tip->gameObject()), "【删除存档】完成");
    // At the title the record is dropped; one still held by a run never writes again either.
    EXPECT_EQ(Game::current(), nullptr);
    Game::SetCurrent(record);
    EXPECT_FALSE(Game::Save("after", false));
    EXPECT_FALSE(Game::ExistsSaveFile());
    // Deleting again with no file says the same.
    ASSERT_NO_FATAL_FAILURE(Tap(Under(Page(0), "DeleteSave")));
    EXPECT_EQ(TextOf(panel->m_Tip->gameObject()), "【删除存档】完成");
    // The current record is global state, so the one put back above is taken out again before the
    // test ends.
    Game::SetCurrent(nullptr);
}

// Puts one entry in the download cache and one version file on disk, then checks that each button
// removes its own target and reports that a restart is needed.
TEST_F(DevPanel, CacheAndResourceVersionAreCleared) {
    ASSERT_NO_FATAL_FAILURE(OpenPanel());
    engine::BundleCache* cache = framework::ABMgr::Instance()->downloadCache();
    ASSERT_NE(cache, nullptr);
    const std::string bytes = "bundle bytes";
    // The entry is keyed by name and content hash, so the lookup after the tap has to use the same
    // pair.
    ASSERT_TRUE(cache->Put("ui/sample", engine::BundleHash(bytes), bytes, nullptr));
    ASSERT_NO_FATAL_FAILURE(Tap(Under(Page(0), "CleanResCache")));
    EXPECT_FALSE(cache->Contains("ui/sample", engine::BundleHash(bytes)));
    // Checks the size bookkeeping as well as the entry: a cache that dropped the file but kept its
    // bytes counted would fail here.
    EXPECT_EQ(cache->usedBytes(), 0);
    EXPECT_EQ(TextOf(panel->m_Tip->gameObject()), "【清理资源缓存】完成，需要重启");
    // The unnamed stream is destroyed at the end of this statement, which closes the file, so it
    // is complete on disk before the button is tapped.
    std::ofstream(data / "ResVer.json") << "{}";
    ASSERT_NO_FATAL_FAILURE(Tap(Under(Page(0), "ResetResVer")));
    EXPECT_FALSE(fs::exists(data / "ResVer.json"));
    EXPECT_EQ(TextOf(panel->m_Tip->gameObject()), "【重置资源版本】完成，需要重启");
}

TEST_F(DevPanel, TheLogPageMirrorsErrorLinesAndKeepsOnlyTheNewest32KiB) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error, "ERR:");
    ASSERT_NO_FATAL_FAILURE(OpenPanel());
    Debug2::LogError("first error");
    // Each mirrored line is stored with a newline in front, so even the first one starts with a
    // line break.
    EXPECT_EQ(panel->m_LogText, "\nfirst error");
    // Lines are collected while the log view is still closed; opening it shows what has gathered
    // so far.
    ASSERT_NO_FATAL_FAILURE(Tap(Under(Page(0), "LogCtr")));
    EXPECT_EQ(panel->m_Page0_LogText->text(), "\nfirst error");
    const std::string line(100, 'x');
    // Each line takes 105 to 107 bytes: the newline, 100 letters, one to three digits and the
    // three UTF-8 bytes of the last character. All 500 come to 53390 bytes, well past the limit,
    // so the oldest must go. The three-byte ending gives a cut made by byte count a character to
    // fall into.
    for (int i = 0; i < 500; ++i) Debug2::LogError(line + std::to_string(i) + "错");
    EXPECT_LE(panel->m_LogText.size(), UIGM::kLogLimitBytes);
    // The lower bound shows that trimming drops about as much as it must: 200 bytes is less than
    // two of these lines, so clearing half the log would fail.
    EXPECT_GT(panel->m_LogText.size(), UIGM::kLogLimitBytes - 200);
    EXPECT_EQ(panel->m_LogText.find("first error"), std::string::npos);
    EXPECT_NE(panel->m_LogText.find(line + "499错"), std::string::npos);
    // The cut never splits a character.
    EXPECT_NE(static_cast<unsigned char>(panel->m_LogText.front()) & 0xC0, 0x80);
    ASSERT_NO_FATAL_FAILURE(Tap(Under(panel->m_Page0_Log.get(), "CleanLog")));
    EXPECT_EQ(panel->m_Page0_LogText->text(), "");
}

// Opening the sub-panel fills its fields from the preferences. The button then stores address and
// count together, or refuses and leaves both as they were.
TEST_F(DevPanel, TheTestAddressIsStoredOnlyAsAWebAddressAndABadCountIsZero) {
    ASSERT_NO_FATAL_FAILURE(OpenPanel());
    // Stored before the sub-panel is opened, since opening it is what copies the preferences into
    // the fields.
    engine::Prefs::SetString(UIGM::PAGE0_TEST_UPDATE_KEY_URL, "http://127.0.0.1:9/old");
    engine::Prefs::SetInt(UIGM::PAGE0_TEST_UPDATE_KEY_CNT, 2);
    ASSERT_NO_FATAL_FAILURE(Tap(Under(Page(0), "TestUpdateEnter")));
    engine::GameObject* sub = panel->m_Page0_TestUpdate.get();
    EXPECT_EQ(panel->m_Page0_TestUrl->text(), "http://127.0.0.1:9/old");
    EXPECT_EQ(panel->m_Page0_TestCnt->text(), "2");
    EXPECT_EQ(TextOf(Under(sub, "Tip")), "设置后重启生效");
    // The stored values are what the preferences should hold after the tap, so a refused row
    // repeats those of the row before it.
    struct Case {
        std::string url, count;
        std::string storedUrl;
        int storedCount;
        std::string tip;
    };
    // The rows build on each other and their order matters. A count of "abc" is stored as 0. After
    // the second row has stored 3, the upper-case scheme, the address with a space and the file
    // address are refused, and their counts of 4 and 5 are dropped too. An empty address is
    // accepted and clears the stored one.
    const std::vector<Case> cases = {
        {"http://127.0.0.1:8080/res", "abc", "http://127.0.0.1:8080/res", 0, "设置成功"},
        {"https://127.0.0.1/res", "3", "https://127.0.0.1/res", 3, "设置成功"},
        {"HTTPS://127.0.0.1/up", "4", "https://127.0.0.1/res", 3, "地址须以http://或https://开头"},
        {"http://127.0.0.1/a b", "4", "https://127.0.0.1/res", 3, "地址须以http://或https://开头"},
        {"file:///etc/passwd", "5", "https://127.0.0.1/res", 3, "地址须以http://或https://开头"},
        {"", "1", "", 1, "设置成功"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Type(panel->m_Page0_TestUrl.get(), c.url);
        Type(panel->m_Page0_TestCnt.get(), c.count);
        ASSERT_NO_FATAL_FAILURE(Tap(Under(sub, "Btn")));
        EXPECT_EQ(TextOf(Under(sub, "Tip")), c.tip);
        EXPECT_EQ(engine::Prefs::GetString(UIGM::PAGE0_TEST_UPDATE_KEY_URL), c.storedUrl);
        EXPECT_EQ(engine::Prefs::GetInt(UIGM::PAGE0_TEST_UPDATE_KEY_CNT), c.storedCount);
    }
}

// Starts and stops a bare engine for each row without going to the title, because the question is
// just which address the app picks from the stored preferences.
TEST_F(DevToolsTest, AStoredTestAddressIsUsedOnlyInADevRunAndOnlyWhenItIsAWebAddress) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Warn,
                                          "Test resource address ignored (not a plain http or https address");
    // The count says for how many more starts the test address holds; the last field is what
    // should be left of it after one request.
    struct Case {
        bool dev;
        std::string stored;
        bool used;
        int countAfter;
    };
    // Every row starts with a count of 2. A developer run spends one even when the address is
    // refused, which leaves 1; a normal run does not touch it and leaves 2.
    for (const Case& c : std::vector<Case>{{true, "http://127.0.0.1:7/res", true, 1},
                                           {true, "ftp://127.0.0.1/res", false, 1},
                                           {true, "javascript:alert(1)", false, 1},
                                           {false, "http://127.0.0.1:7/res", false, 2}}) {
        SCOPED_TRACE(c.stored);
        // Truncates and rewrites the file for each row, so the count spent by the row before does
        // not carry over. The temporary stream closes at the end of the statement, before the
        // reload reads the file.
        std::ofstream(data / "prefs.json", std::ios::trunc)
            << R"({"PrivacyState": 1, "TEST_RES_UPDATE_CNT": 2, "TEST_RES_UPDATE_URL": ")" << c.stored
            << "\"}";
        // Replaces the preferences already in memory with the file just written.
        engine::Prefs::Reload();
        engine::EngineOptions o;
        o.headless = true;
        o.logToFile = false;
        o.dataDir = data.string();
        o.packageDir = package.string();
        o.dev = c.dev;
        ASSERT_TRUE(engine::Engine::Instance().Init(o));
        // Not on an object: its creation hook would start the boot, which asks for the address itself.
        GameApp app;
        // Asking for the address is what spends the count, so it is called once and its result
        // kept before either check.
        const std::string url = app.GetResServerUrl();
        // For a refused address the test requires just that the result differs from the stored
        // text; the address used in its place is printed if the check fails.
        EXPECT_EQ(url == c.stored, c.used) << url;
        EXPECT_EQ(engine::Prefs::GetInt("TEST_RES_UPDATE_CNT"), c.countAfter);
        // Each row needs its own Init with other options, so the engine is shut down and reset
        // before the next one.
        engine::Engine::Instance().Shutdown();
        engine::Engine::Instance().Reset();
    }
}

// The answer goes to the log and the tip just points there, so the test captures the log to tell a
// found row from a missing table or a missing row.
TEST_F(DevPanel, TheTableLookupLogsTheRowOrWhyNot) {
    ASSERT_NO_FATAL_FAILURE(OpenPanel());
    ASSERT_NO_FATAL_FAILURE(Tap(Under(Page(0), "TestUpdateEnter")));
    engine::GameObject* sub = panel->m_Page0_TestUpdate.get();
    // Takes the id of the first row of the loaded table, so the test does not depend on a
    // particular item being in the data.
    const std::string itemId = std::to_string(ItemTableManager::Instance().GetDictionary()[0].first);
    struct Case {
        std::string table, key;
        std::string logged;  // the line after the search line
    };
    // The last key is above the signed 32-bit maximum of 2147483647 but still fits in an unsigned
    // 32-bit number, so it is a well-formed key that has no row.
    const std::vector<Case> cases = {
        {"Item", itemId, "*************Begin:Table.ITEM*************"},
        {"Map", "1", "*************Begin:Table.MAP*************"},
        {"Nope", "1", "表格不存在"},
        {"Item", "4000000000", "数据不存在"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table + " " + c.key);
        // A new capture for each row, so a line logged by an earlier lookup cannot satisfy the
        // checks of this one.
        engine::Log::Capture cap;
        Type(panel->m_Page0_TblName.get(), c.table);
        Type(panel->m_Page0_TblKey.get(), c.key);
        ASSERT_NO_FATAL_FAILURE(Tap(Under(sub, "FindTbl")));
        EXPECT_EQ(TextOf(Under(sub, "Tip")), "详情见日志");
        EXPECT_TRUE(cap.Contains("表[" + c.table + "]中找[" + c.key + "]"));
        EXPECT_TRUE(cap.Contains(c.logged));
    }
    // The table field still holds "Item" from the last row, so the empty key alone is what makes
    // this input invalid. Such input is turned down before the search line is logged.
    engine::Log::Capture cap;
    Type(panel->m_Page0_TblKey.get(), "");
    ASSERT_NO_FATAL_FAILURE(Tap(Under(sub, "FindTbl")));
    EXPECT_EQ(TextOf(Under(sub, "Tip")), "输入无效");
    EXPECT_FALSE(cap.Contains("中找["));
}

// Goes from the list's contents to selection by tap, then to the message without a room, and last
// to the reset when the tool is shown again.
TEST_F(DevPanel, TheDropToolListsDroppableRowsSelectsByTapAndNumbersRepeatedMessages) {
    ASSERT_NO_FATAL_FAILURE(OpenPanel());
    panel->OnTabClick(UIGM::PAGE1_ID, true);
    EXPECT_TRUE(Page(1)->activeSelf());
    EXPECT_FALSE(Page(0)->activeSelf());
    panel->Page1_DropCtr_Show();
    Frames(5);
    const std::vector<const Table::ITEM*> rows = UIGM::Page1_DropCtr_Rows();
    ASSERT_FALSE(rows.empty());
    size_t listed = 0;
    // Works out for each item whether it belongs in the list and compares. Types 1003 to 1007 are
    // left out, and so are types 3 to 6 when they have no effect function: a type 4 row with an
    // effect is listed, one without is not.
    for (const auto& [id, row] : ItemTableManager::Instance().GetDictionary()) {
        const int type = row->item_type();
        const bool fragment = type >= 1003 && type <= 1007;
        const bool idle = type >= 3 && type <= 6 && row->effect_func().empty();
        const bool inList = std::find(rows.begin(), rows.end(), row) != rows.end();
        EXPECT_EQ(inList, !fragment && !idle) << id;
        listed += inList ? 1 : 0;
    }
    // The loop has counted the table rows found in the list. Equal totals mean that the list holds
    // no row twice and none from outside the table.
    EXPECT_EQ(listed, rows.size());
    ASSERT_EQ(panel->m_Page1_Layout->TotalCount(), static_cast<int>(rows.size()));
    // The first visible cell: a tap selects its row and fills the name; a second tap changes nothing.
    DropCtrItem* first = nullptr;
    // Cells may be empty and need not be stored in grid order, so the cell showing row 0 is found
    // by its grid index.
    for (auto& cell : panel->m_Page1_Layout->itemList)
        if (cell && cell->gridIdx == 0) first = cell.get();
    ASSERT_NE(first, nullptr);
    ASSERT_NO_FATAL_FAILURE(Tap(first->gameObject()));
    // The selected id is static and shared by all cells, which is how the mark of one cell can
    // follow a tap on another.
    EXPECT_EQ(DropCtrItem::selectedId, rows[0]->id());
    EXPECT_TRUE(first->checkmark->enabled());
    EXPECT_EQ(panel->m_Page1_SelectTbl, rows[0]);
    const std::string name = panel->m_Page1_ItemName->text();
    // Searching backwards from position 0 can match just at the start, so this tests for a prefix:
    // for an id of 101 the name must begin with "(101)".
    EXPECT_EQ(name.rfind("(" + std::to_string(rows[0]->id()) + ")", 0), 0u) << name;
    // The same row handed again neither reloads nor redraws.
    const int loads = first->loadId_RefreshCard;
    DropCtrItem::ItemData same;
    same.itbl = rows[0];
    first->TryRefreshUI(&same);
    EXPECT_EQ(first->loadId_RefreshCard, loads);
    // At the title there is no room: the message, numbered when it repeats.
    engine::GameObject* sub = panel->m_Page1_DropCtr.get();
    std::vector<std::string> seen;
    // Four presses give the plain text, "0:" in front, plain again, then "1:" in front. A message
    // equal to the last one gets the next number; the numbered text differs from the plain one, so
    // the following press shows the plain text again.
    for (int i = 0; i < 4; ++i) {
        ASSERT_NO_FATAL_FAILURE(Tap(Under(sub, "DropBtn")));
        seen.push_back(panel->m_Page1_DropTip->text());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"房间里才能掉落", "0:房间里才能掉落", "房间里才能掉落",
                                              "1:房间里才能掉落"}));
    // Showing the tool again clears the selection.
    panel->Page1_DropCtr_Hide();
    panel->Page1_DropCtr_Show();
    // An id of 0 stands for no selection.
    EXPECT_EQ(DropCtrItem::selectedId, 0u);
    EXPECT_EQ(panel->m_Page1_SelectTbl, nullptr);
    EXPECT_FALSE(first->checkmark->enabled());
}

// Calls the drop handler with a range of ids and counts, and measures each row by the change in
// the room's item list, the hero's coins and the run's gold.
TEST_F(DevPanel, InARoomTheDropToolDropsUpToTenPickupsOrGrantsLargeCurrencyCounts) {
    ASSERT_NO_FATAL_FAILURE(OpenPanel());
    panel->Hide();
    // Starting a run is what creates the current record, its room and the hero that the checks
    // below read.
    ASSERT_NO_FATAL_FAILURE(StartFirstRun());
    Room* room = Game::current()->curRoom();
    HeroData* hero = Game::curHeroData();
    ASSERT_TRUE(room && hero);
    panel->Show();
    panel->OnTabClick(UIGM::PAGE1_ID, true);
    panel->Page1_DropCtr_Show();
    // The loop has no break, so it ends on the last passive row in the list; any passive item
    // would serve.
    const Table::ITEM* passive = nullptr;
    for (const Table::ITEM* row : UIGM::Page1_DropCtr_Rows())
        if (row->item_type() == Table::ITEM_TYPE_PASSIVE) passive = row;
    ASSERT_NE(passive, nullptr);
    const std::string passiveId = std::to_string(passive->id());
    struct Case {
        std::string id, num;
        int pickups;      // new records in the room
        int coins, gold;  // gained
        std::string tip;
    };
    // Read before the table is built, because the expected coin gain depends on it: coins stop at
    // 99, so a hero with 60 who is given 50 gains 39, while one with 3 gains all 50.
    const int coins = hero->coin();
    const int gold = Game::current()->gold();
    // Pickups are held to 10 and the tip gives the reduced number; an empty count means 1. Items
    // 101 and 140 go straight to the coins and the gold with no pickup, and their tips keep the
    // number asked for. An id or count that is not a number drops nothing and leaves the tip
    // empty.
    const std::vector<Case> cases = {
        {passiveId, "50", 10, 0, 0, "掉落10个【" + passiveId + "】成功"},
        {passiveId, "", 1, 0, 0, "掉落1个【" + passiveId + "】成功"},
        {"101", "50", 0, std::min(99, coins + 50) - coins, 0, "掉落50个【101】成功"},
        {"140", "20", 0, 0, 20, "掉落20个【140】成功"},
        {"abc", "1", 0, 0, 0, ""},
        {passiveId, "x", 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id + " x " + c.num);
        const size_t items = room->itemDataList.size();
        const int coinsBefore = hero->coin(), goldBefore = Game::current()->gold();
        // Forgets the last message, so that a repeated text gets no number in front, and blanks
        // the tip, so that the empty text expected for bad input cannot be a leftover.
        panel->m_Page1_LastDropCtrTip.clear();
        panel->m_Page1_DropTip->SetText("");
        panel->m_Page1_DropId->SetText(c.id);
        panel->m_Page1_DropNum->SetText(c.num);
        panel->Page1_DropCtr_OnClickDrop();
        EXPECT_EQ(static_cast<int>(room->itemDataList.size() - items), c.pickups);
        EXPECT_EQ(hero->coin() - coinsBefore, c.coins);
        EXPECT_EQ(Game::current()->gold() - goldBefore, c.gold);
        EXPECT_EQ(panel->m_Page1_DropTip->text(), c.tip);
    }
    // Across the whole table the gold grew by the 20 of one row, so no other row added some.
    EXPECT_EQ(Game::current()->gold(), gold + 20);
}

// Covers the path from the title to a drop with taps and typed keys alone; the other drop tests
// call some of the handlers directly.
TEST_F(DevPanel, ATesterInARoomDropsByTappingTheEntryTheTabAndTheToolAndTypingTheIdAndCount) {
    ASSERT_NO_FATAL_FAILURE(OpenPanel());
    // The entry switch on page 0 puts the floating entry on every screen.
    ASSERT_NO_FATAL_FAILURE(Tap(Under(Page(0), "EnterBtnCtr")));
    ASSERT_NO_FATAL_FAILURE(Tap(panel->transform()->Find("Window/Close")->gameObject()));
    ASSERT_FALSE(panel->IsVisible());
    ASSERT_NO_FATAL_FAILURE(StartFirstRun());
    Room* room = Game::current()->curRoom();
    ASSERT_NE(room, nullptr);
    // The floating entry belongs to its own object and not to the panel, so it can be on screen
    // while the panel is hidden.
    engine::GameObject* entry = Under(engine::GameObject::Find("UIGMEntry"), "EnterBtn");
    ASSERT_TRUE(entry && entry->activeInHierarchy());
    // The loading screen's backdrop fades out over it first.
    RunUntil(
        [entry] {
            // Waits until the entry is the topmost hit at its own centre. Being active is not
            // enough: a tap while the backdrop still covers it would go to the backdrop.
            const auto hits = engine::EventSystem::current()->RaycastAll(CenterOf(entry));
            return !hits.empty() && hits.front().gameObject.get() == entry;
        },
        200);
    ASSERT_NO_FATAL_FAILURE(Tap(entry));
    ASSERT_TRUE(panel->IsVisible());
    // Shown again, the panel makes its tabs anew.
    RunUntil(
        [this] {
            // Looks the tab up again on every frame, because a pointer taken before the panel was
            // shown again could refer to a tab that has been replaced.
            engine::GameObject* tab = FindChildDeep(panel->gameObject(), "Tab1");
            return tab && tab->activeInHierarchy();
        },
        100);
    ASSERT_NO_FATAL_FAILURE(Tap(FindChildDeep(panel->gameObject(), "Tab1")));
    ASSERT_TRUE(Page(1)->activeSelf());
    ASSERT_NO_FATAL_FAILURE(Tap(Under(Page(1), "DropCtrEnter")));
    engine::GameObject* tool = panel->m_Page1_DropCtr.get();
    ASSERT_TRUE(tool->activeInHierarchy());
    // Taps the field to focus it, then sends the characters as input. They are added to what the
    // field already holds, so it must be empty first for the final comparison to hold.
    auto typeInto = [](engine::InputField* field, const std::string& text) {
        ASSERT_NO_FATAL_FAILURE(Tap(field->gameObject()));
        engine::ScriptedInput::TypeText(text);
        Frames(2);
        EXPECT_EQ(field->text(), text);
    };
    struct Case {
        std::string id, num;
        int pickups;
        std::string tip;
    };
    // A count of 3 drops 3; a count of 12 is cut to 10, in the room and in the message.
    const Case cases[] = {
        {"111", "3", 3, "掉落3个【111】成功"},
        {"31999", "12", 10, "掉落10个【31999】成功"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Empties both fields with Backspace, one press for each byte of the text. That equals one
        // for each character because the fields hold digits. The number of presses is read once,
        // before the first key, and an empty field gets none.
        for (engine::InputField* f : {panel->m_Page1_DropId.get(), panel->m_Page1_DropNum.get()}) {
            ASSERT_NO_FATAL_FAILURE(Tap(f->gameObject()));
            for (size_t i = f->text().size(); i > 0; --i) {
                engine::ScriptedInput::PressKey(engine::KeyCode::Backspace);
                engine::ScriptedInput::ReleaseKey(engine::KeyCode::Backspace);
            }
            Frames(2);
        }
        ASSERT_NO_FATAL_FAILURE(typeInto(panel->m_Page1_DropId.get(), c.id));
        ASSERT_NO_FATAL_FAILURE(typeInto(panel->m_Page1_DropNum.get(), c.num));
        const size_t before = room->itemDataList.size();
        ASSERT_NO_FATAL_FAILURE(Tap(Under(tool, "DropBtn")));
        EXPECT_EQ(static_cast<int>(room->itemDataList.size() - before), c.pickups);
        EXPECT_EQ(panel->m_Page1_DropTip->text(), c.tip);
    }
    ASSERT_NO_FATAL_FAILURE(Tap(Under(tool, "Close")));
    EXPECT_FALSE(tool->activeInHierarchy());
}

// ---- the save upload and import against a loopback service ----

class Service {
public:
    // Handlers are registered first, then the port is bound, and the listening thread starts last.
    // The port is therefore known and bound when the constructor returns, and a test can build its
    // address from it at once.
    Service() {
        server_.Post("/TambleTool/Save/save.php",
                     [this](const httplib::Request& req, httplib::Response& res) {
                         // The handler runs on a server thread while the test reads the counts
                         // from its own, so the lists are changed under the lock.
                         std::lock_guard<std::mutex> lock(m);
                         posts.push_back(req.body);
                         res.set_content("ok", "text/plain");
                     });
        server_.Get("/TambleTool/Save/get.php", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(m);
            // Keeps the request target as it was sent, with its percent escapes, so a test can
            // check how the id was encoded.
            gets.push_back(req.target);
            res.set_content(answer, "text/plain");
        });
        server_.set_keep_alive_max_count(1);  // stop() need not wait out a kept-alive connection
        // Lets the system choose a free loopback port, so tests running side by side do not
        // compete for one.
        port = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    // Stopping makes the listen call return, which lets the join finish. Destroying a thread that
    // is still joinable would end the process, so the join cannot be left out.
    ~Service() {
        server_.stop();
        thread_.join();
    }
    // Counts uploads and imports together; a test compares it with an expected total or with an
    // earlier value.
    size_t Count() {
        std::lock_guard<std::mutex> lock(m);
        return posts.size() + gets.size();
    }
    // Guards the two request lists and the answer, which the handlers and the test thread share.
    std::mutex m;
    std::vector<std::string> posts, gets;
    std::string answer;
    int port = -1;

private:
    // The listening thread uses this server through the captured object, so it has to stay alive
    // until the destructor has joined the thread.
    httplib::Server server_;
    std::thread thread_;
};

// Runs frames until the condition holds, with a real pause after each. Network answers arrive in
// real time, so running frames without a pause could use them all up first. It gives up after 2000
// rounds, at least 10 seconds, and returns false.
bool WaitReal(const std::function<bool()>& done) {
    for (int i = 0; i < 2000; ++i) {
        engine::Engine::Instance().RunFrame();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Goes through the refusals first, which must not use up the allowance, then makes six uploads
// that succeed and a seventh that is turned down without a request.
TEST_F(DevPanel, UploadsSayWhenThereIsNothingToSendAndStopAtTheSeventh) {
    Service service;
    ASSERT_NO_FATAL_FAILURE(OpenPanel());
    ASSERT_NO_FATAL_FAILURE(Tap(Under(Page(0), "UploadSaveEnter")));
    engine::GameObject* sub = panel->m_Page0_UploadSave.get();
    // No address.
    ASSERT_NO_FATAL_FAILURE(Tap(panel->m_Page0_UploadBtn.get()));
    EXPECT_EQ(panel->m_Page0_UploadTip->text(), "地址为空，不允许上传");
    EXPECT_FALSE(panel->m_Page0_UploadBtn->activeSelf());
    // Points the running app at the loopback service, so no request leaves the machine.
    SDKMgr::App()->settings.saveServiceHost = "http://127.0.0.1:" + std::to_string(service.port);
    // The buttons come back only when the sub-panel is opened again.
    panel->Page0_UploadSave_Show();
    EXPECT_TRUE(panel->m_Page0_UploadBtn->activeSelf());
    // No save file: said so, the buttons come back, nothing counted or sent.
    ASSERT_NO_FATAL_FAILURE(Tap(panel->m_Page0_UploadBtn.get()));
    EXPECT_EQ(panel->m_Page0_UploadTip->text(), "本地没有存档，无法上传");
    EXPECT_TRUE(panel->m_Page0_UploadBtn->activeSelf());
    EXPECT_TRUE(panel->m_Page0_SaveUploadBtn->activeSelf());
    // A refused attempt must leave the counter at 0, or the limit tested below would come one
    // upload too early.
    EXPECT_EQ(panel->m_Page0_UploadSave_UsedCnt, 0);
    // "Save then upload" writes the current record first.
    Game::SetCurrent(std::make_shared<Game>());
    ASSERT_NO_FATAL_FAILURE(Tap(panel->m_Page0_SaveUploadBtn.get()));
    ASSERT_TRUE(
        WaitReal([&] { return service.Count() == 1 && panel->m_Page0_UploadTip->text() == "上传存档成功"; }));
    // Builds the expected payload from the file on disk. ReadFile first waits for background saves
    // to finish, so the bytes are those of the completed save.
    const std::string hex = ClientUtil::SaveBytes2String([&] {
        std::string b = ReadFile(Game::saveFileFullPath());
        return std::vector<uint8_t>(b.begin(), b.end());
    }());
    // Compares the whole body, including the order of its fields. The name field is still empty
    // here, so this also fixes the tag sent when no name was typed.
    EXPECT_EQ(service.posts[0], R"({"msg":")" + hex + R"(","tag":"TlVMTA==","device":"NULL"})");
    Type(panel->m_Page0_UploadName.get(), "alpha");
    // The save-then-upload above was the first, so these are numbers 2 to 6 and bring the total to
    // six. Opening the sub-panel again each time brings back the button that the previous upload
    // hid.
    for (int i = 2; i <= 6; ++i) {
        panel->Page0_UploadSave_Show();
        ASSERT_NO_FATAL_FAILURE(Tap(panel->m_Page0_UploadBtn.get()));
        // Each upload first says "上传中...", so the answer has arrived once it says more.
        ASSERT_TRUE(WaitReal([&] {
            return service.Count() == static_cast<size_t>(i) &&
                   panel->m_Page0_UploadTip->text() == "上传存档成功";
        }));
    }
    // With a name typed, the tag is its Base64 form; the last request received has to carry it.
    EXPECT_NE(service.posts.back().find(R"("tag":")" + ClientUtil::Base64Encode("alpha") + "\""),
              std::string::npos);
    panel->Page0_UploadSave_Show();
    ASSERT_NO_FATAL_FAILURE(Tap(panel->m_Page0_UploadBtn.get()));
    EXPECT_EQ(panel->m_Page0_UploadTip->text(), "上传次数过多，冷却中");
    // Gives a request that was sent in spite of the message time to reach the service, so the
    // unchanged count of six means something.
    Frames(50);
    EXPECT_EQ(service.Count(), 6u);
    (void)sub;
    Game::SetCurrent(nullptr);
}

// Places a known file on disk, lets the service give one answer after another, and checks that
// just a complete save replaces the file, byte for byte.
TEST_F(DevPanel, ImportBySaveIdReplacesTheFileOnlyWithAWholeSave) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Warn,
                                          "Imported save refused: not upper-case hex");
    Service service;
    ASSERT_NO_FATAL_FAILURE(OpenPanel());
    SDKMgr::App()->settings.saveServiceHost = "http://127.0.0.1:" + std::to_string(service.port);
    std::ofstream(Game::saveFileFullPath(), std::ios::binary) << "old file";
    panel->OnTabClick(UIGM::PAGE1_ID, true);
    panel->Page1_DownloadSave_Show();
    // A separate record that is not made current: it is encoded here to give the service a valid
    // save whose bytes are known.
    auto other = std::make_shared<Game>();
    other->set_gold(77);
    const std::string bytes = save::EncodeGame(*other).value_or("");
    const std::string hex = ClientUtil::SaveBytes2String(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_NO_FATAL_FAILURE(Type(panel->m_Page1_DownloadID.get(), ""));
    panel->Page1_DownloadSave_OnClickDownload();
    EXPECT_EQ(panel->m_Page1_DownloadTip->text(), "请输入存档ID或者设备ID");
    struct Case {
        std::string answer, tip, file;
    };
    // The two failing answers come first, since the last row overwrites the file they expect to
    // find untouched. "0a0b" is proper hex but in lower case, and is refused for that.
    const std::vector<Case> cases = {
        {"", "没有找到存档：42 7", "old file"},
        {"0a0b", "导入存档失败：not upper-case hex", "old file"},
        {hex, "导入存档成功", bytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tip);
        {
            // The service reads the answer under the same lock. The inner block releases it before
            // the request goes out, so the handler does not have to wait for the test.
            std::lock_guard<std::mutex> lock(service.m);
            service.answer = c.answer;
        }
        panel->Page1_DownloadSave_Show();
        Type(panel->m_Page1_DownloadID.get(), "42 7");
        // The count keeps growing from row to row, so the wait below looks for an increase and not
        // for a fixed number.
        const size_t before = service.Count();
        panel->Page1_DownloadSave_OnClickDownload();
        // The button is hidden while the import is running, so another tap cannot start a second
        // one.
        EXPECT_FALSE(panel->m_Page1_DownloadBtn->activeSelf());
        // The request reaching the service is not the end: the tip must also have moved on from
        // its in-progress text, which shows that the answer was handled.
        ASSERT_TRUE(WaitReal([&] {
            return service.Count() > before && panel->m_Page1_DownloadTip->text() != "存档导入中...";
        }));
        EXPECT_EQ(panel->m_Page1_DownloadTip->text(), c.tip);
        EXPECT_EQ(ReadFile(Game::saveFileFullPath()), c.file);
        // The space in "42 7" must be sent as %20, so that the whole id arrives as one value.
        EXPECT_NE(service.gets.back().find("get.php?id=42%207"), std::string::npos) << service.gets.back();
    }
    // Away from the title nothing is imported.
    StartWindow::Instance()->Hide();
    // The id is still typed in and the service would still answer with a valid save, so the
    // refusal can come from nothing but the hidden title window.
    panel->Page1_DownloadSave_OnClickDownload();
    EXPECT_EQ(panel->m_Page1_DownloadTip->text(), "只有在游戏开始页面才允许导入存档");
}

// ---- frame capture ----

TEST_F(DevToolsTest, CaptureWritesThreeFilesUnderThePersistentFolderAndRestoresTheTimeScale) {
    ASSERT_NO_FATAL_FAILURE(BootToTitle(true));
    engine::GameObject* tool = engine::GameObject::Find("CaptureScreen");
    ASSERT_NE(tool, nullptr);
    CaptureScreen* capture = tool->GetComponent<CaptureScreen>();
    ASSERT_NE(capture, nullptr);
    const fs::path images = data / "Images";
    fs::create_directories(images);
    // Two files placed by hand, one of them named in the tool's own pattern, have to survive both
    // rounds: the tool may replace what it wrote itself but not what it merely recognises by name.
    std::ofstream(images / "mine.png") << "a developer's own file";
    std::ofstream(images / "0005_0.png") << "not written by the tool";
    // A scale other than 1 tells restoring the earlier value apart from resetting it to the normal
    // speed.
    TimeManager::Instance()->SetTimeScale(0.5f);
    // The second round finds the first round's files in place. The list of written files must hold
    // three again, not six.
    for (int round = 0; round < 2; ++round) {
        engine::ScriptedInput::PressKey(static_cast<engine::KeyCode>(capture->m_Key));
        // The key is held for a full frame so that the tool sees it go down; the three frames
        // after the release leave time for the captures.
        Frames(1);
        engine::ScriptedInput::ReleaseKey(static_cast<engine::KeyCode>(capture->m_Key));
        Frames(3);
        for (const char* name : {"0000_0.png", "0001_1.png", "0000_2.png"})
            EXPECT_TRUE(fs::exists(images / name)) << name;
        EXPECT_EQ(capture->m_Written.size(), 3u);
    }
    EXPECT_TRUE(fs::exists(images / "mine.png"));
    EXPECT_TRUE(fs::exists(images / "0005_0.png"));
    EXPECT_EQ(TimeManager::Instance()->timeScale, 0.5f);
    // A tool with its default fields never captures.
    fs::remove_all(images);
    engine::GameObject* idle = engine::GameObject::Create("IdleCapture");
    CaptureScreen* off = idle->AddComponent<CaptureScreen>();
    EXPECT_FALSE(off->m_Work);
    // Presses the key held in this component's own field, so the empty list afterwards comes from
    // the tool being off and not from a different key.
    engine::ScriptedInput::PressKey(static_cast<engine::KeyCode>(off->m_Key));
    Frames(1);
    engine::ScriptedInput::ReleaseKey(static_cast<engine::KeyCode>(off->m_Key));
    Frames(3);
    EXPECT_TRUE(off->m_Written.empty());
}

}  // namespace
