/*
 * Loads one template asset asynchronously, parses it into a local record and replaces the shared
 * Config::current only when parsing succeeds, then reports the outcome to the caller.
 */
#include "framework/scene/HitConfigLoader.h"

#include "engine/assets/Asset.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "framework/assets/ABMgr.h"
#include "framework/avatar/Config.h"

namespace framework {

void LoadHitConfig(std::function<void(bool)> done) {
    ABMgr::LoadAssetAsync<engine::TemplateAsset>(
        "other", "Config",
        [done = std::move(done)](std::shared_ptr<engine::TemplateAsset> asset) {
            // Filled apart from Config::current, so a failed read leaves the previous
            // configuration in place.
            Config::Record rec;
            const bool ok = asset && Config::ReadFromTemplate(engine::Template(asset->json()), rec);
            if (ok) {
                Config::current = std::move(rec);
            } else {
                engine::Log::Warn("The hit configuration \"Config\" of bundle \"other\" is missing or has no Config");
            }
            if (done) done(ok);
        },
        true);
}

}  // namespace framework
