/*
 * Lets Lua scripts hold C++ objects, records and callables through userdata boxes whose
 * metamethods look up the target anew on each access. Object handles reach fields through the
 * component's Visit with a visitor that picks one name, while record handles go through accessors
 * registered in RecordRegistry under a type key. Record handles come in two kinds: weak ones lock
 * their owner, borrowed ones check a flag shared with the BorrowScope that was innermost when they
 * were pushed. Members must be registered before a script asks for them, and a scope must be open
 * when a borrowed handle is pushed.
 */
#include "engine/script/Handles.h"

#include <cstdio>
#include <new>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/script/LuaStack.h"

namespace engine::script {

namespace {

constexpr const char* kObjectMeta = "tamble.object";
constexpr const char* kRecordMeta = "tamble.record";
constexpr const char* kCallableMeta = "tamble.callable";

// One stack of flags for the whole process, innermost scope last. A handle shares its flag, so it
// can still check it after the scope is gone.
std::vector<std::shared_ptr<bool>>& Scopes() {
    static std::vector<std::shared_ptr<bool>> scopes;
    return scopes;
}

struct ObjectBox {
    Ref<Object> ref;
};

struct RecordBox {
    std::weak_ptr<void> owner;  // weak handles
    std::shared_ptr<bool> scope;  // borrowed handles
    void* raw = nullptr;
    std::type_index type;
    // A set `scope` marks a borrowed handle, which works while its flag is true. Otherwise the
    // owner is locked, and `keep` receives that lock so the record stays alive as long as the
    // caller holds it.
    void* Get(std::shared_ptr<void>* keep) const {
        if (scope) return *scope ? raw : nullptr;
        std::shared_ptr<void> locked = owner.lock();
        if (!locked) return nullptr;
        if (keep) *keep = std::move(locked);
        return raw;
    }
};

struct CallableBox {
    std::function<int(lua_State*)> call;
};

template <class Box>
Box* TestBox(lua_State* L, int index, const char* meta) {
    return static_cast<Box*>(luaL_testudata(L, index, meta));
}

template <class Box>
int Collect(lua_State* L, const char* meta) {
    // Lua frees the userdata's memory itself, so just the destructor runs here, to release what
    // the box holds.
    if (Box* box = TestBox<Box>(L, 1, meta)) box->~Box();
    return 0;
}

// Hands the one serialized field named `name` of a component to `op` (reading or writing it).
template <class Op>
class OneFieldVisitor : public SkipFieldVisitor {
public:
    OneFieldVisitor(std::string_view name, bool reading, Op op) : name_(name), reading_(reading), op_(op) {}
    // Seen from the component, not the script: false while a script reads a field (PushField),
    // true while it assigns one (StoreField).
    bool reading() const override { return reading_; }
    bool found = false;
    void Visit(std::string_view n, bool& v) override { Take(n, v); }
    void Visit(std::string_view n, int& v) override { Take(n, v); }
    void Visit(std::string_view n, std::int64_t& v) override { Take(n, v); }
    void Visit(std::string_view n, std::uint32_t& v) override { Take(n, v); }
    void Visit(std::string_view n, float& v) override { Take(n, v); }
    void Visit(std::string_view n, double& v) override { Take(n, v); }
    void Visit(std::string_view n, std::string& v) override { Take(n, v); }
    void Visit(std::string_view n, glm::vec2& v) override { Take(n, v); }
    void Visit(std::string_view n, glm::vec3& v) override { Take(n, v); }
    void Visit(std::string_view n, glm::vec4& v) override { Take(n, v); }
    void Visit(std::string_view n, glm::quat& v) override { Take(n, v); }
    void Visit(std::string_view n, Color& v) override { Take(n, v); }
    void Visit(std::string_view n, std::vector<std::string>& v) override { Take(n, v); }
    void Visit(std::string_view n, GameObjectRef& v) override { Take(n, v); }

private:
    template <class T>
    void Take(std::string_view n, T& v) {
        // The first match wins, so `op_` runs at most once and ObjectIndex can count on a single
        // pushed value.
        if (found || n != name_) return;
        found = true;
        op_(v);
    }
    std::string_view name_;
    bool reading_;
    Op op_;
};

// Pushes the named field (a scene-object field as its object's handle).
struct PushField {
    lua_State* L;
    void operator()(GameObjectRef& v) const { PushObjectHandle(L, v.object.get()); }
    template <class T>
    void operator()(T& v) const {
        script::Push(L, v);
    }
};

// Stores the value at `index` into the named field.
struct StoreField {
    lua_State* L;
    int index;
    void operator()(GameObjectRef& v) const {
        Object* o = ReadObject<Object>(L, index);
        // Nil and a destroyed object give a null `o` and clear the field; a live object that is
        // not a GameObject is refused.
        auto* go = dynamic_cast<GameObject*>(o);
        if (o && !go) throw ScriptError("the field takes a scene object");
        v.object = go;
        v.path.clear();
    }
    template <class T>
    void operator()(T& v) const {
        // Read throws before the assignment, so a bad value leaves the field as it was.
        v = script::Read<T>(L, index);
    }
};

int ObjectIndex(lua_State* L) {
    return GuardedCall(L, [L]() -> int {
        auto* box = TestBox<ObjectBox>(L, 1, kObjectMeta);
        Object* o = box ? box->ref.get() : nullptr;
        // The key's type is checked first because lua_tostring would turn a number key on the
        // stack into a string.
        if (!o || lua_type(L, 2) != LUA_TSTRING) {
            lua_pushnil(L);
            return 1;
        }
        const std::string key = lua_tostring(L, 2);
        // `name` is handled before the visitor, so it hides a serialized field of the same name.
        if (key == "name") {
            script::Push(L, o->name);
            return 1;
        }
        if (auto* c = dynamic_cast<Component*>(o)) {
            OneFieldVisitor visitor(key, false, PushField{L});
            c->Visit(visitor);
            if (visitor.found) return 1;
        }
        lua_pushnil(L);
        return 1;
    });
}

int ObjectNewIndex(lua_State* L) {
    return GuardedCall(L, [L]() -> int {
        auto* box = TestBox<ObjectBox>(L, 1, kObjectMeta);
        Object* o = box ? box->ref.get() : nullptr;
        if (!o) throw ScriptError("the object is destroyed");
        const std::string key = script::Read<std::string>(L, 2);
        if (key == "name") {
            o->name = script::Read<std::string>(L, 3);
            return 0;
        }
        if (auto* c = dynamic_cast<Component*>(o)) {
            OneFieldVisitor visitor(key, true, StoreField{L, 3});
            c->Visit(visitor);
            if (visitor.found) return 0;
        }
        // Reading an unknown key gives nil, but assigning one throws, so a misspelt field name
        // does not go unnoticed.
        throw ScriptError("no field " + key);
    });
}

// Each push makes a new userdata, so this is what makes two handles to one object equal under ==.
// Table keys ignore it: two handles to one object are two different keys.
int ObjectEq(lua_State* L) {
    auto* a = TestBox<ObjectBox>(L, 1, kObjectMeta);
    auto* b = TestBox<ObjectBox>(L, 2, kObjectMeta);
    lua_pushboolean(L, a && b && a->ref.get() == b->ref.get());
    return 1;
}

int RecordIndex(lua_State* L) {
    return GuardedCall(L, [L]() -> int {
        auto* box = TestBox<RecordBox>(L, 1, kRecordMeta);
        std::shared_ptr<void> keep;
        void* p = box ? box->Get(&keep) : nullptr;
        const RecordMember* m =
            p && lua_type(L, 2) == LUA_TSTRING ? RecordRegistry::Find(box->type, lua_tostring(L, 2)) : nullptr;
        if (!m) {
            lua_pushnil(L);
            return 1;
        }
        m->get(L, p);
        return 1;
    });
}

int RecordNewIndex(lua_State* L) {
    return GuardedCall(L, [L]() -> int {
        auto* box = TestBox<RecordBox>(L, 1, kRecordMeta);
        std::shared_ptr<void> keep;
        void* p = box ? box->Get(&keep) : nullptr;
        if (!p) throw ScriptError("the record is gone");
        const std::string key = script::Read<std::string>(L, 2);
        const RecordMember* m = RecordRegistry::Find(box->type, key);
        if (!m) throw ScriptError("no member " + key + " in " + RecordRegistry::TypeName(box->type));
        if (!m->set) throw ScriptError("member " + key + " is read-only");
        m->set(L, p, 3);
        return 0;
    });
}

// Compares record addresses; a record that is gone does not equal another handle's, even when both
// are gone.
int RecordEq(lua_State* L) {
    auto* a = TestBox<RecordBox>(L, 1, kRecordMeta);
    auto* b = TestBox<RecordBox>(L, 2, kRecordMeta);
    lua_pushboolean(L, a && b && a->Get(nullptr) && a->Get(nullptr) == b->Get(nullptr));
    return 1;
}

int CallableCall(lua_State* L) {
    return GuardedCall(L, [L]() -> int {
        auto* box = TestBox<CallableBox>(L, 1, kCallableMeta);
        if (!box || !box->call) throw ScriptError("not a callable");
        // The callable itself is at index 1, so the script's arguments start at 2.
        return box->call(L);
    });
}

void PushMeta(lua_State* L, const char* meta, std::initializer_list<luaL_Reg> fns) {
    // luaL_newmetatable leaves the table on the stack whether or not it was just made, so the
    // setup runs once per Lua state and the caller can attach the table either way.
    if (luaL_newmetatable(L, meta)) {
        for (const luaL_Reg& r : fns) {
            lua_pushcfunction(L, r.func);
            lua_setfield(L, -2, r.name);
        }
        lua_pushstring(L, meta);
        lua_setfield(L, -2, "__name");
        lua_pushboolean(L, 0);
        lua_setfield(L, -2, "__metatable");  // scripts cannot swap the methods
    }
}

struct TypeInfo {
    std::string name;
    std::map<std::string, RecordMember> members;
};

std::map<std::type_index, TypeInfo>& Records() {
    static std::map<std::type_index, TypeInfo> records;
    return records;
}

}  // namespace

BorrowScope::BorrowScope() : alive_(std::make_shared<bool>(true)) {
    Scopes().push_back(alive_);
}

BorrowScope::~BorrowScope() {
    *alive_ = false;
    // The flag is already false here, so handles a script has stored away stop working even though
    // they still share it.
    auto& s = Scopes();
    if (!s.empty() && s.back() == alive_) s.pop_back();
}

std::shared_ptr<bool> BorrowScope::Current() {
    auto& s = Scopes();
    if (s.empty()) return std::make_shared<bool>(false);  // nothing open: the handle never works
    return s.back();
}

// Adding a name again replaces its accessors, and the latest `typeName` is the one kept for the
// type.
void RecordRegistry::Add(std::type_index type, const std::string& typeName, const std::string& member,
                         RecordMember access) {
    TypeInfo& info = Records()[type];
    info.name = typeName;
    info.members[member] = std::move(access);
}

const RecordMember* RecordRegistry::Find(std::type_index type, const std::string& member) {
    auto t = Records().find(type);
    if (t == Records().end()) return nullptr;
    auto m = t->second.members.find(member);
    // The pointer stays usable while further members are added, because std::map does not move its
    // entries.
    return m == t->second.members.end() ? nullptr : &m->second;
}

std::string RecordRegistry::TypeName(std::type_index type) {
    auto t = Records().find(type);
    return t == Records().end() ? std::string(type.name()) : t->second.name;
}

void PushObjectHandle(lua_State* L, Object* object) {
    if (!object) {
        lua_pushnil(L);
        return;
    }
    void* mem = lua_newuserdatauv(L, sizeof(ObjectBox), 0);
    // The box is constructed before it gets its metatable, so __gc does not meet raw memory.
    new (mem) ObjectBox{Ref<Object>(object)};
    PushMeta(L, kObjectMeta,
             {{"__index", ObjectIndex},
              {"__newindex", ObjectNewIndex},
              {"__eq", ObjectEq},
              {"__gc", [](lua_State* S) { return Collect<ObjectBox>(S, kObjectMeta); }}});
    lua_setmetatable(L, -2);
}

Object* ReadObjectHandle(lua_State* L, int index, bool* isHandle) {
    auto* box = TestBox<ObjectBox>(L, index, kObjectMeta);
    // Tells a destroyed object (null, true) from a value that is no object handle (null, false).
    if (isHandle) *isHandle = box != nullptr;
    return box ? box->ref.get() : nullptr;
}

namespace {
void PushRecordBox(lua_State* L, RecordBox box) {
    void* mem = lua_newuserdatauv(L, sizeof(RecordBox), 0);
    new (mem) RecordBox(std::move(box));
    PushMeta(L, kRecordMeta,
             {{"__index", RecordIndex},
              {"__newindex", RecordNewIndex},
              {"__eq", RecordEq},
              {"__gc", [](lua_State* S) { return Collect<RecordBox>(S, kRecordMeta); }}});
    lua_setmetatable(L, -2);
}
}  // namespace

void PushRecordHandle(lua_State* L, std::shared_ptr<void> owner, void* raw, std::type_index type) {
    // The box keeps the owner weakly, so a handle held by a script does not keep the record alive.
    // The null scope marks the handle as weak.
    PushRecordBox(L, RecordBox{owner, nullptr, raw, type});
}

void PushBorrowedHandle(lua_State* L, void* raw, std::type_index type) {
    PushRecordBox(L, RecordBox{{}, BorrowScope::Current(), raw, type});
}

void* ReadRecordHandle(lua_State* L, int index, std::type_index type, std::shared_ptr<void>* keep) {
    auto* box = TestBox<RecordBox>(L, index, kRecordMeta);
    // Keys must match exactly: a handle pushed as a derived type is not accepted for its base.
    if (!box || box->type != type) return nullptr;
    return box->Get(keep);
}

std::shared_ptr<void> ReadRecordOwner(lua_State* L, int index, std::type_index type) {
    auto* box = TestBox<RecordBox>(L, index, kRecordMeta);
    if (!box || box->type != type || box->scope) return nullptr;
    return box->owner.lock();
}

void PushCallable(lua_State* L, std::function<int(lua_State*)> call) {
    void* mem = lua_newuserdatauv(L, sizeof(CallableBox), 0);
    new (mem) CallableBox{std::move(call)};
    PushMeta(L, kCallableMeta,
             {{"__call", CallableCall},
              {"__gc", [](lua_State* S) { return Collect<CallableBox>(S, kCallableMeta); }}});
    lua_setmetatable(L, -2);
}

std::string TypeLabel(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TNUMBER) {
        // lua_tolstring would convert the number in place, so it is formatted here instead:
        // integer 7 gives 7, float 2.5 gives 2.5.
        if (lua_isinteger(L, index)) return std::to_string(lua_tointeger(L, index));
        char text[32];
        std::snprintf(text, sizeof(text), "%.14g", lua_tonumber(L, index));
        return text;
    }
    return luaL_typename(L, index);
}

void ThrowWrongKind(lua_State* L, int index, const char* wanted) {
    throw ScriptError(std::string("expected ") + wanted + ", got " + luaL_typename(L, index));
}

float ReadTableNumber(lua_State* L, int i, const char* key, float fallback) {
    // Made absolute because the key pushed next would shift a relative index: -1 would then name
    // the key.
    const int t = lua_absindex(L, i);
    lua_pushstring(L, key);
    lua_rawget(L, t);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return fallback;
    }
    try {
        const float v = Stack<float>::Read(L, -1);
        lua_pop(L, 1);
        return v;
    } catch (...) {
        // The value is popped on the failing path too, so the stack is level again when the error
        // reaches the caller.
        lua_pop(L, 1);
        throw;
    }
}

void SetTableNumber(lua_State* L, const char* key, float v) {
    lua_pushnumber(L, v);
    lua_setfield(L, -2, key);
}

void LogDelegateFailure(const std::string& message) {
    Log::Error("Script function failed: " + message);
}

}  // namespace engine::script
