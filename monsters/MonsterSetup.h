#pragma once

namespace Tamble {

// Start-up of the monster side: its components and tree tasks by name (a static link keeps only what
// is named) and the links of the monster records that this folder serves itself. Idempotent.
void RegisterMonsterTypes();
// The game's own behaviour-tree tasks, by the names tree files give them; the bundler's tree check
// calls it too.
void RegisterBehaviorTasks();
// The bomb maker of the monster skills.
void InstallMonsterLinks();

}  // namespace Tamble
