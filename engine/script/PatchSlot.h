#pragma once

// Per-operation patch slots. Every operation of a game class in namespace Tamble opens with
//   TAMBLE_PATCH(ReturnType, "Tamble.Class.Operation", this, arg1, arg2);   // instance operation
//   TAMBLE_PATCH(ReturnType, "Tamble.Class.Operation", arg1);               // static operation
//   TAMBLE_PATCH_CTOR("Tamble.Class.Class", this, arg1);                    // constructor body
//   TAMBLE_PATCH_CO("Tamble.Class.IE_Name", this);                          // routine (co_await inside)
// A return type with a comma goes in parentheses: TAMBLE_PATCH((std::map<int, int>), ...). Overloads
// share their slot. On x86-64 an empty slot costs one no-op in an operation; elsewhere, in a constructor or
// a routine, and with TAMBLE_PATCH_PORTABLE defined, one relaxed load and a predictable branch. A filled
// slot sends the arguments to the script function, returns its result and skips the body. See
// docs/hotpatch.md.

#include <atomic>
#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/script/LuaStack.h"

namespace engine::script {

template <size_t N>
struct FixedName {
    char text[N];
    constexpr FixedName(const char (&s)[N]) {
        for (size_t i = 0; i < N; ++i) text[i] = s[i];
    }
};

struct PatchSlot {
    explicit PatchSlot(const char* name);
    PatchSlot(const PatchSlot&) = delete;
    PatchSlot& operator=(const PatchSlot&) = delete;
    const char* const name;
    // Owned by the registry; null while the slot is empty. Atomic so that the load of the portable form
    // never races a fill; relaxed is enough, the cold call reads it again.
    std::atomic<LuaRef*> target = nullptr;
};

// One no-op of TAMBLE_PATCH in the machine code, as the section lists it.
struct PatchSite {
    unsigned char* at;
    const void* cold;
    PatchSlot* slot;
};

// One slot per name, registered before main by the first operation that names it.
template <FixedName N>
inline PatchSlot PatchSlotOf{N.text};

class PatchRegistry {
public:
    static PatchSlot* Find(std::string_view name);
    // Fills the slot with the function at `index` of `L` (nil empties it). False for an unknown name.
    static bool Fill(std::string_view name, lua_State* L, int index);
    static void Clear(std::string_view name);
    static void ClearAll();
    static std::vector<std::string> Names();
    static int FilledCount();
};

// Installs the script's side of the slots: the global table `Hotfix` with `Hotfix.Patch(name, fn)`,
// which fills (or, with nil, empties) a slot and answers whether the slot exists.
void InstallPatchApi(lua_State* L);

// How an argument reaches the cold call: its declared type D, and a copy of small by-value arguments
// (so the empty-slot path takes no address and needs no stack frame) or a pointer to anything else.
template <class X>
struct FitsRegisters : std::bool_constant<sizeof(X) <= 16> {};
// Lazy, so that references to incomplete types never meet sizeof.
template <class D, class X>
inline constexpr bool kPatchArgByValue =
    std::conjunction_v<std::negation<std::is_reference<D>>, std::is_trivially_copyable<X>, FitsRegisters<X>>;

template <class D, class X, bool = kPatchArgByValue<D, X>>
struct PatchArg {
    using Declared = D;
    X* p;
    X& get() const { return *p; }
};
template <class D, class X>
struct PatchArg<D, X, true> {
    using Declared = D;
    mutable X value;
    X& get() const { return value; }
};
template <class D, class X>
auto MakePatchArg(X&& x) {
    using V = std::remove_reference_t<X>;
    if constexpr (kPatchArgByValue<D, V>)
        return PatchArg<D, V>{x};
    else
        return PatchArg<D, V>{&x};
}

template <class R>
class PatchOutcome {
public:
    explicit operator bool() const { return value_.has_value(); }
    R Take() { return std::move(*value_); }
    std::optional<R> value_;
};
template <class R>
class PatchOutcome<R&> {
public:
    explicit operator bool() const { return ptr_ != nullptr; }
    R& Take() { return *ptr_; }
    R* ptr_ = nullptr;
};
template <class R>
class PatchOutcome<R&&> {
public:
    explicit operator bool() const { return ptr_ != nullptr; }
    R&& Take() { return std::move(*ptr_); }
    R* ptr_ = nullptr;
};
template <>
class PatchOutcome<void> {
public:
    explicit operator bool() const { return ok_; }
    void Take() {}
    bool ok_ = false;
};

namespace detail {
// Pushes the slot's function; false (slot emptied) when its script is gone.
bool BeginPatchCall(PatchSlot& slot, lua_State*& L, int& top);
bool RunPatchCall(lua_State* L, int nargs, std::string* error);
void FailPatchCall(const PatchSlot& slot, lua_State* L, int top, const std::string& error);

template <class R>
void ReadPatchResult(lua_State* L, int at, PatchOutcome<R>& out) {
    if constexpr (std::is_void_v<R>) {
        out.ok_ = true;
    } else if constexpr (std::is_reference_v<R>) {
        using T = std::remove_cvref_t<R>;
        if constexpr (std::is_class_v<T>) {
            out.ptr_ = const_cast<T*>(Stack<T*>::Read(L, at));
            if (!out.ptr_) throw ScriptError("the script returned no object for a reference result");
        } else {
            throw ScriptError("a reference result cannot come from a script");
        }
    } else {
        out.value_.emplace(script::Read<R>(L, at));
    }
}

template <class A>
void CollectBack(lua_State* L, int& at, A& a, std::vector<std::function<void()>>& stores) {
    using D = typename A::Declared;
    if constexpr (kWritesBack<D>) stores.push_back(ReadBack<D>(L, at++, a.get()));
}
}  // namespace detail

// Calls the script function of a filled slot. Empty outcome when it failed: the failure is logged with
// the slot and traceback, and the caller runs its own body.
// Out of line and cold, so that nothing of the call weighs on the empty-slot path.
template <class R, class... A>
[[gnu::noinline, gnu::cold]] PatchOutcome<R> CallPatch(PatchSlot& slot, A... args) {
    PatchOutcome<R> out;
    lua_State* L = nullptr;
    int top = 0;
    if (!detail::BeginPatchCall(slot, L, top)) return out;
    std::string error;
    try {
        BorrowScope scope;
        (PushArg<typename A::Declared>(L, args.get()), ...);
        if (detail::RunPatchCall(L, static_cast<int>(sizeof...(A)), &error)) {
            int at = top + 1;
            if constexpr (!std::is_void_v<R>) detail::ReadPatchResult<R>(L, at++, out);
            std::vector<std::function<void()>> stores;
            (detail::CollectBack(L, at, args, stores), ...);
            lua_settop(L, top);
            for (auto& store : stores)
                if (store) store();
            if constexpr (std::is_void_v<R>) out.ok_ = true;
            return out;
        }
    } catch (const std::exception& e) {
        error = e.what();
    }
    out = PatchOutcome<R>{};
    detail::FailPatchCall(slot, L, top, error);
    return out;
}

// Runs `f` when the constructor body it sits in ends normally.
template <class F>
class AfterBody {
public:
    explicit AfterBody(F f) : f_(std::move(f)), exceptions_(std::uncaught_exceptions()) {}
    ~AfterBody() {
        if (std::uncaught_exceptions() == exceptions_) f_();
    }
    AfterBody(const AfterBody&) = delete;
    AfterBody& operator=(const AfterBody&) = delete;

private:
    F f_;
    int exceptions_;
};

}  // namespace engine::script

