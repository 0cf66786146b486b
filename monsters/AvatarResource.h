#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/assets/Asset.h"
#include "engine/core/Routine.h"

namespace Tamble {

// The creature resource loader: sounds of bundle "sound" and effects of bundle "fx", cached by name for
// the whole process.
class AvatarResource {
public:
    // Load into the cache; a name that is empty or already cached has nothing to do.
    static engine::Routine LoadSound_IE(std::string name);
    static engine::Routine LoadFX_IE(std::string name);
    static std::shared_ptr<engine::SoundAsset> GetSound(const std::string& name);
    static std::shared_ptr<engine::Asset> GetFX(const std::string& name);
    static void Clear();

    // The global sound-effect switch and volume that effect players read (set by the music manager).
    static inline bool effectOn = true;
    static inline float effectVolume = 1.f;

    static constexpr const char* kSoundBundle = "sound";
    static constexpr const char* kFxBundle = "fx";

private:
    static std::map<std::string, std::shared_ptr<engine::SoundAsset>>& Sounds();
    static std::map<std::string, std::shared_ptr<engine::Asset>>& Effects();
};

}  // namespace Tamble
