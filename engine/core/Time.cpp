/*
 * Runs the engine's clock and converts between calendar dates and seconds. Each BeginFrameClock
 * call picks a frame length, either measured and capped or constant, and adds it to the scaled and
 * unscaled totals. BeginFixedStep then moves the fixed time towards the scaled time one step per
 * call, and EndFixedStep closes that step. Between those two calls, time() and deltaTime() answer
 * from the fixed clock, so the same game code works in both kinds of update.
 */
#include "engine/core/Time.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <ctime>

#include "engine/core/World.h"

namespace engine {

namespace {
struct Clock {
    double time = 0, unscaledTime = 0, fixedTime = 0;
    float delta = 0, unscaledDelta = 0;
    float fixedDelta = 0.02f;
    float scale = 1.f;
    std::int64_t frames = 0, fixedSteps = 0, endOfFrames = 0;
    bool inFixed = false;
    // Negative until the first frame measured in real time.
    double lastReal = -1;
    // Now(): a base date plus unscaled time elapsed since it was taken.
    bool nowSet = false;
    std::int64_t nowBaseMs = 0;
    double nowBaseUnscaled = 0;
    bool headless = true;
    float capture = 0;  // a window's frames on the virtual clock when above 0
    double realAhead = 0;  // headless: real time that passed outside the frames
};

Clock& C() {
    static Clock c;
    return c;
}

const auto kProcessStart = std::chrono::steady_clock::now();

std::int64_t LocalNowMs() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    // The local wall-clock fields are counted as if they were UTC, so converting back yields local
    // time with no zone lookup. tm counts years from 1900 and months from 0.
    DateTime d{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0};
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    return d.SecondsSinceEpoch() * 1000 + ms;
}

// Days from civil, proleptic Gregorian (Howard Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as the end of the previous year, which puts the leap day last and
    // keeps the month formula regular.
    y -= m <= 2;
    // The shift by 399 makes the division round down for negative years: -1 gives era -1, not 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years, or 146097 days. The last constant sets the origin: 1970-01-01 gives era
    // 4 and doe 135080, which add up to 719468 and so to day 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
}  // namespace

std::int64_t DateTime::SecondsSinceEpoch() const {
    return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
           hour * 3600 + minute * 60 + second;
}

DateTime DateTime::FromSecondsSinceEpoch(std::int64_t s, int millisecond) {
    // Rounds down so that secs stays within 0 to 86399: -1 gives day -1 and 86399 seconds, which
    // is 1969-12-31 23:59:59.
    std::int64_t z = (s >= 0 ? s : s - 86399) / 86400;
    std::int64_t secs = s - z * 86400;
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    DateTime out;
    // Years ran from March in the steps above, so January and February move to the next calendar
    // year.
    out.year = static_cast<int>(y + (m <= 2));
    out.month = static_cast<int>(m);
    out.day = static_cast<int>(d);
    out.hour = static_cast<int>(secs / 3600);
    out.minute = static_cast<int>(secs / 60 % 60);
    out.second = static_cast<int>(secs % 60);
    out.millisecond = millisecond;
    return out;
}

std::string DateTime::ToString() const {
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", year, month, day, hour, minute, second);
}

float Time::time() {
    return static_cast<float>(C().inFixed ? C().fixedTime : C().time);
}
float Time::unscaledTime() {
    return static_cast<float>(C().unscaledTime);
}
float Time::deltaTime() {
    return C().inFixed ? C().fixedDelta : C().delta;
}
float Time::unscaledDeltaTime() {
    return C().unscaledDelta;
}
float Time::fixedDeltaTime() {
    return C().fixedDelta;
}
void Time::SetFixedDeltaTime(float s) {
    // A non-positive step would never let the fixed loop catch up; keep a tiny positive one.
    C().fixedDelta = s > 0.0001f ? s : 0.0001f;
}
float Time::fixedTime() {
    return static_cast<float>(C().fixedTime);
}
float Time::timeScale() {
    return C().scale;
}
void Time::SetTimeScale(float s) {
    // Zero, negative, NaN and infinite scales all become 0, which stops scaled time and the fixed
    // steps.
    C().scale = s > 0.f && std::isfinite(s) ? s : 0.f;
}
std::int64_t Time::frameCount() {
    return C().frames;
}
float Time::realtimeSinceStartup() {
    if (C().headless) return static_cast<float>(C().unscaledTime + C().realAhead);
    return static_cast<float>(internal::RealSeconds());
}
void Time::SetCaptureDeltaTime(float s) {
    C().capture = s > 0.f && std::isfinite(s) ? s : 0.f;
}
float Time::captureDeltaTime() {
    return C().capture;
}
bool Time::inFixedStep() {
    return C().inFixed;
}
double Time::timeD() {
    return C().inFixed ? C().fixedTime : C().time;
}
double Time::unscaledTimeD() {
    return C().unscaledTime;
}

