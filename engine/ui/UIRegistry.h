#pragma once

namespace engine {

// Registers every toolkit component type by name; safe to call more than once.
void RegisterUIToolkitComponents();

}  // namespace engine
