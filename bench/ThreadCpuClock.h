#pragma once

// The calling thread's CPU time as a clock. The paired benchmarks time both sides with it: on a shared
// machine, the time the thread waits for a core would otherwise fall on either side at random.
#include <time.h>

#include <chrono>
#include <cstdint>

namespace bench {

struct ThreadCpuClock {
    using rep = int64_t;
    using period = std::nano;
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<ThreadCpuClock>;
    static constexpr bool is_steady = true;
    static time_point now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(duration(static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec));
    }
};

}  // namespace bench
