/*
 * Tests sound from the file bytes up to the voices. WavSpec and MakeWav describe and build WAV
 * files, AudioClip parses them, and AudioSource plays the clips on the null backend, which lets a
 * test count voices and read their volumes while the engine clock is stepped by frames. The last
 * test plays through SDL's mixer instead. Engine and AudioSystem are shared by the whole process,
 * so tests that install or start them put them back afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SdlMixerBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

// Writes the lowest byte first, as WAV needs: 16 becomes 10 00 00 00 in hex.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// Copies exactly four characters without the ending zero, so a tag must have at least four.
void PutTag(std::vector<uint8_t>& b, const char* tag) {
    b.insert(b.end(), tag, tag + 4);
}

// The defaults describe a valid file. A test changes a field or two, so that a refusal can be
// traced to that change.
struct WavSpec {
    uint16_t format = 1, channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 16;
    uint32_t dataBytes = 16000;     // 1 s of 16-bit mono at 8 kHz
    // Changes only the number in the header; the bytes that follow are still dataBytes long.
    int64_t declaredDataDelta = 0;  // lie about the data size
    uint16_t blockAlignDelta = 0;
    bool fmt = true, data = true;
    bool oddChunkFirst = false;  // a padded odd-sized chunk before fmt
};

std::vector<uint8_t> MakeWav(const WavSpec& s) {
    std::vector<uint8_t> b;
    PutTag(b, "RIFF");
    // A placeholder. The real size is known only when all chunks are written and is filled in at
    // the end.
    Put32(b, 0);
    PutTag(b, "WAVE");
    if (s.oddChunkFirst) {
        PutTag(b, "LIST");
        Put32(b, 3);
        // The chunk declares 3 bytes but takes up 4, since RIFF pads odd chunks to an even length.
        // A reader that forgets the pad byte looks for "fmt " one byte too early.
        b.insert(b.end(), {'a', 'b', 'c', 0});
    }
    if (s.fmt) {
        PutTag(b, "fmt ");
        Put32(b, 16);
        Put16(b, s.format);
        Put16(b, s.channels);
        Put32(b, s.rate);
        // Bytes per sample frame: 1 channel * 16 bits / 8 = 2. A delta of 3 makes it 5, and the
        // byte rate below follows the false value.
        uint16_t align = static_cast<uint16_t>(s.channels * s.bits / 8 + s.blockAlignDelta);
        Put32(b, s.rate * align);
        Put16(b, align);
        Put16(b, s.bits);
    }
    if (s.data) {
        PutTag(b, "data");
        Put32(b, static_cast<uint32_t>(s.dataBytes + s.declaredDataDelta));
        b.insert(b.end(), s.dataBytes, 0);
    }
    // The RIFF size does not count its own tag and size field, 8 bytes together.
    uint32_t riff = static_cast<uint32_t>(b.size() - 8);
    std::memcpy(b.data() + 4, &riff, 4);
    return b;
}

std::shared_ptr<AudioClip> Clip(float seconds, const char* name = "clip") {
    WavSpec s;
    // The sample count is cut to a whole number before it is doubled, so the data never ends in
    // half a sample: 0.25 s gives 2000 samples and 4000 bytes.
    s.dataBytes = static_cast<uint32_t>(seconds * 8000) * 2;
    return AudioClip::FromWav(MakeWav(s), name);
}

}  // namespace

// First in the file: the announcement is once per process.
TEST(AudioSystemTest, NullBackendIsAnnouncedOnce) {
    // Must stand before the first Install, or the one line it looks for would already be gone.
    Log::Capture capture;
    AudioSystem::Instance().Install(true);
    AudioSystem::Instance().Install(true);
    EXPECT_STREQ(AudioSystem::Instance().backend().name(), "null");
    int lines = 0;
    // Each comparison adds 1 for a line with the text and 0 for any other.
    for (const auto& l : capture.lines()) lines += l.text.find("null audio backend") != std::string::npos;
    EXPECT_EQ(lines, 1);
    AudioSystem::Instance().Uninstall();
}

TEST(AudioClipTest, ReadsSupportedWavFilesAndRefusesBrokenOnes) {
    struct Good {
        const char* name;
        WavSpec spec;
        int channels, bits;
        float length;
    };
    WavSpec stereo8;
    stereo8.channels = 2;
    stereo8.bits = 8;
    stereo8.rate = 22050;
    // 22050 Hz * 2 channels * 1 byte is 44100 bytes a second, so this is half of that.
    stereo8.dataBytes = 22050;  // 0.5 s
    WavSpec floats;
    // Format 3 is floating point in WAV. Samples of 4 bytes at 8000 Hz make 32000 bytes a second,
    // and 8000 bytes last 0.25 s.
    floats.format = 3;
    floats.bits = 32;
    floats.dataBytes = 8000 * 4 / 4;  // 0.25 s
    WavSpec padded;
    padded.oddChunkFirst = true;
    const Good good[] = {
        {"mono16", WavSpec{}, 1, 16, 1.0f},
        {"stereo8", stereo8, 2, 8, 0.5f},
        {"float32", floats, 1, 32, 0.25f},
        {"odd chunk padded", padded, 1, 16, 1.0f},
    };
    for (const auto& g : good) {
        std::string error;
        auto clip = AudioClip::FromWav(MakeWav(g.spec), g.name, &error);
        ASSERT_TRUE(clip) << g.name << ": " << error;
        EXPECT_EQ(clip->channels(), g.channels) << g.name;
        EXPECT_EQ(clip->bitsPerSample(), g.bits) << g.name;
        EXPECT_FLOAT_EQ(clip->length(), g.length) << g.name;
        EXPECT_EQ(clip->name, g.name);
    }

    struct Bad {
        const char* name;
        WavSpec spec;
    };
    WavSpec s;
    Bad bad[8];
    bad[0] = {"data size past the end", s};
    // The header now claims 1016000 data bytes while 16000 follow.
    bad[0].spec.declaredDataDelta = 1000000;
    bad[1] = {"no fmt", s};
    bad[1].spec.fmt = false;
    bad[2] = {"no data", s};
    bad[2].spec.data = false;
    bad[3] = {"compressed", s};
    bad[3].spec.format = 2;
    bad[4] = {"no channels", s};
    bad[4].spec.channels = 0;
    bad[5] = {"block size lies", s};
    bad[5].spec.blockAlignDelta = 3;
    bad[6] = {"float of 16 bits", s};
    // Only the format changes; bits stays at its default of 16.
    bad[6].spec.format = 3;
    bad[7] = {"absurd rate", s};
    bad[7].spec.rate = 5;
    for (const auto& b : bad) {
        std::string error;
        EXPECT_EQ(AudioClip::FromWav(MakeWav(b.spec), b.name, &error), nullptr) << b.name;
        EXPECT_FALSE(error.empty()) << b.name;
    }
    // The cuts leave nothing, the RIFF tag alone, one byte less than the 12-byte file header, and
    // a fmt chunk that has its tag and size but no content.
    for (size_t cut : {0u, 4u, 11u, 20u}) {
        auto bytes = MakeWav(WavSpec{});
        bytes.resize(cut);
        EXPECT_EQ(AudioClip::FromWav(bytes, "cut"), nullptr) << cut;
    }
}

namespace {

// Gives each test a fresh engine, the null backend and one AudioSource on an object named "Music".
class AudioSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Instance().Reset();
        EngineOptions o;
        o.logToFile = false;
        ASSERT_TRUE(Engine::Instance().Init(o));
        AudioSystem::Instance().Install(true);
        // The cast reaches activeCount and VolumeOf, and the check after it fails the test early
        // if another backend is in place.
        backend = dynamic_cast<NullAudioBackend*>(&AudioSystem::Instance().backend());
        ASSERT_NE(backend, nullptr);
        source = GameObject::Create("Music")->AddComponent<AudioSource>();
    }
    void TearDown() override {
        // The engine goes first, while the audio system is still installed: a source that is
        // destroyed stops its voices through the backend.
        Engine::Instance().Reset();
        AudioSystem::Instance().Uninstall();
    }
    NullAudioBackend* backend = nullptr;
    AudioSource* source = nullptr;
};

}  // namespace

// Headless, a clip plays for exactly its length on the engine clock (1/40 s a frame), a looping one
// keeps playing, and time spent paused does not count.
TEST_F(AudioSourceTest, PlayingStateFollowsClipLengthLoopAndPause) {
    source->clip = Clip(0.5f);
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    // 0.5 s is 20 frames. The test looks after 19 and after 21, so rounding on frame 20 itself
    // does not matter.
    Engine::Instance().Run(19);
    EXPECT_TRUE(source->isPlaying());
    Engine::Instance().Run(2);
    EXPECT_FALSE(source->isPlaying());

    source->Play();
    Engine::Instance().Run(10);
    source->Pause();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(source->isPaused());
    // These 40 frames would end the clip twice over if paused time counted. Instead 10 + 8 = 18
    // frames still play, and 3 more make 21 and end it.
    Engine::Instance().Run(40);
    source->UnPause();
    EXPECT_TRUE(source->isPlaying());
    Engine::Instance().Run(8);
    EXPECT_TRUE(source->isPlaying());
    Engine::Instance().Run(3);
    EXPECT_FALSE(source->isPlaying());

    source->SetLoop(true);
    source->Play();
    // 100 frames are 2.5 s, five times the length of the clip.
    Engine::Instance().Run(100);
    EXPECT_TRUE(source->isPlaying());
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(backend->activeCount(), 0);
}

TEST_F(AudioSourceTest, VolumeMuteAndOneShots) {
    source->clip = Clip(2.0f);
    source->SetLoop(true);
    source->SetVolume(0.7f);
    source->Play();
    // A one-shot gets its own voice, and its scale is multiplied by the volume of the source: 0.7
    // * 0.5 = 0.35.
    source->PlayOneShot(Clip(0.25f, "hit"), 0.5f);
    EXPECT_EQ(backend->activeCount(), 2);
    VoiceId music = 1, hit = 2;  // the null backend numbers voices from 1
    EXPECT_FLOAT_EQ(backend->VolumeOf(music), 0.7f);
    EXPECT_FLOAT_EQ(backend->VolumeOf(hit), 0.35f);

    // Muting reaches both voices but leaves the stored volume alone, so unmuting brings back 0.7.
    source->SetMute(true);
    EXPECT_FLOAT_EQ(backend->VolumeOf(music), 0.0f);
    EXPECT_FLOAT_EQ(backend->VolumeOf(hit), 0.0f);
    EXPECT_TRUE(source->isPlaying());  // muted is still playing
    source->SetMute(false);
    EXPECT_FLOAT_EQ(backend->VolumeOf(music), 0.7f);
    // Volumes above 1 are clamped to 1, not refused.
    source->SetVolume(3.0f);
    EXPECT_FLOAT_EQ(source->volume(), 1.0f);

    // 12 frames are 0.3 s, just past the 0.25 s of the one-shot.
    Engine::Instance().Run(12);  // the one-shot has ended, the music has not
    EXPECT_EQ(backend->activeCount(), 1);
    source->PlayOneShot(Clip(1.0f, "hit2"));
    source->Stop();  // stops one-shots too
    EXPECT_EQ(backend->activeCount(), 0);
    // A null clip, and below a source without a clip, must be accepted quietly and start nothing.
    source->PlayOneShot(nullptr);
    source->clip.reset();
    source->Play();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, DisablingOrDestroyingASourceStopsIt) {
    source->clip = Clip(5.0f);
    source->Play();
    source->SetEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(backend->activeCount(), 0);
    source->SetEnabled(true);
    source->Play();
    EXPECT_EQ(backend->activeCount(), 1);
    // The source goes with its object, so from here on only the backend may be asked.
    DestroyImmediate(source->gameObject());
    EXPECT_EQ(backend->activeCount(), 0);
}

TEST_F(AudioSourceTest, PlayOnAwakeSoundsAgainEachTimeTheObjectIsShown) {
    source->clip = Clip(0.25f);
    source->playOnAwake = true;
    GameObject* go = source->gameObject();
    // The component was added to an object already active, before its fields were set. Hiding and
    // showing the object gives it a new start with them.
    go->SetActive(false);
    go->SetActive(true);  // fields are set: this showing plays
    EXPECT_TRUE(source->isPlaying());
    Engine::Instance().Run(12);
    EXPECT_FALSE(source->isPlaying());
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_TRUE(source->isPlaying());
    source->playOnAwake = false;
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_FALSE(source->isPlaying());
}

// SDL's dummy driver mixes without a sound card, so the mixer backend can be checked anywhere.
TEST(SdlMixerBackendTest, PlaysStopsAndOutlivesItsClips) {
    // Has to be set before Open, because SDL picks its driver when audio is initialised.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SdlMixerBackend mixer;
    std::string why;
    if (!mixer.Open(&why)) GTEST_SKIP() << "no SDL audio: " << why;
    auto music = Clip(5.0f, "music");
    VoiceId loop = mixer.Play(*music, 0.5f, true);
    // 0 is the id for no voice.
    ASSERT_NE(loop, 0u);
    EXPECT_TRUE(mixer.IsActive(loop));
    // A paused voice still counts as active; only stopping or ending gives it up.
    mixer.SetPaused(loop, true);
    EXPECT_TRUE(mixer.IsActive(loop));
    mixer.SetPaused(loop, false);
    {
        auto shot = Clip(5.0f, "shot");
        VoiceId v = mixer.Play(*shot, 1.0f, false);
        ASSERT_NE(v, 0u);
        EXPECT_NE(v, loop);
    }  // the clip is gone while its voice plays on
    mixer.Stop(loop);
    EXPECT_FALSE(mixer.IsActive(loop));
    // Also stops the voice whose clip has already been released.
    mixer.StopAll();
}
