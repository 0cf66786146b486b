#pragma once

namespace Tamble {

// Points the run's random streams at the current run record and hero record. The streams read
// them only through these callbacks, so they never hold a stale record; safe to call again.
void BindRunContext();

}  // namespace Tamble
