/*
 * Loads a material from JSON in the package folder and shares it between callers. The cache holds
 * weak pointers, so a material lives only as long as someone uses it and is read again after that.
 * Failures are not cached, so the next call tries the file again.
 */
#include "engine/render/PackagedResources.h"

#include <map>

#include "engine/core/FileUtil.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/render/Material.h"

namespace engine {

std::shared_ptr<Material> LoadPackagedMaterial(const std::string& path) {
    static std::map<std::string, std::weak_ptr<Material>> cache;
    if (auto it = cache.find(path); it != cache.end())
        if (auto m = it->second.lock()) return m;
    std::optional<std::string> file = FileUtil::SafeJoin(Paths::PackageDir(), path + ".json");
    if (!file) {
        Log::Warn("no packaged material " + path + ": not a package path");
        return nullptr;
    }
    std::optional<std::string> text = FileUtil::ReadFile(*file);
    if (!text || text->size() > (1u << 20)) {
        Log::Warn("no packaged material " + path);
        return nullptr;
    }
    std::string error;
    std::shared_ptr<Material> m = Material::FromJson(*text, {}, &error);
    if (!m) {
        Log::Warn("packaged material " + path + ": " + error);
        return nullptr;
    }
    if (m->name.empty()) m->name = path;
    // Also replaces the expired entry left behind when an earlier copy was released.
    cache[path] = m;
    return m;
}

}  // namespace engine
