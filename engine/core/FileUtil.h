#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

class FileUtil {
public:
    // Whole file as bytes; empty optional when it cannot be read.
    static std::optional<std::string> ReadFile(const std::string& path);
    // Temporary file in the same folder, write, flush, fsync, rename over the target, fsync the folder.
    // The old file stays intact on any failure. Creates missing parent folders. On failure `error`
    // (when given) names the step and the system's reason. Once the rename is done the file is
    // replaced, so a failed folder sync after it still returns true; it is reported in `warning`
    // when given, logged as a warning otherwise.
    static bool WriteFileAtomic(const std::string& path, std::string_view data, std::string* error = nullptr,
                                std::string* warning = nullptr);
    // Every temporary file WriteFileAtomic makes for `path` starts with this path.
    static std::string TemporaryPrefix(const std::string& path);
    // Tests only: replaces the folder sync after the rename (fsync of the folder's descriptor).
    static void SetFolderSyncForTests(int (*sync)(int fd));
    static bool Exists(const std::string& path);
    static bool CreateDirectories(const std::string& path);
    // base + relative when the result stays inside base (no absolute path, no escaping "..");
    // empty optional otherwise. For names that come from outside (bundles, manifests, servers).
    static std::optional<std::string> SafeJoin(const std::string& base, std::string_view relative);
};

}  // namespace engine
