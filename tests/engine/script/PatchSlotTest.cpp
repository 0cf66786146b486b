// Patch slots and the Lua binding behind them: what crosses into a script and back, what a failing
// script leaves behind, and what a script can reach at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/script/LuaState.h"
#include "engine/script/PatchSlot.h"
#include "tests/support/LogRule.h"

#ifdef TAMBLE_PATCH_PORTABLE
// Slots are filled by running Hotfix.Patch in a Lua state, then ordinary C++ calls show whether
// the script or the compiled body answered. Calc, Gauge and Made supply the operations, while
// Cell, Wallet and Counter stand for three ways data reaches a script: as a table, as a handle
// with registered members, and as an engine object with visited fields. The slot registry is
// shared by the whole process, whereas the fixture makes a Lua state per test, so teardown has to
// empty the registry as well as close the state.
static_assert(TAMBLE_PATCH_JUMPS == 0, "this build checks the portable form");
#endif

namespace {

using engine::LogLevel;
using engine::script::LuaState;
using engine::script::PatchRegistry;

// Fire and Ice lie 4 apart so that a script's k + 4 turns one into the other: 3 becomes 7. This
// shows that an enum reaches Lua as its number.
enum class Kind { None = 0, Fire = 3, Ice = 7 };

struct Cell {
    int32_t X = 0;
    int32_t Y = 0;
};
// Passes each member by name and by mutable reference, so one listing can serve both for writing a
// Cell out as a table and for filling one from a table. The names are the keys scripts use, as in
// c.X and {X = ..., Y = ...}.
template <class V>
void ScriptTable(Cell& c, V&& field) {
    field("X", c.X);
    field("Y", c.Y);
}

struct Wallet {
    int gold = 0;
    std::string owner;
};

class Counter : public engine::Component {
public:
    int hits = 0;
    std::string label = "plain";
    // The strings are the field names a script sees, so renaming one breaks c.hits or c.label in
    // the scripts below even if the C++ member keeps its name.
    void Visit(engine::FieldVisitor& v) override {
        v.Visit("hits", hits);
        v.Visit("label", label);
    }
};

// A small game-like class whose every operation has its slot.
class Calc {
public:
    int base = 10;
    int Add(int a, int b) {
        // The slot check stands before the body: a successful script call returns from here, while
        // an empty slot or a failed call falls through. With base 10, Add(1, 2) then gives 13.
        TAMBLE_PATCH(int, "Test.Calc.Add", this, a, b);
        return base + a + b;
    }
    int Add(int a) {
        // The slot name is the same as in the two-argument overload, so one script function serves
        // both. Here it receives no b, which Lua reads as nil.
        TAMBLE_PATCH(int, "Test.Calc.Add", this, a);
        return base + a;
    }
    float Half(float v) {
        TAMBLE_PATCH(float, "Test.Calc.Half", this, v);
        return v / 2;
    }
    static bool IsEven(int v) {
        // A static operation has no object to pass, so the script's first parameter is v and not
        // self.
        TAMBLE_PATCH(bool, "Test.Calc.IsEven", v);
        return v % 2 == 0;
    }
    std::string Greet(const std::string& who) {
        TAMBLE_PATCH(std::string, "Test.Calc.Greet", this, who);
        return "hello " + who;
    }
    Kind Pick(Kind k) {
        TAMBLE_PATCH(Kind, "Test.Calc.Pick", this, k);
        return k;
    }
    Cell Move(Cell c, glm::vec3 by) {
        TAMBLE_PATCH(Cell, "Test.Calc.Move", this, c, by);
        return Cell{c.X + static_cast<int>(by.x), c.Y + static_cast<int>(by.y)};
    }
    int8_t Small() {
        TAMBLE_PATCH(int8_t, "Test.Calc.Small", this);
        return 1;
    }
    // Before-hook style: the value comes back changed through the reference.
    bool Damage(int& amount, Kind& kind) {
        // Both references are passed as lvalues so the script can change them: its first result is
        // the bool, and the following ones go to amount and kind in that order.
        TAMBLE_PATCH(bool, "Test.Calc.Damage", this, amount, kind);
        amount -= 1;
        return true;
    }
    void Touch(int& amount) {
        // With a void result there is no return value to take first, so the script's first result
        // goes straight into amount.
        TAMBLE_PATCH(void, "Test.Calc.Touch", this, amount);
        amount = -1;
    }
    int Spend(const std::shared_ptr<Wallet>& wallet, int cost) {
        TAMBLE_PATCH(int, "Test.Calc.Spend", this, wallet, cost);
        wallet->gold -= cost;
        return wallet->gold;
    }
    int Count(Counter* counter) {
        TAMBLE_PATCH(int, "Test.Calc.Count", this, counter);
        return counter ? counter->hits : -1;
    }
    int Call(const std::function<int(int)>& f) {
        TAMBLE_PATCH(int, "Test.Calc.Call", this, f);
        return f(1);
    }
    std::function<int(int)> Make() {
        TAMBLE_PATCH(std::function<int(int)>, "Test.Calc.Make", this);
        return [](int v) { return v; };
    }
    int Sum(const std::vector<int>& values) {
        TAMBLE_PATCH(int, "Test.Calc.Sum", this, values);
        int s = 0;
        for (int v : values) s += v;
        return s;
    }
};

// An accessor inlined into every caller, even unoptimised: each copy has a slot site of its own.
struct Gauge {
    int hp = 7;
    [[gnu::always_inline]] inline int Hp() const {
        // The macro is expanded inside a forced-inline function, so ReadHp holds one copy of the
        // site and ReadHpTwice two. Filling the slot has to reach all three.
        TAMBLE_PATCH(int, "Test.Gauge.Hp", this);
        return hp;
    }
};
[[gnu::noinline]] int ReadHp(const Gauge& g) {
    return g.Hp();
}
// Each read lands in its own decimal digit, so a copy that missed a change shows up: with hp 7 and
// a patch answering 2, the result is 22, but 27 or 72 if only one site followed. Keeping it out of
// line also gives it an address whose memory rights can be looked up.
[[gnu::noinline]] int ReadHpTwice(const Gauge& g) {
    return g.Hp() * 10 + g.Hp();
}

class Made {
public:
    int value = 0;
    explicit Made(int v) : value(v) { TAMBLE_PATCH_CTOR("Test.Made.Made", this, v); }
};

void RegisterMembers() {
    // SetUp calls this before every test, but the static initialiser runs once per process, so the
    // Wallet members are not registered again.
    static const bool done = [] {
        engine::script::RecordMembers<Wallet>("Wallet").Add("gold", &Wallet::gold).Add("owner", &Wallet::owner);
        return true;
    }();
    (void)done;
}

class PatchSlotTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Instance().Reset();
        RegisterMembers();
        lua = std::make_unique<LuaState>();
        engine::script::InstallPatchApi(lua->L());
    }
    // The slots are emptied while the Lua state holding their functions is still open, and only
    // then is the state closed. Tests that have already reset lua can pass through here too, since
    // resetting an empty unique_ptr does nothing.
    void TearDown() override {
        PatchRegistry::ClearAll();
        lua.reset();
        engine::Engine::Instance().Reset();
    }
    // A failed ASSERT leaves only this helper, so the calling test carries on with its next line.
    // The chunk name "=test" makes Lua begin its error messages with "test", which the expected
    // log lines rely on.
    void Run(const std::string& code) {
        std::string error;
        ASSERT_TRUE(lua->Run(code, "=test", &error)) << error;
    }
    // Lua counts nil and false as false and everything else as true, so a global that was never
    // set reads as false, and a number reads as true even when it is 0.
    bool Global(const char* name) {
        lua_getglobal(lua->L(), name);
        const bool t = lua_toboolean(lua->L(), -1) != 0;
        lua_pop(lua->L(), 1);
        return t;
    }
    std::unique_ptr<LuaState> lua;
    Calc calc;
};

