#pragma once

#include <functional>
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Color.h"
#include "engine/render/Texture.h"

namespace engine {

enum class BlendMode { Opaque, AlphaBlend, Additive };

// Fixed-function description of one of the built-in shaders; every backend draws the same set.
struct Shader {
    std::string name;
    bool lit = true;
    BlendMode blend = BlendMode::Opaque;
    bool zWrite = true;
    bool cullBack = true;
    bool outline = false;                  // draws a back-face hull in "_OutlineColor", "_Outline" wide
    bool desaturate = false;               // draws in grey (the locked-icon material)
    std::string colorProperty = "_Color";  // the tint the shader multiplies with
    int renderQueue = 2000;
    // Properties the shader declares (a material answers HasProperty for these even when unset).
    std::vector<std::string> properties;
    bool Declares(std::string_view prop) const;

    // Looks a shader up by name; an unknown name logs once and gives the default ("Diffuse").
    static const Shader* Find(std::string_view name);
    // The same lookup without the fallback: null when the name is unknown.
    static const Shader* FindExact(std::string_view name);
    static const Shader* Default();
    static std::vector<std::string> Names();
};

// Named colour, float and texture values; shared by materials and per-renderer property blocks.
class PropertySet {
public:
    void SetColor(std::string_view name, const Color& value) { colors_[std::string(name)] = value; }
    void SetFloat(std::string_view name, float value) { floats_[std::string(name)] = value; }
    void SetTexture(std::string_view name, std::shared_ptr<Texture> value) {
        textures_[std::string(name)] = std::move(value);
    }
    void SetVector(std::string_view name, const glm::vec4& value) { vectors_[std::string(name)] = value; }
    const Color* FindColor(std::string_view name) const;
    const glm::vec4* FindVector(std::string_view name) const;
    const float* FindFloat(std::string_view name) const;
    const std::shared_ptr<Texture>* FindTexture(std::string_view name) const;
    bool HasProperty(std::string_view name) const {
        return FindColor(name) || FindFloat(name) || FindTexture(name) || FindVector(name);
    }
    bool isEmpty() const {
        return colors_.empty() && floats_.empty() && textures_.empty() && vectors_.empty();
    }
    void Clear() {
        colors_.clear();
        floats_.clear();
        textures_.clear();
        vectors_.clear();
    }

    const std::map<std::string, Color, std::less<>>& colors() const { return colors_; }
    const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
    const std::map<std::string, std::shared_ptr<Texture>, std::less<>>& textures() const { return textures_; }

private:
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
    std::map<std::string, glm::vec4, std::less<>> vectors_;
};

class Material {
public:
    std::string name;

    explicit Material(const Shader* shader = nullptr);
    explicit Material(std::string_view shaderName);

    const Shader* shader() const { return shader_; }
    void SetShader(const Shader* shader) { shader_ = shader ? shader : Shader::Default(); }

    void SetColor(std::string_view prop, const Color& value) { props_.SetColor(prop, value); }
    void SetFloat(std::string_view prop, float value) { props_.SetFloat(prop, value); }
    void SetTexture(std::string_view prop, std::shared_ptr<Texture> value) {
        props_.SetTexture(prop, std::move(value));
    }
    void SetVector(std::string_view prop, const glm::vec4& value) { props_.SetVector(prop, value); }
    // Getters answer the stored value, else the default for that name (white for colours, except
    // black for "_OutlineColor" and clear for "_AddColor"; 0 for floats and vectors; null textures).
    Color GetColor(std::string_view prop) const;
    float GetFloat(std::string_view prop) const;
    std::shared_ptr<Texture> GetTexture(std::string_view prop) const;
    glm::vec4 GetVector(std::string_view prop) const;
    // Declared by the shader or set on this material.
    bool HasProperty(std::string_view prop) const {
        return shader_->Declares(prop) || props_.HasProperty(prop);
    }

    // Shortcuts for the shader's tint ("_Color" or "_TintColor") and "_MainTex".
    Color color() const { return GetColor(shader_->colorProperty); }
    void SetColor(const Color& value) { SetColor(shader_->colorProperty, value); }
    std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(std::shared_ptr<Texture> t) { SetTexture("_MainTex", std::move(t)); }

    int renderQueue() const { return renderQueue_ >= 0 ? renderQueue_ : shader_->renderQueue; }
    void SetRenderQueue(int queue) { renderQueue_ = queue; }  // -1: the shader's queue

    const PropertySet& properties() const { return props_; }
    void CopyPropertiesFrom(const Material& other);

    // Material asset: {"name", "shader", "renderQueue", "colors":{"_Color":[r,g,b,a]}, "floats":{...},
    // "textures":{"_MainTex":"texture name"}}. Texture names go through `findTexture` (may be empty:
    // names are then ignored). Unknown shaders fall back to the default shader.
    using TextureLookup = std::function<std::shared_ptr<Texture>(const std::string&)>;
    static std::shared_ptr<Material> FromJson(std::string_view text, const TextureLookup& findTexture = {},
                                              std::string* error = nullptr);

private:
    const Shader* shader_;
    PropertySet props_;
    int renderQueue_ = -1;
};

// Per-renderer values laid over the renderer's material without changing the material itself.
class MaterialPropertyBlock : public PropertySet {
public:
    Color GetColor(std::string_view prop, Color fallback = Color::white()) const {
        const Color* c = FindColor(prop);
        return c ? *c : fallback;
    }
    float GetFloat(std::string_view prop, float fallback = 0.0f) const {
        const float* f = FindFloat(prop);
        return f ? *f : fallback;
    }
    std::shared_ptr<Texture> GetTexture(std::string_view prop) const {
        const auto* t = FindTexture(prop);
        return t ? *t : nullptr;
    }
    glm::vec4 GetVector(std::string_view prop, glm::vec4 fallback = glm::vec4(0.0f)) const {
        const glm::vec4* v = FindVector(prop);
        return v ? *v : fallback;
    }
};

}  // namespace engine
