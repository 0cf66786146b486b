#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A sound loaded from WAV bytes (PCM 8/16/24/32-bit or 32-bit float). The bytes are kept so that a
// backend can decode them into its own format on first play.
class AudioClip {
public:
    std::string name;
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    int bitsPerSample() const { return bits_; }
    int64_t samples() const { return frames_; }  // sample frames per channel
    float length() const { return frequency_ > 0 ? static_cast<float>(frames_) / frequency_ : 0.0f; }
    const std::vector<uint8_t>& wavBytes() const { return bytes_; }

    // Checks the RIFF structure against the byte count before trusting any size in it; null (and the
    // reason in `error`) for anything that is not a complete, supported WAV file.
    static std::shared_ptr<AudioClip> FromWav(std::vector<uint8_t> bytes, std::string_view name,
                                              std::string* error = nullptr);

    // Decoded form kept by the backend that played it last (released with the clip).
    std::shared_ptr<void> backendData;
    const void* backendOwner = nullptr;

private:
    int channels_ = 0, frequency_ = 0, bits_ = 0;
    int64_t frames_ = 0;
    std::vector<uint8_t> bytes_;
};

}  // namespace engine
