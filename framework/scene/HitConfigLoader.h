#pragma once

#include <functional>

namespace framework {

// Reads the "Config" template of bundle "other" into Config::current without making an object;
// `done` hears whether it was found.
void LoadHitConfig(std::function<void(bool)> done = {});

}  // namespace framework