// ---- the macros ----
#define TAMBLE_PATCH_VANISH_
#define TAMBLE_PATCH_ESC_(...) TAMBLE_PATCH_ESC2_(__VA_ARGS__)
#define TAMBLE_PATCH_ESC2_(...) TAMBLE_PATCH_VAN##__VA_ARGS__
#define TAMBLE_PATCH_ISH_(...) TAMBLE_PATCH_ISH_ __VA_ARGS__
#define TAMBLE_PATCH_VANTAMBLE_PATCH_ISH_
// `(T)` and `T` both give T.
#define TAMBLE_PATCH_TYPE_(R) TAMBLE_PATCH_ESC_(TAMBLE_PATCH_ISH_ R)

#define TAMBLE_PATCH_A_(x) ::engine::script::MakePatchArg<decltype(x)>(x)
#define TAMBLE_PATCH_N_(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, \
                        _19, _20, N, ...)                                                             \
    N
#define TAMBLE_PATCH_COUNT_(...) \
    TAMBLE_PATCH_N_(__VA_ARGS__, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1)
#define TAMBLE_PATCH_CAT_(a, b) TAMBLE_PATCH_CAT2_(a, b)
#define TAMBLE_PATCH_CAT2_(a, b) a##b
#define TAMBLE_PATCH_E1_(x) TAMBLE_PATCH_A_(x)
#define TAMBLE_PATCH_E2_(x, ...) TAMBLE_PATCH_A_(x), TAMBLE_PATCH_E1_(__VA_ARGS__)
#define TAMBLE_PATCH_E3_(x, ...) TAMBLE_PATCH_A_(x), TAMBLE_PATCH_E2_(__VA_ARGS__)
#define TAMBLE_PATCH_E4_(x, ...) TAMBLE_PATCH_A_(x), TAMBLE_PATCH_E3_(__VA_ARGS__)
#define TAMBLE_PATCH_E5_(x, ...) TAMBLE_PATCH_A_(x), TAMBLE_PATCH_E4_(__VA_ARGS__)
#define TAMBLE_PATCH_E6_(x, ...) TAMBLE_PATCH_A_(x), TAMBLE_PATCH_E5_(__VA_ARGS__)
#define TAMBLE_PATCH_E7_(x, ...) TAMBLE_PATCH_A_(x), TAMBLE_PATCH_E6_(__VA_ARGS__)
#define TAMBLE_PATCH_E8_(x, ...) TAMBLE_PATCH_A_(x), TAMBLE_PATCH_E7_(__VA_ARGS__)
#define TAMBLE_PATCH_E9_(x, ...) TAMBLE_PATCH_A_(x), TAMBLE_PATCH_E8_(__VA_ARGS__)
#define TAMBLE_PATCH_E10_(x, ...) TAMBLE_PATCH_A_(x), TAMBLE_PATCH_E9_(__VA_ARGS__)
#define TAMBLE_PATCH_E11_(x, ...) TAMBLE_PATCH_A_(x), TAMBLE_PATCH_E10_(__VA_ARGS__)
#define TAMBLE_PATCH_E12_(x, ...) TAMBLE_PATCH_A_(x), TAMBLE_PATCH_E11_(__VA_ARGS__)
#define TAMBLE_PATCH_E13_(x, ...) TAMBLE_PATCH_A_(x), TAMBLE_PATCH_E12_(__VA_ARGS__)
#define TAMBLE_PATCH_E14_(x, ...) TAMBLE_PATCH_A_(x), TAMBLE_PATCH_E13_(__VA_ARGS__)
#define TAMBLE_PATCH_E15_(x, ...) TAMBLE_PATCH_A_(x), TAMBLE_PATCH_E14_(__VA_ARGS__)
#define TAMBLE_PATCH_E16_(x, ...) TAMBLE_PATCH_A_(x), TAMBLE_PATCH_E15_(__VA_ARGS__)
#define TAMBLE_PATCH_E17_(x, ...) TAMBLE_PATCH_A_(x), TAMBLE_PATCH_E16_(__VA_ARGS__)
#define TAMBLE_PATCH_E18_(x, ...) TAMBLE_PATCH_A_(x), TAMBLE_PATCH_E17_(__VA_ARGS__)
#define TAMBLE_PATCH_E19_(x, ...) TAMBLE_PATCH_A_(x), TAMBLE_PATCH_E18_(__VA_ARGS__)
#define TAMBLE_PATCH_E20_(x, ...) TAMBLE_PATCH_A_(x), TAMBLE_PATCH_E19_(__VA_ARGS__)
#define TAMBLE_PATCH_ARGS_(...) \
    TAMBLE_PATCH_CAT_(TAMBLE_PATCH_E, TAMBLE_PATCH_CAT_(TAMBLE_PATCH_COUNT_(__VA_ARGS__), _))(__VA_ARGS__)

