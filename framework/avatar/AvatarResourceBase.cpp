/*
 * Keeps name-keyed static caches of templates, clips and shaders, and turns cached entries into
 * live effects and one-shot sounds. PlayFX and SoundEffectBegin only look names up and load
 * nothing, so an effect or clip must be cached before it is played; FindShader instead fills its
 * cache on demand. Sounds share one AudioSource, created at the first play. A registered reset
 * empties the caches and restores the sound defaults.
 */
#include "framework/avatar/AvatarResourceBase.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "framework/avatar/EffectTimers.h"

namespace framework {

std::map<std::string, std::shared_ptr<engine::Template>> AvatarResourceBase::fxTemplateDic;
std::map<std::string, std::shared_ptr<engine::Asset>> AvatarResourceBase::otherTemplateDic;
std::map<std::string, std::shared_ptr<engine::AudioClip>> AvatarResourceBase::clips_;
std::map<std::string, const engine::Shader*> AvatarResourceBase::shaders_;
IFmodPlugin* AvatarResourceBase::fmod = nullptr;
std::shared_ptr<engine::Texture> AvatarResourceBase::face_tex_hurt;
bool AvatarResourceBase::audioSysOn = true;
bool AvatarResourceBase::audioOn = true;
float AvatarResourceBase::audioVolume = 1.f;
int AvatarResourceBase::soundsPlayed = 0;

namespace {
// The Ref tests null once its object is gone, which is what makes SoundEffectBegin build a new
// source.
engine::Ref<engine::AudioSource>& SharedSource() {
    static engine::Ref<engine::AudioSource> source;
    return source;
}
}  // namespace

// The caches hold templates, clips and shaders of the engine that loaded them: a restarted engine
// loads its own, and plays with the sound settings a fresh start has.
TAMBLE_REGISTER_RESET("framework.avatarResource", [] {
    AvatarResourceBase::ClearAll();
    AvatarResourceBase::face_tex_hurt.reset();
    SharedSource() = nullptr;
    AvatarResourceBase::audioSysOn = true;
    AvatarResourceBase::audioOn = true;
    AvatarResourceBase::audioVolume = 1.f;
    AvatarResourceBase::soundsPlayed = 0;
});

void AvatarResourceBase::AddClip(const std::string& soundName, std::shared_ptr<engine::AudioClip> audioClip) {
    // A null clip is not stored, so when ClipLoaded returns true, GetClip returns a non-null
    // pointer.
    if (!audioClip) return;
    clips_.emplace(soundName, std::move(audioClip));  // a second clip of a cached name is ignored
}

bool AvatarResourceBase::ClipLoaded(const std::string& soundName) {
    return clips_.count(soundName) != 0;
}

std::shared_ptr<engine::AudioClip> AvatarResourceBase::GetClip(const std::string& soundName) {
    auto it = clips_.find(soundName);
    return it == clips_.end() ? nullptr : it->second;
}

const engine::Shader* AvatarResourceBase::FindShader(const std::string& name) {
    auto it = shaders_.find(name);
    if (it != shaders_.end()) return it->second;
    const engine::Shader* s = engine::Shader::Find(name);
    // The result is stored even when it is null, so a name that was not found stays null until
    // ClearAll.
    shaders_[name] = s;
    return s;
}

engine::GameObject* AvatarResourceBase::PlayFX(const std::string& fxName, engine::Transform* bindTarget,
                                               const glm::vec3& offset, bool sameNameOverlap,
                                               float lifeTime) {
    auto it = fxTemplateDic.find(fxName);
    if (it == fxTemplateDic.end() || !it->second) return nullptr;
    if (!sameNameOverlap && bindTarget) {
        // The match goes by the template's own name, not by fxName: a template named Spark is
        // sought as Spark(Clone) among the target's direct children. A copy already being
        // destroyed is passed over, and a copy that is found is returned as it stands, without the
        // new offset or lifeTime.
        const std::string cloneName = it->second->name() + "(Clone)";
        for (engine::Transform* child : bindTarget->children())
            if (child->gameObject()->name == cloneName && !child->gameObject()->IsDestroying())
                return child->gameObject();
    }
    engine::GameObject* go = engine::Instantiate(*it->second, bindTarget);
    if (!go) return nullptr;
    go->transform()->SetLocalPosition(offset);
    if (lifeTime > 0.f) go->AddComponent<DestroyTimer>()->time = lifeTime;
    return go;
}

bool AvatarResourceBase::SoundEffectBegin(const std::string& soundName) {
    return SoundEffectBegin(GetClip(soundName));
}

bool AvatarResourceBase::SoundEffectBegin(const std::shared_ptr<engine::AudioClip>& clip) {
    // A false return means nothing was played and soundsPlayed did not change; an uncached name
    // ends here too, as a null clip.
    if (!clip || !audioOn || !audioSysOn) return false;
    auto& source = SharedSource();
    if (!source) {
        auto* go = engine::GameObject::Create("AvatarResourceBase.Sound");
        source = go->AddComponent<engine::AudioSource>();
    }
    source->PlayOneShot(clip, audioVolume);
    ++soundsPlayed;
    return true;
}

// Drops only the maps' own shares, so a clip or template still held elsewhere stays alive. The
// sound switches, the shared source and the counter are left as they are.
void AvatarResourceBase::ClearAll() {
    fxTemplateDic.clear();
    otherTemplateDic.clear();
    clips_.clear();
    shaders_.clear();
}

}  // namespace framework
