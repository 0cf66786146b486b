// The hot-patch loader: only a script signed with the packaged key runs, it reaches nothing but itself,
// its environment is collected every 100th frame, and a failing patch never changes a result.
#include <gtest/gtest.h>

#include "app/Game.h"
#include "app/HotfixUtil.h"
#include "app/LuaPatchMgr.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "engine/script/PatchSlot.h"
#include "engine/script/Signature.h"
#include "framework/assets/ABMgr.h"
#include "tests/support/LogRule.h"

namespace {

using engine::LogLevel;
using Tamble::LuaPatchMgr;

// The private half signs scripts in Sign, and the hex form of the public half is what the manager
// checks them against.
struct Keys {
    std::string pem, publicHex;
};

// The pair is made once per process by a function-local static, so a script signed in one place
// verifies against the key set in SetUp. EXPECT is used because the lambda returns a value, and
// the ASSERT macros need a void function.
const Keys& TestKeys() {
    static const Keys keys = [] {
        Keys k;
        std::string error;
        EXPECT_TRUE(engine::script::GenerateEd25519(k.pem, &error)) << error;
        EXPECT_TRUE(engine::script::PublicKeyHex(k.pem, k.publicHex, &error)) << error;
        return k;
    }();
    return keys;
}

// The signature asset as the bundler writes it: for this build's version and patch number `patch`.
std::string Sign(const std::string& script, const std::string& pem = TestKeys().pem, std::int64_t patch = 1,
                 std::string app = framework::ABMgr::ApplicationVersion()) {
    std::string signature, error;
    // The version and patch number go in beside the script, so the signature asset depends on all
    // three. A failure here is recorded without stopping the test.
    EXPECT_TRUE(engine::script::SignScript(pem, {std::move(app), patch}, script, signature, &error)) << error;
    return signature;
}

// A patched operation of the game that needs no run: with no record it answers false.
constexpr const char* kPatchBounds = R"(
    Hotfix.Patch('Tamble.Game.CheckBounds', function(pos) return pos.X == 3 and pos.Y == 4 end)
    print('patched')
)";

// Drives the manager without any download: Load fills the two static strings that hold the script
// and its signature, then calls the step that checks and runs them. Per-frame work happens only
// inside Frames, so a test decides exactly when it takes place.
class LuaPatchMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Instance().Reset();
        // An accepted script leaves its patch number in the preferences. Without this deletion, a
        // test that stored 7 would make later scripts, signed with the default number 1, look
        // outdated and be refused.
        engine::Prefs::DeleteKey(LuaPatchMgr::kPatchNumberKey);
        // The game object owns the component. The fixture keeps a plain pointer, which dangles
        // once a test destroys that object.
        mgr = engine::GameObject::Create("LuaPatchMgr")->AddComponent<LuaPatchMgr>();
        mgr->m_PublicKey = TestKeys().publicHex;
    }
    void TearDown() override { engine::Engine::Instance().Reset(); }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Instance().RunFrame();
    }
    // Both strings must be set before AfterLoadHotFix, which reads them at once: callers inspect
    // luaEnv and the log directly afterwards. A test that loads again after a successful load
    // resets luaEnv first.
    void Load(const std::string& script, const std::string& signature) {
        LuaPatchMgr::hotfixs = script;
        LuaPatchMgr::hotfixSignature = signature;
        mgr->AfterLoadHotFix();
    }
    LuaPatchMgr* mgr = nullptr;
};

TEST_F(LuaPatchMgrTest, ASignedScriptPatchesAnOperation) {
    // The unpatched answer has to be false, otherwise a true result after loading would prove
    // nothing about the patch.
    ASSERT_FALSE(Tamble::Game::CheckBounds(Tamble::Vec(3, 4)));
    engine::Log::Capture cap;
    Load(kPatchBounds, Sign(kPatchBounds));
    ASSERT_NE(mgr->luaEnv, nullptr);
    EXPECT_TRUE(cap.Contains(LogLevel::Info, "patched"));
    EXPECT_TRUE(Tamble::Game::CheckBounds(Tamble::Vec(3, 4)));
    // The swapped coordinates show that the patch really receives the position and tells X from Y,
    // rather than answering true for everything.
    EXPECT_FALSE(Tamble::Game::CheckBounds(Tamble::Vec(4, 3)));
    // Destroying the manager closes the state and empties every slot.
    engine::DestroyImmediate(mgr->gameObject());
    // From here on mgr points to a destroyed component, so only the registry and the game
    // operation are asked.
    EXPECT_EQ(engine::script::PatchRegistry::FilledCount(), 0);
    EXPECT_FALSE(Tamble::Game::CheckBounds(Tamble::Vec(3, 4)));
}

