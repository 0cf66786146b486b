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
    // (when given) names the step and the system's reason.
    static bool WriteFileAtomic(const std::string& path, std::string_view data, std::string* error = nullptr);
    static bool Exists(const std::string& path);
    static bool CreateDirectories(const std::string& path);
    // base + relative when the result stays inside base (no absolute path, no escaping "..");
    // empty optional otherwise. For names that come from outside (bundles, manifests, servers).
    static std::optional<std::string> SafeJoin(const std::string& base, std::string_view relative);
};

}  // namespace engine
