/*
 * Picks the folders for packaged and for written data. Each has an override in a function static;
 * while that is empty, every call works out the default afresh from the executable's place or the
 * environment. PreparePersistentDir asks PersistentDir for the folder, so both follow the same
 * choice.
 */
#include "engine/core/Paths.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "engine/core/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
std::string& PackageOverride() {
    static std::string s;
    return s;
}
std::string& PersistentOverride() {
    static std::string s;
    return s;
}
}  // namespace

std::string Paths::ExecutableDir() {
    char buf[PATH_MAX];
    // readlink adds no terminator, so one byte of the buffer is kept back for it.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return fs::current_path().string();
    buf[n] = '\0';
    return fs::path(buf).parent_path().string();
}

std::string Paths::PackageDir() {
    if (!PackageOverride().empty()) return PackageOverride();
    return (fs::path(ExecutableDir()) / "package").string();
}

void Paths::SetPackageDir(const std::string& dir) {
    PackageOverride() = dir;
}

std::string Paths::PersistentDir() {
    std::string dir = PersistentOverride();
    if (dir.empty()) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        // A relative XDG_DATA_HOME is passed over and HOME is tried next.
        if (xdg && *xdg && fs::path(xdg).is_absolute())
            dir = (fs::path(xdg) / "tamble").string();
        else if (home && *home)
            dir = (fs::path(home) / ".local" / "share" / "tamble").string();
        else
            dir = (fs::current_path() / "tamble-data").string();
    }
    // A failure is dropped here and the path still returned; PreparePersistentDir is the call that
    // reports it.
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir;
}

void Paths::SetPersistentDir(const std::string& dir) {
    PersistentOverride() = dir;
}

bool Paths::PreparePersistentDir(std::string& error) {
    const std::string dir = PersistentDir();
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        fs::create_directories(dir, ec);
        if (ec || !fs::is_directory(dir)) {
            error = ec ? ec.message() : "it is not a folder";
            return false;
        }
    }
    // Making a file in a folder takes search permission as well as write permission.
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        error = std::error_code(errno, std::generic_category()).message();
        return false;
    }
    return true;
}

}  // namespace engine
