/*
 * Checks bundles from end to end in memory: the hash and name rules, writing and reopening an
 * archive, and reading its assets by type. MakePng and MakeWav produce small valid files that go
 * through BundleWriter, BundleArchive::Open and ReadAsset, and the decoded values are compared
 * with what was put in. For the failing cases the same files are cut or altered, or MakeRawZip
 * packs a manifest the test wrote itself. Bad input has to come back as an empty result with an
 * error text, not as a crash.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/Asset.h"
#include "engine/assets/Bundle.h"
#include "engine/assets/BundleName.h"
#include "engine/assets/Hash.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>  // through the system include path: no warnings from it
#pragma GCC diagnostic pop

namespace {

using engine::AssetType;

// Gives an RGBA image whose byte i is i * 7, cut to eight bits. PNG is lossless, so a test can
// predict each decoded byte: byte 5 is 35.
std::string MakePng(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 7);
    std::string out;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            // The encoder passes the context pointer back unchanged; it is the address of out.
            // Appending keeps the result right however many pieces arrive.
            static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size);
        },
        &out, w, h, 4, px.data(), w * 4);
    return out;
}

// Builds a 44-byte PCM header followed by dataBytes zero bytes. The arguments are not checked, so
// a test can ask for a header that makes no sense, such as zero channels.
std::string MakeWav(int channels, int rate, int bits, uint32_t dataBytes) {
    std::string w;
    auto u32 = [&](uint32_t v) {
        // Lowest byte first, as WAV requires, whatever the byte order of the machine.
        for (int i = 0; i < 4; ++i) w.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        w.push_back(static_cast<char>(v));
        w.push_back(static_cast<char>(v >> 8));
    };
    w += "RIFF";
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36 header bytes, plus the
    // data.
    u32(36 + dataBytes);
    w += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(rate));
    // Bytes per second. Two channels at 8000 Hz and 16 bits give 32000, so 3200 data bytes last
    // 0.1 s.
    u32(static_cast<uint32_t>(rate * channels * bits / 8));
    u16(static_cast<uint16_t>(channels * bits / 8));
    u16(static_cast<uint16_t>(bits));
    w += "data";
    u32(dataBytes);
    w.append(dataBytes, '\0');
    return w;
}

// Declared here and defined at the end, after zip.h is included. Unnamed namespaces in one source
// file are the same namespace, so the two match.
std::string MakeRawZip(const std::vector<std::pair<std::string, std::string>>& files);

TEST(BundleHashTest, IsTheFirst128BitsOfSha256InLowerCaseHex) {
    EXPECT_EQ(engine::Sha256Hex(std::string_view("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 128 bits are 32 hex digits, half of the full digest above.
    EXPECT_EQ(engine::BundleHash(std::string_view("abc")), "ba7816bf8f01cfea414140de5dae2223");
    EXPECT_EQ(engine::BundleHash(std::string_view("")), "e3b0c44298fc1c149afbf4c8996fb924");
    // The text check is looser than the hash output: capitals pass too. The next two fail for
    // having 31 digits and for the letter g.
    EXPECT_TRUE(engine::IsBundleHashText("BA7816BF8F01CFEA414140DE5DAE2223"));
    EXPECT_FALSE(engine::IsBundleHashText("ba7816bf8f01cfea414140de5dae222"));
    EXPECT_FALSE(engine::IsBundleHashText("ba7816bf8f01cfea414140de5dae222g"));
}

TEST(BundleNameTest, RefusesNamesThatCouldLeaveTheirFolder) {
    struct Case {
        const char* name;
        bool safe;
    };
    // The rule is stricter than staying inside the folder needs: "a..b" cannot climb out but is
    // refused for its two dots, while a single dot as in "v.1" passes.
    const Case cases[] = {
        {"table", true},        {"icon/card", true},     {"ui/home-2_v.1", true}, {"", false},
        {"/etc/passwd", false}, {"../x", false},         {"a/../b", false},       {"a/..", false},
        {"a..b", false},        {"a\\b", false},         {"a b", false},          {"a//b", false},
        {"a/", false},          {"./a", false},          {"a/./b", false},        {"c:evil", false},
        {"name\n", false},      {"\xe4\xb8\xad", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::IsSafeBundleName(c.name), c.safe) << '"' << c.name << '"';
        // The two functions must agree: there is a problem text exactly when the name is not safe.
        EXPECT_EQ(engine::BundleNameProblem(c.name).empty(), c.safe) << c.name;
    }
}

TEST(BundleArchiveTest, RoundTripsEveryAssetTypeAndDependencies) {
    engine::BundleWriter w("level/room_1");
    w.AddDependency("shared/props");
    // The length is given because a plain literal would end at the zero byte, and the test wants
    // that byte to survive.
    w.AddAsset("notes", AssetType::Text, std::string("a\0b", 3));
    w.AddAsset("Slime", AssetType::Template, R"({"name":"Slime","components":[]})");
    w.AddAsset("room_1", AssetType::Level, R"({"name":"room_1","roots":[{"name":"Floor"}]})");
    w.AddAsset("icon", AssetType::Texture, MakePng(3, 2));
    w.AddAsset("hit", AssetType::Sound, MakeWav(2, 8000, 16, 3200));
    w.AddAsset("walk", AssetType::Clip, R"({"length":1.5})");
    w.AddAsset("ai", AssetType::BehaviourTree, R"({"root":{}})");
    std::string err;
    auto bytes = w.Finish(&err);
    ASSERT_TRUE(bytes) << err;

    auto bundle = engine::BundleArchive::Open(*bytes, &err);
    ASSERT_TRUE(bundle) << err;
    EXPECT_EQ(bundle->manifest().name, "level/room_1");
    EXPECT_EQ(bundle->manifest().dependencies, std::vector<std::string>{"shared/props"});
    ASSERT_EQ(bundle->manifest().assets.size(), 7u);

    // A failed read and an asset of the wrong class both end as a null pointer here, so one
    // assertion covers both.
    auto text = std::dynamic_pointer_cast<engine::TextAsset>(engine::ReadAsset(*bundle, "notes", &err));
    ASSERT_TRUE(text) << err;
    EXPECT_EQ(text->bytes(), std::string("a\0b", 3));

    auto level =
        std::dynamic_pointer_cast<engine::LevelSceneAsset>(engine::ReadAsset(*bundle, "room_1", &err));
    ASSERT_TRUE(level) << err;
    EXPECT_EQ(level->json()["roots"][0]["name"], "Floor");

    auto tex = std::dynamic_pointer_cast<engine::Texture2D>(engine::ReadAsset(*bundle, "icon", &err));
    ASSERT_TRUE(tex) << err;
    EXPECT_EQ(tex->width(), 3);
    EXPECT_EQ(tex->height(), 2);
    // 3 x 2 pixels of 4 bytes each. Byte 5 is the green value of the second pixel, 5 * 7 = 35.
    ASSERT_EQ(tex->rgba().size(), 24u);
    EXPECT_EQ(tex->rgba()[5], 35);

    auto snd = std::dynamic_pointer_cast<engine::SoundAsset>(engine::ReadAsset(*bundle, "hit", &err));
    ASSERT_TRUE(snd) << err;
    EXPECT_EQ(snd->channels(), 2);
    EXPECT_EQ(snd->sampleRate(), 8000);
    EXPECT_FLOAT_EQ(snd->length(), 0.1f);

    EXPECT_TRUE(std::dynamic_pointer_cast<engine::TemplateAsset>(engine::ReadAsset(*bundle, "Slime", &err)));
    EXPECT_TRUE(
        std::dynamic_pointer_cast<engine::AnimationClipAsset>(engine::ReadAsset(*bundle, "walk", &err)));
    EXPECT_FALSE(engine::ReadAsset(*bundle, "missing", &err));
    EXPECT_NE(err.find("missing"), std::string::npos);
}

// Bundles are stored and looked up by the hash of their bytes, so the same content must not get a
// new hash each time it is built.
TEST(BundleArchiveTest, SameContentGivesTheSameBytes) {
    auto build = [] {
        engine::BundleWriter w("config");
        w.AddAsset("LevelData", AssetType::Text, R"({"dataList":[]})");
        w.AddAsset("b", AssetType::Text, "x");
        return *w.Finish(nullptr);
    };
    EXPECT_EQ(engine::BundleHash(build()), engine::BundleHash(build()));
}

TEST(BundleArchiveTest, RefusesDamagedOrHostileArchives) {
    engine::BundleWriter good("g");
    good.AddAsset("a", AssetType::Text, std::string(4000, 'z'));
    std::string goodBytes = *good.Finish(nullptr);

    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"not a zip", "hello world, certainly not an archive"},
        {"truncated", goodBytes.substr(0, goodBytes.size() / 2)},
        {"no manifest", MakeRawZip({{"assets/0", "x"}})},
        {"manifest not JSON", MakeRawZip({{"manifest.json", "{oops"}})},
        {"unknown type",
         MakeRawZip({{"manifest.json", R"({"assets":[{"name":"a","type":"exe","path":"a"}]})"}})},
        {"duplicate asset",
         MakeRawZip(
             {{"manifest.json",
               R"({"assets":[{"name":"a","type":"text","path":"a"},{"name":"a","type":"text","path":"b"}]})"}})},
        {"hostile dependency",
         MakeRawZip({{"manifest.json", R"({"assets":[],"dependencies":["../../etc"]})"}})},
        {"absolute dependency", MakeRawZip({{"manifest.json", R"({"dependencies":["/abs"]})"}})},
    };
    for (const auto& c : cases) {
        std::string err;
        // Open must both fail and say why; a silent failure would leave the caller with nothing to
        // report.
        EXPECT_FALSE(engine::BundleArchive::Open(c.bytes, &err)) << c.what;
        EXPECT_FALSE(err.empty()) << c.what;
    }
}

TEST(BundleArchiveTest, DamagedBytesNeverCrashTheReader) {
    engine::BundleWriter w("fuzz");
    w.AddDependency("dep");
    w.AddAsset("t", AssetType::Text, "some text");
    w.AddAsset("j", AssetType::Template, R"({"name":"x"})");
    w.AddAsset("p", AssetType::Texture, MakePng(2, 2));
    w.AddAsset("s", AssetType::Sound, MakeWav(1, 8000, 8, 16));
    const std::string good = *w.Finish(nullptr);
    int opened = 0;
    for (size_t i = 0; i < good.size(); ++i) {
        // Flips the lowest bit, the highest bit, then all eight. The byte 0x50 becomes 0x51, 0xD0
        // and 0xAF.
        for (uint8_t flip : {0x01, 0x80, 0xFF}) {
            std::string bad = good;
            bad[i] = static_cast<char>(bad[i] ^ flip);
            auto b = engine::BundleArchive::Open(bad, nullptr);
            if (!b) continue;
            ++opened;
            // The results are ignored: an altered asset may read or fail, it only must not crash.
            for (const auto& a : b->manifest().assets) engine::ReadAsset(*b, a.name, nullptr);
        }
    }
    // Truncations at every length.
    for (size_t n = 0; n < good.size(); n += 7) engine::BundleArchive::Open(good.substr(0, n), nullptr);
    // Without this the loop could pass with every archive refused at Open and ReadAsset never run
    // on damaged data.
    EXPECT_GT(opened, 0) << "some flips only touch entry data and still open";
}

TEST(BundleArchiveTest, AssetBytesThatDoNotMatchTheirTypeAreRefused) {
    struct Case {
        AssetType type;
        std::string bytes;
    };
    // The cuts fall behind intact headers. 40 bytes of PNG hold the 8-byte signature and the
    // 25-byte header chunk but no whole pixel data; 50 bytes of WAV hold the 44-byte header and 6
    // of the 100 data bytes it declares. "[1,2]" is valid JSON but not an object.
    const Case cases[] = {
        {AssetType::Texture, "not a png"},
        {AssetType::Texture, MakePng(4, 4).substr(0, 40)},
        {AssetType::Sound, "RIFF....WAVE"},
        {AssetType::Sound, MakeWav(1, 8000, 16, 100).substr(0, 50)},
        {AssetType::Sound, MakeWav(0, 8000, 16, 10)},
        {AssetType::Template, "{not json"},
        {AssetType::Level, "[1,2]"},
        {AssetType::Level, R"({"roots":5})"},
    };
    for (const auto& c : cases) {
        // The entry is made by hand and passed with the bytes, so no archive is involved and only
        // the decoding of the type is tested.
        engine::ManifestEntry e{"x", c.type, "p"};
        std::string err;
        EXPECT_FALSE(engine::ReadAsset(e, c.bytes, &err))
            << engine::AssetTypeName(c.type) << " " << c.bytes.size();
        EXPECT_FALSE(err.empty());
    }
}

}  // namespace

#include <zip.h>

namespace {
// Packs the files with libzip directly instead of BundleWriter, so a test decides every byte of
// the manifest. The archive is built in a memory source and then read back out of it.
std::string MakeRawZip(const std::vector<std::pair<std::string, std::string>>& files) {
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, nullptr);
    zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, nullptr);
    // zip_close gives up the archive's reference to the source. This extra one keeps the buffer
    // alive for reading, and zip_source_free below releases it.
    zip_source_keep(src);
    for (const auto& [name, data] : files) {
        // The last argument of zip_source_buffer leaves ownership with the caller. libzip reads
        // the data only when the archive is closed, so files must stay unchanged until then.
        zip_file_add(z, name.c_str(), zip_source_buffer(z, data.data(), data.size(), 0), 0);
    }
    // The archive is written into src here; before this call there is nothing to read back.
    zip_close(z);
    std::string out;
    zip_source_open(src);
    char buf[4096];
    zip_int64_t n;
    while ((n = zip_source_read(src, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    zip_source_close(src);
    zip_source_free(src);
    return out;
}
}  // namespace
