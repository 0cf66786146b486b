#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace bundler {

// A short sound effect synthesised from a description (the sample game has no recordings):
// {"waveform": "sine"|"square"|"saw"|"noise", "frequency": Hz, "endFrequency": Hz (a sweep; default the
//  frequency), "seconds", "volume" 0..1, "sampleRate"}; a linear fade-out over the last quarter.
// Answers 16-bit mono PCM WAV bytes, or "" with `error` set for a description out of bounds.
std::string SynthesizeSound(const nlohmann::json& spec, std::string* error);

}  // namespace bundler