TEST_F(PatchSlotTest, AnEmptySlotRunsTheBodyAndAFilledOneReplacesIt) {
    EXPECT_EQ(calc.Add(1, 2), 13);
    // The script's answers differ from the body's: 4 * 3 is 12 where the body gives 17, and the
    // one-argument call uses 100 * 3 = 300 where the body gives 13.
    Run("Hotfix.Patch('Test.Calc.Add', function(self, a, b) return (b or 100) * a end)");
    EXPECT_EQ(calc.Add(3, 4), 12);
    // Overloads share the slot; the script sees how many arguments came.
    EXPECT_EQ(calc.Add(3), 300);
    Run("Hotfix.Patch('Test.Calc.Add', nil)");
    EXPECT_EQ(calc.Add(1, 2), 13);
}

TEST_F(PatchSlotTest, EveryInlinedCopyOfAnOperationFollowsItsSlot) {
    const Gauge g;
    EXPECT_EQ(ReadHp(g), 7);
    EXPECT_EQ(ReadHpTwice(g), 77);
    // The script answers -1 if self did not arrive, so the 2 expected below also proves that the
    // object was passed.
    Run("Hotfix.Patch('Test.Gauge.Hp', function(self) return self == nil and -1 or 2 end)");
    EXPECT_EQ(ReadHp(g), 2);
    EXPECT_EQ(ReadHpTwice(g), 22);
    Run("Hotfix.Patch('Test.Gauge.Hp', function() return 3 end)");
    EXPECT_EQ(ReadHpTwice(g), 33) << "a second fill replaces the first";
    Run("Hotfix.Patch('Test.Gauge.Hp', nil)");
    EXPECT_EQ(ReadHp(g), 7);
    EXPECT_EQ(ReadHpTwice(g), 77);
    // A reset of the process's state empties the slot in every copy as well.
    Run("Hotfix.Patch('Test.Gauge.Hp', function() return 4 end)");
    EXPECT_EQ(ReadHpTwice(g), 44);
    PatchRegistry::ClearAll();
    EXPECT_EQ(ReadHp(g), 7);
    EXPECT_EQ(ReadHpTwice(g), 77);
}

