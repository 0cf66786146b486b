#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "engine/tween/Tween.h"
#include "framework/core/SingletonMono.h"

namespace engine {
class Asset;
class AudioSource;
}  // namespace engine

namespace Tamble {

// Background music: one looping track at a time from bundles, cached by name, 1 s fades between tracks;
// and the two sound settings kept in the preferences.
class AudioManager : public framework::SingletonMono<AudioManager> {
public:
    static constexpr const char* kBGMMuteKey = "SystemSetting:BGMMute";
    static constexpr const char* kEffectCheckKey = "SystemSetting:EffectSoundCheck";
    static constexpr float kFadeSeconds = 1.f;
    static constexpr float kEffectVolume = 0.3f;

    engine::Ref<engine::AudioSource> m_BGMAudioSource;
    std::string m_LastBGMName;
    std::map<std::string, std::shared_ptr<engine::AudioClip>> m_CacheBGMs;
    float bgSoundVolume = 0.7f;
    bool m_BGMMute = false;

    void Start() override;
    void OnDestroy() override;

    static bool EffectCheck();
    static void SetEffectCheck(bool on);
    float BGSoundVolume() const {
        TAMBLE_PATCH(float, "Tamble.AudioManager.BGSoundVolume", this);
        return bgSoundVolume;
    }
    void SetBGSoundVolume(float v);
    bool BGMMute() const {
        TAMBLE_PATCH(bool, "Tamble.AudioManager.BGMMute", this);
        return m_BGMMute;
    }
    void SetBGMMute(bool mute);

    void PlayAudio(const std::string& bundleName, const std::string& name, bool loop);
    void PlayAudio(std::shared_ptr<engine::AudioClip> clip, bool loop);
    void Stop(bool immediate);
    void PauseOrUnPause(bool pause);
    void ClearCacheBGM() {
        TAMBLE_PATCH(void, "Tamble.AudioManager.ClearCacheBGM", this);
        m_CacheBGMs.clear();
    }

    // The clip of a sound asset, made once per asset.
    static std::shared_ptr<engine::AudioClip> ClipOf(const std::shared_ptr<engine::Asset>& asset);

private:
    void KillFade();
    engine::TweenPtr fade_;
};

}  // namespace Tamble
