/*
 * Builds the requests that carry a save file to and from the save service, and guards the local
 * file when a copy comes back. Requests start from BaseUrl, and an empty base makes every URL
 * empty, so Upload and both downloads return false and send nothing. A downloaded text goes
 * through CheckDownloadedSave, and the caller hands the resulting bytes to ReplaceSaveFile, which
 * does not check them again. ReplaceSaveFile copies the current file aside and records the copy's
 * path in s_lastBackup, the one piece of state kept here.
 */
#include "menus/SaveService.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

#include "app/Game.h"
#include "app/GameApp.h"
#include "app/save/SaveCodec.h"
#include "app/save/SaveFile.h"
#include "app/services/SDKMgr.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/script/PatchSlot.h"
#include "framework/assets/WebRequestUtil.h"
#include "ui/ClientUtil.h"

namespace Tamble {

namespace {

using framework::WebRequestUtil;

std::string s_lastBackup;  // see SaveService::BackupPath
// The reset hook empties the path, so BackupPath does not report a backup from before a reset.
TAMBLE_REGISTER_RESET("menus.saveService", [] { s_lastBackup.clear(); });

bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Text of nothing but blanks gives an empty string: b runs up to e, and the second loop stops at
// b.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && Blank(s[b])) ++b;
    while (e > b && Blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Returns false without calling the callback when the URL is empty. Trimming turns an answer of
// only white space into empty text, which the caller can read as no save found.
bool Download(const std::string& url, SaveService::DownloadCallback callback) {
    if (url.empty()) return false;
    WebRequestUtil::Instance().Request(
        url, WebRequestUtil::ReqMethod::GET,
        [callback = std::move(callback)](int64_t code, const std::string& text, const std::string& error) {
            if (callback) callback(code, Trim(text), error);
        },
        {}, SaveService::kTimeoutSeconds);
    return true;
}

}  // namespace

std::string SaveUploadInfo::ToJson() const {
    TAMBLE_PATCH(std::string, "Tamble.SaveUploadInfo.ToJson", this);
    // ordered_json keeps the keys in the order they are set; plain nlohmann::json would sort them
    // as device, msg, tag.
    nlohmann::ordered_json j;
    j["msg"] = msg;
    j["tag"] = tag;
    j["device"] = device;
    return j.dump();
}

std::string SaveService::BaseUrl() {
    TAMBLE_PATCH(std::string, "Tamble.SaveService.BaseUrl");
    GameApp* app = SDKMgr::App();
    return app ? app->SaveServerUrl() : std::string();
}

std::string SaveService::EscapeQuery(const std::string& value) {
    TAMBLE_PATCH(std::string, "Tamble.SaveService.EscapeQuery", value);
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a byte such as 0xC3 could be negative as a plain char, and ch >>
    // 4 would then index before kHex. A space (0x20) becomes %20, and the bytes 0xC3 0xA9 become
    // %C3%A9.
    for (unsigned char ch : value) {
        if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' ||
            ch == '_' || ch == '.' || ch == '~') {
            out += static_cast<char>(ch);
        } else {
            out += '%';
            out += kHex[ch >> 4];
            out += kHex[ch & 15];
        }
    }
    return out;
}

std::string SaveService::UploadUrl() {
    TAMBLE_PATCH(std::string, "Tamble.SaveService.UploadUrl");
    const std::string base = BaseUrl();
    // The script name is joined without a separator, so the base has to end with its own slash.
    return base.empty() ? base : base + "save.php";
}

std::string SaveService::DownloadByDeviceUrl(const std::string& device) {
    TAMBLE_PATCH(std::string, "Tamble.SaveService.DownloadByDeviceUrl", device);
    const std::string base = BaseUrl();
    return base.empty() ? base : base + "get.php?device=" + EscapeQuery(device);
}

std::string SaveService::DownloadByIdUrl(const std::string& saveId) {
    TAMBLE_PATCH(std::string, "Tamble.SaveService.DownloadByIdUrl", saveId);
    const std::string base = BaseUrl();
    return base.empty() ? base : base + "get.php?id=" + EscapeQuery(saveId);
}

bool SaveService::Upload(const SaveUploadInfo& info, UploadCallback callback) {
    TAMBLE_PATCH(bool, "Tamble.SaveService.Upload", info, callback);
    const std::string url = UploadUrl();
    // On false the callback is dropped uncalled, so the caller has to handle this case itself.
    if (url.empty()) return false;
    WebRequestUtil::Instance().Request(
        url, WebRequestUtil::ReqMethod::POST,
        [callback = std::move(callback)](int64_t, const std::string&, const std::string& error) {
            // Stored when the transport saw no error; the answer itself says nothing more.
            if (callback) callback(error);
        },
        info.ToJson(), kTimeoutSeconds);
    return true;
}

bool SaveService::DownloadByDevice(const std::string& device, DownloadCallback callback) {
    TAMBLE_PATCH(bool, "Tamble.SaveService.DownloadByDevice", device, callback);
    return Download(DownloadByDeviceUrl(device), std::move(callback));
}

bool SaveService::DownloadById(const std::string& saveId, DownloadCallback callback) {
    TAMBLE_PATCH(bool, "Tamble.SaveService.DownloadById", saveId, callback);
    return Download(DownloadByIdUrl(saveId), std::move(callback));
}

std::optional<std::string> SaveService::ReadSaveFile() {
    TAMBLE_PATCH(std::optional<std::string>, "Tamble.SaveService.ReadSaveFile");
    save::FinishSaveWrites();  // the bytes of the last save, not of the one before it
    const std::string& path = Game::saveFileFullPath();
    // Only a regular file of a sane size: a FIFO at the path would block the read.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    // fstat looks at the open descriptor, not the path, so type and size belong to the very file
    // being read even if the path is replaced meanwhile.
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) > kMaxSaveBytes) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    // One read may return fewer bytes than asked, so the loop goes on from done. EINTR means try
    // again; end of file or another error leaves done short, and the partial copy is refused
    // below. A file of zero size skips the loop and gives an empty string, not nullopt.
    while (done < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    if (done != bytes.size()) return std::nullopt;
    return bytes;
}

