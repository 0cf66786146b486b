/*
 * Parses the given files, picks out the globals document and checks the trees against the
 * variables it declares. This takes two passes, because a tree may stand before the globals in the
 * list. A bad file adds its error and the run goes on, so one build reports as many problems as it
 * can.
 */
#include "tools/bundler/TreeCheck.h"

#include <nlohmann/json.hpp>

#include "engine/bt/BuiltinTasks.h"
#include "engine/bt/TreeLoader.h"
#include "engine/bt/Variables.h"
#include "monsters/MonsterSetup.h"

namespace bundler {

void CheckTreeFiles(const std::vector<TreeFile>& files, std::vector<std::string>& errors) {
    engine::bt::RegisterBuiltinTasks();
    // Trees name the game's own tasks too; their parameters are checked like the built-ins'.
    Tamble::RegisterBehaviorTasks();
    std::vector<std::pair<const TreeFile*, nlohmann::json>> trees;
    engine::bt::VariableSet globals;
    const TreeFile* globalsFile = nullptr;
    for (const auto& f : files) {
        // With exceptions switched off, malformed text comes back as a discarded value, tested
        // next.
        nlohmann::json doc = nlohmann::json::parse(f.bytes, nullptr, false);
        if (doc.is_discarded()) {
            errors.push_back(f.path + ": not a JSON document");
            continue;
        }
        if (!engine::bt::IsGlobalsDocument(doc)) {
            // The pointer refers into `files`, which stays unchanged during the call.
            trees.emplace_back(&f, std::move(doc));
            continue;
        }
        if (globalsFile) {
            errors.push_back(f.path + ": a second globals file (the first is " + globalsFile->path + ")");
            continue;
        }
        // Set before declaring, so a globals file with faulty declarations still counts as the
        // first.
        globalsFile = &f;
        std::string why;
        if (!globals.DeclareFromJson(doc["globals"], why)) errors.push_back(f.path + ": " + why);
    }
    for (const auto& [file, doc] : trees) {
        std::vector<std::string> problems;
        engine::bt::CheckTreeDocument(doc, globals, problems);
        for (const auto& p : problems) errors.push_back(file->path + ": " + p);
    }
}

}  // namespace bundler
