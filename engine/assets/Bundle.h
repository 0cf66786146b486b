#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace engine {

enum class AssetType {
    Text,
    Template,
    Level,
    Texture,
    Sound,
    Font,
    Material,
    AnimatorController,
    Clip,
    Curve,
    BehaviourTree,
    NavMesh,
};

// "text", "template", "level", "texture", "sound", "font", "material", "controller", "clip", "curve", "tree",
// "navmesh".
std::string_view AssetTypeName(AssetType type);
std::optional<AssetType> ParseAssetType(std::string_view name);

struct ManifestEntry {
    std::string name;
    AssetType type = AssetType::Text;
    std::string path;  // entry inside the archive
};

// manifest.json of a bundle: {"name", "assets": [{"name", "type", "path"}], "dependencies": [...]}.
struct BundleManifest {
    std::string name;
    std::vector<ManifestEntry> assets;
    std::vector<std::string> dependencies;

    const ManifestEntry* Find(std::string_view assetName) const;
    std::string ToJson() const;
    // Refuses unknown types, duplicate asset names and unsafe dependency names.
    static std::optional<BundleManifest> Parse(std::string_view json, std::string* error);
};

// Limits that keep a hostile archive from exhausting memory.
struct BundleLimits {
    static constexpr size_t kMaxEntries = 65536;
    static constexpr uint64_t kMaxEntryBytes = 256ull << 20;
    static constexpr uint64_t kMaxManifestBytes = 4ull << 20;
};

// A bundle opened from its file bytes (a zip archive with manifest.json).
class BundleArchive {
public:
    ~BundleArchive();
    BundleArchive(const BundleArchive&) = delete;
    BundleArchive& operator=(const BundleArchive&) = delete;

    static std::unique_ptr<BundleArchive> Open(std::string bytes, std::string* error);
    static std::unique_ptr<BundleArchive> OpenFile(const std::string& path, std::string* error);

    const BundleManifest& manifest() const { return manifest_; }
    size_t byteSize() const { return bytes_.size(); }
    // Bytes of one archive entry, bounded by BundleLimits.
    std::optional<std::string> ReadEntry(const std::string& path, std::string* error) const;

private:
    BundleArchive() = default;
    std::string bytes_;
    zip* zip_ = nullptr;
    BundleManifest manifest_;
};

// Builds a bundle in memory. The output is byte-for-byte reproducible for the same input,
// so a bundle's hash changes only when its content does.
class BundleWriter {
public:
    explicit BundleWriter(std::string bundleName) { manifest_.name = std::move(bundleName); }
    void AddAsset(const std::string& name, AssetType type, std::string bytes);
    void AddDependency(const std::string& bundleName) { manifest_.dependencies.push_back(bundleName); }
    const BundleManifest& manifest() const { return manifest_; }
    // The archive bytes, or nullopt with `error` set.
    std::optional<std::string> Finish(std::string* error) const;

private:
    BundleManifest manifest_;
    std::vector<std::string> contents_;
};

}  // namespace engine
