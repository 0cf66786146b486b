/*
 * Turns loaded JSON assets into controllers, clips and curves and registers each under its asset's
 * name in AnimationLibrary. The three public methods share Get, which checks the asset, looks in a
 * cache and calls the given parser only on a miss. Registration happens inside the parser, so a
 * cache hit does not repeat it.
 */
#include "engine/anim/AnimationAssets.h"

#include <map>
#include <nlohmann/json.hpp>

#include "engine/anim/AnimationLibrary.h"
#include "engine/assets/Asset.h"

namespace engine {

namespace {

struct Cached {
    // A weak pointer, so that the cache does not keep a released asset in memory.
    std::weak_ptr<Asset> asset;
    // The type is erased because one map serves all three kinds; the shared pointer still deletes
    // the object as its real type.
    std::shared_ptr<const void> parsed;
};

// Keyed by the asset object; entries of released assets are dropped as new ones come.
std::map<const Asset*, Cached>& Cache() {
    static std::map<const Asset*, Cached> cache;
    return cache;
}

template <class T, class Parse>
std::shared_ptr<const T> Get(const std::shared_ptr<Asset>& asset, AssetType type, std::string* error,
                             Parse parse) {
    auto fail = [&](const std::string& what) -> std::shared_ptr<const T> {
        if (error) *error = what;
        return nullptr;
    };
    if (!IsAlive(asset)) return fail("no asset");
    auto* json = dynamic_cast<const JsonAsset*>(asset.get());
    if (asset->type() != type || !json) return fail("asset " + asset->name() + " is of another type");
    auto& cache = Cache();
    // Released assets must be dropped before the lookup. The key is only an address, and a new
    // asset may be given the address of an old one; a stale entry would then return the wrong
    // document's result.
    for (auto it = cache.begin(); it != cache.end();)
        it = it->second.asset.expired() ? cache.erase(it) : std::next(it);
    auto it = cache.find(asset.get());
    // The cast relies on each asset type being paired with one T by the public methods, and on the
    // type test above.
    if (it != cache.end()) return std::static_pointer_cast<const T>(it->second.parsed);
    std::shared_ptr<const T> parsed = parse(asset->name(), json->json());
    // The parser has been given `error` itself, so nothing is added here. A failure is not cached,
    // so the next call parses again.
    if (!parsed) return nullptr;
    cache[asset.get()] = Cached{asset, parsed};
    return parsed;
}

}  // namespace

ControllerPtr AnimationAssets::Controller(const std::shared_ptr<Asset>& asset, std::string* error) {
    return Get<RuntimeAnimatorController>(
        asset, AssetType::AnimatorController, error,
        [error](const std::string& name, const nlohmann::json& j) -> ControllerPtr {
            auto c = AnimatorController::FromJson(j, error, name);
            // Only a successful parse reaches the library, so a malformed document leaves its
            // entries as they were.
            if (c) AnimationLibrary::AddController(name, c);
            return c;
        });
}

ClipPtr AnimationAssets::Clip(const std::shared_ptr<Asset>& asset, std::string* error) {
    return Get<AnimationClip>(asset, AssetType::Clip, error,
                              [error](const std::string& name, const nlohmann::json& j) -> ClipPtr {
                                  auto c = AnimationClip::FromJson(j, error, name);
                                  if (c) AnimationLibrary::AddClip(name, c);
                                  return c;
                              });
}

std::shared_ptr<const AnimationCurve> AnimationAssets::Curve(const std::shared_ptr<Asset>& asset,
                                                             std::string* error) {
    return Get<AnimationCurve>(
        asset, AssetType::Curve, error,
        [error](const std::string& name, const nlohmann::json& j) -> std::shared_ptr<const AnimationCurve> {
            // This FromJson fills an existing curve, so the object is made first and dropped when
            // reading fails.
            auto c = std::make_shared<AnimationCurve>();
            if (!AnimationCurve::FromJson(j, *c, error)) return nullptr;
            AnimationLibrary::AddCurve(name, *c);
            return c;
        });
}

}  // namespace engine
