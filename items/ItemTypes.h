#pragma once

namespace Tamble {

// The pickup, chest, machine and shop-goods kinds that level markers and shops create by name.
void RegisterItemTypes();

}  // namespace Tamble
