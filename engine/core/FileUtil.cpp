/*
 * Reads and replaces files and builds paths, reporting file-system errors as false or an empty
 * optional. A replacement goes to a temporary file beside the target, which is synced and then
 * renamed over it, so opening the path gives the old content or the new, not a mix. The
 * temporary-name counter and the folder-sync hook are the state shared between calls.
 */
#include "engine/core/FileUtil.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"

namespace engine {

namespace fs = std::filesystem;

std::optional<std::string> FileUtil::ReadFile(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    // Only the input stream is tested. Inserting an empty file's buffer sets the fail bit on ss,
    // yet an empty file must give an empty string and not an empty optional.
    if (in.bad()) return std::nullopt;
    return ss.str();
}

namespace {
int (*g_folderSync)(int) = ::fsync;
}  // namespace

void FileUtil::SetFolderSyncForTests(int (*sync)(int fd)) {
    g_folderSync = sync ? sync : ::fsync;
}

// saves/a.json gives saves/.a.json.tmp. It stays in the target's own folder because rename cannot
// cross file systems.
std::string FileUtil::TemporaryPrefix(const std::string& path) {
    fs::path target(path);
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    return (dir / ("." + target.filename().string() + ".tmp")).string();
}

bool FileUtil::WriteFileAtomic(const std::string& path, std::string_view data, std::string* error,
                               std::string* warning) {
    static std::atomic<unsigned> counter{0};
    auto fail = [&](const char* step) {
        if (error) *error = std::string(step) + ": " + std::strerror(errno);
        return false;
    };
    fs::path target(path);
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    std::error_code ec;
    fs::create_directories(dir, ec);
    // The process id keeps processes apart, the atomic counter keeps threads and repeated calls
    // apart.
    const std::string tmp = TemporaryPrefix(path) + std::to_string(getpid()) + "_" + std::to_string(counter++);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("open");
    const char* p = data.data();
    size_t left = data.size();
    const char* failed = nullptr;
    // write may take fewer bytes than offered: 6 of 10 leaves 4 for the next turn. An interrupted
    // call is simply repeated.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            failed = "write";
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // The sync comes before the rename so that the target name is not given to data still waiting
    // to reach the disk. close runs even after a failure, to free the descriptor.
    if (!failed && ::fsync(fd) != 0) failed = "fsync";
    if (::close(fd) != 0 && !failed) failed = "close";
    if (!failed && ::rename(tmp.c_str(), target.c_str()) != 0) failed = "rename";
    if (failed) {
        // unlink may change errno, which fail reads for its message.
        int saved = errno;
        ::unlink(tmp.c_str());
        errno = saved;
        return fail(failed);
    }
    // The rename is durable only once the folder is synced. The file is replaced either way, so a
    // failure here is a warning, not a failed write.
    const char* unsynced = nullptr;
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) {
        unsynced = "open folder";
    } else {
        int rc = g_folderSync(dfd);
        int saved = errno;
        ::close(dfd);
        errno = saved;
        if (rc != 0) unsynced = "fsync folder";
    }
    if (unsynced) {
        std::string text = std::string(unsynced) + ": " + std::strerror(errno);
        if (warning)
            *warning = text;
        else
            Log::Warn("Written but not synced (" + text + "): " + path);
    }
    return true;
}

bool FileUtil::Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool FileUtil::CreateDirectories(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    // The outcome is tested instead of ec, so a folder that already exists counts as success and a
    // plain file at the path does not.
    return fs::is_directory(path, ec);
}

std::optional<std::string> FileUtil::SafeJoin(const std::string& base, std::string_view relative) {
    if (relative.empty() || relative.find('\0') != std::string_view::npos) return std::nullopt;
    fs::path rel{std::string(relative)};
    if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return std::nullopt;
    int depth = 0;
    // depth counts levels below base: a/../b goes 1, 0, 1 and passes, while a/../../b reaches -1
    // and is refused. a/.. ends at 0, which names base itself, and is refused after the loop.
    for (const auto& part : rel) {
        if (part == "..") {
            if (--depth < 0) return std::nullopt;
        } else if (part != "." && !part.empty()) {
            ++depth;
        }
    }
    if (depth <= 0) return std::nullopt;
    return (fs::path(base) / rel).lexically_normal().string();
}

}  // namespace engine
