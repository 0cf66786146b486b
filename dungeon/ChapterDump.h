#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace Tamble {

class Chapter;

// The grid of a chapter as JSON, for designers checking floors and for regression tests: per
// cell its kind, room id, scene key and the gate directions that show a breakable wall.
nlohmann::json ChapterToJson(const Chapter& chapter);

// Builds chapter `chapterIndex` of a run seeded with `seed` on records of its own (the player's
// run and save are not touched) and returns its grid; an index outside 0..9 gives null.
nlohmann::json DumpChapter(int32_t seed, int32_t chapterIndex);

// Whether the tables a dump reads have loaded.
bool DumpTablesReady();

// Writes DumpChapter's JSON to `path`; false (with an error line) when it cannot be written.
bool DumpChapterToFile(int32_t seed, int32_t chapterIndex, const std::string& path);

}  // namespace Tamble
