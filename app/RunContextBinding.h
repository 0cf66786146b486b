#pragma once

namespace Tamble {

// Points the run's random streams at the current run record and hero record. The streams read
// them only through these callbacks, so they never hold a stale record; safe to call again. Also
// gives the hero avatar the room's re-drop for the weapon it puts down.
void BindRunContext();

}  // namespace Tamble
