/*
 * Walks the chunks of a WAV file in memory, gathers the format fields and the sample data length,
 * and checks them before it builds a clip. Nothing is decoded: the clip takes over the whole file,
 * headers included. The format checks come after the walk, so the order of the chunks does not
 * matter, and if one is repeated the last counts.
 */
#include "engine/audio/AudioClip.h"

#include <cstring>

namespace engine {
namespace {

// Little-endian. The top byte is widened to unsigned first, since shifting it as an int could
// reach the sign bit.
uint32_t U32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::FromWav(std::vector<uint8_t> bytes, std::string_view name,
                                              std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<AudioClip> {
        if (error) *error = "wav " + std::string(name) + ": " + why;
        return nullptr;
    };
    const size_t n = bytes.size();
    if (n < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return fail("not a RIFF/WAVE file");
    int format = 0, channels = 0, rate = 0, bits = 0, blockAlign = 0;
    bool haveFmt = false;
    uint64_t dataSize = 0;
    bool haveData = false;
    size_t pos = 12;
    while (pos + 8 <= n) {
        const uint8_t* h = bytes.data() + pos;
        uint64_t size = U32(h + 4);
        // The loop condition guarantees that n - pos - 8 does not wrap. Comparing with what is
        // left keeps the body reads below inside the buffer.
        if (size > n - pos - 8) return fail("chunk runs past the end of the file");
        const uint8_t* body = h + 8;
        if (std::memcmp(h, "fmt ", 4) == 0) {
            if (size < 16) return fail("fmt chunk too short");
            format = U16(body);
            channels = U16(body + 2);
            rate = static_cast<int>(U32(body + 4));
            blockAlign = U16(body + 12);
            bits = U16(body + 14);
            // The tag fills body bytes 24 and 25, hence the minimum of 26.
            if (format == 0xFFFE && size >= 26) format = U16(body + 24);  // extensible: sub-format tag
            haveFmt = true;
        } else if (std::memcmp(h, "data", 4) == 0) {
            dataSize = size;
            haveData = true;
        }
        // A chunk of 5 bytes advances by 14: header, body and one pad byte. If the last pad byte
        // is absent, pos ends just past n and the loop stops normally.
        pos += 8 + size + (size & 1);  // chunks are padded to even sizes
    }
    if (!haveFmt) return fail("no fmt chunk");
    if (!haveData) return fail("no data chunk");
    if (format != 1 && format != 3) return fail("unsupported encoding " + std::to_string(format));
    if (channels < 1 || channels > 8) return fail("unsupported channel count");
    // A stored rate of 2^31 or more became negative in the cast to int, so the lower bound refuses
    // it.
    if (rate < 1000 || rate > 384000) return fail("unsupported sample rate");
    if (!(bits == 8 || bits == 16 || bits == 24 || bits == 32) || (format == 3 && bits != 32))
        return fail("unsupported sample size");
    // Two channels of 16 bits need a block of 4. With channels and bits already checked, this also
    // rules out a zero divisor below.
    if (blockAlign != channels * bits / 8) return fail("block size does not match the format");
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::string(name);
    clip->channels_ = channels;
    clip->frequency_ = rate;
    clip->bits_ = bits;
    // An incomplete last frame is not counted: 10 bytes in blocks of 4 make 2 frames.
    clip->frames_ = static_cast<int64_t>(dataSize / blockAlign);
    clip->bytes_ = std::move(bytes);
    return clip;
}

}  // namespace engine
