/*
 * Supplies templates to the UI either from the asset bundles or, with no source installed, not at
 * all. Callers test CanLoad first and ask again later, because a refused or failed Load gives no
 * answer.
 */
#include "ui/TemplateSource.h"

#include "engine/assets/Asset.h"
#include "engine/core/Template.h"
#include "engine/script/PatchSlot.h"
#include "framework/assets/ABMgr.h"

namespace Tamble {

bool NullTemplateSource::CanLoad() {
    TAMBLE_PATCH(bool, "Tamble.NullTemplateSource.CanLoad", this);
    framework::NullCalled("ITemplateSource::CanLoad");
    return false;
}

void NullTemplateSource::Load(const std::string& bundle, const std::string& name, Done done) {
    TAMBLE_PATCH(void, "Tamble.NullTemplateSource.Load", this, bundle, name, done);
    // The callback is dropped, so whoever waits on it is never called.
    framework::NullCalled("ITemplateSource::Load");
}

bool BundleTemplateSource::CanLoad() {
    TAMBLE_PATCH(bool, "Tamble.BundleTemplateSource.CanLoad", this);
    return !framework::ABMgr::BundleInfoMgrLocal().InfoList().empty();
}

void BundleTemplateSource::Load(const std::string& bundle, const std::string& name, Done done) {
    TAMBLE_PATCH(void, "Tamble.BundleTemplateSource.Load", this, bundle, name, done);
    framework::ABMgr::LoadAssetAsync<engine::TemplateAsset>(
        bundle, name,
        [done = std::move(done)](std::shared_ptr<engine::TemplateAsset> a) {
            // A failed load ends here silently. Each successful answer builds its own Template
            // from the asset's JSON, and done must not be empty.
            if (a) done(std::make_shared<engine::Template>(a->json()));
        },
        false);
}

}  // namespace Tamble
