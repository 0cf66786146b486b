/*
 * Plays the background music through the AudioSource on its own object and keeps the music mute
 * and effect settings in the preferences. A request by name takes the clip from the cache or loads
 * it asynchronously, then goes to the clip overload, which fades out what is playing before it
 * starts the new clip. m_LastBGMName holds the track wanted now and decides whether a finished
 * load may still play. At most one fade is held in fade_, and each new play or stop replaces it.
 * Start must run first, because without the source nothing plays.
 */
#include "app/AudioManager.h"

#include <vector>

#include "engine/assets/Asset.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Prefs.h"
#include "engine/script/PatchSlot.h"
#include "engine/tween/DOTween.h"
#include "framework/assets/ABMgr.h"
#include "monsters/AvatarResource.h"

namespace Tamble {

// Returns null when the asset is missing or is not a sound. Each call copies the WAV bytes and
// builds a new clip, so reuse depends on the cache that PlayAudio keeps.
std::shared_ptr<engine::AudioClip> AudioManager::ClipOf(const std::shared_ptr<engine::Asset>& asset) {
    TAMBLE_PATCH(std::shared_ptr<engine::AudioClip>, "Tamble.AudioManager.ClipOf", asset);
    auto sound = std::dynamic_pointer_cast<engine::SoundAsset>(asset);
    if (!sound) return nullptr;
    const std::string& wav = sound->wavBytes();
    return engine::AudioClip::FromWav(std::vector<uint8_t>(wav.begin(), wav.end()), sound->name());
}

void AudioManager::Start() {
    TAMBLE_PATCH(void, "Tamble.AudioManager.Start", this);
    m_BGMAudioSource = GetComponent<engine::AudioSource>();
    // The default of 0 means not muted, while the effect setting below defaults to 1, so a new
    // player hears both.
    SetBGMMute(engine::Prefs::GetInt(kBGMMuteKey, 0) != 0);
    SetEffectCheck(engine::Prefs::GetInt(kEffectCheckKey, 1) != 0);
    AvatarResource::audioVolume = kEffectVolume;
}

void AudioManager::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.AudioManager.OnDestroy", this);
    KillFade();
}

bool AudioManager::EffectCheck() {
    TAMBLE_PATCH(bool, "Tamble.AudioManager.EffectCheck");
    return AvatarResource::audioOn;
}

void AudioManager::SetEffectCheck(bool on) {
    TAMBLE_PATCH(void, "Tamble.AudioManager.SetEffectCheck", on);
    // The flag lives in AvatarResource, so the effect setting has no copy here that could get out
    // of step.
    AvatarResource::audioOn = on;
    engine::Prefs::SetInt(kEffectCheckKey, on ? 1 : 0);
}

void AudioManager::SetBGSoundVolume(float v) {
    TAMBLE_PATCH(void, "Tamble.AudioManager.SetBGSoundVolume", this, v);
    bgSoundVolume = v;
    if (m_BGMAudioSource) m_BGMAudioSource->SetVolume(v);
}

void AudioManager::SetBGMMute(bool mute) {
    TAMBLE_PATCH(void, "Tamble.AudioManager.SetBGMMute", this, mute);
    // An unchanged value returns early and writes no preference; with nothing stored, the call
    // from Start ends here.
    if (mute == m_BGMMute) return;
    m_BGMMute = mute;
    if (m_BGMAudioSource) m_BGMAudioSource->SetMute(mute);
    engine::Prefs::SetInt(kBGMMuteKey, mute ? 1 : 0);
}

