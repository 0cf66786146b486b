/*
 * Thin static wrappers over the engine's folders, log and clock, plus the mapping from a platform
 * value to its name, which works on the value passed in and does not read CurPlatform.
 */
#include "app/PlatformUtil.h"

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Time.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

std::string PlatformUtil::GetPersistentDataPath() {
    TAMBLE_PATCH(std::string, "Tamble.PlatformUtil.GetPersistentDataPath");
    return engine::Paths::PersistentDir();
}

std::string PlatformUtil::GetStreamingAssetsPath(int) {
    TAMBLE_PATCH(std::string, "Tamble.PlatformUtil.GetStreamingAssetsPath");
    return engine::Paths::PackageDir();
}

void PlatformUtil::Log(const std::string& msg) {
    TAMBLE_PATCH(void, "Tamble.PlatformUtil.Log", msg);
    engine::Log::Warn(msg);
}

std::string PlatformUtil::CurTime() {
    TAMBLE_PATCH(std::string, "Tamble.PlatformUtil.CurTime");
    return engine::Time::Now().ToString();
}

const char* PlatformUtil::PlatformName(Platform p) {
    TAMBLE_PATCH(const char*, "Tamble.PlatformUtil.PlatformName", p);
    switch (p) {
        case Platform::Android:
            return "Android";
        case Platform::iOS:
            return "iOS";
        case Platform::WebGL:
            return "WebGL";
        case Platform::Windows:
            return "Windows";
        // UnKnow and a value outside the enumeration, such as 9, both end at the return below, so
        // the result is never null. The names are literals and need no freeing.
        case Platform::UnKnow:
            break;
    }
    return "UnKnow";
}

}  // namespace Tamble
