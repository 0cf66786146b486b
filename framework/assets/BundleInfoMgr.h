#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

// One bundle of a version list.
struct BundleInfo {
    std::string name;
    int64_t size = 0;
    std::string hash;  // 32 hex digits: first 128 bits of the file's SHA-256
    int packageLev = 0;
    int netState = 0;  // carried through unchanged
    std::vector<std::string> dependencies;

    friend bool operator==(const BundleInfo&, const BundleInfo&) = default;
};

// One version list: the content of one "ResVer.json".
class BundleInfoMgr {
public:
    static constexpr const char* m_VersionFileNameWithoutExtension = "ResVer";
    static constexpr const char* m_VersionFileName = "ResVer.json";
    // Larger files are not version lists.
    static constexpr size_t kMaxFileBytes = 16u << 20;
    static constexpr size_t kMaxEntries = 100000;
    // No bundle is larger than the download cache that holds it; a listed size outside 0..this is
    // refused, which also keeps the sums of listed sizes far from overflowing.
    static constexpr int64_t kMaxBundleBytes = 524288000;

    std::string m_Version;
    int m_CurPackageLev = 0;

    const std::vector<BundleInfo>& InfoList() const { return m_InfoList; }
    void SetInfoList(std::vector<BundleInfo> list);
    int changeCount() const { return m_ChangeCount; }

    void SetPersistentDataPath(std::string path) { m_PersistentPath = std::move(path); }
    const std::string& persistentDataPath() const { return m_PersistentPath; }

    // First entry of each name, in the order given; unknown names are skipped.
    std::vector<BundleInfo> Names2Infos(const std::vector<std::string>& names) const;
    const BundleInfo* Find(std::string_view name) const;
    void ChangeOrAddData(const BundleInfo& info, bool trySave);
    void ChangePackageLev(int lev, bool trySave);
    // Writes persistent folder + "/ResVer.json" (atomically); false when it cannot.
    bool SaveData(bool force);

    // Keys in file order: m_Version, m_CurPackageLev, m_InfoList [{name, size, hash, packageLev, netState,
    // dependencies}].
    std::string ToJson() const;
    // Unknown keys are ignored and missing ones keep their defaults; a text that is not such an object
    // gives nullopt and the reason. Entries whose names could leave the bundle folders or whose sizes are
    // out of bounds are dropped, and bad dependency names are dropped from their entries, each with a
    // line in `refused`.
    static std::optional<BundleInfoMgr> FromJson(std::string_view text, std::string* error,
                                                 std::vector<std::string>* refused = nullptr);

private:
    std::vector<BundleInfo> m_InfoList;
    std::string m_PersistentPath;
    int m_ChangeCount = 0;
};

// Names that would meet the version list in its folder ("ResVer.json" itself, or a folder of that
// name, in any letter case, for file systems that ignore case). No bundle may take them.
bool IsReservedBundleName(std::string_view name);

// A resource version belongs to an application version when it equals it or continues it after a
// "." ("1.1" takes "1.1" and "1.1.3", never "1.10").
bool ResVersionMatchesApp(std::string_view resVersion, std::string_view appVersion);

}  // namespace framework