void AudioManager::PlayAudio(const std::string& bundleName, const std::string& name, bool loop) {
    TAMBLE_PATCH(void, "Tamble.AudioManager.PlayAudio", this, bundleName, name, loop);
    // Asking again for the looping track that is already wanted must not restart it. Stop clears
    // the name, so the same track can be started again afterwards.
    if (name == m_LastBGMName && loop && m_BGMAudioSource && m_BGMAudioSource->loop()) return;
    // Set before the load begins, because the load callback compares against it to see whether its
    // track is still wanted.
    m_LastBGMName = name;
    const std::string key = bundleName + "_" + name;
    if (auto it = m_CacheBGMs.find(key); it != m_CacheBGMs.end()) {
        PlayAudio(it->second, loop);
        return;
    }
    engine::Ref<AudioManager> self = this;
    framework::ABMgr::LoadAssetAsync<engine::SoundAsset>(
        bundleName, name,
        [self, key, name, loop](std::shared_ptr<engine::SoundAsset> asset) {
            if (!self) return;
            std::shared_ptr<engine::AudioClip> clip = ClipOf(asset);
            // The clip is cached even if its track is no longer wanted, so the next request for it
            // needs no load.
            if (clip && !self->m_CacheBGMs.count(key)) self->m_CacheBGMs[key] = clip;
            // A track that arrives after another was asked for (or after a stop) is not played.
            if (self->m_LastBGMName != name) return;
            self->PlayAudio(clip, loop);
        },
        true);
}

void AudioManager::PlayAudio(std::shared_ptr<engine::AudioClip> clip, bool loop) {
    TAMBLE_PATCH(void, "Tamble.AudioManager.PlayAudio", this, clip, loop);
    if (!m_BGMAudioSource) return;
    // A failed load arrives here as a null clip: the old music fades out and the name is cleared,
    // so the track can be requested again.
    if (!clip) {
        Stop(false);
        return;
    }
    engine::AudioSource* src = m_BGMAudioSource.get();
    auto start = [this, clip, loop] {
        if (!m_BGMAudioSource) return;
        m_BGMAudioSource->clip = clip;
        // The fade has brought the source down to 0, so the volume is restored here. It is read at
        // this moment, so a change made during the fade counts for the new track.
        m_BGMAudioSource->SetVolume(bgSoundVolume);
        m_BGMAudioSource->SetLoop(loop);
        m_BGMAudioSource->Play();
    };
    KillFade();
    if (src->isPlaying()) {
        // Fades from the current volume, so an interrupted fade goes on without a jump: one cut
        // off at 0.35 continues from 0.35 to 0 over a full second.
        fade_ = engine::DOTween::To([src](const float& v) { src->SetVolume(v); }, src->volume(), 0.f,
                                    kFadeSeconds);
        // Ties the tween to this object through a checked reference, since its callbacks use raw
        // pointers to the manager and the source.
        fade_->SetTarget(this, [self = engine::Ref<AudioManager>(this)] { return bool(self); });
        fade_->OnComplete([this, start] {
            fade_.reset();
            start();
        });
    } else {
        start();
    }
}

void AudioManager::Stop(bool immediate) {
    TAMBLE_PATCH(void, "Tamble.AudioManager.Stop", this, immediate);
    // Clearing the name also cancels a load still under way, whose callback will no longer find
    // its track wanted.
    m_LastBGMName.clear();
    if (!m_BGMAudioSource || !m_BGMAudioSource->isPlaying()) {
        if (immediate) KillFade();
        return;
    }
    engine::AudioSource* src = m_BGMAudioSource.get();
    if (immediate) {
        // A fade under way would otherwise start its next track after the stop.
        KillFade();
        src->Stop();
        return;
    }
    KillFade();
    fade_ =
        engine::DOTween::To([src](const float& v) { src->SetVolume(v); }, src->volume(), 0.f, kFadeSeconds);
    fade_->SetTarget(this, [self = engine::Ref<AudioManager>(this)] { return bool(self); });
}

void AudioManager::PauseOrUnPause(bool pause) {
    TAMBLE_PATCH(void, "Tamble.AudioManager.PauseOrUnPause", this, pause);
    if (!m_BGMAudioSource) return;
    if (pause)
        m_BGMAudioSource->Pause();
    else
        m_BGMAudioSource->UnPause();
}

void AudioManager::KillFade() {
    TAMBLE_PATCH(void, "Tamble.AudioManager.KillFade", this);
    if (fade_) {
        // The member is emptied before the kill, so fade_ no longer refers to a tween being ended.
        // Killing with false skips completion, which would start the next track.
        engine::TweenPtr f = std::move(fade_);
        f->Kill(false);
    }
}

}  // namespace Tamble
