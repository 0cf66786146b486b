#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"

namespace engine {

// SDL2_mixer: one mixer channel per voice.
class SdlMixerBackend : public IAudioBackend {
public:
    ~SdlMixerBackend() override;
    // Opens the device; false (with the reason) when there is none.
    bool Open(std::string* error);

    const char* name() const override { return "sdl2_mixer"; }
    VoiceId Play(AudioClip& clip, float volume, bool loop) override;
    void Stop(VoiceId voice) override;
    void SetPaused(VoiceId voice, bool paused) override;
    void SetVolume(VoiceId voice, float volume) override;
    bool IsActive(VoiceId voice) override;
    void StopAll() override;

private:
    // One try with the named SDL audio driver (null: SDL's own choice).
    bool OpenWith(const char* driver, std::string* error);
    int ChannelOf(VoiceId voice);
    bool open_ = false;
    std::vector<VoiceId> owners_;  // voice on each channel
    // Chunk started on each channel, held so that a clip freed while playing never frees live audio.
    std::vector<std::shared_ptr<void>> chunks_;
    VoiceId next_ = 1;
};

}  // namespace engine