// The slot as a load and a branch, for every target: the empty side falls through, the call stays out of
// line.
#define TAMBLE_PATCH_BRANCH_(R, NAME, ...)                                                                     \
    if (::engine::script::PatchSlotOf<NAME>.target.load(std::memory_order_relaxed) == nullptr) [[likely]] { \
    } else if (auto tamblePatched_ = ::engine::script::CallPatch<TAMBLE_PATCH_TYPE_(R)>(                       \
                   ::engine::script::PatchSlotOf<NAME> __VA_OPT__(, TAMBLE_PATCH_ARGS_(__VA_ARGS__))))      \
        return tamblePatched_.Take();                                                                          \
    static_assert(true)

// On x86-64 the empty-slot path of an operation is a five-byte no-op, not a load and a branch: an accessor
// the compiler inlines keeps its cost. Each no-op is listed with its slot and its cold call (in the section
// of the function, so a discarded inline copy takes its entry along); filling the slot rewrites the no-op
// into a jump to the cold call, emptying it writes the no-op back.
#define TAMBLE_PATCH_JUMP_(R, NAME, ...)                                                                  \
    do {                                                                                                  \
        __label__ tamblePatchCold_;                                                                       \
        asm goto("1: .byte 0x0f, 0x1f, 0x44, 0x00, 0x00\n\t"                                               \
                 ".pushsection tamble_patch_sites, \"aw?\"\n\t"                                            \
                 ".balign 8\n\t"                                                                          \
                 ".quad 1b, %l[tamblePatchCold_], %c0\n\t"                                                \
                 ".popsection"                                                                            \
                 :                                                                                        \
                 : "i"(&::engine::script::PatchSlotOf<NAME>)                                              \
                 :                                                                                        \
                 : tamblePatchCold_);                                                                     \
        break;                                                                                            \
    tamblePatchCold_:                                                                                     \
        [[unlikely]];                                                                                     \
        if (auto tamblePatched_ = ::engine::script::CallPatch<TAMBLE_PATCH_TYPE_(R)>(                      \
                ::engine::script::PatchSlotOf<NAME> __VA_OPT__(, TAMBLE_PATCH_ARGS_(__VA_ARGS__))))    \
            return tamblePatched_.Take();                                                                 \
    } while (0)

