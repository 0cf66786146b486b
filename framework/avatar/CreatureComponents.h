#pragma once

namespace framework {

// Registers the creature, skill and effect components and the operations their clips and messages call,
// so that templates can name them even when a static link would drop their files.
void RegisterCreatureComponents();

}  // namespace framework
