#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Tamble {

// One stored copy of a save file as the save service takes it.
struct SaveUploadInfo {
    std::string msg;              // the save file as upper-case hex text
    std::string tag;              // Base64 of a label
    std::string device = "NULL";  // the device id, "NULL" when the sender sets none

    // One object with msg, tag and device in that order, no white space between tokens.
    std::string ToJson() const;
};

// The save service's protocol: upload of the save file, download by device or save id, and the checks
// a downloaded copy must pass before it may replace the save file.
class SaveService {
public:
    using UploadCallback = std::function<void(const std::string& error)>;
    // code, the answer trimmed of white space at both ends, the transport's error (empty on success).
    using DownloadCallback =
        std::function<void(int64_t code, const std::string& text, const std::string& error)>;

    static constexpr int kTimeoutSeconds = 5;
    // Largest save file taken from the service; a real one is a few kilobytes.
    static constexpr size_t kMaxSaveBytes = 4u << 20;

    // The boot settings' address; empty while none is set.
    static std::string BaseUrl();
    // A query value with every byte outside the unreserved characters as %XX.
    static std::string EscapeQuery(const std::string& value);
    static std::string UploadUrl();
    static std::string DownloadByDeviceUrl(const std::string& device);
    static std::string DownloadByIdUrl(const std::string& saveId);

    // False (nothing sent) while no address is set.
    static bool Upload(const SaveUploadInfo& info, UploadCallback callback);
    static bool DownloadByDevice(const std::string& device, DownloadCallback callback);
    static bool DownloadById(const std::string& saveId, DownloadCallback callback);

    // The whole save file, or none when there is no readable regular file.
    static std::optional<std::string> ReadSaveFile();
    // The bytes of a downloaded copy when its text is strictly upper-case hex of even length within the
    // size cap and decodes as a save file; otherwise none with the reason in `why`.
    static std::optional<std::string> CheckDownloadedSave(const std::string& text, std::string& why);
    // Keeps the current file beside it as a backup, then writes `bytes` durably over it. False with the
    // reason when either write failed; the save file is then as it was.
    static bool ReplaceSaveFile(const std::string& bytes, std::string& why);
    // Where the last ReplaceSaveFile of this process kept the replaced file ("" before any). Each
    // download keeps its own: the save path + ".before-download", then ".before-download.1" and on.
    static std::string BackupPath();
    static constexpr const char* kBackupSuffix = ".before-download";
};

}  // namespace Tamble