std::optional<std::string> SaveService::CheckDownloadedSave(const std::string& text, std::string& why) {
    TAMBLE_PATCH(std::optional<std::string>, "Tamble.SaveService.CheckDownloadedSave", text, why);
    const std::string hex = Trim(text);
    if (hex.empty()) {
        why = "empty answer";
        return std::nullopt;
    }
    if (hex.size() % 2 != 0) {
        why = "odd length";
        return std::nullopt;
    }
    // Two digits make one byte, so with the cap at 4194304 bytes up to 8388608 digits pass.
    // Testing this before decoding keeps an oversized answer from being unpacked.
    if (hex.size() / 2 > kMaxSaveBytes) {
        why = "larger than " + std::to_string(kMaxSaveBytes) + " bytes";
        return std::nullopt;
    }
    for (char c : hex)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            why = "not upper-case hex";
            return std::nullopt;
        }
    std::optional<std::vector<uint8_t>> decoded = ClientUtil::SaveString2Bytes(&hex);
    if (!decoded) {
        why = "not hex text";
        return std::nullopt;
    }
    std::string bytes(decoded->begin(), decoded->end());
    save::ReadLimits limits;
    limits.maxBytes = kMaxSaveBytes;
    std::string error;
    // Decoding only proves that the bytes form a save; its result is dropped and the bytes
    // themselves are returned.
    if (!save::DecodeGame(bytes, &error, limits)) {
        why = "not a save file (" + error + ")";
        return std::nullopt;
    }
    return bytes;
}

std::string SaveService::BackupPath() {
    TAMBLE_PATCH(std::string, "Tamble.SaveService.BackupPath");
    return s_lastBackup;
}

bool SaveService::ReplaceSaveFile(const std::string& bytes, std::string& why) {
    TAMBLE_PATCH(bool, "Tamble.SaveService.ReplaceSaveFile", bytes, why);
    std::string backup, note;
    if (Game::ExistsSaveFile()) {
        std::optional<std::string> old = ReadSaveFile();
        // An existing file that ReadSaveFile refuses, such as one over the size cap, stops the
        // replacement, because it would be overwritten without a copy.
        if (!old) {
            why = "the current save file cannot be read for its backup";
            return false;
        }
        // Every download keeps its own copy: the save from before the first one is never overwritten.
        backup = save::FreeBackupName(Game::saveFileFullPath(), kBackupSuffix, note);
        if (backup.empty()) {
            why = "no backup name is free beside the save file";
            return false;
        }
        if (!save::WriteFileDurably(backup, *old, &why)) return false;
    }
    // The backup has to be written before this line touches the save file. If this write fails,
    // the new backup stays on disk but BackupPath still gives the earlier one.
    if (!save::WriteFileDurably(Game::saveFileFullPath(), bytes, &why)) return false;
    if (!backup.empty()) s_lastBackup = backup;
    engine::Log::Info("Save file replaced by a downloaded copy (" + std::to_string(bytes.size()) + " bytes)" +
                      (backup.empty() ? std::string() : "; the previous file is kept as " + backup + note));
    return true;
}

}  // namespace Tamble
