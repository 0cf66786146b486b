// A package that the tests of a suite build with the bundler, built once for all the test processes of
// a run (each test is a process of its own) instead of once per test. The first process to ask builds
// it under a lock; the others wait for that and use what it built. A package is kept under a key of its
// recipe, of the sample content and the built package it starts from and of the test program (which
// holds the bundler), so that a change to any of them builds it again.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "engine/assets/Hash.h"

namespace sharedpackage {

namespace detail {

// Every file under `root` by relative path, size and time of change: what a rebuild of it changes.
inline void AddTree(const std::filesystem::path& root, std::string& key) {
    namespace fs = std::filesystem;
    std::vector<std::string> lines;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        const auto changed = fs::last_write_time(it->path(), ec).time_since_epoch().count();
        lines.push_back(fs::relative(it->path(), root).string() + " " + std::to_string(it->file_size(ec)) +
                        " " + std::to_string(changed));
    }
    std::sort(lines.begin(), lines.end());
    for (const std::string& l : lines) key += l + "\n";
}

struct Lock {
    int fd = -1;
    explicit Lock(const std::filesystem::path& file) {
        fd = ::open(file.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
        if (fd >= 0) ::flock(fd, LOCK_EX);
    }
    ~Lock() {
        if (fd >= 0) ::close(fd);  // closing releases the lock
    }
};

}  // namespace detail

// The folder that `build` filled for the package `name` (it returns false on failure); empty when it
// could not be built. `recipe` names everything the build function
// puts in besides the content, the built package and the program. Callers copy it before changing it.
inline std::filesystem::path Get(const std::string& name, const std::string& recipe,
                                 const std::function<bool(const std::filesystem::path&)>& build) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(TAMBLE_BINARY_DIR) / "test-packages";
    std::error_code ec;
    fs::create_directories(root, ec);
    std::string key = name + "\n" + recipe + "\n";
    detail::AddTree(fs::path(TAMBLE_SOURCE_DIR) / "content", key);
    detail::AddTree(fs::path(TAMBLE_BINARY_DIR) / "package", key);
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    key += exe.string() + " " + std::to_string(fs::file_size(exe, ec)) + " " +
           std::to_string(fs::last_write_time(exe, ec).time_since_epoch().count()) + "\n";
    const fs::path done = root / (name + "-" + engine::Sha256Hex(key).substr(0, 16));
    detail::Lock lock(root / (name + ".lock"));
    if (fs::is_directory(done / "made")) return done / "made";
    // Packages of this name under an older key are out of date.
    for (const auto& e : fs::directory_iterator(root, ec))
        if (e.is_directory() && e.path().filename().string().rfind(name + "-", 0) == 0)
            fs::remove_all(e.path(), ec);
    const fs::path work = root / (name + ".building");
    fs::remove_all(work, ec);
    fs::create_directories(work, ec);
    if (!build(work)) {
        fs::remove_all(work, ec);
        return {};
    }
    // Whole or not at all: a process killed while building leaves only the work folder.
    fs::create_directories(done, ec);
    fs::rename(work, done / "made", ec);
    if (ec) return {};
    return done / "made";
}

}  // namespace sharedpackage
