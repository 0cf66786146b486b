#include "engine/script/PatchSlot.h"

#include <map>

#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"

namespace engine::script {

namespace {

std::map<std::string, PatchSlot*, std::less<>>& Slots() {
    static std::map<std::string, PatchSlot*, std::less<>> slots;
    return slots;
}

void Empty(PatchSlot& slot) {
    delete slot.target;
    slot.target = nullptr;
}

int PatchFn(lua_State* L) {
    return GuardedCall(L, [L]() -> int {
        const std::string name = Read<std::string>(L, 1);
        const int kind = lua_type(L, 2);
        if (kind != LUA_TFUNCTION && kind != LUA_TNIL) ThrowWrongKind(L, 2, "a function or nil");
        const bool known = PatchRegistry::Fill(name, L, 2);
        if (!known) Log::Warn("Hotfix.Patch: no operation has the slot " + name);
        lua_pushboolean(L, known ? 1 : 0);
        return 1;
    });
}

}  // namespace

TAMBLE_REGISTER_RESET("engine.script.patches", [] { PatchRegistry::ClearAll(); });

PatchSlot::PatchSlot(const char* slotName) : name(slotName) {
    Slots().emplace(slotName, this);
}

PatchSlot* PatchRegistry::Find(std::string_view name) {
    auto it = Slots().find(name);
    return it == Slots().end() ? nullptr : it->second;
}

bool PatchRegistry::Fill(std::string_view name, lua_State* L, int index) {
    PatchSlot* slot = Find(name);
    if (!slot) return false;
    Empty(*slot);
    if (!lua_isnil(L, index)) slot->target = new LuaRef(L, index);
    return true;
}

void PatchRegistry::Clear(std::string_view name) {
    if (PatchSlot* slot = Find(name)) Empty(*slot);
}

void PatchRegistry::ClearAll() {
    for (auto& [name, slot] : Slots()) Empty(*slot);
}

std::vector<std::string> PatchRegistry::Names() {
    std::vector<std::string> names;
    for (auto& [name, slot] : Slots()) names.push_back(name);
    return names;
}

int PatchRegistry::FilledCount() {
    int n = 0;
    for (auto& [name, slot] : Slots()) n += slot->target ? 1 : 0;
    return n;
}

void InstallPatchApi(lua_State* L) {
    lua_newtable(L);
    lua_pushcfunction(L, PatchFn);
    lua_setfield(L, -2, "Patch");
    lua_setglobal(L, "Hotfix");
}

namespace detail {

bool BeginPatchCall(PatchSlot& slot, lua_State*& L, int& top) {
    L = slot.target ? slot.target->state() : nullptr;
    if (!L) {
        Empty(slot);  // its script is closed
        return false;
    }
    // A stopped script is closed by its owner soon; until then the operation runs unpatched.
    if (LuaState* owner = LuaState::Of(L); owner && !owner->stopped().empty()) return false;
    top = lua_gettop(L);
    // Room for the function, its arguments, the handler and the results.
    if (!lua_checkstack(L, 48)) return false;
    slot.target->Push();
    return true;
}

bool RunPatchCall(lua_State* L, int nargs, std::string* error) {
    return ProtectedCall(L, nargs, LUA_MULTRET, error);
}

void FailPatchCall(const PatchSlot& slot, lua_State* L, int top, const std::string& error) {
    if (L) lua_settop(L, top);
    // A bound that stopped the script is reported once, by the owner that unloads it.
    if (LuaState* owner = LuaState::Of(L); owner && !owner->stopped().empty()) return;
    Log::Error(std::string("Patch ") + slot.name +
               " failed, the operation runs unpatched: " + LogSafe(error, 4000));
}

}  // namespace detail

}  // namespace engine::script
