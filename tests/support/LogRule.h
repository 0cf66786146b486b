#pragma once

#include <string>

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

}  // namespace testsupport
