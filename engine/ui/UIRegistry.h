#pragma once

namespace engine {

// Registers every toolkit component type by name and lets world sprites resolve like UI images; safe
// to call more than once.
void RegisterUIToolkitComponents();

}  // namespace engine
