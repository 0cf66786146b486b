/*
 * Runs scripts inside one Lua state with bounds on memory and instructions. The constructor stores
 * the owner's address in the state's extra space, where the hook, ProtectedCall and LuaRef find it
 * through Of. Run compiles a chunk and hands it to ProtectedCall, which refills the instruction
 * budget for an outermost call. The allocator and the count hook charge against the bounds; the
 * first bound passed sets stopped_, and ProtectedCall then refuses further calls. LuaRef goes
 * through a shared token that the destructor clears before closing.
 */
#include "engine/script/LuaState.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"

namespace engine::script {

namespace {

int Traceback(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    if (!message) {
        // An error object whose __tostring gives a string is returned as that string, without a
        // traceback.
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) return 1;
        message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    // Level 1 leaves this handler itself out of the trace.
    luaL_traceback(L, L, message, 1);
    return 1;
}

void OpenLibrary(lua_State* L, const char* name, lua_CFunction open) {
    luaL_requiref(L, name, open, 1);
    // luaL_requiref sets the global and also leaves the module on the stack.
    lua_pop(L, 1);
}

// The base library's load with the mode fixed to text: Lua does not verify binary chunks, and a
// crafted one can break the interpreter. The arguments keep their count (an explicit nil env counts).
int LoadTextOnly(lua_State* L) {
    const int n = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    if (n >= 2)
        lua_pushvalue(L, 2);
    else
        lua_pushnil(L);
    // Takes the place of the caller's mode: load(s, name, "b", env) still runs as load(s, name,
    // "t", env).
    lua_pushliteral(L, "t");
    if (n >= 4) lua_pushvalue(L, 4);
    lua_call(L, n >= 4 ? 4 : 3, LUA_MULTRET);
    // The n original arguments are still below the results, so they are subtracted from the count.
    return lua_gettop(L) - n;
}

int Panic(lua_State* L) {
    const char* message = lua_tostring(L, -1);
    Log::Error(std::string("Lua panic: ") + LogSafe(message ? message : "(no message)"));
    return 0;  // Lua aborts
}

constexpr int kHookEvery = 1000;  // instructions between two looks at the budget

}  // namespace

void* LuaState::Allocate(void* ud, void* block, std::size_t oldSize, std::size_t newSize) {
    auto* self = static_cast<LuaState*>(ud);
    const std::size_t held = block ? oldSize : 0;  // without a block oldSize names a type
    if (newSize == 0) {
        std::free(block);
        self->bytes_ -= held;
        return nullptr;
    }
    // Only growth is checked, because Lua relies on shrinking a block to succeed. With 1000 bytes
    // in use, growing a block from 100 to 300 is tested as 1000 - 100 + 300 = 1200.
    if (newSize > held && self->bytes_ - held + newSize > self->limits_.maxBytes) {
        self->Stop("memory");
        return nullptr;  // Lua raises its memory error
    }
    void* grown = std::realloc(block, newSize);
    if (grown) self->bytes_ = self->bytes_ - held + newSize;
    return grown;
}

void LuaState::CountHook(lua_State* L, lua_Debug*) {
    LuaState* self = Of(L);
    if (!self) return;
    if (self->stopped_.empty()) {
        // Charged in whole steps: a budget of 1500 drops to 500 at the first hook and to -500 at
        // the second, which stops the script.
        self->budget_ -= kHookEvery;
        if (self->budget_ > 0) return;
        self->Stop("instruction");
    }
    // From now on every instruction raises, so no pcall in the script can keep it running.
    lua_sethook(L, CountHook, LUA_MASKCOUNT, 1);
    luaL_error(L, "%s", self->stopped_.c_str());
}

void LuaState::Stop(const char* bound) {
    // The first bound passed is the one reported; later calls leave its text alone.
    if (!stopped_.empty()) return;
    stopped_ = std::string("the script passed its ") + bound + " bound (" +
               (std::string(bound) == "memory" ? std::to_string(limits_.maxBytes) + " bytes"
                                               : std::to_string(limits_.maxInstructions) + " instructions") +
               ")";
}

LuaState::LuaState(LuaLimits limits) : limits_(limits), token_(std::make_shared<StateToken>()) {
    L_ = lua_newstate(&LuaState::Allocate, this);
    if (!L_) throw std::bad_alloc();
    lua_atpanic(L_, Panic);
    LuaState* self = this;
    // Lua copies the main thread's extra space into each new coroutine, so Of works from those
    // too.
    std::memcpy(lua_getextraspace(L_), &self, sizeof(self));
    token_->L = L_;
    OpenLibrary(L_, LUA_GNAME, luaopen_base);
    OpenLibrary(L_, LUA_LOADLIBNAME, luaopen_package);
    OpenLibrary(L_, LUA_COLIBNAME, luaopen_coroutine);
    OpenLibrary(L_, LUA_TABLIBNAME, luaopen_table);
    OpenLibrary(L_, LUA_STRLIBNAME, luaopen_string);
    OpenLibrary(L_, LUA_MATHLIBNAME, luaopen_math);
    OpenLibrary(L_, LUA_UTF8LIBNAME, luaopen_utf8);
    // A script reaches no file but through the loaders its owner installs.
    lua_pushnil(L_);
    lua_setglobal(L_, "dofile");
    lua_pushnil(L_);
    lua_setglobal(L_, "loadfile");
    // The original load becomes the wrapper's upvalue, so it must be fetched before the global is
    // replaced.
    lua_getglobal(L_, "load");
    lua_pushcclosure(L_, LoadTextOnly, 1);
    lua_setglobal(L_, "load");
    lua_getglobal(L_, LUA_STRLIBNAME);
    lua_pushnil(L_);
    lua_setfield(L_, -2, "dump");
    lua_pop(L_, 1);
    lua_getglobal(L_, LUA_LOADLIBNAME);
    lua_pushnil(L_);
    lua_setfield(L_, -2, "loadlib");
    // With no searchers, require finds only modules already in package.loaded until some are
    // added.
    lua_newtable(L_);
    lua_setfield(L_, -2, "searchers");
    lua_pushliteral(L_, "");
    lua_setfield(L_, -2, "path");
    lua_pushliteral(L_, "");
    lua_setfield(L_, -2, "cpath");
    lua_pop(L_, 1);
    lua_sethook(L_, CountHook, LUA_MASKCOUNT, kHookEvery);
}

LuaState::~LuaState() {
    // Must come before lua_close: a finalizer run by the close may destroy a LuaRef, which then
    // sees null and leaves the registry alone.
    token_->L = nullptr;
    lua_close(L_);
}

LuaState* LuaState::Of(lua_State* L) {
    if (!L) return nullptr;
    LuaState* self = nullptr;
    std::memcpy(&self, lua_getextraspace(L), sizeof(self));
    return self;
}

bool LuaState::Run(std::string_view text, const std::string& chunkName, std::string* error) {
    const int top = lua_gettop(L_);
    if (luaL_loadbufferx(L_, text.data(), text.size(), chunkName.c_str(), "t") != LUA_OK) {
        // The message is copied before lua_settop drops it from the stack.
        if (error) error->assign(lua_tostring(L_, -1) ? lua_tostring(L_, -1) : "cannot load the chunk");
        lua_settop(L_, top);
        return false;
    }
    const bool ok = ProtectedCall(L_, 0, 0, error);
    lua_settop(L_, top);
    return ok;
}

void LuaState::Tick() {
    lua_gc(L_, LUA_GCSTEP, 0);
}

void LuaState::FullCollect() {
    lua_gc(L_, LUA_GCCOLLECT);
    ++fullCollections_;
}

bool ProtectedCall(lua_State* L, int nargs, int nresults, std::string* error) {
    const int base = lua_gettop(L) - nargs;  // the function's slot
    LuaState* owner = LuaState::Of(L);
    if (owner && !owner->stopped_.empty()) {
        if (error) *error = owner->stopped_;
        lua_settop(L, base - 1);
        return false;
    }
    // Only an outermost call refills the budget; a nested one would otherwise let a script renew
    // it by calling back through C++.
    if (owner && owner->activeCalls_ == 0) owner->budget_ = owner->limits_.maxInstructions;
    lua_pushcfunction(L, Traceback);
    // The handler goes under the function. With two values below, a function and 2 arguments, the
    // top is 5 and base is 3: the handler takes slot 3, the function moves to 4, and a failure
    // cuts the stack back to 2.
    lua_insert(L, base);
    if (owner) ++owner->activeCalls_;
    const int status = lua_pcall(L, nargs, nresults, base);
    if (owner) --owner->activeCalls_;
    if (status != LUA_OK) {
        if (error) {
            const char* message = lua_tostring(L, -1);
            if (owner && !owner->stopped_.empty())
                *error = owner->stopped_;  // the script's own message may be anything by now
            else
                error->assign(message ? message : "error object is not a string");
        }
        lua_settop(L, base - 1);
        return false;
    }
    // Taking out the handler moves the results down to where the function was.
    lua_remove(L, base);
    return true;
}

LuaRef::LuaRef(lua_State* L, int index) {
    LuaState* owner = LuaState::Of(L);
    if (!owner) return;
    token_ = owner->token();
    lua_pushvalue(L, index);
    // luaL_ref pops the copy pushed above. For nil it gives LUA_REFNIL, which differs from
    // LUA_NOREF, so such a reference counts as valid and pushes nil.
    ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
}

LuaRef::~LuaRef() {
    Reset();
}

LuaRef::LuaRef(LuaRef&& other) noexcept : token_(std::move(other.token_)), ref_(other.ref_) {
    // Leaves the source empty, so that its destructor does not release the slot now held here.
    other.ref_ = LUA_NOREF;
}

LuaRef& LuaRef::operator=(LuaRef&& other) noexcept {
    if (this != &other) {
        // Frees the slot held so far before its number is overwritten.
        Reset();
        token_ = std::move(other.token_);
        ref_ = other.ref_;
        other.ref_ = LUA_NOREF;
    }
    return *this;
}

lua_State* LuaRef::state() const {
    auto token = token_.lock();
    // This is the main thread, even when the reference was taken in a coroutine, so Push puts the
    // value on the main thread's stack.
    return token ? token->L : nullptr;
}

bool LuaRef::Push() const {
    lua_State* L = state();
    if (!L || ref_ == LUA_NOREF) return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    return true;
}

void LuaRef::Reset() {
    // Can be called repeatedly: the reference is empty afterwards, and a second call finds no
    // state and no slot.
    if (lua_State* L = state(); L && ref_ != LUA_NOREF) luaL_unref(L, LUA_REGISTRYINDEX, ref_);
    ref_ = LUA_NOREF;
    token_.reset();
}

}  // namespace engine::script
