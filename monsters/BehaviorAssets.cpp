/*
 * Requests behaviour-tree assets asynchronously and passes what arrives to the tree runtime: the
 * globals asset to GlobalVariables, a tree to BehaviorLibrary. The outcome reaches the caller as
 * one bool through `done`, which may be empty.
 */
#include "monsters/BehaviorAssets.h"

#include "engine/assets/Asset.h"
#include "engine/bt/TreeLoader.h"
#include "engine/bt/Variables.h"
#include "engine/core/Log.h"
#include "framework/assets/ABMgr.h"

namespace Tamble {

void LoadBehaviorGlobals(std::function<void(bool)> done) {
    framework::ABMgr::LoadAssetAsync<engine::BehaviourTreeAsset>(
        kBehaviorBundle, kBehaviorGlobalsAsset,
        [done = std::move(done)](std::shared_ptr<engine::BehaviourTreeAsset> asset) {
            // Stays false for a missing asset as well as for one that Load refuses; the log tells
            // the two apart.
            bool ok = false;
            if (!asset) {
                // The asset manager has said why (an error when the content was refused).
                engine::Log::Warn(std::string("Global tree variables: ") + kBehaviorGlobalsAsset +
                                  " of bundle " + kBehaviorBundle + " did not load");
            } else {
                std::string error;
                ok = engine::bt::GlobalVariables::Instance().Load(asset->json(), error);
                if (!ok) engine::Log::Error("Global tree variables: " + error);
            }
            if (done) done(ok);
        },
        true);
}

void LoadBehaviorTree(const std::string& bundle, const std::string& asset, std::function<void(bool)> done) {
    framework::ABMgr::LoadAssetAsync<engine::BehaviourTreeAsset>(
        bundle, asset,
        [done = std::move(done), bundle, asset](std::shared_ptr<engine::BehaviourTreeAsset> a) {
            // A null asset short-circuits before Add, so it is not dereferenced. A tree that Add
            // refuses also gives false, but without a message from here.
            bool ok = a && engine::bt::BehaviorLibrary::Instance().Add(*a);
            if (!a) engine::Log::Error("Behavior tree " + asset + ": not in bundle " + bundle);
            if (done) done(ok);
        },
        true);
}

}  // namespace Tamble
