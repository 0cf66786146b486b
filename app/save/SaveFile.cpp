#include "app/save/SaveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "app/Game.h"
#include "app/save/SaveCodec.h"
#include "engine/core/BackgroundWriter.h"
#include "engine/core/FileUtil.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"

namespace Tamble::save {

namespace {

std::string Errno(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// A name is taken by anything there, also a link that leads nowhere.
bool NameTaken(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

constexpr int kBackupNames = 100;  // ".unreadable", then ".unreadable.1" to ".unreadable.99"
constexpr const char* kUnreadable = ".unreadable";

std::string BackupName(const std::string& path, const std::string& suffix, int i) {
    return path + suffix + (i == 0 ? std::string() : "." + std::to_string(i));
}

// Temporaries of writes that were cut short (a crash, a kill) are left behind by their
// process; the first use of the save in this process removes them.
void RemoveStaleTemporaries(const std::string& path) {
    static std::set<std::string> done;
    if (!done.insert(path).second) return;
    namespace fs = std::filesystem;
    const fs::path prefix(engine::FileUtil::TemporaryPrefix(path));
    const std::string start = prefix.filename().string();
    std::error_code ec;
    fs::directory_iterator it(prefix.parent_path(), ec), end;
    int removed = 0;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, start.size(), start) != 0) continue;
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        if (::unlink(it->path().c_str()) == 0) ++removed;
    }
    if (removed > 0)
        engine::Log::Info("Removed " + std::to_string(removed) + " unfinished save temporaries beside " + path);
}

// Moves the unreadable file at `path` aside.
std::string KeepAside(const std::string& path, std::string& note) {
    std::string backup = FreeBackupName(path, kUnreadable, note);
    if (backup.empty() || ::rename(path.c_str(), backup.c_str()) != 0) return {};
    return backup;
}

}  // namespace

// A reset (a test's end, a new engine) waits for the writes of the saves before it.
TAMBLE_REGISTER_RESET("app.saveWrites", [] { FinishSaveWrites(); });

engine::Event<const std::string&>& OnSaveFileLoadError() {
    static engine::Event<const std::string&> event;
    return event;
}

bool WriteFileDurably(const std::string& path, const std::string& bytes, std::string* error) {
    FinishSaveWrites();  // a queued save must not land over these bytes
    return engine::FileUtil::WriteFileAtomic(path, bytes, error);
}

// The record's bytes with the stale temporaries of `path` cleared, or nothing (logged) when it cannot
// be encoded.
static std::optional<std::string> EncodeForWrite(const std::string& path, const Game& game) {
    std::string why;
    std::optional<std::string> bytes = EncodeGame(game, &why);
    if (!bytes) {
        engine::Log::Error("Save not written (" + why + "): " + path);
        return std::nullopt;
    }
    RemoveStaleTemporaries(path);
    return bytes;
}

bool QueueSaveFile(const std::string& path, const Game& game) {
    std::optional<std::string> bytes = EncodeForWrite(path, game);
    if (!bytes) return false;
    // What can be known at once is refused at once: a folder that cannot be made.
    std::filesystem::path dir = std::filesystem::path(path).parent_path();
    if (dir.empty()) dir = ".";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir, ec)) {
        engine::Log::Error("Save not written (folder: " + (ec ? ec.message() : std::string("not a folder")) +
                           "): " + path);
        return false;
    }
    engine::BackgroundWriter::Instance().Write(path, std::move(*bytes));
    return true;
}

bool ReportSaveWrites() {
    bool failed = false;
    for (const engine::BackgroundWriter::Outcome& o : engine::BackgroundWriter::Instance().TakeOutcomes()) {
        if (!o.ok) {
            failed = true;
            engine::Log::Error("Save not written (" + o.error + "): " + o.path);
        } else if (!o.warning.empty()) {
            engine::Log::Warn("Save written, but its folder was not synced (" + o.warning + "): " + o.path);
        }
    }
    return failed;
}

bool FinishSaveWrites() {
    engine::BackgroundWriter::Instance().Flush();
    return ReportSaveWrites();
}

bool WriteSaveFile(const std::string& path, const Game& game) {
    std::optional<std::string> bytes = EncodeForWrite(path, game);
    if (!bytes) return false;
    std::string why;
    std::string warning;
    if (!engine::FileUtil::WriteFileAtomic(path, *bytes, &why, &warning)) {
        engine::Log::Error("Save not written (" + why + "): " + path);
        return false;
    }
    // The file was replaced; only its survival of a power cut is in doubt.
    if (!warning.empty()) engine::Log::Warn("Save written, but its folder was not synced (" + warning + "): " + path);
    return true;
}

std::string BackupPath(const std::string& path, const std::string& suffix) {
    for (int i = 0; i < kBackupNames; ++i) {
        std::string p = BackupName(path, suffix, i);
        if (!NameTaken(p)) return p;
    }
    return {};
}

std::string FreeBackupName(const std::string& path, const std::string& suffix, std::string& note) {
    std::string backup = BackupPath(path, suffix);
    if (!backup.empty()) return backup;
    const std::string dropped = BackupName(path, suffix, 1);
    bool ok = ::unlink(dropped.c_str()) == 0;
    for (int i = 2; ok && i < kBackupNames; ++i)
        ok = ::rename(BackupName(path, suffix, i).c_str(), BackupName(path, suffix, i - 1).c_str()) == 0;
    if (!ok) return {};
    note = "; all backup names were taken, " + dropped + " was dropped";
    return BackupName(path, suffix, kBackupNames - 1);
}

std::shared_ptr<Game> LoadSaveFile(const std::string& path) {
    FinishSaveWrites();
    RemoveStaleTemporaries(path);
    if (!Exists(path)) return nullptr;
    auto reject = [&](const std::string& why, bool keepBackup) -> std::shared_ptr<Game> {
        std::string text = "Save file not loaded (" + why + "): " + path;
        if (keepBackup) {
            std::string note;
            std::string backup = KeepAside(path, note);
            if (!backup.empty())
                text += "; kept as " + backup + note;
            else
                text += "; no backup could be made (" + Errno("backup") + "), the next save replaces it";
        }
        engine::Log::Error(text);
        OnSaveFileLoadError().Invoke(why);
        return nullptr;
    };

    ReadLimits limits;
    // Only a regular file is read: a FIFO or a device at the save path would block the open
    // or the read. O_NONBLOCK keeps the open itself from waiting for a FIFO's writer.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return reject(Errno("stat"), false);
    if (!S_ISREG(st.st_mode)) return reject("not a regular file", false);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return reject(Errno("open"), false);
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
    FinishSaveWrites();
    return Exists(path);
}

void DeleteSaveFile(const std::string& path) {
    FinishSaveWrites();  // else a queued write would bring the file back
    ::unlink(path.c_str());
}

}  // namespace Tamble::save
