#pragma once

#include <functional>
#include <memory>
#include <string>

namespace engine {
class Template;
}

namespace Tamble {

// Where the UI gets object templates by bundle and name (nested layouts, UI effects): the asset-bundle
// manager (at once when cached, later otherwise; a missing one never calls back), or a loader set in
// its place (tests, the window preview).
class TemplateSource {
public:
    using Done = std::function<void(std::shared_ptr<const engine::Template>)>;
    using Loader = std::function<void(const std::string& bundle, const std::string& name, Done done)>;
    static inline Loader loader;

    static void Load(const std::string& bundle, const std::string& name, Done done);
};

}  // namespace Tamble