#if defined(__x86_64__) && !defined(TAMBLE_PATCH_PORTABLE)
#define TAMBLE_PATCH_JUMPS 1
#define TAMBLE_PATCH(R, NAME, ...) TAMBLE_PATCH_JUMP_(R, NAME __VA_OPT__(, __VA_ARGS__))
#else
#define TAMBLE_PATCH_JUMPS 0
#define TAMBLE_PATCH(R, NAME, ...) TAMBLE_PATCH_BRANCH_(R, NAME __VA_OPT__(, __VA_ARGS__))
#endif

#define TAMBLE_PATCH_CTOR(NAME, ...)                                                                     \
    ::engine::script::AfterBody tamblePatchAfter_([&]() {                                                \
        if (::engine::script::PatchSlotOf<NAME>.target.load(std::memory_order_relaxed)) [[unlikely]]     \
            (void)::engine::script::CallPatch<void>(                                                     \
                ::engine::script::PatchSlotOf<NAME> __VA_OPT__(, TAMBLE_PATCH_ARGS_(__VA_ARGS__))); \
    })

#define TAMBLE_PATCH_CO(NAME, ...)                                                                    \
    if (::engine::script::PatchSlotOf<NAME>.target.load(std::memory_order_relaxed)) [[unlikely]] {    \
        if (::engine::script::CallPatch<void>(                                                        \
                ::engine::script::PatchSlotOf<NAME> __VA_OPT__(, TAMBLE_PATCH_ARGS_(__VA_ARGS__)))) \
            co_return;                                                                                \
    }                                                                                                 \
    static_assert(true)
