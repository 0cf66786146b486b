/*
 * Checks a slot that hands out an installed implementation of an interface, or a null one when
 * nothing is installed. GreeterSlot pairs IGreeter with NullGreeter, whose methods report the call
 * and return an empty result. The slot is shared by the whole program and outlives an engine
 * reset, so the fixture empties it after a test. Start brings the engine up with or without
 * developer mode, which decides whether null calls are logged.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/Engine.h"
#include "framework/core/InterfaceSlot.h"
#include "tests/support/LogRule.h"
#include "tests/support/OwnDataFolder.h"

namespace {

class IGreeter {
public:
    virtual ~IGreeter() = default;
    virtual std::string Greet() = 0;
    virtual void Wave() = 0;
};

class NullGreeter final : public IGreeter {
public:
    std::string Greet() override {
        framework::NullCalled("IGreeter::Greet");
        return "";
    }
    void Wave() override { framework::NullCalled("IGreeter::Wave"); }
};

class Greeter final : public IGreeter {
public:
    explicit Greeter(std::string word) : word_(std::move(word)) {}
    std::string Greet() override { return word_; }
    void Wave() override {}

private:
    std::string word_;
};

using GreeterSlot = framework::InterfaceSlot<IGreeter, NullGreeter>;

class InterfaceSlotTest : public ::testing::Test {
protected:
    void Start(bool dev) {
        engine::EngineOptions o;
        o.headless = true;
        o.logToFile = false;
        o.dev = dev;
        o.dataDir = (testsupport::OwnDataFolder() / "interface-slot").string();
        std::filesystem::create_directories(o.dataDir);
        // A failed ASSERT leaves only this function, so callers wrap Start in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(engine::Engine::Instance().Init(o));
    }
    void TearDown() override {
        // The slot points to greeters that are locals of a test, and resetting the engine would
        // not remove them.
        GreeterSlot::Install(nullptr);
        engine::Engine::Instance().Shutdown();
        engine::Engine::Instance().Reset();
    }
};

TEST_F(InterfaceSlotTest, AnswersWithTheInstalledOneAndAScopedFakeGivesItBack) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    EXPECT_TRUE(GreeterSlot::IsNull());
    EXPECT_EQ(GreeterSlot::Get().Greet(), "") << "the null answers until one is installed";
    Greeter real("hello"), fake("psst");
    GreeterSlot::Install(&real);
    EXPECT_FALSE(GreeterSlot::IsNull());
    {
        // Declared after the fake and in its own block, so the slot is given back while the fake
        // still exists.
        const GreeterSlot::Scoped scoped(&fake);
        EXPECT_EQ(GreeterSlot::Get().Greet(), "psst");
    }
    EXPECT_EQ(GreeterSlot::Get().Greet(), "hello") << "the real one is back";
    engine::Engine::Instance().Reset();
    EXPECT_EQ(GreeterSlot::Get().Greet(), "hello") << "an engine reset keeps the installation";
}

TEST_F(InterfaceSlotTest, ANullCallIsLoggedOncePerMethodAndStartOnlyForADeveloper) {
    const testsupport::ExpectLog said(engine::LogLevel::Warn, "No implementation installed: IGreeter::");
    const auto linesOf = [](const engine::Log::Capture& log, const std::string& method) {
        int n = 0;
        // Compares whole lines, so the two methods are counted apart although the announced
        // warning covers both by their common beginning.
        for (const auto& line : log.lines())
            if (line.text == "No implementation installed: " + method) ++n;
        return n;
    };
    struct Case {
        const char* name;
        bool dev;
        int lines;  // of each method, for three calls of each
    };
    // Three calls give one line per method for a developer and none for a player. The second
    // developer start expects a line again, so the memory of what was said must not outlast the
    // shutdown and reset at the end of the round.
    const Case cases[] = {
        {"a developer's start", true, 1}, {"a second start", true, 1}, {"a player's start", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Start(c.dev));
        const engine::Log::Capture log;
        for (int i = 0; i < 3; ++i) {
            GreeterSlot::Get().Greet();
            GreeterSlot::Get().Wave();
        }
        EXPECT_EQ(linesOf(log, "IGreeter::Greet"), c.lines);
        EXPECT_EQ(linesOf(log, "IGreeter::Wave"), c.lines);
        engine::Engine::Instance().Shutdown();
        engine::Engine::Instance().Reset();
    }
}

}  // namespace