// The cases share one manager. None of them may leave an environment behind, so no reset is needed
// between them.
TEST_F(LuaPatchMgrTest, AScriptWithoutAValidSignatureIsRefusedWithOneLine) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected1(
        engine::LogLevel::Error,
        "Hot-patch script GameHotfix.lua refused: the signature asset is not 64 signature bytes and a stamp");
    const testsupport::ExpectLog expected4(
        engine::LogLevel::Error, "Hot-patch script GameHotfix.lua refused: it was signed for version");
    const testsupport::ExpectLog expected2(
        engine::LogLevel::Error, "Hot-patch script GameHotfix.lua refused: the signature does not match");
    const testsupport::ExpectLog expected3(engine::LogLevel::Error,
                                           "Hot-patch script GameHotfix.lua refused: the public key is not");
    std::string otherPem, error;
    ASSERT_TRUE(engine::script::GenerateEd25519(otherPem, &error));
    std::string altered = kPatchBounds;
    // The text ends in a quote, a bracket and a newline, so the third byte from the end is the
    // closing quote of 'patched'. A single changed byte has to be enough for refusal.
    altered[altered.size() - 3] = 'X';
    struct Case {
        const char* what;
        std::string script, signature, key;
    };
    // Each case spoils one input and keeps the others valid, so the refusal can come only from the
    // named cause. Signatures of 0, 63 and 64 bytes all fall short of the required 64 bytes plus a
    // stamp.
    const Case cases[] = {
        {"no signature", kPatchBounds, "", TestKeys().publicHex},
        {"altered script", altered, Sign(kPatchBounds), TestKeys().publicHex},
        {"another key", kPatchBounds, Sign(kPatchBounds, otherPem), TestKeys().publicHex},
        {"truncated signature", kPatchBounds, Sign(kPatchBounds).substr(0, 63), TestKeys().publicHex},
        {"no key in the settings", kPatchBounds, Sign(kPatchBounds), ""},
        {"a key that is not hex", kPatchBounds, Sign(kPatchBounds), std::string(64, 'z')},
        // The version and patch number are signed too: neither can be changed beside the script.
        {"signed for another version", kPatchBounds, Sign(kPatchBounds, TestKeys().pem, 1, "0.9.0"),
         TestKeys().publicHex},
        {"the stamp changed after signing", kPatchBounds,
         [] {
             // Only the last two bytes are overwritten, with '7' and a newline. The length stays
             // the same and the 64 signature bytes at the front are untouched, so the change lies
             // in the stamp alone.
             std::string s = Sign(kPatchBounds, TestKeys().pem, 1);
             s.back() = '\n';
             s[s.size() - 2] = '7';
             return s;
         }(),
         TestKeys().publicHex},
        {"a bare signature without its stamp", kPatchBounds, Sign(kPatchBounds).substr(0, 64),
         TestKeys().publicHex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The key is set anew for each case, because an earlier case may have left an empty or
        // malformed one.
        mgr->m_PublicKey = c.key;
        engine::Log::Capture cap;
        Load(c.script, c.signature);
        EXPECT_EQ(mgr->luaEnv, nullptr);
        // Counts lines of every level, so it also proves that the script's own print('patched')
        // never ran.
        EXPECT_EQ(cap.lines().size(), 1u);
        EXPECT_EQ(cap.Count(LogLevel::Error), 1);
        EXPECT_TRUE(cap.Contains(LogLevel::Error, "GameHotfix.lua refused"));
        EXPECT_FALSE(Tamble::Game::CheckBounds(Tamble::Vec(3, 4)));
    }
}

// With no script there is nothing to verify, so the missing signature is not reported. The same
// empty signature beside a real script is an error in the refusal cases above.
TEST_F(LuaPatchMgrTest, AnEmptyScriptCreatesNoEnvironment) {
    engine::Log::Capture cap;
    Load("", "");
    EXPECT_EQ(mgr->luaEnv, nullptr);
    EXPECT_TRUE(cap.lines().empty());
    // Collection falls on multiples of 100, so any 100 consecutive frames include one where it is
    // due while luaEnv is null.
    Frames(100);  // and the per-frame step has nothing to do
    EXPECT_EQ(mgr->luaEnv, nullptr);
}

