#pragma once

#include <functional>
#include <string>

namespace Tamble {

// UI helpers the widgets share.
class UIUtil {
public:
    static constexpr const char* kClickSound = "se_kaichang_click";
    // Plays the UI click sound through the installed sound player (the audio manager installs one).
    static void PlayClick();
    static inline std::function<void(const std::string&)> soundPlayer;
};

}  // namespace Tamble
