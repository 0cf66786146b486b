#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// Download cache of bundle files by (name, hash) under one folder, bounded in bytes. The least
// recently used bundles are removed first when a new one does not fit. Cached bytes are checked
// against their hash when read, so a damaged file is dropped instead of used. Bundles lie under
// folder/bundles/<name>/, apart from the index, so that no bundle name can meet the cache's own files.
class BundleCache {
public:
    static constexpr int64_t kDefaultMaximumBytes = 524288000;

    explicit BundleCache(std::filesystem::path folder, int64_t maximumBytes = kDefaultMaximumBytes);

    const std::filesystem::path& folder() const { return folder_; }
    void SetMaximumBytes(int64_t bytes);
    int64_t maximumBytes() const { return maximumBytes_; }
    int64_t usedBytes() const;

    bool Contains(const std::string& name, const std::string& hash) const;
    // The cached bytes, or nullopt when absent or damaged (a damaged file is removed).
    std::optional<std::string> Get(const std::string& name, const std::string& hash);
    // Stores bytes whose hash is `hash`; older versions of the same name are removed.
    bool Put(const std::string& name, const std::string& hash, const std::string& bytes, std::string* error);
    // Removes every cached version of `name` (its content was refused); false when none was cached.
    bool Remove(const std::string& name);
    // Removes every cached bundle and empties the index.
    void Clear();

private:
    struct Entry {
        std::string name;
        std::string hash;
        int64_t size = 0;
        int64_t lastUse = 0;
    };
    std::filesystem::path PathOf(const std::string& name, const std::string& hash) const;
    void LoadIndex();
    void SaveIndex();
    void RemoveAt(size_t i);
    void Trim(int64_t room);

    std::filesystem::path folder_;
    int64_t maximumBytes_;
    int64_t useCounter_ = 0;
    std::vector<Entry> entries_;
};

}  // namespace engine
