/*
 * Plays sounds through the current AudioSystem backend, holding one main voice and a list of
 * one-shot voices by their ids. An id of 0 means that there is no voice. Volume, mute and a
 * one-shot's own scale meet in EffectiveVolume, whose result is passed when a voice starts and
 * sent again when volume or mute changes. Enabling starts the clip if playOnAwake is set, and
 * disabling or destroying the source stops all its voices.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"
#include "engine/core/Reach.h"

namespace engine {

AudioSource::~AudioSource() {
    Stop();
}

void AudioSource::SetVolume(float v) {
    volume_ = std::clamp(v, 0.0f, 1.0f);
    auto& b = AudioSystem::Instance().backend();
    if (voice_) b.SetVolume(voice_, EffectiveVolume());
    // Each one-shot keeps its own scale: at volume 0.5, a shot with scale 0.8 plays at 0.4.
    for (const Shot& s : shots_) b.SetVolume(s.voice, EffectiveVolume(s.scale));
}

void AudioSource::SetMute(bool value) {
    mute_ = value;
    // Sends the unchanged volume again so that running voices pick up the new mute state. volume_
    // itself is kept, so unmuting restores it.
    SetVolume(volume_);
}

// The old main voice is stopped even when there is no clip to replace it; one-shots are not
// stopped.
void AudioSource::Play() {
    auto& b = AudioSystem::Instance().backend();
    if (voice_) b.Stop(voice_);
    voice_ = 0;
    paused_ = false;
    if (!clip) return;
    if (Reach::enabled()) Reach::Note("sound", clip->name);
    voice_ = b.Play(*clip, EffectiveVolume(), loop_);
}

void AudioSource::Stop() {
    auto& b = AudioSystem::Instance().backend();
    if (voice_) b.Stop(voice_);
    voice_ = 0;
    paused_ = false;
    for (const Shot& s : shots_) b.Stop(s.voice);
    shots_.clear();
}

void AudioSource::Pause() {
    // One-shots are paused only together with a main voice; without one the call does nothing.
    if (!voice_ || paused_) return;
    paused_ = true;
    auto& b = AudioSystem::Instance().backend();
    b.SetPaused(voice_, true);
    for (const Shot& s : shots_) b.SetPaused(s.voice, true);
}

void AudioSource::UnPause() {
    if (!paused_) return;
    paused_ = false;
    auto& b = AudioSystem::Instance().backend();
    if (voice_) b.SetPaused(voice_, false);
    for (const Shot& s : shots_) b.SetPaused(s.voice, false);
}

bool AudioSource::isPlaying() {
    if (!voice_ || paused_) return false;
    if (AudioSystem::Instance().backend().IsActive(voice_)) return true;
    // Forgets a voice that has ended, so later calls no longer ask the backend about it.
    voice_ = 0;
    return false;
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
    if (!oneShot) return;
    if (Reach::enabled()) Reach::Note("sound", oneShot->name);
    auto& b = AudioSystem::Instance().backend();
    // Forget one-shots that have finished, so the list stays short.
    shots_.erase(
        std::remove_if(shots_.begin(), shots_.end(), [&](const Shot& s) { return !b.IsActive(s.voice); }),
        shots_.end());
    float scale = std::max(0.0f, volumeScale);
    VoiceId v = b.Play(*oneShot, EffectiveVolume(scale), false);
    // An id of 0 is not tracked. The scale is stored without the source volume so that SetVolume
    // can combine them afresh.
    if (v) shots_.push_back({v, scale});
}

void AudioSource::HandleEnable() {
    // Every showing plays (disabling stopped it): pooled objects are re-activated, not re-created.
    if (playOnAwake && clip) Play();
}

void AudioSource::HandleDisable() {
    Stop();
}

void AudioSource::Visit(FieldVisitor& v) {
    float vol = volume_;
    v.Visit("volume", vol);
    v.Visit("loop", loop_);
    v.Visit("mute", mute_);
    v.Visit("playOnAwake", playOnAwake);
    // Without a clip, the name from the last read is written back, so a clip that could not be
    // found keeps its name through a load and save.
    if (!v.reading() && clip) clipName_ = clip->name;
    v.Visit("clip", clipName_);
    if (v.reading()) {
        volume_ = std::clamp(vol, 0.0f, 1.0f);
        if (!clipName_.empty()) {
            auto& resolve = AudioSystem::Instance().clipResolver;
            // With no resolver set, the clip stays as it was, and the warning appears only if it
            // is null.
            if (resolve) clip = resolve(clipName_);
            if (!clip) Log::Warn("AudioSource: clip \"" + clipName_ + "\" not found");
        }
    }
}

}  // namespace engine
