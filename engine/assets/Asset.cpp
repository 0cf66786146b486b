/*
 * Turns the bytes of a bundle entry into a typed asset object. The bundle overload of ReadAsset
 * looks the name up in the manifest, fetches the bytes by path and hands both to the other
 * overload, which picks a reader by asset type. Text, fonts and navigation meshes keep their bytes
 * as they are, textures are decoded, sounds have their header checked, and the remaining known
 * types go through the bounded JSON parser. A failure returns null and passes its message up
 * through the optional error string.
 */
#include "engine/assets/Asset.h"

#include <cstring>

#include "engine/core/BoundedJson.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
// Bounds the decoded size as well: 8192 x 8192 pixels at 4 bytes each is 256 MiB.
#define STBI_MAX_DIMENSIONS 8192
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace engine {

namespace {

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// The caller must have checked that four bytes exist at this offset. Going through uint8_t stops a
// char with its high bit set from sign-extending over the higher bytes. Bytes 10 01 00 00 (hex)
// give 0x110, or 272.
uint32_t Le32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t Le16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

std::shared_ptr<Asset> ReadWav(const std::string& name, std::string bytes, std::string* error) {
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        SetError(error, "sound \"" + name + "\" is not a WAV file");
        return nullptr;
    }
    int channels = 0, rate = 0, bits = 0;
    uint64_t dataBytes = 0;
    bool haveFmt = false, haveData = false;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        uint32_t len = Le32(bytes, at + 4);
        size_t body = at + 8;
        // Compares with what is left rather than adding to len, so a huge length cannot wrap; the
        // loop condition keeps the subtraction from going below zero.
        if (len > bytes.size() - body) {
            SetError(error, "sound \"" + name + "\" has a chunk past the end of the file");
            return nullptr;
        }
        // The fields read below reach body + 15, hence the minimum of 16. A shorter format chunk
        // is skipped like an unknown one and the final check then refuses the file.
        if (bytes.compare(at, 4, "fmt ") == 0 && len >= 16) {
            uint16_t format = Le16(bytes, body);
            channels = Le16(bytes, body + 2);
            rate = static_cast<int>(Le32(bytes, body + 4));
            bits = Le16(bytes, body + 14);
            if (format != 1) {
                SetError(error, "sound \"" + name + "\" is not PCM");
                return nullptr;
            }
            haveFmt = true;
        } else if (bytes.compare(at, 4, "data") == 0) {
            dataBytes = len;
            haveData = true;
        }
        // Chunks start on even offsets, so an odd length is followed by a pad byte: a body at 20
        // with length 5 puts the next header at 26.
        at = body + len + (len & 1);
    }
    if (!haveFmt || !haveData || channels < 1 || channels > 8 || rate < 1 || rate > 384000 ||
        (bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
        SetError(error, "sound \"" + name + "\" has no usable fmt/data chunks");
        return nullptr;
    }
    // The range check above keeps the divisor from being zero. For example, 176400 bytes of 16-bit
    // stereo make 44100 frames, which last 1 second at 44100 Hz.
    double frames = static_cast<double>(dataBytes) / (channels * (bits / 8));
    float length = static_cast<float>(frames / rate);
    return std::make_shared<SoundAsset>(name, std::move(bytes), channels, rate, bits, length);
}

std::shared_ptr<Asset> ReadPng(const std::string& name, const std::string& bytes, std::string* error) {
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
        SetError(error, "texture \"" + name + "\" is too large");
        return nullptr;
    }
    // n receives the file's own channel count; the final argument 4 makes stb deliver RGBA
    // whatever that count is.
    int w = 0, h = 0, n = 0;
    stbi_uc* px = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                        static_cast<int>(bytes.size()), &w, &h, &n, 4);
    if (!px) {
        SetError(error, "texture \"" + name + "\" is not a PNG image: " + stbi_failure_reason());
        return nullptr;
    }
    std::vector<uint8_t> rgba(px, px + static_cast<size_t>(w) * h * 4);
    stbi_image_free(px);
    return std::make_shared<Texture2D>(name, w, h, std::move(rgba));
}

}  // namespace

std::shared_ptr<Asset> ReadAsset(const ManifestEntry& entry, std::string bytes, std::string* error) {
    const std::string& name = entry.name;
    switch (entry.type) {
        case AssetType::Text:
            return std::make_shared<TextAsset>(name, std::move(bytes));
        case AssetType::Font:
            return std::make_shared<FontAsset>(name, std::move(bytes));
        case AssetType::NavMesh:
            return std::make_shared<NavMeshAsset>(name, std::move(bytes));
        case AssetType::Texture:
            return ReadPng(name, bytes, error);
        case AssetType::Sound:
            return ReadWav(name, std::move(bytes), error);
        default:
            break;
    }
    nlohmann::json j;
    std::string why;
    if (!ParseJsonBounded(bytes, j, &why)) {
        SetError(error, std::string(AssetTypeName(entry.type)) + " \"" + name + "\" refused: " + why);
        return nullptr;
    }
    switch (entry.type) {
        case AssetType::Template:
            return std::make_shared<TemplateAsset>(name, std::move(j));
        case AssetType::Level:
            // An object without "roots" passes; a "roots" of another type does not.
            if (!j.is_object() || (j.contains("roots") && !j["roots"].is_array())) {
                SetError(error, "level \"" + name + "\" is not {\"name\", \"roots\": [...]}");
                return nullptr;
            }
            return std::make_shared<LevelSceneAsset>(name, std::move(j));
        case AssetType::Material:
            return std::make_shared<MaterialAsset>(name, std::move(j));
        case AssetType::AnimatorController:
            return std::make_shared<AnimatorControllerAsset>(name, std::move(j));
        case AssetType::Clip:
            return std::make_shared<AnimationClipAsset>(name, std::move(j));
        case AssetType::Curve:
            return std::make_shared<CurveAsset>(name, std::move(j));
        case AssetType::BehaviourTree:
            return std::make_shared<BehaviourTreeAsset>(name, std::move(j));
        default:
            break;
    }
    SetError(error, "unknown asset type");
    return nullptr;
}

std::shared_ptr<Asset> ReadAsset(const BundleArchive& bundle, const std::string& assetName,
                                 std::string* error) {
    const ManifestEntry* entry = bundle.manifest().Find(assetName);
    if (!entry) {
        SetError(error, "bundle " + bundle.manifest().name + " has no asset \"" + assetName + "\"");
        return nullptr;
    }
    auto bytes = bundle.ReadEntry(entry->path, error);
    // ReadEntry has already filled in the error.
    if (!bytes) return nullptr;
    return ReadAsset(*entry, std::move(*bytes), error);
}

}  // namespace engine