TEST_F(LuaPatchMgrTest, RequireFindsOnlyTheScriptItself) {
    // pcall turns the failing require into a false value, so the script can report it and go on.
    // The package table itself must exist, or reading package.loadlib would raise an error and
    // break the zero error count.
    const std::string script = R"(
        local ok, err = pcall(require, 'other')
        print('other: ' .. tostring(ok))
        print('sandbox: ' .. tostring(io == nil and os == nil and dofile == nil and loadfile == nil
                                      and package.loadlib == nil))
    )";
    engine::Log::Capture cap;
    Load(script, Sign(script));
    EXPECT_TRUE(cap.Contains(LogLevel::Info, "other: false"));
    EXPECT_TRUE(cap.Contains(LogLevel::Info, "sandbox: true"));
    EXPECT_EQ(cap.Count(LogLevel::Error), 0);
}

TEST_F(LuaPatchMgrTest, AFailingScriptIsLoggedOnceAndKeepsWhatItPatched) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error, "LuaState exception : GameHotfix.lua");
    // The error comes after the patch is registered, and kPatchBounds ends in a newline, so the
    // added statement starts on its own line.
    const std::string script = kPatchBounds + std::string("error('half way')\n");
    engine::Log::Capture cap;
    Load(script, Sign(script));
    // One error in total means that the prefix, the message and the traceback checked below all
    // sit in the same log entry.
    EXPECT_EQ(cap.Count(LogLevel::Error), 1);
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "LuaState exception : "));
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "half way"));
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "stack traceback"));
    // A script error is not a reason to close the environment: the slot filled before the error
    // still answers. Passing a bound is treated differently and empties the slots.
    EXPECT_TRUE(Tamble::Game::CheckBounds(Tamble::Vec(3, 4)));
}

TEST_F(LuaPatchMgrTest, AnErrorInsideAPatchedCallKeepsTheOriginalResult) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(
        engine::LogLevel::Error,
        "Patch Tamble.Game.CheckBounds failed, the operation runs unpatched: GameHotfix.lua");
    const std::string script = R"(
        Hotfix.Patch('Tamble.Game.CheckBounds', function(pos) return pos.nothing.more end)
    )";
    // The script loads without error because the faulty expression is inside the function body,
    // which runs only when CheckBounds is called.
    Load(script, Sign(script));
    engine::Log::Capture cap;
    // Three calls give three error lines, so a failed call does not remove the patch: each call
    // tries it again, then falls back to the operation's own false.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Tamble::Game::CheckBounds(Tamble::Vec(3, 4)));
    EXPECT_EQ(cap.Count(LogLevel::Error), 3);
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "Tamble.Game.CheckBounds"));
    Frames(5);  // the game goes on
}

TEST_F(LuaPatchMgrTest, TheFullCollectionRunsEveryHundredthFrame) {
    // Any script that is not empty will do, since it only has to bring an environment into being.
    const std::string script = "garbage = {}";
    Load(script, Sign(script));
    ASSERT_NE(mgr->luaEnv, nullptr);
    std::vector<int64_t> collected;
    // The baseline is taken after loading, so collections that loading may have caused are not
    // counted as periodic ones.
    int seen = mgr->luaEnv->fullCollections();
    // Frames advance one at a time so that a changed counter can be tied to one frame number.
    // Running on to 350 also shows that nothing is collected in the 50 frames after 300.
    while (engine::Time::frameCount() < 350) {
        Frames(1);
        if (mgr->luaEnv->fullCollections() != seen) {
            seen = mgr->luaEnv->fullCollections();
            collected.push_back(engine::Time::frameCount());
        }
    }
    EXPECT_EQ(collected, (std::vector<int64_t>{100, 200, 300}));
}

TEST_F(LuaPatchMgrTest, HotfixUtilAnswersTheScript) {
    // The script prints each answer, and the captured log carries the values back to the C++ side
    // for comparison.
    const std::string script = R"(
        print('platform ' .. HotfixUtil.Platform())
        print('china ' .. tostring(HotfixUtil.IsChinaVersion()))
        print('null ' .. tostring(HotfixUtil.IsNull(nil)) .. ' ' .. tostring(HotfixUtil.IsNull(5)))
        print('version ' .. HotfixUtil.LogicVersion())
    )";
    engine::Log::Capture cap;
    Load(script, Sign(script));
    EXPECT_TRUE(cap.Contains(LogLevel::Info, "platform Android"));
    EXPECT_TRUE(cap.Contains(LogLevel::Info, "china false"));
    // A Lua nil counts as null, while a plain number such as 5 does not, even though it is no
    // engine object.
    EXPECT_TRUE(cap.Contains(LogLevel::Info, "null true false"));
    EXPECT_TRUE(cap.Contains(LogLevel::Info, "version " + framework::ABMgr::ApplicationVersion()));
    auto* go = engine::GameObject::Create("gone");
    EXPECT_FALSE(Tamble::HotfixUtil::IsNull(go));
    engine::DestroyImmediate(go);
    // The pointer go is dead after the destruction, so the null case is checked with a real
    // nullptr instead.
    EXPECT_TRUE(Tamble::HotfixUtil::IsNull(nullptr));
}

