/*
 * Owns the audio backend in use and provides a silent one that plays nothing but keeps time. The
 * silent backend compares elapsed time with the clip length, so code that waits for a sound to
 * finish also works without a device. Install chooses SDL if it opens and the silent backend
 * otherwise; Uninstall returns to the silent one. SetBackend replaces a null argument with a
 * silent backend, so backend_ stays set after construction.
 */
#include "engine/audio/AudioSystem.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/SdlMixerBackend.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

double NullAudioBackend::Now() {
    return Time::unscaledTimeD();
}

// Only the length is copied from the clip, so the voice does not depend on the clip staying alive.
VoiceId NullAudioBackend::Play(AudioClip& clip, float volume, bool loop) {
    Voice v;
    v.length = clip.length();
    v.loop = loop;
    v.volume = volume;
    v.runStart = Now();
    VoiceId id = next_++;
    voices_[id] = v;
    return id;
}

void NullAudioBackend::SetPaused(VoiceId voice, bool paused) {
    auto it = voices_.find(voice);
    // A repeated pause must stop here, or the same stretch of time would be added to `played`
    // twice.
    if (it == voices_.end() || it->second.paused == paused) return;
    Voice& v = it->second;
    if (paused) {
        // Banks the time run so far. A voice started at 10 and paused at 12 has played 2; resumed
        // at 20, it has played 3 at time 21.
        v.played += Now() - v.runStart;
    } else {
        v.runStart = Now();
    }
    v.paused = paused;
}

void NullAudioBackend::SetVolume(VoiceId voice, float volume) {
    auto it = voices_.find(voice);
    if (it != voices_.end()) it->second.volume = volume;
}

float NullAudioBackend::VolumeOf(VoiceId voice) const {
    auto it = voices_.find(voice);
    return it == voices_.end() ? 0.0f : it->second.volume;
}

// Ended voices are removed when someone asks, not by a timer. Looping and paused voices count as
// active regardless of time, while an unpaused, non-looping clip of length 0 has ended at the
// first query.
bool NullAudioBackend::IsActive(VoiceId voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return false;
    const Voice& v = it->second;
    if (v.loop || v.paused) return true;
    double played = v.played + (Now() - v.runStart);
    if (played < v.length) return true;
    voices_.erase(it);
    return false;
}

int NullAudioBackend::activeCount() {
    int n = 0;
    // The ids are copied first because IsActive may erase from voices_, which must not happen
    // while that container is being iterated.
    std::vector<VoiceId> ids;
    for (const auto& [id, v] : voices_) ids.push_back(id);
    for (VoiceId id : ids) n += IsActive(id) ? 1 : 0;
    return n;
}

AudioSystem::AudioSystem() : backend_(std::make_unique<NullAudioBackend>()) {}

AudioSystem& AudioSystem::Instance() {
    // Never destroyed: sources still alive at exit stop their voices through it.
    static AudioSystem* instance = new AudioSystem();
    return *instance;
}

void AudioSystem::SetBackend(std::unique_ptr<IAudioBackend> backend) {
    // Voices are stopped while the old backend still exists; the assignment below destroys it.
    if (backend_) backend_->StopAll();
    backend_ = backend ? std::move(backend) : std::make_unique<NullAudioBackend>();
}

void AudioSystem::Install(bool headless) {
    // Named here too: a static link drops AudioSource's own registration when nothing else names it.
    ComponentRegistry::Instance().Register<AudioSource>("AudioSource");
    std::string why = "headless";
    if (!headless) {
        auto sdl = std::make_unique<SdlMixerBackend>();
        // The current backend is replaced only after the device has opened. On failure the new
        // object is discarded and the silent backend takes over.
        if (sdl->Open(&why)) {
            SetBackend(std::move(sdl));
            Log::Info("Audio: SDL2_mixer backend");
            return;
        }
    }
    SetBackend(nullptr);
    // Repeated Install calls report the fallback once per AudioSystem.
    if (!nullReported_) {
        nullReported_ = true;
        Log::Info("Audio: no audio device (" + why + "), using the null audio backend");
    }
}

void AudioSystem::Uninstall() {
    SetBackend(nullptr);
}

}  // namespace engine
