#include "tests/support/LogRule.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

namespace {

struct Expectation {
    engine::LogLevel level;
    std::string part;
    ExpectLog::Need need;
    std::size_t begin;           // first line it covers, counted from process start
    std::size_t end = SIZE_MAX;  // one past the last; SIZE_MAX while it lives
    bool seen = false;           // a covered line matched and has since been checked

    bool Matches(const engine::LogLine& line) const {
        return line.level == level && line.text.find(part) != std::string::npos;
    }
    bool Covers(std::size_t n) const { return n >= begin && n < end; }
};

bool Counted(engine::LogLevel level) {
    return level == engine::LogLevel::Warn || level == engine::LogLevel::Error;
}

const char* LevelName(engine::LogLevel level) {
    return level == engine::LogLevel::Error ? "error" : "warning";
}

// Lines are kept from process start, so those written while a suite sets up count against its
// first test, and those of a suite's tear-down against the suite.
class Rule : public ::testing::EmptyTestEventListener {
public:
    // Inside a test an expectation covers the test from its start (its fixture's set-up included);
    // outside one, from where it is made.
    int Add(engine::LogLevel level, std::string part, ExpectLog::Need need) {
        int id = nextId_++;
        expectations_.emplace(id, Expectation{level, std::move(part), need, inTest_ ? base_ : Now()});
        return id;
    }

    void End(int id) {
        auto& e = expectations_.at(id);
        e.end = Now();
        if (e.need == ExpectLog::Need::Required && !Seen(id))
            ADD_FAILURE() << "expected a " << LevelName(e.level) << " line containing \"" << e.part
                          << "\", none was written";
    }

    bool Seen(int id) const {
        const auto& e = expectations_.at(id);
        if (e.seen) return true;
        const auto& lines = capture_.lines();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (e.Covers(base_ + i) && e.Matches(lines[i])) return true;
        return false;
    }

    void OnTestStart(const ::testing::TestInfo&) override { inTest_ = true; }
    void OnTestEnd(const ::testing::TestInfo&) override {
        Check("the test");
        inTest_ = false;
    }
    void OnTestSuiteEnd(const ::testing::TestSuite&) override { Check("the suite's set-up or tear-down"); }

private:
    std::size_t Now() const { return base_ + capture_.lines().size(); }

    void Check(const char* where) {
        const auto lines = capture_.lines();
        capture_.Clear();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto& line = lines[i];
            bool excused = false;
            for (auto& [id, e] : expectations_) {
                if (e.Covers(base_ + i) && e.Matches(line)) e.seen = excused = true;
            }
            if (Counted(line.level) && !excused)
                ADD_FAILURE() << "unexpected " << LevelName(line.level) << " line in " << where << ": "
                              << line.text;
        }
        base_ += lines.size();
        std::erase_if(expectations_, [](const auto& kv) { return kv.second.end != SIZE_MAX; });
    }

    engine::Log::Capture capture_;
    std::map<int, Expectation> expectations_;
    std::size_t base_ = 0;  // lines checked and cleared so far
    int nextId_ = 0;
    bool inTest_ = false;
};

Rule* TheRule() {
    // gtest owns the listener once appended; it lives until the process ends.
    static Rule* rule = [] {
        auto* r = new Rule;
        ::testing::UnitTest::GetInstance()->listeners().Append(r);
        return r;
    }();
    return rule;
}

// Installed before main, so lines of every test and fixture are seen.
const bool kInstalled = (TheRule(), true);

}  // namespace

ExpectLog::ExpectLog(engine::LogLevel level, std::string part, Need need)
    : id_(TheRule()->Add(level, std::move(part), need)) {}

ExpectLog::~ExpectLog() {
    TheRule()->End(id_);
}

bool ExpectLog::Seen() const {
    return TheRule()->Seen(id_);
}

UnlistedBundles::UnlistedBundles(std::initializer_list<const char*> bundles) {
    for (const char* b : bundles)
        lines_.push_back(std::make_unique<ExpectLog>(
            engine::LogLevel::Warn, std::string("ABMgr: bundle ") + b + " is in no version list",
            ExpectLog::Need::Optional));
}

}  // namespace testsupport
