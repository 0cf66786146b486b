#pragma once

namespace Tamble {

// The start-up content chain, in the boot's order: the asset-bundle manager against the packaged
// version file (local resources only), the resource update, the end of the frame, then all data
// tables. Runs as a task of the task runner and returns at once; a missing or unreadable packaged
// version file logs an error and ends the chain while the game keeps running frames. Starting it
// again stops the chain started before.
void StartLoadingContent();

// True once the chain has stopped on a bad packaged version file (the process then exits non-zero).
bool ContentLoadStopped();

}  // namespace Tamble
