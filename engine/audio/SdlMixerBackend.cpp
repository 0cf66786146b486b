/*
 * Plays clips through SDL2_mixer and maps voice ids to mixer channels. Nothing plays until Open
 * has succeeded, because it sizes the two per-channel arrays that the other methods share. Play
 * fills a channel's slot with the voice id and a reference to its chunk, and the calls that take a
 * voice find the channel again by searching for the id. Stop, StopAll and IsActive empty slots,
 * after which the old id matches nothing.
 */
#include "engine/audio/SdlMixerBackend.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace engine {
namespace {
constexpr int kChannels = 32;
// A card listed by the kernel (/proc/asound/cards says "--- no soundcards ---" when there is none).
bool HasSoundCard() {
    std::ifstream cards("/proc/asound/cards");
    std::string line;
    while (std::getline(cards, line))
        if (line.find("no soundcards") == std::string::npos &&
            line.find_first_not_of(" \t") != std::string::npos)
            return true;
    return false;
}
int MixVolume(float v) {
    // Adding 0.5 before the cast rounds to the nearest step: 0.7 of 128 is 89.6, which becomes 90
    // where plain truncation would give 89.
    return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
}
}  // namespace

// Undoes Open in reverse: playback halts before the chunk references go, and the mixer closes
// before the audio subsystem under it.
SdlMixerBackend::~SdlMixerBackend() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    chunks_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlMixerBackend::OpenWith(const char* driver, std::string* error) {
    if (driver) SDL_SetHint(SDL_HINT_AUDIODRIVER, driver);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = SDL_GetError();
        return false;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        if (error) *error = Mix_GetError();
        // SDL counts subsystem starts, so without this the next attempt would keep the driver
        // already running instead of trying its own.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

bool SdlMixerBackend::Open(std::string* error) {
    bool opened = false;
    if (const char* asked = SDL_getenv("SDL_AUDIODRIVER"); asked && *asked) {
        opened = OpenWith(nullptr, error);  // the player's choice, as SDL reads it
    } else {
        // SDL's own probe ends in ALSA, whose library prints a page of errors to the console where
        // there is no sound card; ALSA is only tried where the kernel lists a card.
        std::string why = "no sound server and no sound card";
        for (const char* driver : {"pipewire", "pulseaudio", "alsa"}) {
            if (std::string(driver) == "alsa" && !HasSoundCard()) continue;
            if ((opened = OpenWith(driver, &why))) break;
        }
        // The hint is global to SDL, so it is cleared whether or not a driver opened.
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (!opened && error) *error = why;
    }
    if (!opened) return false;
    Mix_AllocateChannels(kChannels);
    owners_.assign(kChannels, 0);
    chunks_.assign(kChannels, nullptr);
    open_ = true;
    return true;
}

VoiceId SdlMixerBackend::Play(AudioClip& clip, float volume, bool loop) {
    if (!open_) return 0;
    // The decoded chunk is cached on the clip, so later plays skip decoding; a chunk made by
    // another backend is replaced.
    if (!clip.backendData || clip.backendOwner != this) {
        SDL_RWops* rw = SDL_RWFromConstMem(clip.wavBytes().data(), static_cast<int>(clip.wavBytes().size()));
        Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
        if (!chunk) return 0;
        clip.backendData =
            std::shared_ptr<void>(chunk, [](void* c) { Mix_FreeChunk(static_cast<Mix_Chunk*>(c)); });
        clip.backendOwner = this;
    }
    auto* chunk = static_cast<Mix_Chunk*>(clip.backendData.get());
    int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (ch < 0 || ch >= kChannels) return 0;
    Mix_Volume(ch, MixVolume(volume));
    VoiceId id = next_++;
    // Reusing a channel overwrites the voice that ended there, so its id no longer resolves.
    owners_[ch] = id;
    chunks_[ch] = clip.backendData;
    return id;
}

int SdlMixerBackend::ChannelOf(VoiceId voice) {
    // Zero marks an empty slot, so searching for it would match an idle channel.
    if (voice == 0) return -1;
    for (int ch = 0; ch < static_cast<int>(owners_.size()); ++ch) {
        if (owners_[ch] == voice) return ch;
    }
    return -1;
}

void SdlMixerBackend::Stop(VoiceId voice) {
    int ch = ChannelOf(voice);
    if (ch < 0) return;
    Mix_HaltChannel(ch);
    owners_[ch] = 0;
    chunks_[ch].reset();
}

void SdlMixerBackend::SetPaused(VoiceId voice, bool paused) {
    int ch = ChannelOf(voice);
    if (ch < 0) return;
    if (paused) {
        Mix_Pause(ch);
    } else {
        Mix_Resume(ch);
    }
}

void SdlMixerBackend::SetVolume(VoiceId voice, float volume) {
    int ch = ChannelOf(voice);
    if (ch >= 0) Mix_Volume(ch, MixVolume(volume));
}

// Asking also tidies up: a finished voice gives up its slot and chunk here.
bool SdlMixerBackend::IsActive(VoiceId voice) {
    int ch = ChannelOf(voice);
    if (ch < 0) return false;
    if (Mix_Playing(ch) || Mix_Paused(ch)) return true;
    owners_[ch] = 0;  // finished on its own
    chunks_[ch].reset();
    return false;
}

void SdlMixerBackend::StopAll() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    std::fill(owners_.begin(), owners_.end(), 0);
    for (auto& c : chunks_) c.reset();
}

}  // namespace engine
