/*
 * Drives the audio manager on a real engine instance, frame by frame, and checks what reaches its
 * audio source and the stored preferences. Each test starts with a reset engine, emptied
 * preferences, a temp directory named after the process, and one object holding both components.
 * The tracks are silent clips built in memory, so the tests judge clip, volume and playing state.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "app/AudioManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "engine/tween/DOTween.h"
#include "monsters/AvatarResource.h"

namespace {

using Tamble::AudioManager;
namespace fs = std::filesystem;

// A short silent WAV clip.
std::shared_ptr<engine::AudioClip> Clip(const char* name, int frames = 8000) {
    // Unsigned 8-bit samples rest at 128, so this fill is silence. The 44 header bytes are all
    // overwritten below.
    std::vector<uint8_t> b(44 + frames, 128);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); };
    std::memcpy(&b[0], "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus one byte per frame, so
    // 8036 for the default clip.
    put32(4, static_cast<uint32_t>(36 + frames));
    std::memcpy(&b[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, 8000);
    put32(28, 8000);
    put16(32, 1);
    put16(34, 8);
    std::memcpy(&b[36], "data", 4);
    put32(40, static_cast<uint32_t>(frames));
    return engine::AudioClip::FromWav(b, name);
}

class AudioManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tamble_audio_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        // Set before the reload below, so that Prefs is read again with the new directory already
        // in place.
        engine::Paths::SetPersistentDir(dir.string());
        engine::Engine::Instance().Reset();
        engine::Prefs::Reload();
        engine::Prefs::DeleteAll();
        auto* go = engine::GameObject::Create("AudioManager");
        source = go->AddComponent<engine::AudioSource>();
        audio = go->AddComponent<AudioManager>();
        Frames(1);  // Start
    }
    void TearDown() override {
        engine::Engine::Instance().Reset();
        fs::remove_all(dir);
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Instance().RunFrame();
    }
    fs::path dir;
    engine::AudioSource* source = nullptr;
    AudioManager* audio = nullptr;
};

TEST_F(AudioManagerTest, AFirstStartLeavesMusicOnEffectsOnAndStoresTheEffectSwitch) {
    EXPECT_FALSE(audio->BGMMute());
    EXPECT_TRUE(AudioManager::EffectCheck());
    // The fallback of -1 differs from the expected 1, so a key that was never written fails here.
    EXPECT_EQ(engine::Prefs::GetInt(AudioManager::kEffectCheckKey, -1), 1);
    EXPECT_FLOAT_EQ(Tamble::AvatarResource::audioVolume, 0.3f);
    audio->SetBGMMute(true);
    EXPECT_TRUE(source->mute());
    EXPECT_EQ(engine::Prefs::GetInt(AudioManager::kBGMMuteKey, 0), 1);
}

TEST_F(AudioManagerTest, ANewTrackFadesTheOldOneOutOverOneSecondThenStartsAtItsVolume) {
    auto first = Clip("a"), second = Clip("b");
    audio->PlayAudio(first, true);
    EXPECT_EQ(source->clip, first);
    EXPECT_FLOAT_EQ(source->volume(), 0.7f);
    audio->PlayAudio(second, true);
    Frames(20);  // half a second
    EXPECT_EQ(source->clip, first) << "still fading";
    EXPECT_LT(source->volume(), 0.7f);
    // 20 + 25 frames at 40 a second is about 1.1 seconds, just past the one-second fade.
    Frames(25);
    EXPECT_EQ(source->clip, second);
    EXPECT_FLOAT_EQ(source->volume(), 0.7f);
}

TEST_F(AudioManagerTest, AnImmediateStopDuringAFadeCancelsTheTrackThatWasComing) {
    audio->PlayAudio(Clip("a"), true);
    audio->PlayAudio(Clip("b"), true);
    Frames(10);
    audio->Stop(true);
    EXPECT_FALSE(source->isPlaying());
    // The stop came a quarter of a second into the fade; 60 more frames run well past the point
    // where it would have ended.
    Frames(60);
    EXPECT_FALSE(source->isPlaying()) << "the fade's end must not start the next track after a stop";
    EXPECT_TRUE(audio->m_LastBGMName.empty());
}

}  // namespace
