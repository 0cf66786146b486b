#pragma once

#include <cstdint>
#include <string>

namespace engine {

// A local calendar date and time.
struct DateTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;

    // Seconds from 1970-01-01 00:00:00 to this date and time, read as written (no zone conversion).
    std::int64_t SecondsSinceEpoch() const;
    static DateTime FromSecondsSinceEpoch(std::int64_t seconds, int millisecond = 0);
    // "yyyy-MM-dd HH:mm:ss"
    std::string ToString() const;
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// The engine clock. Headless it is virtual: every frame lasts exactly 1/40 s of unscaled time.
class Time {
public:
    static float time();  // scaled seconds since start (the fixed-step time inside a fixed step)
    static float unscaledTime();
    static float deltaTime();  // fixedDeltaTime() inside a fixed step
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);
    static float fixedTime();
    static float timeScale();
    static void SetTimeScale(float scale);  // negative values are clamped to 0
    static std::int64_t frameCount();       // frames begun; 1 during the first frame
    static float realtimeSinceStartup();    // unscaled, advances also between frames in a window
    static bool inFixedStep();
    // Above 0, a window's frames run on the virtual clock too, each lasting exactly this long, so a
    // picture taken at frame N is the same on a slow machine as on a fast one. 0 (the default, and after
    // an engine reset): a window follows real time.
    static void SetCaptureDeltaTime(float seconds);
    static float captureDeltaTime();

    // Local date and time now. Headless: the start-up time (or the value set) plus virtual time since.
    static DateTime Now();
    static void SetNow(const DateTime& now);

    // Precise forms used by the scheduler.
    static double timeD();
    static double unscaledTimeD();

    static constexpr float kHeadlessFrame = 1.f / 40.f;
    static constexpr float kMaximumDeltaTime = 1.f / 3.f;
};

}  // namespace engine
