/*
 * Converts C++ values to and from the Lua stack through one template, Stack<T>, whose
 * specialisations are picked at compile time by the kind of type. Plain values travel as copies,
 * engine objects and shared records as handles, and a class with no trait falls back to a handle
 * as well. A trait's kValue decides whether vectors of the type become tables and whether a
 * non-const reference to it is handed back after a call. The std::function trait joins both
 * directions, wrapping C++ functions for Lua and Lua functions for C++, and RecordMembers uses the
 * same traits for record fields.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <limits>
#include <memory>
#include <optional>
#include <tuple>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/script/Handles.h"
#include "engine/script/LuaState.h"

// Push and read traits between C++ values and the Lua stack. Reads never raise a Lua error: a value of
// the wrong kind or out of range throws ScriptError.
//
// A type becomes a small table by declaring, next to it, a function found by argument lookup:
//   template <class V> void ScriptTable(Vec& v, V&& field) { field("X", v.X); field("Y", v.Y); }
namespace engine::script {

template <class T, class = void>
struct Stack;
template <class T>
struct Fallback;

// The compiler settles this once per type in a translation unit, so a type's definition must come
// before its first use here; otherwise it goes on counting as incomplete.
template <class T>
inline constexpr bool kIsComplete = requires { sizeof(T); };

// The key of a record type: the type of a pointer to it, which also names incomplete types.
template <class T>
std::type_index TypeKey() {
    // Dropping const gives T and const T one key, so a record pushed through a const pointer can
    // be read back as either. The key names the static type: a base and a derived class have
    // different keys.
    return typeid(std::remove_cv_t<T>*);
}

// Stands in for the real field callbacks so that HasScriptTable can ask whether a ScriptTable
// overload accepts T, without running it.
struct TableFieldProbe {
    template <class F>
    void operator()(const char*, F&) const {}
};

template <class T>
concept HasScriptTable = requires(T& t) { ScriptTable(t, TableFieldProbe{}); };

// Types that match no specialisation land here; inheriting from Fallback is also the mark by which
// ArgHolder and PushArg recognise them.
template <class T, class>
struct Stack : Fallback<T> {};

template <class T>
void Push(lua_State* L, const T& value) {
    Stack<std::remove_cv_t<T>>::Push(L, value);
}

template <class T>
T Read(lua_State* L, int index) {
    return Stack<std::remove_cv_t<T>>::Read(L, index);
}

std::string TypeLabel(lua_State* L, int index);
[[noreturn]] void ThrowWrongKind(lua_State* L, int index, const char* wanted);

template <>
struct Stack<bool> {
    static constexpr bool kValue = true;
    static void Push(lua_State* L, bool v) { lua_pushboolean(L, v ? 1 : 0); }
    static bool Read(lua_State* L, int i) {
        // Lua's truthiness is not applied: nil and 0 are errors here, not false and true.
        if (lua_type(L, i) != LUA_TBOOLEAN) ThrowWrongKind(L, i, "a boolean");
        return lua_toboolean(L, i) != 0;
    }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static constexpr bool kValue = true;
    static void Push(lua_State* L, T v) {
        // lua_Integer is signed, so the largest 64-bit unsigned value would arrive as -1. Values
        // above its maximum go as floats instead, which may round them.
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(lua_Integer)) {
            if (v > static_cast<T>(std::numeric_limits<lua_Integer>::max())) {
                lua_pushnumber(L, static_cast<lua_Number>(v));
                return;
            }
        }
        lua_pushinteger(L, static_cast<lua_Integer>(v));
    }
    static T Read(lua_State* L, int i) {
        // Checked before the conversion, which would also accept a numeric string such as "3".
        if (lua_type(L, i) != LUA_TNUMBER) ThrowWrongKind(L, i, "an integer");
        int exact = 0;
        const lua_Integer v = lua_tointegerx(L, i, &exact);
        // A float with a whole value is accepted: 3.0 reads as 3, while 2.5 ends here.
        if (!exact) throw ScriptError("number " + TypeLabel(L, i) + " is not an integer");
        if constexpr (std::is_signed_v<T>) {
            if (v < static_cast<lua_Integer>(std::numeric_limits<T>::min()) ||
                v > static_cast<lua_Integer>(std::numeric_limits<T>::max()))
                throw ScriptError("integer " + std::to_string(v) + " is out of range");
        } else {
            // The sign is tested first, since -1 cast to uint64_t is huge and would pass for a
            // 64-bit T. For uint8_t, 300 exceeds 255 and is refused.
            if (v < 0 || static_cast<std::uint64_t>(v) > std::numeric_limits<T>::max())
                throw ScriptError("integer " + std::to_string(v) + " is out of range");
        }
        return static_cast<T>(v);
    }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static constexpr bool kValue = true;
    static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    static T Read(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TNUMBER) ThrowWrongKind(L, i, "a number");
        // For a float the limit is about 3.4e38, so 1e39 is refused; what passes may still lose
        // digits in the cast below.
        const lua_Number v = lua_tonumber(L, i);
        // Infinities and NaN pass as they are; a finite value must fit the type.
        if (std::isfinite(v) && std::fabs(v) > static_cast<lua_Number>(std::numeric_limits<T>::max()))
            throw ScriptError("number " + TypeLabel(L, i) + " is out of range");
        return static_cast<T>(v);
    }
};

// Enumerations travel as their integers; a read must name a value of the underlying type.
template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>> {
    static constexpr bool kValue = true;
    using U = std::underlying_type_t<T>;
    static void Push(lua_State* L, T v) { Stack<U>::Push(L, static_cast<U>(v)); }
    // The check covers the range of the underlying type, so a number that matches no enumerator
    // still comes through.
    static T Read(lua_State* L, int i) { return static_cast<T>(Stack<U>::Read(L, i)); }
};

template <>
struct Stack<std::string> {
    static constexpr bool kValue = true;
    // The length is passed along both ways, so text with embedded zero bytes survives.
    static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
    static std::string Read(lua_State* L, int i) {
        // lua_tolstring would turn a number into a string on the stack, so numbers are refused
        // before it is called.
        if (lua_type(L, i) != LUA_TSTRING) ThrowWrongKind(L, i, "a string");
        size_t n = 0;
        const char* s = lua_tolstring(L, i, &n);
        return std::string(s, n);
    }
};

template <>
struct Stack<std::string_view> {
    static constexpr bool kValue = false;
    static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
    static std::string_view Read(lua_State* L, int i) {
        ThrowWrongKind(L, i, "nothing: a text view cannot come from a script");
    }
};

template <>
struct Stack<const char*> {
    static constexpr bool kValue = false;
    static void Push(lua_State* L, const char* v) {
        if (v)
            lua_pushstring(L, v);
        else
            lua_pushnil(L);
    }
    static const char* Read(lua_State* L, int i) {
        ThrowWrongKind(L, i, "nothing: a C string cannot come from a script");
    }
};

// Reads a number field of the table at `i` (absent fields keep `fallback`).
float ReadTableNumber(lua_State* L, int i, const char* key, float fallback);
void SetTableNumber(lua_State* L, const char* key, float v);

template <int N>
struct VectorFields;
template <>
struct VectorFields<2> {
    static constexpr const char* names[] = {"x", "y"};
};
template <>
struct VectorFields<3> {
    static constexpr const char* names[] = {"x", "y", "z"};
};
template <>
struct VectorFields<4> {
    static constexpr const char* names[] = {"x", "y", "z", "w"};
};

// glm vectors as {x=, y=, z=, w=}; a read needs a table.
template <int N>
struct Stack<glm::vec<N, float, glm::defaultp>> {
    static constexpr bool kValue = true;
    using V = glm::vec<N, float, glm::defaultp>;
    static void Push(lua_State* L, const V& v) {
        lua_createtable(L, 0, N);
        for (int k = 0; k < N; ++k) SetTableNumber(L, VectorFields<N>::names[k], v[k]);
    }
    static V Read(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TTABLE) ThrowWrongKind(L, i, "a vector table");
        V v(0.f);
        // Missing keys read as 0 and other keys are ignored, so {x=1} gives (1, 0, 0) for a vec3.
        for (int k = 0; k < N; ++k) v[k] = ReadTableNumber(L, i, VectorFields<N>::names[k], 0.f);
        return v;
    }
};

template <>
struct Stack<glm::quat> {
    static constexpr bool kValue = true;
    static void Push(lua_State* L, const glm::quat& q) {
        lua_createtable(L, 0, 4);
        SetTableNumber(L, "x", q.x);
        SetTableNumber(L, "y", q.y);
        SetTableNumber(L, "z", q.z);
        SetTableNumber(L, "w", q.w);
    }
    static glm::quat Read(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TTABLE) ThrowWrongKind(L, i, "a rotation table");
        // This glm constructor takes w first. A missing w counts as 1, so an empty table is the
        // identity rotation.
        return glm::quat(ReadTableNumber(L, i, "w", 1.f), ReadTableNumber(L, i, "x", 0.f),
                         ReadTableNumber(L, i, "y", 0.f), ReadTableNumber(L, i, "z", 0.f));
    }
};

template <>
struct Stack<Color> {
    static constexpr bool kValue = true;
    static void Push(lua_State* L, const Color& c) {
        lua_createtable(L, 0, 4);
        SetTableNumber(L, "r", c.r);
        SetTableNumber(L, "g", c.g);
        SetTableNumber(L, "b", c.b);
        SetTableNumber(L, "a", c.a);
    }
    static Color Read(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TTABLE) ThrowWrongKind(L, i, "a colour table");
        Color c;
        c.r = ReadTableNumber(L, i, "r", 0.f);
        c.g = ReadTableNumber(L, i, "g", 0.f);
        c.b = ReadTableNumber(L, i, "b", 0.f);
        // Alpha alone defaults to 1, so {r=1} is an opaque red.
        c.a = ReadTableNumber(L, i, "a", 1.f);
        return c;
    }
};

// Small value types that declare ScriptTable (grid cells, rectangles) as tables of their fields.
template <class T>
struct Stack<T, std::enable_if_t<HasScriptTable<T>>> {
    static constexpr bool kValue = true;
    static void Push(lua_State* L, const T& value) {
        // ScriptTable takes its value by non-const reference, so a copy stands in for the const
        // argument.
        T copy = value;
        lua_newtable(L);
        ScriptTable(copy, [L](const char* name, auto& field) {
            script::Push(L, field);
            lua_setfield(L, -2, name);
        });
    }
    static T Read(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TTABLE) ThrowWrongKind(L, i, "a table");
        // The callback pushes onto the stack, so a relative index would no longer name the table.
        const int t = lua_absindex(L, i);
        T value{};
        ScriptTable(value, [L, t](const char* name, auto& field) {
            lua_pushstring(L, name);
            lua_rawget(L, t);  // raw: a metamethod could raise a Lua error through C++ frames
            const bool absent = lua_isnil(L, -1);
            try {
                // An absent field keeps the value that T{} gave it. A nested table type recurses
                // through its own trait.
                if (!absent) field = script::Read<std::remove_reference_t<decltype(field)>>(L, -1);
            } catch (...) {
                lua_pop(L, 1);
                throw;
            }
            lua_pop(L, 1);
        });
        return value;
    }
};

// Applies to element types with kValue set; a vector of records without a trait goes to Fallback
// instead and reaches the script as a borrowed handle.
template <class T>
struct Stack<std::vector<T>, std::enable_if_t<Stack<T>::kValue>> {
    static constexpr bool kValue = true;
    static void Push(lua_State* L, const std::vector<T>& v) {
        // The size is a hint for preallocation, capped at 1048576 so the cast to int cannot
        // overflow; longer vectors still go in whole as the table grows.
        lua_createtable(L, static_cast<int>(std::min<size_t>(v.size(), 1 << 20)), 0);
        lua_Integer k = 1;
        for (const auto& e : v) {
            script::Push<T>(L, e);
            lua_rawseti(L, -2, k++);
        }
    }
    static std::vector<T> Read(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TTABLE) ThrowWrongKind(L, i, "an array table");
        const int t = lua_absindex(L, i);
        // The raw length ignores __len. A nil hole inside it is passed to the element's Read,
        // which throws for numbers and strings but gives null for Ref and shared_ptr.
        const lua_Unsigned n = lua_rawlen(L, t);
        std::vector<T> out;
        for (lua_Unsigned k = 1; k <= n; ++k) {
            lua_rawgeti(L, t, static_cast<lua_Integer>(k));
            try {
                out.push_back(script::Read<T>(L, -1));
            } catch (...) {
                lua_pop(L, 1);
                throw;
            }
            lua_pop(L, 1);
        }
        return out;
    }
};

// ---- engine objects: checked handles ----
template <class T>
struct IsComplete : std::bool_constant<kIsComplete<T>> {};
// Pointers to incomplete types cannot be told apart; they travel as borrowed handles.
template <class T>
inline constexpr bool kIsEngineObject = std::conjunction_v<IsComplete<T>, std::is_base_of<Object, T>>;

// Nil and a destroyed object both give null, so callers must expect it. A value that is no object
// handle throws, and so does a live object of another type.
template <class T>
T* ReadObject(lua_State* L, int i) {
    if (lua_isnil(L, i)) return nullptr;
    bool isHandle = false;
    Object* o = ReadObjectHandle(L, i, &isHandle);
    if (!isHandle) ThrowWrongKind(L, i, "an engine object handle");
    if (!o) return nullptr;
    T* t = dynamic_cast<T*>(o);
    if (!t) throw ScriptError("the handle names an object of another type");
    return t;
}

template <class T>
struct Stack<Ref<T>> {
    static constexpr bool kValue = true;
    static void Push(lua_State* L, const Ref<T>& r) { PushObjectHandle(L, r.get()); }
    static Ref<T> Read(lua_State* L, int i) { return Ref<T>(ReadObject<T>(L, i)); }
};

// ---- records held by shared pointers: weak handles ----
template <class T>
struct Stack<std::shared_ptr<T>, std::enable_if_t<std::is_class_v<T>>> {
    static constexpr bool kValue = true;
    static void Push(lua_State* L, const std::shared_ptr<T>& p) {
        if (!p) {
            lua_pushnil(L);
            return;
        }
        // Handles hold non-const void pointers, so the const of a shared_ptr<const T> is cast
        // away; TypeKey ignores it as well.
        PushRecordHandle(L, std::const_pointer_cast<std::remove_const_t<T>>(p),
                         const_cast<std::remove_const_t<T>*>(p.get()), TypeKey<T>());
    }
    static std::shared_ptr<T> Read(lua_State* L, int i) {
        if (lua_isnil(L, i)) return nullptr;
        std::shared_ptr<void> owner = ReadRecordOwner(L, i, TypeKey<T>());
        // A weak handle whose record is gone and a borrowed handle both have no owner to give, so
        // both throw; nil is the way to pass no record.
        if (!owner) throw ScriptError("not a live handle of " + RecordRegistry::TypeName(TypeKey<T>()));
        return std::static_pointer_cast<T>(owner);
    }
};

template <class T>
struct Stack<std::weak_ptr<T>, std::enable_if_t<std::is_class_v<T>>> {
    static constexpr bool kValue = true;
    // An expired pointer locks to null and so reaches the script as nil.
    static void Push(lua_State* L, const std::weak_ptr<T>& p) { Stack<std::shared_ptr<T>>::Push(L, p.lock()); }
    static std::weak_ptr<T> Read(lua_State* L, int i) { return Stack<std::shared_ptr<T>>::Read(L, i); }
};

// ---- arguments that may be references ----
// Holds a value read from the stack so that it can bind to a parameter of type A: values are copied in,
// references to records or objects point at what the handle names.
template <class A>
class ArgHolder {
    using D = std::remove_cvref_t<A>;
    // True for references to types without a trait, where a copy would hide the callee's changes
    // from the record the script holds.
    static constexpr bool kByPointer = std::is_lvalue_reference_v<A> && std::is_base_of_v<Fallback<D>, Stack<D>>;

public:
    ArgHolder(lua_State* L, int i) {
        if constexpr (kByPointer) {
            ptr_ = Stack<D*>::Read(L, i);
            // A handle to a destroyed object also reads as null and ends here, as no reference can
            // be bound to it.
            if (!ptr_) throw ScriptError("nil given for a reference to " + RecordRegistry::TypeName(TypeKey<D>()));
        } else {
            value_.emplace(script::Read<D>(L, i));
        }
    }
    // The result may refer into this holder, so the holder must live until the call is over.
    A get() {
        if constexpr (kByPointer) {
            return static_cast<A>(*ptr_);
        } else {
            return static_cast<A>(*value_);
        }
    }
    // A non-const reference to a value type comes back to the script as an extra result.
    static constexpr bool kWritesBack = std::is_lvalue_reference_v<A> &&
                                        !std::is_const_v<std::remove_reference_t<A>> && Stack<D>::kValue;
    void PushBack(lua_State* L) {
        // The two modes exclude each other: Fallback has kValue false, so when kWritesBack holds,
        // `value_` is the member in use.
        if constexpr (kWritesBack) script::Push(L, *value_);
    }

private:
    std::conditional_t<kByPointer, D*, std::nullptr_t> ptr_{};
    std::conditional_t<kByPointer, std::nullptr_t, std::optional<D>> value_{};
};

// Pushes one argument: by-reference records as borrowed handles, everything else through its trait.
template <class A, class V>
void PushArg(lua_State* L, V& v) {
    using D = std::remove_cvref_t<A>;
    // A pointer is pushed here, so the script works on the caller's own object instead of a copy.
    if constexpr (std::is_lvalue_reference_v<A> && std::is_base_of_v<Fallback<D>, Stack<D>>)
        Stack<const D*>::Push(L, &v);
    else
        script::Push<D>(L, v);
}

// Stores the script's value for a non-const reference argument; absent or nil leaves it unchanged.
template <class A, class V>
std::function<void()> ReadBack(lua_State* L, int i, V& target) {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>> &&
                  Stack<D>::kValue) {
        if (i > lua_gettop(L) || lua_isnil(L, i)) return {};
        // Read now but stored later, when the caller runs the returned function, so a value that
        // fails to read changes no argument.
        D value = script::Read<D>(L, i);
        return [&target, value = std::move(value)]() mutable { target = std::move(value); };
    } else {
        return {};
    }
}

template <class A>
inline constexpr bool kWritesBack =
    std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>> &&
    Stack<std::remove_cvref_t<A>>::kValue;

// ---- delegates: script functions stand in for std::function ----
void LogDelegateFailure(const std::string& message);

template <class R, class... A>
struct Stack<std::function<R(A...)>> {
    static constexpr bool kValue = false;
    using F = std::function<R(A...)>;
    static void Push(lua_State* L, const F& f) {
        if (!f) {
            lua_pushnil(L);
            return;
        }
        // The function is copied into the callable, so the script can call it after the caller's
        // own std::function is gone.
        PushCallable(L, [f](lua_State* S) -> int {
            BorrowScope scope;
            return Invoke(S, f, std::index_sequence_for<A...>{});
        });
    }
    template <size_t... I>
    static int Invoke(lua_State* S, const F& f, std::index_sequence<I...>) {
        // Argument 1 is the callable itself.
        std::tuple<ArgHolder<A>...> held{ArgHolder<A>(S, static_cast<int>(I) + 2)...};
        // The return value comes first, then the changed references in parameter order:
        // int(float&, const std::string&) gives two results, the int and the float.
        int results = 0;
        if constexpr (std::is_void_v<R>) {
            f(std::get<I>(held).get()...);
        } else {
            R r = f(std::get<I>(held).get()...);
            script::Push(S, r);
            results = 1;
        }
        (std::get<I>(held).PushBack(S), ...);
        return results + (0 + ... + (ArgHolder<A>::kWritesBack ? 1 : 0));
    }
    static F Read(lua_State* L, int i) {
        if (lua_isnil(L, i)) return nullptr;
        if (lua_type(L, i) != LUA_TFUNCTION) ThrowWrongKind(L, i, "a function");
        // Copies of the returned std::function share this one LuaRef through the shared pointer.
        auto fn = std::make_shared<LuaRef>(L, i);
        return [fn](A... args) -> R {
            lua_State* S = fn->state();
            std::string error = "its script is closed";
            if (S) {
                // The stack level to return to on success and failure alike; the results of the
                // call start at top + 1.
                const int top = lua_gettop(S);
                try {
                    BorrowScope scope;
                    fn->Push();
                    (PushArg<A>(S, args), ...);
                    if (ProtectedCall(S, static_cast<int>(sizeof...(A)), LUA_MULTRET, &error)) {
                        // With `top` at 3, the return value is read from 4 and the written-back
                        // arguments from 5; a void function has them from 4. A missing return
                        // value makes Read throw, which leads to the failure path below.
                        int at = top + 1;
                        std::optional<std::conditional_t<std::is_void_v<R>, int, R>> result;
                        if constexpr (!std::is_void_v<R>) result.emplace(script::Read<R>(S, at++));
                        // Every value is read before any is stored, so a bad one leaves all the
                        // caller's arguments unchanged.
                        std::vector<std::function<void()>> stores;
                        ((kWritesBack<A> ? stores.push_back(ReadBack<A>(S, at++, args)) : void()), ...);
                        lua_settop(S, top);
                        for (auto& store : stores)
                            if (store) store();
                        if constexpr (!std::is_void_v<R>) return std::move(*result);
                        else return;
                    }
                } catch (const std::exception& e) {
                    error = e.what();
                }
                // Drops whatever a failed push, call or read left on the stack.
                lua_settop(S, top);
            }
            LogDelegateFailure(error);
            // The C++ caller gets a default R, such as 0 or null, after a logged failure and
            // cannot tell it from a real result.
            if constexpr (!std::is_void_v<R>) return R{};
        };
    }
};

// ---- everything else ----
// Pointers: engine objects become handles, records borrowed handles valid for the current call, and
// pointers to anything else reach the script as nil.
template <class T>
struct Stack<T*> {
    static constexpr bool kValue = false;
    using U = std::remove_cv_t<T>;
    static void Push(lua_State* L, T* p) {
        if (!p) {
            lua_pushnil(L);
        } else if constexpr (kIsEngineObject<U>) {
            PushObjectHandle(L, const_cast<U*>(p));
        } else if constexpr (std::is_class_v<U>) {
            // A record that knows its owner travels as a weak handle, others only for this call.
            if constexpr (requires { p->weak_from_this(); }) {
                if (auto owner = p->weak_from_this().lock()) {
                    PushRecordHandle(L, std::const_pointer_cast<void>(std::shared_ptr<const void>(owner)),
                                     const_cast<U*>(p), TypeKey<U>());
                    return;
                }
            }
            // Works while the innermost scope is open; a script that stores the handle reads nil
            // from its members afterwards.
            PushBorrowedHandle(L, const_cast<U*>(p), TypeKey<U>());
        } else {
            lua_pushnil(L);
        }
    }
    static T* Read(lua_State* L, int i) {
        if (lua_isnil(L, i)) return nullptr;
        if constexpr (kIsEngineObject<U>) {
            return ReadObject<U>(L, i);
        } else if constexpr (std::is_class_v<U>) {
            // The key match is exact, which is what makes the cast back from void* valid.
            if (void* p = ReadRecordHandle(L, i, TypeKey<U>(), nullptr)) return static_cast<U*>(p);
            throw ScriptError("not a live handle of " + RecordRegistry::TypeName(TypeKey<U>()));
        } else {
            ThrowWrongKind(L, i, "nothing: this pointer cannot come from a script");
        }
    }
};


// Class types without a trait of their own: pushed as borrowed handles, read back as a copy of the record
// a handle names. Anything else reaches the script as nil and cannot come back.
template <class T>
struct Fallback {
    static constexpr bool kValue = false;
    static void Push(lua_State* L, const T& v) {
        if constexpr (std::is_class_v<T>)
            Stack<const T*>::Push(L, &v);
        else
            lua_pushnil(L);
    }
    static T Read(lua_State* L, int i) {
        if constexpr (std::is_class_v<T> && std::is_copy_constructible_v<T> && !std::is_abstract_v<T> &&
                      !kIsEngineObject<T>) {
            // Keeps a weak record alive until the copy is finished.
            std::shared_ptr<void> keep;
            if (void* p = ReadRecordHandle(L, i, TypeKey<T>(), &keep)) return T(*static_cast<T*>(p));
            throw ScriptError("not a live handle of " + RecordRegistry::TypeName(TypeKey<T>()));
        } else if constexpr (std::is_null_pointer_v<T>) {
            if (lua_isnil(L, i)) return nullptr;
            ThrowWrongKind(L, i, "nil");
        } else {
            ThrowWrongKind(L, i, "nothing: this type cannot come from a script");
        }
    }
};

template <class T>
template <class M>
RecordMembers<T>& RecordMembers<T>::Add(const std::string& name, M T::*member) {
    RecordMember m;
    // A member with a table trait is pushed as a copy, so rec.pos.x = 1 changes the copy, and the
    // script has to assign the whole of pos. A member class without a trait is pushed by address,
    // and writes through its handle reach the record.
    m.get = [member](lua_State* L, void* p) { script::Push(L, static_cast<T*>(p)->*member); };
    // For a const member `set` stays empty, which RecordNewIndex reports as read-only.
    if constexpr (!std::is_const_v<M>)
        m.set = [member](lua_State* L, void* p, int i) {
            static_cast<T*>(p)->*member = script::Read<std::remove_cv_t<M>>(L, i);
        };
    RecordRegistry::Add(TypeKey<T>(), typeName_, name, std::move(m));
    return *this;
}

template <class T>
template <class Get, class Set>
RecordMembers<T>& RecordMembers<T>::Property(const std::string& name, Get get, Set set) {
    RecordMember m;
    m.get = [get](lua_State* L, void* p) { script::Push(L, (static_cast<T*>(p)->*get)()); };
    // Passing nullptr as the setter makes the property read-only. Otherwise the script's value is
    // read as the getter's return type without const and reference, not as the setter's parameter
    // type.
    if constexpr (!std::is_null_pointer_v<Set>)
        m.set = [set](lua_State* L, void* p, int i) {
            using Arg = std::remove_cvref_t<decltype((static_cast<T*>(p)->*get)())>;
            (static_cast<T*>(p)->*set)(script::Read<Arg>(L, i));
        };
    RecordRegistry::Add(TypeKey<T>(), typeName_, name, std::move(m));
    return *this;
}

}  // namespace engine::script
