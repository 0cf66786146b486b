#pragma once

#include <string>

#include "engine/core/Routine.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarResourceBase.h"

namespace framework {
class SkillInfo;
}

namespace Tamble {

// The creature resource loader: sounds of bundle "sound" and effects of bundle "fx" into the
// framework's process-wide caches. Only names beginning "FX_" are effects.
class AvatarResource : public framework::AvatarResourceBase {
public:
    // Everything a skill's effect and sound timelines play.
    static void LoadSkillFX(framework::SkillInfo* skillInfo);
    static void LoadFX(const std::string& fxName);
    // Load into the cache; a name that is empty or already cached has nothing to do (an empty routine).
    static engine::Routine LoadFX_IE(std::string name);
    // Plays the sound when `play`, also once it arrives; an arrival that finds it cached meanwhile
    // does nothing, so two overlapping loads play it once.
    static void LoadSound(const std::string& soundName, bool play);
    static engine::Routine LoadSound_IE(std::string name);
    static void Clear() {
        TAMBLE_PATCH(void, "Tamble.AvatarResource.Clear");
        ClearAll();
    }
    static bool IsFxName(const std::string& name) {
        TAMBLE_PATCH(bool, "Tamble.AvatarResource.IsFxName", name);
        return name.rfind("FX_", 0) == 0;
    }

    static constexpr const char* kSoundBundle = "sound";
    static constexpr const char* kFxBundle = "fx";
};

}  // namespace Tamble
