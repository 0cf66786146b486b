/*
 * Finds project files by name or extension below a configured data folder and returns their paths.
 * The project-relative lookups pass through RelProject, which runs Search, cuts each hit and logs
 * it; the single-path forms take the front of that sorted list. The bundle lookup calls Search
 * directly and yields absolute paths. They share one folder setting, so SetDataPath has to run
 * before the first search.
 */
#include "framework/assets/FolderUtil.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/Log.h"

namespace framework {

namespace fs = std::filesystem;

namespace {

// Built on first use, so it is ready even when another file's static initialiser asks for it.
std::string& DataPathSetting() {
    static std::string path;
    return path;
}

// A whole file name matches when it is `fileName` + `ext`; with no file name (the bundle list) the
// extension alone decides, an empty one meaning files without an extension.
bool Matches(const fs::path& file, const std::string& fileName, const std::string& ext) {
    if (!fileName.empty()) return file.filename().string() == fileName + ext;
    // The comparison includes the dot and is case-sensitive: with an empty `ext`, "ui/icons"
    // matches and "ui/icons.manifest" does not.
    return file.extension().string() == ext;
}

// Regular files below `root` that match, sorted so that every run lists them alike.
std::vector<std::string> Search(const fs::path& root, const std::string& fileName, const std::string& ext) {
    std::vector<std::string> found;
    std::error_code ec;
    // The error code replaces exceptions: a root that cannot be opened gives an empty list, and an
    // error while advancing ends the walk with the hits so far.
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError) && Matches(it->path(), fileName, ext)) {
            found.push_back(it->path().string());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::string FromAssets(std::string path) {
    // "/work/Assets/ui/a.json" becomes "Assets/ui/a.json"; a path without the marker stays whole.
    size_t at = path.find("Assets/");
    return at == std::string::npos ? path : path.substr(at);
}

std::vector<std::string> RelProject(const std::string& root, const std::string& fileName,
                                    const std::string& ext, bool convertSlashes) {
    std::vector<std::string> out;
    for (std::string p : Search(root, fileName, ext)) {
        // Has to come before the cut, which looks for "Assets/" with a forward slash.
        if (convertSlashes) std::replace(p.begin(), p.end(), '\\', '/');
        p = FromAssets(std::move(p));
        engine::Log::Info(p);
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace

void FolderUtil::SetDataPath(std::string path) {
    DataPathSetting() = std::move(path);
}

const std::string& FolderUtil::DataPath() {
    return DataPathSetting();
}

std::vector<std::string> FolderUtil::GetFilePathListRelProject(const std::string& fileName,
                                                               const std::string& ext) {
    return RelProject(DataPath(), fileName, ext, true);
}

std::vector<std::string> FolderUtil::GetFilePathListRelProject(const std::string& path,
                                                               const std::string& fileName,
                                                               const std::string& ext) {
    // Joined without a separator, so `path` must bring its own: "/p/Assets" with "/Fx" searches
    // "/p/Assets/Fx".
    return RelProject(DataPath() + path, fileName, ext, false);
}

std::vector<std::string> FolderUtil::GetFBXPathListRelProject(const std::string& fileName) {
    return GetFilePathListRelProject(fileName, ".FBX");
}

std::string FolderUtil::GetFilePathRelProject(const std::string& fileName, const std::string& ext) {
    auto list = GetFilePathListRelProject(fileName, ext);
    // When several folders hold the same file name, the path that sorts first wins.
    return list.empty() ? std::string() : list.front();
}

std::string FolderUtil::GetTemplatePathRelProject(const std::string& fileName) {
    return GetFilePathRelProject(fileName, kTemplateExtension);
}

std::string FolderUtil::GetFBXPathRelProject(const std::string& fileName) {
    return GetFilePathRelProject(fileName, ".FBX");
}

std::vector<std::string> FolderUtil::GetAllAssetBundlesFullPath() {
    std::vector<std::string> out;
    for (const auto& p : Search(DataPath() + "/../AssetBundles/", "", kBundleExtension)) {
        std::error_code ec;
        fs::path full = fs::absolute(p, ec);
        // Falls back to the path as found when it cannot be made absolute. Normalising works on
        // the text alone: "/p/Assets/../AssetBundles/a" becomes "/p/AssetBundles/a".
        out.push_back((ec ? fs::path(p) : full).lexically_normal().string());
    }
    return out;
}

}  // namespace framework
