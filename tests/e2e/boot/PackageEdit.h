// Packages changed after they were built, as someone who edits a package or a server's files would,
// and the boot of a package in-process up to the title.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/state/GameStateManager.h"
#include "app/state/StartState.h"
#include "engine/assets/Bundle.h"
#include "engine/assets/Hash.h"
#include "engine/core/Engine.h"
#include "tests/support/GameBoot.h"

namespace packageedit {

inline std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Rewrites one asset of a built bundle with new bytes; the folder's version list then names the
// bundle's new hash and size, so nothing but the content itself can refuse it.
// `folder` holds the bundles and ResVer.json (a package's or a server's "Android" folder).
inline void ReplaceAsset(const std::filesystem::path& folder, const std::string& bundle,
                         const std::string& asset, const std::string& bytes) {
    std::string error;
    auto archive = engine::BundleArchive::OpenFile((folder / bundle).string(), &error);
    ASSERT_TRUE(archive) << error;
    engine::BundleWriter writer(bundle);
    bool replaced = false;
    for (const engine::ManifestEntry& e : archive->manifest().assets) {
        auto old = archive->ReadEntry(e.path, &error);
        ASSERT_TRUE(old) << error;
        replaced = replaced || e.name == asset;
        writer.AddAsset(e.name, e.type, e.name == asset ? bytes : *old);
    }
    ASSERT_TRUE(replaced) << bundle << " has no asset " << asset;
    for (const std::string& d : archive->manifest().dependencies) writer.AddDependency(d);
    auto file = writer.Finish(&error);
    ASSERT_TRUE(file) << error;
    std::ofstream(folder / bundle, std::ios::binary | std::ios::trunc) << *file;
    nlohmann::json list = nlohmann::json::parse(ReadAll(folder / "ResVer.json"));
    for (auto& info : list["m_InfoList"]) {
        if (info["name"] != bundle) continue;
        info["hash"] = engine::BundleHash(*file);
        info["size"] = file->size();
    }
    std::ofstream(folder / "ResVer.json", std::ios::binary | std::ios::trunc) << list.dump(1);
}

// Starts the engine headless on `package` with `data` as the persistent folder and runs frames until
// the title is up (true) or `frames` have passed; `between` runs after each frame.
inline bool BootToTitle(const std::filesystem::path& data, const std::filesystem::path& package, bool dev,
                        int frames, const std::function<void()>& between = {}) {
    if (!gameboot::Boot(gameboot::HeadlessOptions(data, package, dev))) return false;
    auto reached = [&between] {
        if (gameboot::AtTitle()) return true;
        if (between) between();
        return false;
    };
    return gameboot::RunUntil(reached, frames) > 0;
}

// A JSON document whose value nests `depth` arrays: small to write, deadly to any recursive reader.
inline std::string Nested(size_t depth) {
    return "{\"deep\": " + std::string(depth, '[') + std::string(depth, ']') + "}";
}

}  // namespace packageedit
