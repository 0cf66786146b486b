#pragma once

#include <string>

#include "engine/core/Routine.h"
#include "framework/avatar/AvatarResourceBase.h"

namespace Tamble {

// The creature resource loader: sounds of bundle "sound" and effects of bundle "fx" into the
// framework's process-wide caches.
class AvatarResource : public framework::AvatarResourceBase {
public:
    // Load into the cache; a name that is empty or already cached has nothing to do.
    static engine::Routine LoadSound_IE(std::string name);
    static engine::Routine LoadFX_IE(std::string name);

    static constexpr const char* kSoundBundle = "sound";
    static constexpr const char* kFxBundle = "fx";
};

}  // namespace Tamble
