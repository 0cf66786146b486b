#include "app/PlatformUtil.h"

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Time.h"

namespace Tamble {

std::string PlatformUtil::GetPersistentDataPath() {
    return engine::Paths::PersistentDir();
}

std::string PlatformUtil::GetStreamingAssetsPath(int) {
    return engine::Paths::PackageDir();
}

void PlatformUtil::Log(const std::string& msg) {
    engine::Log::Warn(msg);
}

std::string PlatformUtil::CurTime() {
    return engine::Time::Now().ToString();
}

const char* PlatformUtil::PlatformName(Platform p) {
    switch (p) {
        case Platform::Android:
            return "Android";
        case Platform::iOS:
            return "iOS";
        case Platform::WebGL:
            return "WebGL";
        case Platform::Windows:
            return "Windows";
        case Platform::UnKnow:
            break;
    }
    return "UnKnow";
}

}  // namespace Tamble
