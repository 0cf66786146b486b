/*
 * Passes a template request to the installed loader if there is one, otherwise loads the asset
 * through the bundle manager and builds a Template from its JSON.
 */
#include "ui/TemplateSource.h"

#include "engine/assets/Asset.h"
#include "engine/core/Template.h"
#include "engine/script/PatchSlot.h"
#include "framework/assets/ABMgr.h"

namespace Tamble {

void TemplateSource::Load(const std::string& bundle, const std::string& name, Done done) {
    TAMBLE_PATCH(void, "Tamble.TemplateSource.Load", bundle, name, done);
    if (loader) {
        loader(bundle, name, std::move(done));
        return;
    }
    framework::ABMgr::LoadAssetAsync<engine::TemplateAsset>(
        bundle, name,
        [done = std::move(done)](std::shared_ptr<engine::TemplateAsset> a) {
            // Each successful load builds its own Template, so two requests for one asset do not
            // share an object.
            if (a) done(std::make_shared<engine::Template>(a->json()));
        },
        false);
}

}  // namespace Tamble