// The access rights of the mapping that holds `at`, as /proc lists them ("r-xp").
std::string RightsAt(const void* at) {
    std::ifstream maps("/proc/self/maps");
    const auto a = reinterpret_cast<uintptr_t>(at);
    for (std::string line; std::getline(maps, line);) {
        std::istringstream in(line);
        uintptr_t begin = 0, end = 0;
        char dash = 0;
        std::string rights;
        in >> std::hex >> begin >> dash >> end >> rights;
        // The end address of a mapping is exclusive, so an address equal to it belongs to the next
        // one.
        if (a >= begin && a < end) return rights;
    }
    // An address in no mapping, or an unreadable list, gives an empty string, which fails the
    // "r-xp" comparison instead of passing unnoticed.
    return "";
}

TEST_F(PatchSlotTest, CodeIsNeverLeftWritable) {
    const auto* code = reinterpret_cast<const void*>(&ReadHpTwice);
    const Gauge g;
    // The rights are checked after filling and again after emptying, because either change could
    // leave the mapping writable.
    for (const char* fill :
         {"Hotfix.Patch('Test.Gauge.Hp', function() return 5 end)", "Hotfix.Patch('Test.Gauge.Hp', nil)"}) {
        Run(fill);
        EXPECT_EQ(RightsAt(code), "r-xp") << fill;
    }
    EXPECT_EQ(ReadHpTwice(g), 77);
}

