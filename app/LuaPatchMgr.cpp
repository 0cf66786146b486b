/*
 * Fetches the script text and then its signature, and starts a Lua environment only after the
 * signature, the application version and the patch number have all been accepted. The environment
 * gets its API, print and a module searcher before the script runs through require. Update then
 * drives it each frame and closes it once it reports itself stopped. Wherever the environment is
 * closed, the patch registry is cleared first.
 */
#include "app/LuaPatchMgr.h"

#include <cstring>

#include "app/HotfixUtil.h"
#include "engine/assets/Asset.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"
#include "engine/script/PatchSlot.h"
#include "engine/script/Signature.h"
#include "framework/assets/ABMgr.h"

namespace Tamble {

// Both texts are static and outlive any one manager, so they are cleared here and not by
// OnDestroy.
TAMBLE_REGISTER_RESET("app.hotfix", [] {
    LuaPatchMgr::hotfixs.clear();
    LuaPatchMgr::hotfixSignature.clear();
});

namespace {

// The only file the script can require: the script itself. Any other name finds nothing. Locals are
// trivial, so the Lua errors raised here cross no destructor.
int HotfixSearcher(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    if (std::strcmp(name, LuaPatchMgr::HOTFIX_NAME) != 0) return 0;
    const std::string& text = LuaPatchMgr::hotfixs;
    // Mode "t" accepts source text only, so a precompiled chunk fails to load. The "@" makes Lua
    // treat the chunk name as a file name in messages.
    if (luaL_loadbufferx(L, text.data(), text.size(), "@GameHotfix.lua", "t") != LUA_OK) return lua_error(L);
    lua_pushstring(L, name);
    // The two results are the loader function and the extra value that require passes to it.
    return 2;
}

// print goes to the game's log, one info line per call.
int Print(lua_State* L) {
    const int n = lua_gettop(L);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (int i = 1; i <= n; ++i) {
        if (i > 1) luaL_addchar(&b, '\t');
        // Arguments are read by positive index because the buffer may keep slots of its own on top
        // of the stack. luaL_tolstring pushes its text and luaL_addvalue pops it again.
        luaL_tolstring(L, i, nullptr);
        luaL_addvalue(&b);
    }
    luaL_pushresult(&b);
    // The pointer belongs to the string on top of the stack, which must stay there until the log
    // call is done.
    const char* text = lua_tostring(L, -1);
    return engine::script::GuardedCall(L, [text] {
        engine::Log::Info(engine::LogSafe(text, LuaPatchMgr::kMaxPrintChars));
        return 0;
    });
}

}  // namespace

void LuaPatchMgr::LoadHotFix() {
    TAMBLE_PATCH(void, "Tamble.LuaPatchMgr.LoadHotFix", this);
    engine::Ref<LuaPatchMgr> self = this;
    // A later call raises the token, so callbacks still pending from an earlier one see a mismatch
    // and drop out.
    const int token = ++m_LoadToken;
    framework::ABMgr::LoadAssetAsync<engine::TextAsset>(
        kBundleName, HOTFIX_NAME, [self, token](std::shared_ptr<engine::TextAsset> script) {
            if (!self || self->m_LoadToken != token || !script) return;
            hotfixs = script->bytes();
            // The signature travels beside the script; without one the check below refuses it.
            framework::ABMgr::LoadAssetAsync<engine::TextAsset>(
                kBundleName, kSignatureName,
                [self, token](std::shared_ptr<engine::TextAsset> signature) {
                    if (!self || self->m_LoadToken != token) return;
                    hotfixSignature = signature ? signature->bytes() : std::string();
                    self->AfterLoadHotFix();
                },
                true);
        });
}

void LuaPatchMgr::AfterLoadHotFix() {
    TAMBLE_PATCH(void, "Tamble.LuaPatchMgr.AfterLoadHotFix", this);
    // A running environment is kept: loading again neither replaces it nor runs the script twice.
    if (hotfixs.empty() || luaEnv) return;
    std::string error;
    engine::script::ScriptStamp stamp;
    if (!engine::script::VerifyScript(m_PublicKey, hotfixs, hotfixSignature, stamp, &error)) {
        engine::Log::Error(std::string("Hot-patch script ") + HOTFIX_NAME + " refused: " + error);
        return;
    }
    // The stamp is read only after verification succeeded, and the version must match exactly: a
    // script signed for 1.2 does not run in 1.3.
    if (stamp.app != framework::ABMgr::ApplicationVersion()) {
        engine::Log::Error(std::string("Hot-patch script ") + HOTFIX_NAME +
                           " refused: it was signed for version " + stamp.app + ", this is " +
                           framework::ABMgr::ApplicationVersion());
        return;
    }
    // An older signed script served again would undo the corrections made since.
    const int lastAccepted = engine::Prefs::GetInt(kPatchNumberKey, 0);
    // With 7 as the last accepted number, 6 is refused, 7 runs again without a write, and 8 runs
    // and is stored. Equal must pass, or the same script would be refused at the next boot.
    if (stamp.patch < lastAccepted) {
        engine::Log::Error(std::string("Hot-patch script ") + HOTFIX_NAME + " refused: its patch number " +
                           std::to_string(stamp.patch) + " is lower than the last accepted " +
                           std::to_string(lastAccepted));
        return;
    }
    if (stamp.patch != lastAccepted) {
        // The number is stored before the script runs, so a script that then fails still counts as
        // accepted.
        engine::Prefs::SetInt(kPatchNumberKey, static_cast<int>(stamp.patch));
        engine::Prefs::Save();
    }
    luaEnv = std::make_unique<engine::script::LuaState>();
    lua_State* L = luaEnv->L();
    engine::script::InstallPatchApi(L);
    HotfixUtil::Install(L);
    lua_pushcfunction(L, Print);
    lua_setglobal(L, "print");
    InstallLoader();
    if (!luaEnv->Run("require('GameHotfix.lua')", "chunk", &error)) {
        // A stopped script is unloaded at once, while an ordinary error is only logged and leaves
        // the environment in place.
        if (!luaEnv->stopped().empty()) return Unload();
        engine::Log::Error(kErrorPrefix + engine::LogSafe(error, kMaxErrorChars));
    }
}

// Needs a live luaEnv, and reads the reason from it before the reset destroys it.
void LuaPatchMgr::Unload() {
    TAMBLE_PATCH(void, "Tamble.LuaPatchMgr.Unload", this);
    engine::Log::Error(std::string("Hot-patch script ") + HOTFIX_NAME +
                       " unloaded, the game runs unpatched: " + luaEnv->stopped());
    engine::script::PatchRegistry::ClearAll();
    luaEnv.reset();
}

void LuaPatchMgr::InstallLoader() {
    TAMBLE_PATCH(void, "Tamble.LuaPatchMgr.InstallLoader", this);
    lua_State* L = luaEnv->L();
    lua_getglobal(L, LUA_LOADLIBNAME);
    lua_getfield(L, -1, "searchers");
    lua_pushcfunction(L, HotfixSearcher);
    // The new function is on top, so the list sits at -2. With 4 searchers present it becomes
    // number 5 and is asked after them.
    lua_rawseti(L, -2, static_cast<lua_Integer>(lua_rawlen(L, -2)) + 1);
    lua_pop(L, 2);
}

void LuaPatchMgr::Update() {
    TAMBLE_PATCH(void, "Tamble.LuaPatchMgr.Update", this);
    if (!luaEnv) return;
    // A script stopped by a bound inside a call is closed here, outside every call into it.
    if (!luaEnv->stopped().empty() && luaEnv->activeCalls() == 0) return Unload();
    luaEnv->Tick();
    // A full collection falls on frames 100, 200 and so on, after that frame's tick.
    if (engine::Time::frameCount() % kFullCollectFrames == 0) luaEnv->FullCollect();
}

void LuaPatchMgr::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.LuaPatchMgr.OnDestroy", this);
    // No slot may call into a closed state.
    engine::script::PatchRegistry::ClearAll();
    luaEnv.reset();
}

}  // namespace Tamble
