#pragma once

#include <glm/vec3.hpp>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Template.h"
#include "framework/avatar/AvatarTypes.h"

namespace engine {
class AudioClip;
class Asset;
class GameObject;
class Shader;
class Texture;
class Transform;
}  // namespace engine

namespace framework {

// Process-wide caches of effect templates, sound clips and shaders shared by every creature, and the
// sound switches.
class AvatarResourceBase {
public:
    static std::map<std::string, std::shared_ptr<engine::Template>> fxTemplateDic;
    static std::map<std::string, std::shared_ptr<engine::Asset>> otherTemplateDic;

    // A name already cached keeps its first clip: overlapping preloads of one sound must not fail.
    static void AddClip(const std::string& soundName, std::shared_ptr<engine::AudioClip> audioClip);
    static bool ClipLoaded(const std::string& soundName);
    static std::shared_ptr<engine::AudioClip> GetClip(const std::string& soundName);
    static const engine::Shader* FindShader(const std::string& name);

    static IFmodPlugin* fmod;
    static std::shared_ptr<engine::Texture> face_tex_hurt;
    static bool audioSysOn;
    static bool audioOn;
    static float audioVolume;

    // The cached effect `fxName` under `bindTarget` at `offset`; null when it is not cached. Without
    // `sameNameOverlap` a live copy of the same effect on that target is returned instead of a second one.
    // `lifeTime` above 0 removes it after that many seconds.
    static engine::GameObject* PlayFX(const std::string& fxName, engine::Transform* bindTarget,
                                      const glm::vec3& offset, bool sameNameOverlap, float lifeTime);
    static bool SoundEffectBegin(const std::string& soundName);
    static bool SoundEffectBegin(const std::shared_ptr<engine::AudioClip>& clip);
    // How many one-shots the sound switches let through (tests and the sound manager read it).
    static int soundsPlayed;

    static void ClearAll();

private:
    static std::map<std::string, std::shared_ptr<engine::AudioClip>> clips_;
    static std::map<std::string, const engine::Shader*> shaders_;
};

}  // namespace framework