TEST_F(PatchSlotTest, ValuesCrossBothWays) {
    Run(R"(
        Hotfix.Patch('Test.Calc.Half', function(self, v) return v * 3 end)
        Hotfix.Patch('Test.Calc.IsEven', function(v) return v == 7 end)
        Hotfix.Patch('Test.Calc.Greet', function(self, who) return 'hi ' .. who end)
        Hotfix.Patch('Test.Calc.Pick', function(self, k) return k + 4 end)
        Hotfix.Patch('Test.Calc.Move', function(self, c, by) return {X = c.X * 10, Y = by.z} end)
        Hotfix.Patch('Test.Calc.Sum', function(self, values) return #values * 100 + values[2] end)
        Hotfix.Patch('Test.Calc.Damage', function(self, amount, kind) return false, amount * 2, kind + 4 end)
        Hotfix.Patch('Test.Calc.Touch', function(self, amount) return amount + 5 end)
    )");
    EXPECT_FLOAT_EQ(calc.Half(1.5f), 4.5f);
    EXPECT_TRUE(Calc::IsEven(7));
    EXPECT_FALSE(Calc::IsEven(8));
    EXPECT_EQ(calc.Greet("ann"), "hi ann");
    EXPECT_EQ(calc.Pick(Kind::Fire), Kind::Ice);
    // The script multiplies X, 2 * 10 = 20, and takes Y from by.z, 9. The body would give 3 and 4,
    // so neither number can come from it.
    const Cell moved = calc.Move(Cell{2, 3}, glm::vec3(1, 1, 9));
    EXPECT_EQ(moved.X, 20);
    EXPECT_EQ(moved.Y, 9);
    // Three values give 3 * 100, and values[2] adds 5, the second element: the vector arrives as a
    // Lua sequence counted from 1.
    EXPECT_EQ(calc.Sum({4, 5, 6}), 305);
    int amount = 3;
    Kind kind = Kind::Fire;
    EXPECT_FALSE(calc.Damage(amount, kind));
    EXPECT_EQ(amount, 6);
    EXPECT_EQ(kind, Kind::Ice);
    int touched = 1;
    calc.Touch(touched);
    EXPECT_EQ(touched, 6);
}

TEST_F(PatchSlotTest, AReferenceTheScriptLeavesOutKeepsItsValue) {
    // An explicit nil stands in amount's place and nothing at all in kind's; both must count as
    // left out. The body would have lowered amount to 2, so the 3 below shows it did not run.
    Run("Hotfix.Patch('Test.Calc.Damage', function(self, amount, kind) return true, nil end)");
    int amount = 3;
    Kind kind = Kind::Fire;
    EXPECT_TRUE(calc.Damage(amount, kind));
    EXPECT_EQ(amount, 3);
    EXPECT_EQ(kind, Kind::Fire);
}

// A failing script never changes the result: the body runs and one error line names the slot.
TEST_F(PatchSlotTest, AFailedPatchedCallRunsTheBodyAndLogsTheSlotAndTraceback) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected1(engine::LogLevel::Error,
                                           "Patch Test.Calc.Add failed, the operation runs unpatched: test");
    const testsupport::ExpectLog expected2(
        engine::LogLevel::Error,
        "Patch Test.Calc.Add failed, the operation runs unpatched: expected an integer, got string");
    const testsupport::ExpectLog expected3(
        engine::LogLevel::Error, "Patch Test.Calc.Add failed, the operation runs unpatched: number");
    const testsupport::ExpectLog expected4(
        engine::LogLevel::Error, "Patch Test.Calc.Add failed, the operation runs unpatched: integer");
    const testsupport::ExpectLog expected5(
        engine::LogLevel::Error,
        "Patch Test.Calc.Add failed, the operation runs unpatched: expected an integer, got no value");
    struct Case {
        const char* script;
        const char* logged;
    };
    // Each script fails in a different way: by raising, by a wrong type, by a fraction, by size,
    // by returning nothing, and by indexing nil. In Lua 2^40 is a float with a whole value, so it
    // passes the integer check and fails only because it does not fit an int.
    const Case cases[] = {
        {"function(self, a, b) error('boom') end", "boom"},
        {"function(self, a, b) return 'text' end", "expected an integer"},
        {"function(self, a, b) return 2.5 end", "not an integer"},
        {"function(self, a, b) return 2^40 end", "out of range"},
        {"function(self, a, b) end", "expected an integer, got no value"},
        {"function(self, a, b) return self.nothing.deeper end", "attempt to index"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Run(std::string("Hotfix.Patch('Test.Calc.Add', ") + c.script + ")");
        // The capture starts after the slot is filled and ends with the loop pass, so the count of
        // one covers this case's Add call alone.
        engine::Log::Capture cap;
        EXPECT_EQ(calc.Add(1, 2), 13);
        EXPECT_EQ(cap.Count(LogLevel::Error), 1);
        EXPECT_TRUE(cap.Contains(LogLevel::Error, "Test.Calc.Add"));
        EXPECT_TRUE(cap.Contains(LogLevel::Error, c.logged));
        // A failed call must leave the Lua stack as it found it, or repeated failures would pile
        // up values there.
        EXPECT_EQ(lua_gettop(lua->L()), 0);
    }
    Run("Hotfix.Patch('Test.Calc.Add', function() error('deep') end)");
    engine::Log::Capture cap;
    calc.Add(1, 2);
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "stack traceback"));
}

