#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Component.h"

namespace engine {

class FieldVisitor;

// Plays one clip (music, looping sounds) plus any number of one-shot effects.
class AudioSource : public Behaviour {
public:
    ~AudioSource() override;

    std::shared_ptr<AudioClip> clip;
    bool playOnAwake = false;

    float volume() const { return volume_; }
    void SetVolume(float v);  // clamped to 0..1; applies to the playing clip and one-shots at once
    bool loop() const { return loop_; }
    void SetLoop(bool value) { loop_ = value; }  // takes effect at the next Play
    bool mute() const { return mute_; }
    void SetMute(bool value);

    // Starts `clip` from the beginning (replacing what the source played); nothing without a clip.
    void Play();
    // Stops the clip and every one-shot of this source.
    void Stop();
    void Pause();
    void UnPause();
    // The clip is sounding (not paused, not finished).
    bool isPlaying();
    bool isPaused() const { return paused_; }
    // Plays `oneShot` once at volume * volumeScale, alongside whatever the source plays.
    void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1.0f);

    void Visit(FieldVisitor& visitor) override;

protected:
    void HandleEnable() override;
    void HandleDisable() override;

private:
    float EffectiveVolume(float scale = 1.0f) const { return mute_ ? 0.0f : volume_ * scale; }
    float volume_ = 1.0f;
    bool loop_ = false;
    bool mute_ = false;
    bool paused_ = false;
    VoiceId voice_ = 0;
    struct Shot {
        VoiceId voice;
        float scale;
    };
    std::vector<Shot> shots_;
    std::string clipName_;
};

}  // namespace engine
