#pragma once

namespace Tamble {

// The record members a hot-patch script reaches through its handles.
void RegisterHotfixRecords();

}  // namespace Tamble
