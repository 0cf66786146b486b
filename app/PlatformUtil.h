#pragma once

#include <string>

namespace Tamble {

// Platform facts and folders.
class PlatformUtil {
public:
    enum class Platform { UnKnow = 0, Android = 1, iOS = 2, WebGL = 3, Windows = 4 };
    static inline Platform CurPlatform = Platform::Android;
    // The platform's name as bundles and scripts know it ("Android", "iOS", ...).
    static const char* PlatformName(Platform p);

    // The persistent folder, created when missing.
    static std::string GetPersistentDataPath();
    // The packaged assets folder; the load type does not change it.
    static std::string GetStreamingAssetsPath(int assetBundleLoadType);
    // The message at warning level.
    static void Log(const std::string& msg);
    // Local date and time now as "yyyy-MM-dd HH:mm:ss".
    static std::string CurTime();
};

}  // namespace Tamble