TEST_F(PatchSlotTest, ANarrowResultIsRangeChecked) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected1(
        engine::LogLevel::Error, "Patch Test.Calc.Small failed, the operation runs unpatched: integer");
    const testsupport::ExpectLog expected2(
        engine::LogLevel::Error, "Patch Test.Calc.Half failed, the operation runs unpatched: number");
    // An int8_t holds -128 to 127, so 300 is refused and the body's 1 comes back, while -128, the
    // lowest value that fits, is accepted.
    Run("Hotfix.Patch('Test.Calc.Small', function() return 300 end)");
    EXPECT_EQ(calc.Small(), 1);
    Run("Hotfix.Patch('Test.Calc.Small', function() return -128 end)");
    EXPECT_EQ(calc.Small(), -128);
    // 1e300 is a valid Lua number but far beyond the largest float, so the body answers with 3 /
    // 2.
    Run("Hotfix.Patch('Test.Calc.Half', function() return 1e300 end)");
    EXPECT_FLOAT_EQ(calc.Half(3.f), 1.5f);
}

TEST_F(PatchSlotTest, RecordsAreWeakHandlesWithRegisteredMembers) {
    Run(R"(
        Hotfix.Patch('Test.Calc.Spend', function(self, wallet, cost)
            kept = wallet
            wallet.gold = wallet.gold - cost * 2
            wallet.owner = 'script'
            return wallet.gold
        end)
    )");
    auto wallet = std::make_shared<Wallet>();
    wallet->gold = 50;
    // The script takes twice the cost, 50 - 10 = 40; the body would have left 45.
    EXPECT_EQ(calc.Spend(wallet, 5), 40);
    EXPECT_EQ(wallet->owner, "script");
    // The script's copy of the handle does not keep the record alive.
    std::weak_ptr<Wallet> gone = wallet;
    wallet.reset();
    EXPECT_TRUE(gone.expired());
    // Reading a member through a handle whose record is gone gives nil and raises nothing; an
    // error would make Run itself fail.
    Run("ok = (kept.gold == nil)");
    EXPECT_TRUE(Global("ok"));
}

TEST_F(PatchSlotTest, SelfWithoutAnOwnerIsBorrowedForTheCallOnly) {
    Run(R"(
        Hotfix.Patch('Test.Calc.Half', function(self, v) stored = self return v end)
        Hotfix.Patch('Test.Calc.Greet', function(self, who) return tostring(stored == self) end)
    )");
    // Both calls pass the same calc, so the "false" below comes from the stored handle having
    // ended with this call, not from a different object.
    calc.Half(1.f);
    EXPECT_EQ(calc.Greet("x"), "false");  // the stored handle no longer names anything
}

TEST_F(PatchSlotTest, EngineObjectsExposeTheirVisitedFields) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error,
                                          "Patch Test.Calc.Count failed, the operation runs unpatched: test");
    auto* go = engine::GameObject::Create("counter");
    auto* counter = go->AddComponent<Counter>();
    counter->hits = 4;
    Run(R"(
        Hotfix.Patch('Test.Calc.Count', function(self, c)
            held = c
            c.hits = c.hits + 10
            c.label = c.name .. '!'
            return c.hits
        end)
    )");
    // The script adds 10 to the 4 hits. It also reads c.name, which Counter does not visit: the
    // value is the game object's name, hence the label "counter!".
    EXPECT_EQ(calc.Count(counter), 14);
    EXPECT_EQ(counter->hits, 14);
    EXPECT_EQ(counter->label, "counter!");
    // Unknown fields and wrong kinds are refused; the body runs instead.
    Run("Hotfix.Patch('Test.Calc.Count', function(self, c) c.nothing = 1 return 0 end)");
    // Both bad scripts would return 0 if they got past the assignment. The 14 is the body reading
    // hits, which the refused write left unchanged.
    EXPECT_EQ(calc.Count(counter), 14);
    Run("Hotfix.Patch('Test.Calc.Count', function(self, c) c.hits = 'x' return 0 end)");
    EXPECT_EQ(calc.Count(counter), 14);
    engine::DestroyImmediate(go);
    Run("ok = (held.hits == nil)");
    EXPECT_TRUE(Global("ok"));
}

