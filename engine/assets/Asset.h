#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/assets/Bundle.h"

namespace engine {

// An object loaded from a bundle. Unloading a bundle with its assets destroys them: a
// destroyed asset stays in memory for holders of a pointer but tests as not alive.
class Asset {
public:
    virtual ~Asset() = default;
    const std::string& name() const { return name_; }
    AssetType type() const { return type_; }
    bool alive() const { return !destroyed_; }
    void Destroy() { destroyed_ = true; }

protected:
    Asset(std::string name, AssetType type) : name_(std::move(name)), type_(type) {}

private:
    std::string name_;
    AssetType type_;
    bool destroyed_ = false;
};

// The engine's null test for assets.
inline bool IsAlive(const std::shared_ptr<Asset>& a) {
    return a && a->alive();
}

// Raw bytes (text files, encoded tables, scripts).
class TextAsset : public Asset {
public:
    TextAsset(std::string name, std::string bytes)
        : Asset(std::move(name), AssetType::Text), bytes_(std::move(bytes)) {}
    const std::string& text() const { return bytes_; }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// Assets whose content is a JSON document that another module interprets.
class JsonAsset : public Asset {
public:
    const nlohmann::json& json() const { return json_; }

protected:
    JsonAsset(std::string name, AssetType type, nlohmann::json json)
        : Asset(std::move(name), type), json_(std::move(json)) {}

private:
    nlohmann::json json_;
};

#define TAMBLE_JSON_ASSET(Class, Type)                                        \
    class Class : public JsonAsset {                                          \
    public:                                                                   \
        Class(std::string name, nlohmann::json json)                          \
            : JsonAsset(std::move(name), AssetType::Type, std::move(json)) {} \
    }

// Object tree (see "Level scenes" and templates in docs/engine-api.md).
TAMBLE_JSON_ASSET(TemplateAsset, Template);
// {"name", "roots": [object...]}.
TAMBLE_JSON_ASSET(LevelSceneAsset, Level);
TAMBLE_JSON_ASSET(MaterialAsset, Material);
TAMBLE_JSON_ASSET(AnimatorControllerAsset, AnimatorController);
TAMBLE_JSON_ASSET(AnimationClipAsset, Clip);
TAMBLE_JSON_ASSET(CurveAsset, Curve);
TAMBLE_JSON_ASSET(BehaviourTreeAsset, BehaviourTree);

#undef TAMBLE_JSON_ASSET

// A decoded PNG, 8-bit RGBA rows from the top.
class Texture2D : public Asset {
public:
    Texture2D(std::string name, int width, int height, std::vector<uint8_t> rgba)
        : Asset(std::move(name), AssetType::Texture),
          width_(width),
          height_(height),
          rgba_(std::move(rgba)) {}
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& rgba() const { return rgba_; }

private:
    int width_, height_;
    std::vector<uint8_t> rgba_;
};

// A PCM WAV file, kept as its bytes for the audio backend, with its checked header values.
class SoundAsset : public Asset {
public:
    SoundAsset(std::string name, std::string wav, int channels, int sampleRate, int bitsPerSample,
               float length)
        : Asset(std::move(name), AssetType::Sound),
          wav_(std::move(wav)),
          channels_(channels),
          sampleRate_(sampleRate),
          bitsPerSample_(bitsPerSample),
          length_(length) {}
    const std::string& wavBytes() const { return wav_; }
    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    int bitsPerSample() const { return bitsPerSample_; }
    float length() const { return length_; }

private:
    std::string wav_;
    int channels_, sampleRate_, bitsPerSample_;
    float length_;
};

// A font file's bytes (TrueType/OpenType), opened by the text renderer.
class FontAsset : public Asset {
public:
    FontAsset(std::string name, std::string bytes)
        : Asset(std::move(name), AssetType::Font), bytes_(std::move(bytes)) {}
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// A level's baked navigation mesh, checked and opened by the navigation module.
class NavMeshAsset : public Asset {
public:
    NavMeshAsset(std::string name, std::string bytes)
        : Asset(std::move(name), AssetType::NavMesh), bytes_(std::move(bytes)) {}
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// Decodes one asset of the manifest from its bytes; null with `error` set when the bytes do
// not hold what the type says.
std::shared_ptr<Asset> ReadAsset(const ManifestEntry& entry, std::string bytes, std::string* error);

// Reads one asset of an open bundle.
std::shared_ptr<Asset> ReadAsset(const BundleArchive& bundle, const std::string& assetName,
                                 std::string* error);

}  // namespace engine
