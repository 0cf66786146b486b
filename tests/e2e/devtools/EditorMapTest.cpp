// The chapter-map editor over the loaded tables: 48 cells from its template, a MAP row loaded into
// them and written out as the row's two "|" lines, bad ids, and a rebuild that drops every edit.
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "menus/EditorMap.h"
#include "tables/DungeonTableManagers.h"
#include "tests/e2e/devtools/DevToolsFixture.h"
#include "tests/support/LogRule.h"

namespace {

using namespace Tamble;
using devtools::DevToolsTest;
namespace fs = std::filesystem;

std::string Joined(const std::vector<std::string>& parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? "|" : "") + parts[i];
    return out;
}

std::string Zeros() {
    return Joined(std::vector<std::string>(48, "0"));
}

class EditorMapTest : public DevToolsTest {
protected:
    void OpenEditor() {
        ASSERT_NO_FATAL_FAILURE(BootToTitle(true));
        std::ifstream in(package / "boot" / "ui" / "EditorMap.json");
        nlohmann::json layout = nlohmann::json::parse(in, nullptr, false);
        ASSERT_TRUE(layout.is_object());
        engine::GameObject* client = engine::GameObject::Find("/Client");
        ASSERT_NE(client, nullptr);
        engine::GameObject* go = engine::Instantiate(engine::Template(layout), client->transform());
        ASSERT_NE(go, nullptr);
        editor = go->GetComponent<EditorMap>();
        ASSERT_NE(editor, nullptr);
        editor->Show();
        Frames(2);
    }
    void Load(const std::string& id) {
        editor->MapInput->SetText(id);
        editor->OnClickMapInput(id);
    }
    EditorMap* editor = nullptr;
};

TEST_F(EditorMapTest, AFreshGridIs48InvalidCellsAndWritesTwoLinesOfZeros) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error,
                                          "0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|");
    ASSERT_NO_FATAL_FAILURE(OpenEditor());
    ASSERT_EQ(editor->dropdowns.size(), 48u);
    ASSERT_EQ(editor->inputFields.size(), 48u);
    EXPECT_EQ(editor->parent->transform()->childCount(), 48);
    for (size_t i = 0; i < 48; ++i) {
        ASSERT_TRUE(editor->dropdowns[i]) << i;
        EXPECT_EQ(editor->dropdowns[i]->options.size(), 11u);
        EXPECT_EQ(editor->dropdowns[i]->captionText->text(), "无效");
    }
    engine::Log::Capture cap;
    editor->OnClickOutPut("");
    EXPECT_EQ(cap.Count(engine::LogLevel::Error), 2);
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, Zeros()));
}

TEST_F(EditorMapTest, MapRowOneComesBackAsItsTwoLists) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected1(engine::LogLevel::Error,
                                           "0|0|0|0|0|0|0|0|0|0|0|2|0|0|0|0|0|0|1|100|1|1|0|0|0|0|0|0|0|");
    const testsupport::ExpectLog expected2(engine::LogLevel::Error,
                                           "0|0|0|0|0|0|0|0|0|0|0|1|0|0|0|0|0|0|1|1|2|3|0|0|0|0|0|0|0|1|");
    const testsupport::ExpectLog expected3(engine::LogLevel::Error, "id 非法");
    ASSERT_NO_FATAL_FAILURE(OpenEditor());
    const Table::MAP* row = MapTableManager::Instance().TryGetValue(1);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->mapinfo_size(), 48);
    ASSERT_EQ(row->scene_id_list_size(), 48);
    std::vector<std::string> types, ids;
    for (int i = 0; i < 48; ++i) {
        types.push_back(std::to_string(row->mapinfo(i)));
        ids.push_back(std::to_string(row->scene_id_list(i)));
    }
    Load("1");
    // The cell of the start room (row 2, column 3) shows its name.
    EXPECT_EQ(editor->dropdowns[19]->captionText->text(), "初始房间");
    engine::Log::Capture cap;
    editor->Log();
    ASSERT_EQ(cap.Count(engine::LogLevel::Error), 2);
    EXPECT_EQ(editor->LayoutLines().first, Joined(types));
    EXPECT_EQ(editor->LayoutLines().second, Joined(ids));
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, Joined(types)));
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, Joined(ids)));

    // A scene id that is no number is written as 0.
    size_t cell = 0;
    while (cell < ids.size() && ids[cell] == "0") ++cell;
    ASSERT_LT(cell, ids.size()) << "row 1 places a room";
    editor->inputFields[cell]->SetText("abc");
    std::vector<std::string> written = ids;
    written[cell] = "0";
    EXPECT_EQ(editor->LayoutLines().second, Joined(written));

    // Ids that are no number or name no row change nothing.
    const auto before = editor->LayoutLines();
    cap.Clear();
    Load("x1");
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "id 非法"));
    Load("99999");
    EXPECT_EQ(editor->LayoutLines(), before);

    // A rebuild drops every edit.
    editor->OnClickRefresh("");
    EXPECT_EQ(editor->dropdowns.size(), 48u);
    EXPECT_EQ(editor->LayoutLines(), std::make_pair(Zeros(), Zeros()));
}

}  // namespace
