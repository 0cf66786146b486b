#include "engine/script/PatchSlot.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"

#if TAMBLE_PATCH_JUMPS
// Bounds of the list of TAMBLE_PATCH no-ops, from the linker; weak for a program without any.
extern "C" {
extern engine::script::PatchSite __start_tamble_patch_sites[] __attribute__((weak, visibility("hidden")));
extern engine::script::PatchSite __stop_tamble_patch_sites[] __attribute__((weak, visibility("hidden")));
}
#endif

namespace engine::script {

namespace {

#if TAMBLE_PATCH_JUMPS
// nopl 0x0(%rax,%rax,1): what TAMBLE_PATCH leaves in an operation.
constexpr unsigned char kNoOp[5] = {0x0f, 0x1f, 0x44, 0x00, 0x00};

const std::unordered_map<const PatchSlot*, std::vector<PatchSite*>>& SitesBySlot() {
    static const auto sites = [] {
        std::unordered_map<const PatchSlot*, std::vector<PatchSite*>> out;
        if (__start_tamble_patch_sites)
            for (PatchSite* s = __start_tamble_patch_sites; s < __stop_tamble_patch_sites; ++s)
                out[s->slot].push_back(s);
        return out;
    }();
    return sites;
}

// The jump from a site to its cold call; false when the two lie too far apart for one.
bool JumpOf(const PatchSite& site, unsigned char (&code)[5]) {
    const auto jump = reinterpret_cast<intptr_t>(site.cold) - reinterpret_cast<intptr_t>(site.at + 5);
    if (jump < INT32_MIN || jump > INT32_MAX) return false;
    const auto rel = static_cast<int32_t>(jump);
    code[0] = 0xe9;  // jmp rel32
    std::memcpy(code + 1, &rel, sizeof rel);
    return true;
}

// Writes five bytes of code. The page is writable only while they are written and goes back to read and
// execute at once; it is never left writable and executable. It stays executable while it is written:
// other threads may be running code on it, and so may this function. Where the bytes lie in one aligned
// eight-byte word, one store replaces them, so that a thread passing by sees the old or the new
// instruction, never half of each.
bool WriteCode(unsigned char* at, const unsigned char (&code)[5]) {
    const auto pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<uintptr_t>(at) & ~(pageSize - 1);
    const auto end = (reinterpret_cast<uintptr_t>(at) + sizeof code + pageSize - 1) & ~(pageSize - 1);
    void* page = reinterpret_cast<void*>(begin);
    if (mprotect(page, end - begin, PROT_READ | PROT_WRITE | PROT_EXEC) != 0) return false;
    const auto offset = reinterpret_cast<uintptr_t>(at) & 7;
    if (offset + sizeof code <= 8) {
        auto* word = reinterpret_cast<uint64_t*>(at - offset);
        uint64_t value = __atomic_load_n(word, __ATOMIC_RELAXED);
        std::memcpy(reinterpret_cast<unsigned char*>(&value) + offset, code, sizeof code);
        __atomic_store_n(word, value, __ATOMIC_RELEASE);
    } else {
        std::memcpy(at, code, sizeof code);
    }
    __builtin___clear_cache(reinterpret_cast<char*>(at), reinterpret_cast<char*>(at + sizeof code));
    if (mprotect(page, end - begin, PROT_READ | PROT_EXEC) == 0) return true;
    // Never leave the page writable: without execute it faults at the next call, which is better than a
    // code page anyone can write.
    if (mprotect(page, end - begin, PROT_READ) != 0) std::abort();
    return false;
}

// Points every no-op of the slot at its cold call (or back to the no-op). Each site is checked first: it
// must hold the no-op or this slot's jump, or nothing is written there. False when a site could not be
// rewritten.
bool Route(const PatchSlot& slot, bool filled) {
    auto it = SitesBySlot().find(&slot);
    if (it == SitesBySlot().end()) return true;
    bool ok = true;
    for (PatchSite* site : it->second) {
        unsigned char jump[5];
        if (!JumpOf(*site, jump)) {
            ok = false;
            continue;
        }
        const bool isNoOp = std::memcmp(site->at, kNoOp, sizeof kNoOp) == 0;
        const bool isJump = std::memcmp(site->at, jump, sizeof jump) == 0;
        if (!isNoOp && !isJump) {
            ok = false;
            continue;
        }
        if (filled ? isJump : isNoOp) continue;
        ok = WriteCode(site->at, filled ? jump : kNoOp) && ok;
    }
    return ok;
}
#else
// The portable form reads the slot's pointer; there is no code to rewrite.
bool Route(const PatchSlot&, bool) {
    return true;
}
#endif

std::map<std::string, PatchSlot*, std::less<>>& Slots() {
    static std::map<std::string, PatchSlot*, std::less<>> slots;
    return slots;
}

void Empty(PatchSlot& slot) {
    LuaRef* target = slot.target.load(std::memory_order_relaxed);
    if (!target) return;
    if (!Route(slot, false))
        Log::Error(std::string("Patch ") + slot.name + ": its code could not be restored");
    slot.target.store(nullptr, std::memory_order_relaxed);
    delete target;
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
    if (lua_isnil(L, index)) return true;
    slot->target.store(new LuaRef(L, index), std::memory_order_release);
    if (!Route(*slot, true)) {
        Log::Error(std::string("Patch ") + slot->name +
                   ": its code could not be rewritten; the slot stays empty");
        Empty(*slot);
    }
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
    LuaRef* target = slot.target.load(std::memory_order_relaxed);
    L = target ? target->state() : nullptr;
    if (!L) {
        Empty(slot);  // its script is closed
        return false;
    }
    // A stopped script is closed by its owner soon; until then the operation runs unpatched.
    if (LuaState* owner = LuaState::Of(L); owner && !owner->stopped().empty()) return false;
    top = lua_gettop(L);
    // Room for the function, its arguments, the handler and the results.
    if (!lua_checkstack(L, 48)) return false;
    target->Push();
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