DateTime Time::Now() {
    Clock& c = C();
    // The system clock is read just once; after that the date moves with unscaled frame time, so
    // it stays the same within a frame.
    if (!c.nowSet) {
        c.nowSet = true;
        c.nowBaseMs = LocalNowMs();
        c.nowBaseUnscaled = c.unscaledTime;
    }
    std::int64_t ms =
        c.nowBaseMs + static_cast<std::int64_t>(std::llround((c.unscaledTime - c.nowBaseUnscaled) * 1000.0));
    // Rounds down so that the milliseconds left over stay within 0 to 999, also before 1970.
    std::int64_t s = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    return DateTime::FromSecondsSinceEpoch(s, static_cast<int>(ms - s * 1000));
}

void Time::SetNow(const DateTime& now) {
    Clock& c = C();
    c.nowSet = true;
    c.nowBaseMs = now.SecondsSinceEpoch() * 1000 + now.millisecond;
    c.nowBaseUnscaled = c.unscaledTime;
}

namespace internal {

double RealSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - kProcessStart).count();
}

void BeginFrameClock(bool headless) {
    Clock& c = C();
    // A capture step puts a windowed run on the virtual clock too, so realtimeSinceStartup then
    // follows frame time.
    c.headless = headless || c.capture > 0.f;
    double dt = c.capture > 0.f ? c.capture : Time::kHeadlessFrame;
    if (!c.headless) {
        double now = RealSeconds();
        // The first measured frame has no predecessor and takes the constant length. lastReal is
        // stored before the cap is applied, so time beyond the cap is dropped and not made up in
        // later frames.
        dt = c.lastReal < 0 ? Time::kHeadlessFrame : now - c.lastReal;
        c.lastReal = now;
        if (dt > Time::kMaximumDeltaTime) dt = Time::kMaximumDeltaTime;
        if (dt < 0) dt = 0;
    }
    ++c.frames;
    c.unscaledDelta = static_cast<float>(dt);
    c.delta = static_cast<float>(dt * c.scale);
    c.unscaledTime += dt;
    c.time += dt * c.scale;
}

// Returns true while a step is due, so callers repeat it until it returns false. With a 0.02 step
// and scaled time at 0.05, two steps run and about 0.01 carries over to the next frame.
bool BeginFixedStep() {
    Clock& c = C();
    // Tolerance so that steps that add up to the frame time exactly are not lost to rounding.
    if (c.scale <= 0.f || c.fixedTime + c.fixedDelta > c.time + 1e-7) return false;
    c.fixedTime += c.fixedDelta;
    ++c.fixedSteps;
    c.inFixed = true;
    return true;
}

void PassRealTime(double seconds) {
    // Ignored on the real clock, where RealSeconds already includes this time.
    if (C().headless && seconds > 0) C().realAhead += seconds;
}

void EndFixedStep() {
    C().inFixed = false;
}
void DropFixedBacklog() {
    // Skips the steps still owed instead of running them; fixedSteps does not count them.
    C().fixedTime = C().time;
}
std::int64_t FixedStepCount() {
    return C().fixedSteps;
}
std::int64_t EndOfFrameCount() {
    return C().endOfFrames;
}
void BeginEndOfFrame() {
    ++C().endOfFrames;
}

void ResetClock() {
    Clock& c = C();
    // Only the headless flag survives a reset; the time scale, fixed step, capture step and date
    // base return to their defaults.
    bool headless = c.headless;
    c = Clock{};
    c.headless = headless;
}

}  // namespace internal

}  // namespace engine
