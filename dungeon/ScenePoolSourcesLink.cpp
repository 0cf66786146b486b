/*
 * Connects the scene pools to the loaded level list and to the current chapter's random stream.
 */
#include "dungeon/ScenePoolSourcesLink.h"

#include "dungeon/SceneManager.h"
#include "engine/script/PatchSlot.h"
#include "framework/gameplay/random/ChapterRandom.h"

namespace Tamble {

std::vector<std::string> ScenePoolSourcesLink::LevelNames(const std::string& bundleName) {
    TAMBLE_PATCH(std::vector<std::string>, "Tamble.ScenePoolSourcesLink.LevelNames", this, bundleName);
    return LevelDataMgr::Instance().GetData(bundleName);
}

bool ScenePoolSourcesLink::LayoutDraw(int32_t min, int32_t max, int32_t& out) {
    TAMBLE_PATCH(bool, "Tamble.ScenePoolSourcesLink.LayoutDraw", this, min, max, out);
    ChapterRandom* chapter = ChapterRandom::current;
    // Without a current chapter or its room stream the draw is refused and out stays untouched, so
    // callers must test the result.
    if (chapter == nullptr || !chapter->roomRandom) return false;
    out = chapter->GetGenerateSceneTableRandom(min, max);
    return true;
}

}  // namespace Tamble
