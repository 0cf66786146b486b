/*
 * Gathers a few facts about the build and exposes them to Lua as one global table. Each fact is a
 * plain static method, and small C functions in the anonymous namespace adapt those methods to
 * Lua's calling convention. Install ties the two together and has to run before the script that
 * reads the table.
 */
#include "app/HotfixUtil.h"

#include "app/PlatformUtil.h"
#include "engine/script/LuaStack.h"
#include "engine/script/PatchSlot.h"
#include "framework/assets/ABMgr.h"
#include "tables/QNLocalize.h"

namespace Tamble {

bool HotfixUtil::IsNull(const engine::Object* object) {
    TAMBLE_PATCH(bool, "Tamble.HotfixUtil.IsNull", object);
    return !engine::IsAlive(object);
}

std::string HotfixUtil::Platform() {
    TAMBLE_PATCH(std::string, "Tamble.HotfixUtil.Platform");
    return PlatformUtil::PlatformName(PlatformUtil::CurPlatform);
}

std::string HotfixUtil::Language() {
    TAMBLE_PATCH(std::string, "Tamble.HotfixUtil.Language");
    return QNLocalize::LanguageName(QNLocalize::Instance()->m_Language);
}

std::string HotfixUtil::LogicVersion() {
    TAMBLE_PATCH(std::string, "Tamble.HotfixUtil.LogicVersion");
    return framework::ABMgr::ApplicationVersion();
}

std::string HotfixUtil::ResVersion() {
    TAMBLE_PATCH(std::string, "Tamble.HotfixUtil.ResVersion");
    return framework::ABMgr::BundleInfoMgrLocal().m_Version;
}

bool HotfixUtil::IsChinaVersion() {
    TAMBLE_PATCH(bool, "Tamble.HotfixUtil.IsChinaVersion");
    return false;
}

namespace {

// The getter is a template argument, so each one gets its own plain C function and needs no
// upvalue to know which text to push.
template <auto Fn>
int Text(lua_State* L) {
    return engine::script::GuardedCall(L, [L] {
        engine::script::Push(L, Fn());
        return 1;
    });
}

// A missing argument counts as nil and gives true. A number such as 5 gives false because it is no
// handle, and a handle whose object is no longer alive gives true.
int IsNullFn(lua_State* L) {
    return engine::script::GuardedCall(L, [L] {
        bool isHandle = false;
        engine::Object* o = engine::script::ReadObjectHandle(L, 1, &isHandle);
        // Anything that is not an object handle is not a null object, except nil itself.
        lua_pushboolean(L, lua_isnoneornil(L, 1) || (isHandle && HotfixUtil::IsNull(o)));
        return 1;
    });
}

int IsChinaVersionFn(lua_State* L) {
    lua_pushboolean(L, HotfixUtil::IsChinaVersion());
    return 1;
}

}  // namespace

void HotfixUtil::Install(lua_State* L) {
    TAMBLE_PATCH(void, "Tamble.HotfixUtil.Install", L);
    const luaL_Reg fns[] = {{"IsNull", IsNullFn},
                            {"Platform", Text<&HotfixUtil::Platform>},
                            {"Language", Text<&HotfixUtil::Language>},
                            {"LogicVersion", Text<&HotfixUtil::LogicVersion>},
                            {"ResVersion", Text<&HotfixUtil::ResVersion>},
                            {"IsChinaVersion", IsChinaVersionFn},
                            {nullptr, nullptr}};
    // luaL_newlib sizes the table from the array itself, so fns must stay a real array ended by
    // the null pair. Setting the global pops the table and leaves the stack as it was.
    luaL_newlib(L, fns);
    lua_setglobal(L, "HotfixUtil");
}

}  // namespace Tamble
