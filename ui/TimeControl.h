#pragma once

namespace Tamble {

// Stops and resumes the game time for dialogs. The time manager owns the scale; pausing sets it to 0 when
// it is not 0 already, resuming sets it back to 1 (a scale from before the pause is not restored).
class TimeControl {
public:
    static void Pause();
    static void Resume();
};

}  // namespace Tamble
