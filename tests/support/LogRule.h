#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace testsupport {

// Every test fails on a warning or error line it did not declare. A test that provokes one declares it
// with an ExpectLog: the matching lines written from the start of the test (its fixture's set-up
// included) until the expectation ends are then allowed, and a required line that never came fails
// the test when the expectation ends.
class ExpectLog {
public:
    enum class Need { Required, Optional };

    ExpectLog(engine::LogLevel level, std::string part, Need need = Need::Required);
    ~ExpectLog();
    ExpectLog(const ExpectLog&) = delete;
    ExpectLog& operator=(const ExpectLog&) = delete;

    // Whether a matching line has been written since the expectation began.
    bool Seen() const;

private:
    int id_;
};

// A fixture built in code runs without the content package, so the bundle manager answers what the
// game asks of these bundles with its warning that the bundle is in no version list. The fixture
// holds one and names the bundles; each test may or may not ask for them.
class UnlistedBundles {
public:
    explicit UnlistedBundles(std::initializer_list<const char*> bundles);

private:
    std::vector<std::unique_ptr<ExpectLog>> lines_;
};

}  // namespace testsupport