TEST_F(LuaPatchMgrTest, APatchNumberLowerThanTheLastAcceptedIsRefused) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error,
                                          "Hot-patch script GameHotfix.lua refused: its patch number");
    // The steps build on each other, because each accepted number becomes the minimum for the
    // next: after 3, the numbers 2 and 0 are refused and leave 3 stored, then 7 replaces it.
    struct Step {
        std::int64_t patch;
        bool runs;
        int storedAfter;
    };
    // Equal numbers run again (every boot loads the same script); a lower one is an old script.
    const Step steps[] = {{3, true, 3}, {3, true, 3}, {2, false, 3}, {0, false, 3}, {7, true, 7}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.patch);
        // Drops the environment of the previous accepted step. Otherwise a refused step could
        // still find luaEnv set and seem to have run.
        mgr->luaEnv.reset();
        engine::Log::Capture cap;
        Load(kPatchBounds, Sign(kPatchBounds, TestKeys().pem, step.patch));
        EXPECT_EQ(mgr->luaEnv != nullptr, step.runs);
        EXPECT_EQ(cap.Count(LogLevel::Error), step.runs ? 0 : 1);
        // The 3 can be fixed text because both refused steps come after 3 was accepted and before
        // 7.
        if (!step.runs) EXPECT_TRUE(cap.Contains(LogLevel::Error, "lower than the last accepted 3"));
        EXPECT_EQ(engine::Prefs::GetInt(LuaPatchMgr::kPatchNumberKey), step.storedAfter);
    }
    // The number is in the stored preferences, not only in memory.
    engine::Prefs::Reload();
    EXPECT_EQ(engine::Prefs::GetInt(LuaPatchMgr::kPatchNumberKey), 7);
}

TEST_F(LuaPatchMgrTest, TheScriptCannotMakeOrLoadBytecode) {
    // The raw literal passes the backslash escapes on to Lua, which turns \27 into the escape
    // character that opens a precompiled chunk. Lua's load reports a refusal by returning nil and
    // a message, so the script compares with nil and needs no pcall. The second dump check goes
    // through a string value, which reaches the library by its metatable.
    const std::string script = R"(
        print('dump ' .. tostring(string.dump == nil) .. ' ' .. tostring(('').dump == nil))
        local f, err = load('\27Lua\84\0\25\147\13\10\26\10\4\8\8', 'x', 'b')
        print('binary ' .. tostring(f == nil) .. ' ' .. tostring(err))
        f = load('\27Lua garbage')
        print('binary by default ' .. tostring(f == nil))
        print('text ' .. tostring(load('return 1 + 1')()))
        local env = {x = 5}
        print('env ' .. tostring(load('return x', 'y', 't', env)()))
        print('reader ' .. tostring(load(function() return nil end) ~= nil))
    )";
    engine::Log::Capture cap;
    Load(script, Sign(script));
    // The refused chunks are ordinary return values for the script, so none of them may appear as
    // an error in the log.
    EXPECT_EQ(cap.Count(LogLevel::Error), 0);
    EXPECT_TRUE(cap.Contains(LogLevel::Info, "dump true true"));
    EXPECT_TRUE(cap.Contains(LogLevel::Info, "binary true"));
    EXPECT_TRUE(cap.Contains(LogLevel::Info, "binary by default true"));
    EXPECT_TRUE(cap.Contains(LogLevel::Info, "text 2"));
    // The restricted load must still honour its environment argument: x is 5 only in the table
    // passed in.
    EXPECT_TRUE(cap.Contains(LogLevel::Info, "env 5"));
    // A reader that returns nil at once describes an empty chunk, which is valid text, so load has
    // to return a function.
    EXPECT_TRUE(cap.Contains(LogLevel::Info, "reader true"));
}

