/*
 * Turns a JSON sound description into the bytes of a complete WAV file held in a string. The
 * description is read with defaults and checked first, then one loop generates the samples into a
 * buffer, and the header is put together last because two of its fields need the finished sample
 * size. The same little-endian writers serve samples and header, so the bytes don't depend on the
 * host's byte order.
 */
#include "tools/bundler/SoundGen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace bundler {

namespace {
void Put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
}  // namespace

std::string SynthesizeSound(const nlohmann::json& spec, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return std::string();
    };
    if (!spec.is_object()) return fail("a sound description is a JSON object");
    const std::string wave = spec.value("waveform", "sine");
    const double f0 = spec.value("frequency", 440.0);
    const double f1 = spec.value("endFrequency", f0);
    const double seconds = spec.value("seconds", 0.2);
    const double volume = spec.value("volume", 0.5);
    const int rate = spec.value("sampleRate", 22050);
    if (wave != "sine" && wave != "square" && wave != "saw" && wave != "noise")
        return fail("unknown waveform \"" + wave + "\"");
    // The negated range also refuses NaN, which a plain out-of-range test would let through.
    if (!(seconds > 0.0 && seconds <= 10.0)) return fail("seconds must lie in (0, 10]");
    if (!(f0 > 0.0 && f0 < 20000.0 && f1 > 0.0 && f1 < 20000.0))
        return fail("frequencies must lie in (0, 20000)");
    if (!(volume >= 0.0 && volume <= 1.0)) return fail("volume must lie in [0, 1]");
    if (rate < 8000 || rate > 48000) return fail("sampleRate must lie in [8000, 48000]");

    // Rounds down: 0.2 s at 22050 Hz gives 4410 frames. A length below one sample gives none, and
    // the result is a WAV with an empty data chunk.
    const auto frames = static_cast<uint32_t>(seconds * rate);
    std::string pcm;
    pcm.reserve(frames * 2);
    double phase = 0.0;
    uint32_t noise = 0x12345678u;  // fixed seed: the package is reproducible
    for (uint32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / frames;
        const double f = f0 + (f1 - f0) * t;
        // The phase is summed in cycles and wrapped into [0, 1), so a sweep bends the pitch
        // without a jump in the wave.
        phase += f / rate;
        phase -= std::floor(phase);
        double s = 0.0;
        if (wave == "sine")
            s = std::sin(6.283185307179586 * phase);
        else if (wave == "square")
            s = phase < 0.5 ? 1.0 : -1.0;
        else if (wave == "saw")
            s = 2.0 * phase - 1.0;
        else {
            noise = noise * 1664525u + 1013904223u;
            // The upper 24 bits map to [-1, 1): 0 gives -1 and 8388608 gives 0.
            s = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
        }
        // At t = 0.9 the factor is 0.1 / 0.25 = 0.4.
        const double fade = t > 0.75 ? (1.0 - t) / 0.25 : 1.0;
        const auto v = static_cast<int16_t>(std::clamp(s * volume * fade, -1.0, 1.0) * 32767.0);
        Put16(pcm, static_cast<uint16_t>(v));
    }
    std::string out = "RIFF";
    // The 36 is what follows this field before the samples: "WAVE" (4), the format chunk (24) and
    // the data chunk's head (8).
    Put32(out, static_cast<uint32_t>(36 + pcm.size()));
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, static_cast<uint32_t>(rate));
    Put32(out, static_cast<uint32_t>(rate * 2));
    Put16(out, 2);
    Put16(out, 16);
    out += "data";
    Put32(out, static_cast<uint32_t>(pcm.size()));
    out += pcm;
    return out;
}

}  // namespace bundler
