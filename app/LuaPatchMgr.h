#pragma once

#include <memory>
#include <string>

#include "engine/script/LuaState.h"
#include "framework/core/SingletonMono.h"

namespace Tamble {

// Loads the hot-patch script "GameHotfix.lua" of bundle "hotfix" once at boot, runs it when its
// signature checks out, and ticks its environment every frame. The script fills patch slots through
// `Hotfix.Patch` and reads facts of the build through `HotfixUtil`.
class LuaPatchMgr : public framework::SingletonMono<LuaPatchMgr> {
public:
    static constexpr const char* HOTFIX_NAME = "GameHotfix.lua";
    static constexpr const char* kSignatureName = "GameHotfix.lua.sig";
    static constexpr const char* kBundleName = "hotfix";
    static constexpr const char* kErrorPrefix = "LuaState exception : ";
    // The preference holding the patch number of the last script accepted.
    static constexpr const char* kPatchNumberKey = "HotfixPatchNumber";
    static constexpr int kFullCollectFrames = 100;
    // Longest script text in one log line: a print, an error with its traceback.
    static constexpr size_t kMaxPrintChars = 2000;
    static constexpr size_t kMaxErrorChars = 4000;

    // Null until the script has been loaded and run; created once.
    std::unique_ptr<engine::script::LuaState> luaEnv;
    // The script's text as loaded, kept for the file loader, and its signature.
    static inline std::string hotfixs;
    static inline std::string hotfixSignature;
    // The Ed25519 public key (hex) of the packaged boot settings; never from a bundle.
    std::string m_PublicKey;

    void LoadHotFix();
    void AfterLoadHotFix();
    void Update() override;
    void OnDestroy() override;

private:
    void InstallLoader();
    // Closes a script a bound stopped, with its one error line.
    void Unload();
    int m_LoadToken = 0;
};

}  // namespace Tamble
