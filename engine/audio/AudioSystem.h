#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"

namespace engine {

// A voice is one playing clip; ids are never reused.
using VoiceId = uint64_t;

class IAudioBackend {
public:
    virtual ~IAudioBackend() = default;
    virtual const char* name() const = 0;
    // 0 when the clip cannot play (no free channel, undecodable bytes).
    virtual VoiceId Play(AudioClip& clip, float volume, bool loop) = 0;
    virtual void Stop(VoiceId voice) = 0;
    virtual void SetPaused(VoiceId voice, bool paused) = 0;
    virtual void SetVolume(VoiceId voice, float volume) = 0;
    // Still sounding or paused (a finished one-shot answers false).
    virtual bool IsActive(VoiceId voice) = 0;
    virtual void StopAll() = 0;
};

// Plays nothing but keeps time: a voice is active until its clip's length has passed on the engine's
// unscaled clock (forever when looping), so headless runs see the same playing states as a device.
class NullAudioBackend : public IAudioBackend {
public:
    const char* name() const override { return "null"; }
    VoiceId Play(AudioClip& clip, float volume, bool loop) override;
    void Stop(VoiceId voice) override { voices_.erase(voice); }
    void SetPaused(VoiceId voice, bool paused) override;
    void SetVolume(VoiceId voice, float volume) override;
    bool IsActive(VoiceId voice) override;
    void StopAll() override { voices_.clear(); }
    float VolumeOf(VoiceId voice) const;
    int activeCount();

private:
    struct Voice {
        double length = 0.0;
        bool loop = false;
        float volume = 1.0f;
        double played = 0.0;    // seconds played before the current run
        double runStart = 0.0;  // clock at the last start or resume
        bool paused = false;
    };
    static double Now();
    std::map<VoiceId, Voice> voices_;
    VoiceId next_ = 1;
};

class AudioSystem {
public:
    static AudioSystem& Instance();
    // SDL2_mixer when a device opens (never headless), otherwise the null backend, said once in the log.
    void Install(bool headless);
    void Uninstall();
    void SetBackend(std::unique_ptr<IAudioBackend> backend);
    IAudioBackend& backend() { return *backend_; }

    // Resolves clip names used by audio source templates; unset means names are not found.
    std::function<std::shared_ptr<AudioClip>(const std::string&)> clipResolver;

private:
    AudioSystem();
    std::unique_ptr<IAudioBackend> backend_;
    bool nullReported_ = false;
};

}  // namespace engine
