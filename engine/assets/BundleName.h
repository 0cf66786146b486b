#pragma once

#include <string>
#include <string_view>

namespace engine {

// Bundle names come from version files, manifests and servers, and become paths under the
// package, persistent and cache folders. Only relative names made of [A-Za-z0-9_./-] with
// no empty, "." or ".." segment pass, so a name can never leave its folder.
bool IsSafeBundleName(std::string_view name);

// Why a name was refused (empty when it is safe), for log lines.
std::string BundleNameProblem(std::string_view name);

}  // namespace engine
