#pragma once

#include <string>

namespace engine {

// The packaged data folder (read only) and the persistent folder (saves, prefs, log, downloads).
class Paths {
public:
    // package/ next to the executable unless set.
    static std::string PackageDir();
    static void SetPackageDir(const std::string& dir);
    // $XDG_DATA_HOME/tamble, else ~/.local/share/tamble, unless set; created on first request.
    static std::string PersistentDir();
    static void SetPersistentDir(const std::string& dir);
    // Creates the persistent folder and checks that files can be written in it; false with the
    // reason in `error` when not (the game could not save).
    static bool PreparePersistentDir(std::string& error);
    static std::string ExecutableDir();
};

}  // namespace engine
