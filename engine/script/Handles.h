#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>

#include "engine/core/Ref.h"
#include "engine/script/LuaState.h"

namespace engine {
class Object;
}

namespace engine::script {

// A scope whose borrowed handles stop working when it ends: records passed by pointer or reference
// during one patched call are reachable from the script only during that call.
class BorrowScope {
public:
    BorrowScope();
    ~BorrowScope();
    BorrowScope(const BorrowScope&) = delete;
    BorrowScope& operator=(const BorrowScope&) = delete;
    // The innermost open scope's flag (a scope is always open while the binding pushes arguments).
    static std::shared_ptr<bool> Current();

private:
    std::shared_ptr<bool> alive_;
    std::shared_ptr<bool> outer_;
};

// The members of a record type, reached by name from its handles.
struct RecordMember {
    std::function<void(lua_State*, void*)> get;
    std::function<void(lua_State*, void*, int)> set;  // empty for read-only members; may throw
};

class RecordRegistry {
public:
    static void Add(std::type_index type, const std::string& typeName, const std::string& member,
                    RecordMember access);
    static const RecordMember* Find(std::type_index type, const std::string& member);
    static std::string TypeName(std::type_index type);
};

// Registers members of record type T for its handles:
//   RecordMembers<Game>("Game").Add("tryCount", &Game::tryCount);
// Member types need push and read traits (LuaStack.h); a const member is read-only.
template <class T>
class RecordMembers {
public:
    explicit RecordMembers(std::string typeName) : typeName_(std::move(typeName)) {}
    template <class M>
    RecordMembers& Add(const std::string& name, M T::*member);
    // A member read and written through accessors (either may be null).
    template <class Get, class Set>
    RecordMembers& Property(const std::string& name, Get get, Set set);

private:
    std::string typeName_;
};

// Pushes a handle to an engine object: the script reads and writes its serialized fields by name (the
// component's field visitor) and `name`; a destroyed object reads as null everywhere.
void PushObjectHandle(lua_State* L, Object* object);
// The object behind a handle at `index` (null when destroyed); `isHandle` tells whether it was one.
Object* ReadObjectHandle(lua_State* L, int index, bool* isHandle);

// Pushes a weak handle to a record held by a shared pointer, or a borrowed one valid in the current
// BorrowScope. Members go through the RecordRegistry of `type`.
void PushRecordHandle(lua_State* L, std::shared_ptr<void> owner, void* raw, std::type_index type);
void PushBorrowedHandle(lua_State* L, void* raw, std::type_index type);
// The record behind a handle of exactly `type` at `index`, or null; `keep` holds it alive while used.
void* ReadRecordHandle(lua_State* L, int index, std::type_index type, std::shared_ptr<void>* keep);
// The owning pointer of a weak handle of `type` (null for borrowed or expired handles).
std::shared_ptr<void> ReadRecordOwner(lua_State* L, int index, std::type_index type);

// Pushes a C++ callable as a Lua function (a userdata with __call). `call` reads its arguments from the
// stack and pushes its results, throwing on a bad argument.
void PushCallable(lua_State* L, std::function<int(lua_State*)> call);

}  // namespace engine::script
