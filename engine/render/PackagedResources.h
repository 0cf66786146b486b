#pragma once

#include <memory>
#include <string>

namespace engine {

class Material;

// A material of the packaged resources read by path: <package>/<path>.json in the material asset form.
// Cached per path while it is in use; null (logged once) when missing, unreadable or when the path would
// leave the package folder.
std::shared_ptr<Material> LoadPackagedMaterial(const std::string& path);

}  // namespace engine
