/*
 * Answers scene pool requests when no real source is present: each call is reported through
 * framework::NullCalled and yields nothing.
 */
#include "tables/ScenePoolSources.h"

#include "engine/script/PatchSlot.h"

namespace Tamble {

std::vector<std::string> NullScenePoolSources::LevelNames(const std::string& bundleName) {
    TAMBLE_PATCH(std::vector<std::string>, "Tamble.NullScenePoolSources.LevelNames", this, bundleName);
    framework::NullCalled("IScenePoolSources::LevelNames");
    return {};
}

bool NullScenePoolSources::LayoutDraw(int32_t min, int32_t max, int32_t& out) {
    TAMBLE_PATCH(bool, "Tamble.NullScenePoolSources.LayoutDraw", this, min, max, out);
    framework::NullCalled("IScenePoolSources::LayoutDraw");
    // out is left unwritten, so its value means something only after a true result.
    return false;
}

}  // namespace Tamble
