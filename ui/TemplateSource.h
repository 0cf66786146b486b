#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/script/PatchSlot.h"
#include "framework/core/InterfaceSlot.h"

namespace engine {
class Template;
}

namespace Tamble {

// Where the UI gets object templates by bundle and name (nested layouts, UI effects).
class ITemplateSource {
public:
    using Done = std::function<void(std::shared_ptr<const engine::Template>)>;
    virtual ~ITemplateSource() = default;
    // False while nothing can be loaded yet (no bundle listed): the caller asks again later.
    virtual bool CanLoad() = 0;
    // `done` gets the template, at once when cached and later otherwise; a missing one never answers.
    virtual void Load(const std::string& bundle, const std::string& name, Done done) = 0;
};

// Without a source: nothing loads, and nothing answers.
class NullTemplateSource : public ITemplateSource {
public:
    bool CanLoad() override;
    void Load(const std::string& bundle, const std::string& name, Done done) override;
};

// The asset-bundle manager's templates.
class BundleTemplateSource : public ITemplateSource {
public:
    bool CanLoad() override;
    void Load(const std::string& bundle, const std::string& name, Done done) override;
};

class TemplateSource : public framework::InterfaceSlot<ITemplateSource, NullTemplateSource> {
public:
    using Done = ITemplateSource::Done;
    static void Load(const std::string& bundle, const std::string& name, Done done) {
        TAMBLE_PATCH(void, "Tamble.TemplateSource.Load", bundle, name, done);
        Get().Load(bundle, name, std::move(done));
    }
};

}  // namespace Tamble
