#pragma once

#include <string>
#include <vector>

namespace framework {

// File-path helpers of the build tools; the game never calls them. They search the project's data
// folder (set with SetDataPath, the project's "Assets" folder) and give paths relative to the project,
// that is beginning at "Assets/".
class FolderUtil {
public:
    // Stored object templates are JSON files.
    static constexpr const char* kTemplateExtension = ".json";
    // Bundle files carry no extension: a bundle's file is its name.
    static constexpr const char* kBundleExtension = "";

    static void SetDataPath(std::string path);
    static const std::string& DataPath();

    // Every file under the data folder, searched recursively, named `fileName` + `ext`, with back-slashes
    // turned into "/" and cut to begin at its first "Assets/"; each path also goes to the engine log.
    static std::vector<std::string> GetFilePathListRelProject(const std::string& fileName,
                                                              const std::string& ext);
    // The same under the data folder + `path`, without the slash conversion.
    static std::vector<std::string> GetFilePathListRelProject(const std::string& path,
                                                              const std::string& fileName,
                                                              const std::string& ext);
    static std::vector<std::string> GetFBXPathListRelProject(const std::string& fileName);
    // The first such path, or empty when there is none.
    static std::string GetFilePathRelProject(const std::string& fileName, const std::string& ext);
    static std::string GetTemplatePathRelProject(const std::string& fileName);
    static std::string GetFBXPathRelProject(const std::string& fileName);
    // Full paths of the bundle files under the data folder + "/../AssetBundles/".
    static std::vector<std::string> GetAllAssetBundlesFullPath();
};

}  // namespace framework