TEST_F(PatchSlotTest, DelegatesCrossAsFunctions) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error,
                                          "Script function failed: its script is closed");
    Run(R"(
        Hotfix.Patch('Test.Calc.Call', function(self, f) return f(20) + 1 end)
        Hotfix.Patch('Test.Calc.Make', function(self) return function(v) return v * 7 end end)
    )");
    // The script calls the C++ lambda with 20 and adds 1, giving 41; the body would call it with 1
    // and give 2.
    EXPECT_EQ(calc.Call([](int v) { return v * 2; }), 41);
    std::function<int(int)> made = calc.Make();
    ASSERT_TRUE(made);
    EXPECT_EQ(made(3), 21);
    // A script function that outlives its script answers the default and says so.
    lua.reset();
    engine::Log::Capture cap;
    EXPECT_EQ(made(3), 0);
    EXPECT_EQ(cap.Count(LogLevel::Error), 1);
}

TEST_F(PatchSlotTest, AConstructorSlotRunsAfterTheBody) {
    Run("Hotfix.Patch('Test.Made.Made', function(self, v) seen = v end)");
    Made m(5);
    EXPECT_EQ(m.value, 5);
    // The number is read from the stack directly because Global only tells true from false.
    lua_getglobal(lua->L(), "seen");
    EXPECT_EQ(lua_tointeger(lua->L(), -1), 5);
    lua_pop(lua->L(), 1);
}

TEST_F(PatchSlotTest, ClosingTheScriptEmptiesItsSlots) {
    Run("Hotfix.Patch('Test.Calc.Add', function() return 0 end)");
    EXPECT_EQ(calc.Add(1, 2), 0);
    lua.reset();
    EXPECT_EQ(calc.Add(1, 2), 13);
    // The count covers the whole registry, so it also depends on earlier tests having emptied
    // their slots in TearDown.
    EXPECT_EQ(PatchRegistry::FilledCount(), 0);
}

TEST_F(PatchSlotTest, UnknownSlotsAreRefusedWithAWarning) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Warn,
                                          "Hotfix.Patch: no operation has the slot Test.Calc.Nothing");
    engine::Log::Capture cap;
    Run("known = Hotfix.Patch('Test.Calc.Nothing', function() end)");
    EXPECT_FALSE(Global("known"));
    EXPECT_TRUE(cap.Contains(LogLevel::Warn, "Test.Calc.Nothing"));
    // Not a function: an error raised in the script, not a crash.
    std::string error;
    // This calls the state directly because the fixture's Run would treat the expected script
    // error as a test failure.
    EXPECT_FALSE(lua->Run("Hotfix.Patch('Test.Calc.Add', 5)", "=test", &error));
    EXPECT_NE(error.find("a function or nil"), std::string::npos);
}

TEST_F(PatchSlotTest, TheStateOffersNoFilesNorTheSystem) {
    // Lua's require finds modules that are not yet loaded through package.searchers, so with that
    // list empty it must raise. The pcall turns the error into false, the only result found keeps.
    Run(R"(
        ok = io == nil and os == nil and debug == nil and dofile == nil and loadfile == nil
             and package.loadlib == nil and #package.searchers == 0
        found = pcall(require, 'anything')
    )");
    EXPECT_TRUE(Global("ok"));
    EXPECT_FALSE(Global("found"));
    // Precompiled chunks are refused.
    std::string error;
    // The escape byte followed by "Lua" is the signature that opens a precompiled chunk, so these
    // four bytes are enough to have the text taken for one.
    EXPECT_FALSE(lua->Run("\x1bLua", "=bin", &error));
}

}  // namespace
