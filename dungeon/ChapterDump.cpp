/*
 * Builds one chapter's room grid from a seed and writes it as JSON. DumpChapterToFile calls
 * DumpChapter, which makes a run and a chapter of its own and passes the chapter to ChapterToJson.
 * Random state hangs on static current pointers, so DumpChapter saves four pointers first and puts
 * them back at the end. The tables have to be loaded beforehand: DumpTablesReady tells, and the
 * dump functions do not ask it themselves.
 */
#include "dungeon/ChapterDump.h"

#include <fstream>
#include <memory>

#include "app/Game.h"
#include "dungeon/Chapter.h"
#include "dungeon/ChapterRandom.h"
#include "engine/core/Log.h"
#include "framework/gameplay/random/GameRandom.h"
#include "framework/gameplay/random/RoomRandom.h"
#include "table.pb.h"
#include "tables/DungeonTableManagers.h"
#include "tables/ItemTableManager.h"

namespace Tamble {

nlohmann::json ChapterToJson(const Chapter& chapter) {
    nlohmann::json out;
    out["chapter"] = chapter.chapterID();
    out["difficulty"] = chapter.difficulty();
    out["width"] = Chapter::ROOM_COLUMN_COUNT;
    out["height"] = Chapter::ROOM_ROW_COUNT;
    // The two numbers become a JSON array, so start reads [x, y]; the key is left out when the
    // chapter has no start room.
    if (chapter.startRoom()) out["start"] = {chapter.startRoom()->pos.X, chapter.startRoom()->pos.Y};
    nlohmann::json cells = nlohmann::json::array();
    if (chapter.roomArray) {
        auto& scenes = SceneTableManager::Instance();
        for (int32_t y = 0; y < chapter.roomArray->Height(); ++y) {
            for (int32_t x = 0; x < chapter.roomArray->Width(); ++x) {
                const auto& room = (*chapter.roomArray)(x, y);
                // Empty positions get an entry too, row by row: in a grid 5 wide, x = 2 and y = 1
                // lands at index 1 * 5 + 2 = 7.
                nlohmann::json cell{{"x", x}, {"y", y}};
                if (!room) {
                    cell["kind"] = nullptr;
                    cells.push_back(cell);
                    continue;
                }
                cell["kind"] = EnumText<Table::SceneType>(room->sceneType());
                cell["roomID"] = room->roomID;
                cell["scene"] = room->sceneID() == 0 ? nlohmann::json(nullptr)
                                                     : nlohmann::json(scenes.AnalysisKey(room->sceneID()));
                cell["file"] = room->sTbl() ? nlohmann::json(room->sTbl()->file_name()) : nlohmann::json(nullptr);
                nlohmann::json walls = nlohmann::json::array();
                for (const Vec& v : room->blockGateList) walls.push_back({v.X, v.Y});
                cell["blockGates"] = walls;
                cells.push_back(cell);
            }
        }
    }
    out["cells"] = cells;
    return out;
}

nlohmann::json DumpChapter(int32_t seed, int32_t chapterIndex) {
    // The null JSON is the failure mark DumpChapterToFile tests for. The check also keeps a
    // negative index from turning into a huge size_t below.
    if (chapterIndex < 0 || chapterIndex > 9) return nullptr;
    framework::GameRandom* const previousRun = framework::GameRandom::current;
    framework::IRunItems* const previousItems = framework::EntityPool::runItems;
    ChapterRandom* const previousChapter = ChapterRandom::current;
    framework::RoomRandom* const previousRoom = framework::RoomRandom::current;

    // A run of its own: the scene pools start afresh, as they do after every return home.
    SceneTableManager::Instance().ClearPoolTempList();
    auto run = std::make_shared<framework::GameRandom>(seed);
    Game shape;
    shape.NewRunChapters();
    std::shared_ptr<Chapter> chapter = shape.chapterList[static_cast<size_t>(chapterIndex)];
    // Has to be set before hasMap is read from it to choose between the two ways of filling the
    // rooms.
    ChapterRandom::current = run->AddChild(chapterIndex);
    if (ChapterRandom::current->hasMap())
        chapter->ResetTutorialMap();
    else
        chapter->ResetRooms();
    nlohmann::json out = ChapterToJson(*chapter);
    out["seed"] = seed;

    ChapterRandom::current = previousChapter;
    framework::RoomRandom::current = previousRoom;
    // The run is dropped before its two pointers are restored, so whatever its end does to them is
    // overwritten.
    run.reset();
    framework::GameRandom::current = previousRun;
    framework::EntityPool::runItems = previousItems;
    SceneTableManager::Instance().ClearPoolTempList();
    return out;
}

bool DumpTablesReady() {
    return SceneTableManager::Instance().IsHandled() && SeedTableManager::Instance().IsHandled() &&
           MapTableManager::Instance().IsHandled() && ItemTableManager::Instance().IsHandled() &&
           ItemPoolTableManager::Instance().IsHandled() && ItemGroupTableManager::Instance().IsHandled() &&
           ItemProbabilityTableManager::Instance().IsHandled();
}

bool DumpChapterToFile(int32_t seed, int32_t chapterIndex, const std::string& path) {
    const nlohmann::json grid = DumpChapter(seed, chapterIndex);
    if (grid.is_null()) {
        engine::Log::Error("--dump-chapter: chapter " + std::to_string(chapterIndex) + " is not one of 0 to 9");
        return false;
    }
    // Binary mode keeps the line ends as a bare newline on Windows too.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << grid.dump(1) << '\n';
    // Closing flushes the buffer, so the test below catches a late write failure, such as a full
    // disk, as well as a failed open.
    out.close();
    if (!out) {
        engine::Log::Error("--dump-chapter: " + path + " could not be written");
        return false;
    }
    return true;
}

}  // namespace Tamble
