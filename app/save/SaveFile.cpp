#include "app/save/SaveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/Game.h"
#include "app/save/SaveCodec.h"
#include "engine/core/FileUtil.h"
#include "engine/core/Log.h"

namespace Tamble::save {

namespace {

std::string Errno(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

engine::Event<const std::string&>& OnSaveFileLoadError() {
    static engine::Event<const std::string&> event;
    return event;
}

bool WriteFileDurably(const std::string& path, const std::string& bytes, std::string* error) {
    return engine::FileUtil::WriteFileAtomic(path, bytes, error);
}

bool WriteSaveFile(const std::string& path, const Game& game) {
    std::string why;
    std::optional<std::string> bytes = EncodeGame(game, &why);
    if (!bytes) {
        engine::Log::Error("Save not written (" + why + "): " + path);
        return false;
    }
    if (!WriteFileDurably(path, *bytes, &why)) {
        engine::Log::Error("Save not written (" + why + "): " + path);
        return false;
    }
    return true;
}

std::string BackupPath(const std::string& path) {
    std::string first = path + ".unreadable";
    if (!Exists(first)) return first;
    for (int i = 1; i < 100; ++i) {
        std::string p = first + "." + std::to_string(i);
        if (!Exists(p)) return p;
    }
    return {};
}

std::shared_ptr<Game> LoadSaveFile(const std::string& path) {
    if (!Exists(path)) return nullptr;
    auto reject = [&](const std::string& why, bool keepBackup) -> std::shared_ptr<Game> {
        std::string text = "Save file not loaded (" + why + "): " + path;
        if (keepBackup) {
            std::string backup = BackupPath(path);
            if (!backup.empty() && ::rename(path.c_str(), backup.c_str()) == 0)
                text += "; kept as " + backup;
            else
                text += "; no backup could be made";
        }
        engine::Log::Error(text);
        OnSaveFileLoadError().Invoke(why);
        return nullptr;
    };

    ReadLimits limits;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return reject(Errno("open"), false);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return reject("not a regular file", false);
    }
    if (size_t(st.st_size) > limits.maxBytes) {
        ::close(fd);
        return reject("file too large", true);
    }
    std::string bytes(size_t(st.st_size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    ::close(fd);
    if (done != bytes.size()) return reject("short read", false);

    std::string why;
    std::shared_ptr<Game> game = DecodeGame(bytes, &why, limits);
    if (!game) return reject(why, true);
    if (Game::deleteOtherVersionSave && game->gameLogicVersion.value_or("") != Game::applicationVersion)
        return reject("saved by another version", false);
    return game;
}

bool SaveFileExists(const std::string& path) {
    return Exists(path);
}

void DeleteSaveFile(const std::string& path) {
    ::unlink(path.c_str());
}

}  // namespace Tamble::save