TEST_F(LuaPatchMgrTest, AScriptPastABoundAtLoadIsUnloadedWithOneLine) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected1(engine::LogLevel::Error,
                                           "the script passed its instruction bound");
    const testsupport::ExpectLog expected2(engine::LogLevel::Error, "the script passed its memory bound");
    struct Case {
        const char* what;
        std::string script;
        const char* bound;
    };
    // The pcall variants show that a script cannot catch the bound and carry on. Lua keeps debug
    // hooks per coroutine, so the loop inside a coroutine needs its own case. The memory cases
    // append the index to 4096 characters, which makes every string distinct, and store it in t so
    // that the collector cannot free it.
    const Case cases[] = {
        {"an endless loop", "while true do end", "instruction"},
        {"an endless loop that catches its errors",
         "while true do pcall(function() while true do end end) end", "instruction"},
        {"an endless loop in a coroutine",
         "coroutine.wrap(function() while true do pcall(function() while true do end end) end end)()",
         "instruction"},
        {"a memory bomb", "local t = {} for i = 1, 1e9 do t[i] = string.rep('x', 4096) .. i end", "memory"},
        {"a memory bomb that catches its errors",
         "local t = {} while true do pcall(function() for i = 1, 1e9 do t[#t + 1] = string.rep('y', 4096) .. "
         "i end end) end",
         "memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mgr->luaEnv.reset();
        // The patch comes first, so a filled slot exists by the time the bound is passed and the
        // unloading has something to undo.
        const std::string script = kPatchBounds + c.script;
        engine::Log::Capture cap;
        Load(script, Sign(script));
        EXPECT_EQ(mgr->luaEnv, nullptr);
        // Even the scripts that catch errors in a loop produce one line in total, not one for each
        // caught error.
        EXPECT_EQ(cap.Count(LogLevel::Error), 1);
        EXPECT_TRUE(cap.Contains(LogLevel::Error, "GameHotfix.lua unloaded"));
        EXPECT_TRUE(cap.Contains(LogLevel::Error, std::string(c.bound) + " bound"));
        // What it patched before the bound is gone with it.
        EXPECT_EQ(engine::script::PatchRegistry::FilledCount(), 0);
        EXPECT_FALSE(Tamble::Game::CheckBounds(Tamble::Vec(3, 4)));
    }
}

TEST_F(LuaPatchMgrTest, ABoundInsideAPatchedCallUnloadsTheScriptOnTheNextFrame) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error, "the script passed its instruction bound");
    // The endless loop is reached only for X equal to 9, so loading stays within the bound and an
    // ordinary call still shows the patch at work.
    const std::string script = R"(
        Hotfix.Patch('Tamble.Game.CheckBounds', function(pos)
            if pos.X == 9 then while true do end end
            return pos.X == 3
        end)
    )";
    Load(script, Sign(script));
    ASSERT_NE(mgr->luaEnv, nullptr);
    EXPECT_TRUE(Tamble::Game::CheckBounds(Tamble::Vec(3, 4)));
    engine::Log::Capture cap;
    // The patched function is cut off by the bound, and the call falls back to the operation's own
    // answer.
    EXPECT_FALSE(Tamble::Game::CheckBounds(Tamble::Vec(9, 4))) << "the operation's own result";
    // Until the state is closed every call runs unpatched, without a line each.
    EXPECT_FALSE(Tamble::Game::CheckBounds(Tamble::Vec(3, 4)));
    // The state cannot be closed while its own function is still running, so the unloading waits
    // for the next frame.
    Frames(1);
    EXPECT_EQ(mgr->luaEnv, nullptr);
    EXPECT_EQ(engine::script::PatchRegistry::FilledCount(), 0);
    // Covers both calls and the frame that closes the state: the whole episode leaves a single
    // error line.
    EXPECT_EQ(cap.Count(LogLevel::Error), 1);
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "instruction bound"));
    EXPECT_FALSE(Tamble::Game::CheckBounds(Tamble::Vec(3, 4)));
    // Later frames must also cope with the environment being gone.
    Frames(3);
}

TEST_F(LuaPatchMgrTest, ScriptTextInTheLogIsOneBoundedLine) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error, "LuaState exception : GameHotfix.lua:");
    // Lua turns the \n in the first print into a real newline, which written out as it is would
    // begin a second entry that looks genuine. The other two texts are a million characters each,
    // one through print and one through error.
    const std::string script = R"(
        print('a\n[error] FORGED LINE')
        print(string.rep('p', 1000000))
        error(string.rep('e', 1000000))
    )";
    engine::Log::Capture cap;
    Load(script, Sign(script));
    // Stops the test if the count is wrong, since the next check indexes the first line.
    ASSERT_EQ(cap.lines().size(), 3u);
    // The newline appears as a backslash and the letter n, so the forged text stays inside the
    // entry that printed it.
    EXPECT_EQ(cap.lines()[0].text, "a\\n[error] FORGED LINE");
    for (const auto& line : cap.lines()) {
        EXPECT_EQ(line.text.find('\n'), std::string::npos);
        // The limit holds for every entry, including the error with its prefix, so a million
        // characters must have been cut.
        EXPECT_LT(line.text.size(), 5000u);
    }
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "LuaState exception : "));
}

}  // namespace
