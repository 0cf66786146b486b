#include "engine/script/LuaState.h"

#include <cstring>

namespace engine::script {

namespace {

int Traceback(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    if (!message) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) return 1;
        message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    luaL_traceback(L, L, message, 1);
    return 1;
}

void OpenLibrary(lua_State* L, const char* name, lua_CFunction open) {
    luaL_requiref(L, name, open, 1);
    lua_pop(L, 1);
}

}  // namespace

LuaState::LuaState() : token_(std::make_shared<StateToken>()) {
    L_ = luaL_newstate();
    if (!L_) throw std::bad_alloc();
    LuaState* self = this;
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
    lua_getglobal(L_, LUA_LOADLIBNAME);
    lua_pushnil(L_);
    lua_setfield(L_, -2, "loadlib");
    lua_newtable(L_);
    lua_setfield(L_, -2, "searchers");
    lua_pushliteral(L_, "");
    lua_setfield(L_, -2, "path");
    lua_pushliteral(L_, "");
    lua_setfield(L_, -2, "cpath");
    lua_pop(L_, 1);
}

LuaState::~LuaState() {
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
    lua_pushcfunction(L, Traceback);
    lua_insert(L, base);
    const int status = lua_pcall(L, nargs, nresults, base);
    if (status != LUA_OK) {
        if (error) {
            const char* message = lua_tostring(L, -1);
            error->assign(message ? message : "error object is not a string");
        }
        lua_settop(L, base - 1);
        return false;
    }
    lua_remove(L, base);
    return true;
}

LuaRef::LuaRef(lua_State* L, int index) {
    LuaState* owner = LuaState::Of(L);
    if (!owner) return;
    token_ = owner->token();
    lua_pushvalue(L, index);
    ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
}

LuaRef::~LuaRef() {
    Reset();
}

LuaRef::LuaRef(LuaRef&& other) noexcept : token_(std::move(other.token_)), ref_(other.ref_) {
    other.ref_ = LUA_NOREF;
}

LuaRef& LuaRef::operator=(LuaRef&& other) noexcept {
    if (this != &other) {
        Reset();
        token_ = std::move(other.token_);
        ref_ = other.ref_;
        other.ref_ = LUA_NOREF;
    }
    return *this;
}

lua_State* LuaRef::state() const {
    auto token = token_.lock();
    return token ? token->L : nullptr;
}

bool LuaRef::Push() const {
    lua_State* L = state();
    if (!L || ref_ == LUA_NOREF) return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    return true;
}

void LuaRef::Reset() {
    if (lua_State* L = state(); L && ref_ != LUA_NOREF) luaL_unref(L, LUA_REGISTRYINDEX, ref_);
    ref_ = LUA_NOREF;
    token_.reset();
}

}  // namespace engine::script
