#pragma once

namespace Tamble {

// Start-up of the monster side: its components and tree tasks by name (a static link keeps only what
// is named). Idempotent.
void RegisterMonsterTypes();
// The game's own behaviour-tree tasks, by the names tree files give them; the bundler's tree check
// calls it too.
void RegisterBehaviorTasks();

}  // namespace Tamble
