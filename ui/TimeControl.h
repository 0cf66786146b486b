#pragma once

namespace Tamble {

// Stops and resumes the game time for dialogs through the time manager, which owns the scale: a pause
// stops any slow motion and sets 0, resuming sets 1 (a scale from before the pause is not restored) and
// hands over a slow motion's end that the pause held back.
class TimeControl {
public:
    static void Pause();
    static void Resume();
};

}  // namespace Tamble
