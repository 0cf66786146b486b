#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <lua.hpp>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine::script {

// A value of the wrong kind or out of range crossing between C++ and a script. Thrown by the read
// traits; the binding turns it into a logged failure or a Lua error once no C++ frame is left.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Shared by a state and every reference into it; the state clears it when it closes, so a reference
// that outlives its state pushes nothing instead of touching freed memory.
struct StateToken {
    lua_State* L = nullptr;
};

// What one state may use: bytes held by the whole state, and VM instructions for one call into it
// from C++ (calls made from inside that call share its budget).
struct LuaLimits {
    std::size_t maxBytes = std::size_t{64} << 20;
    std::int64_t maxInstructions = 200'000'000;
};

// The one owner of a Lua state. Opens only the libraries a patch script needs: no io, no os, no debug,
// the base library without dofile and loadfile, `load` for text chunks only and the string library
// without `dump`. A call that passes a bound stops the state: every later call into it fails at once
// (see stopped()), and the owner closes it when no call is running.
class LuaState {
public:
    explicit LuaState(LuaLimits limits = {});
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    lua_State* L() const { return L_; }
    const std::shared_ptr<StateToken>& token() const { return token_; }
    // The state that owns `L` (its main thread), or null once it is closed.
    static LuaState* Of(lua_State* L);

    // Compiles `text` as a text chunk (never bytecode) named `chunkName` and runs it under the traceback
    // handler. False with the message and traceback in `error` when it fails.
    bool Run(std::string_view text, const std::string& chunkName, std::string* error);

    // The per-frame step: a small piece of incremental collection.
    void Tick();
    // A full collection.
    void FullCollect();
    int fullCollections() const { return fullCollections_; }

    // Why the state was stopped ("" while it runs): the instruction or the memory bound.
    const std::string& stopped() const { return stopped_; }
    std::size_t bytesInUse() const { return bytes_; }
    // Calls from C++ into the state that have not returned yet.
    int activeCalls() const { return activeCalls_; }

private:
    friend bool ProtectedCall(lua_State* L, int nargs, int nresults, std::string* error);
    static void* Allocate(void* self, void* block, std::size_t oldSize, std::size_t newSize);
    static void CountHook(lua_State* L, lua_Debug* ar);
    void Stop(const char* why);

    LuaLimits limits_;
    std::size_t bytes_ = 0;
    std::int64_t budget_ = 0;  // instructions left to the running call
    int activeCalls_ = 0;
    std::string stopped_;
    lua_State* L_ = nullptr;
    std::shared_ptr<StateToken> token_;
    int fullCollections_ = 0;
};

// Calls the function below `nargs` arguments on top of the stack under a traceback handler. On failure
// the stack holds nothing of the call and `error` gets the message with its traceback.
bool ProtectedCall(lua_State* L, int nargs, int nresults, std::string* error);

// An owning reference to a Lua value in the registry. Move-only; releasing it after its state closed is
// a no-op.
class LuaRef {
public:
    LuaRef() = default;
    // Takes a reference to the value at `index` (the stack is left as it was).
    LuaRef(lua_State* L, int index);
    ~LuaRef();
    LuaRef(LuaRef&& other) noexcept;
    LuaRef& operator=(LuaRef&& other) noexcept;
    LuaRef(const LuaRef&) = delete;
    LuaRef& operator=(const LuaRef&) = delete;

    // The live state the value belongs to, or null.
    lua_State* state() const;
    // Pushes the value; false (and nothing pushed) when the state is gone or the reference is empty.
    bool Push() const;
    bool valid() const { return state() != nullptr && ref_ != LUA_NOREF; }
    void Reset();

private:
    std::weak_ptr<StateToken> token_;
    int ref_ = LUA_NOREF;
};

// Runs `body` (a C function's work, which may throw ScriptError or any C++ exception) and raises the Lua
// error only after `body`'s frame and its locals are gone, so no longjmp crosses a C++ destructor.
template <class F>
int GuardedCall(lua_State* L, F&& body) {
    char message[512];
    message[0] = '\0';
    int results = -1;
    try {
        results = body();
    } catch (const std::exception& e) {
        std::string_view what = e.what();
        const size_t n = std::min(what.size(), sizeof(message) - 1);
        what.copy(message, n);
        message[n] = '\0';
    } catch (...) {
        std::string_view what = "unknown C++ exception";
        what.copy(message, what.size());
        message[what.size()] = '\0';
    }
    if (results >= 0) return results;
    return luaL_error(L, "%s", message);
}

}  // namespace engine::script
