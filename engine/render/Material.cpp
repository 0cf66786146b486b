/*
 * Builds the fixed table of built-in shaders and implements the materials that point into it. A
 * material holds a shader pointer plus a set of named values; getters look in that set first and
 * then fall back to a default chosen by property name. FromJson ties these together: it resolves
 * the shader by name, fills the values section by section and hands texture names to a callback
 * supplied by the caller.
 */
#include "engine/render/Material.h"

#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/BoundedJson.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

std::vector<Shader> BuiltInShaders() {
    auto make = [](std::string name, bool lit, BlendMode blend, bool zWrite, int queue) {
        Shader s;
        s.name = std::move(name);
        s.lit = lit;
        s.blend = blend;
        s.zWrite = zWrite;
        s.renderQueue = queue;
        return s;
    };
    std::vector<Shader> list;
    const std::vector<std::string> lit = {"_Color", "_MainTex", "_AddColor"};
    // This entry must stay first, because Shader::Default returns the front of the list.
    list.push_back(make("Diffuse", true, BlendMode::Opaque, true, 2000));
    list.push_back(make("Legacy Shaders/Diffuse", true, BlendMode::Opaque, true, 2000));
    list.push_back(make("Transparent/Diffuse", true, BlendMode::AlphaBlend, false, 3000));
    list.push_back(make("Transparent/Diffuse ZWrite", true, BlendMode::AlphaBlend, true, 3000));
    Shader outlined = make("Outlined/Diffuse", true, BlendMode::Opaque, true, 2000);
    outlined.outline = true;
    outlined.properties = {"_OutlineColor", "_Outline"};
    list.push_back(outlined);
    list.push_back(make("Unlit/Color", false, BlendMode::Opaque, true, 2000));
    list.push_back(make("Unlit/Texture", false, BlendMode::Opaque, true, 2000));
    list.push_back(make("Unlit/Transparent", false, BlendMode::AlphaBlend, false, 3000));
    for (auto [name, blend] : {std::pair{"Particles/Additive", BlendMode::Additive},
                               std::pair{"Particles/Alpha Blended", BlendMode::AlphaBlend},
                               std::pair{"Projector/Light", BlendMode::Additive},
                               std::pair{"Projector/Multiply", BlendMode::AlphaBlend}}) {
        Shader p = make(name, false, blend, false, 3000);
        p.colorProperty = "_TintColor";
        p.cullBack = false;
        p.properties = {"_TintColor", "_MainTex"};
        // rfind with position 0 can match only at the start, so this is a prefix test. Projector
        // shaders end up declaring four properties, the particle ones two.
        if (std::string(name).rfind("Projector/", 0) == 0) {
            p.properties.insert(p.properties.end(), {"_OutlineColor", "_Arg"});
        }
        list.push_back(p);
    }
    for (const char* name : {"Sprites/Default", "UI/Default", "UI/Gray"}) {
        Shader s = make(name, false, BlendMode::AlphaBlend, false, 3000);
        s.cullBack = false;
        s.desaturate = std::string_view(name) == "UI/Gray";
        s.properties = {"_Color", "_MainTex"};
        list.push_back(s);
    }
    for (auto& sh : list) {
        if (sh.colorProperty != "_Color") continue;
        // Shaders that declared nothing get the three common properties, unlit ones included. The
        // outlined shader already has its own two, so it is named explicitly and ends with five,
        // the common ones in front. Sprite and UI shaders keep their shorter list, without
        // "_AddColor".
        if (sh.properties.empty() || sh.outline) {
            sh.properties.insert(sh.properties.begin(), lit.begin(), lit.end());
        }
    }
    return list;
}

// The table is built once and never changes afterwards, so pointers to its elements stay valid and
// materials can hold them without owning them.
const std::vector<Shader>& Shaders() {
    static const std::vector<Shader> shaders = BuiltInShaders();
    return shaders;
}

// Accepts three or four numbers and leaves alpha at 1 when it is absent: [1, 0.5, 0] becomes (1,
// 0.5, 0, 1). Values are not clamped, and `out` is written only on success.
bool ReadColor(const nlohmann::json& v, Color& out) {
    if (!v.is_array() || v.size() < 3 || v.size() > 4) return false;
    float c[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number()) return false;
        c[i] = v[i].get<float>();
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

}  // namespace

const Shader* Shader::FindExact(std::string_view name) {
    for (const auto& s : Shaders()) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

bool Shader::Declares(std::string_view prop) const {
    for (const auto& p : properties) {
        if (p == prop) return true;
    }
    return false;
}

const Shader* Shader::Default() {
    return &Shaders().front();
}

const Shader* Shader::Find(std::string_view name) {
    if (const Shader* s = FindExact(name)) return s;
    // Remembers names already warned about, so a shader looked up repeatedly does not flood the
    // log. The transparent comparator lets a string_view be searched without first building a
    // string.
    static std::set<std::string, std::less<>> reported;
    if (reported.find(name) == reported.end()) {
        reported.emplace(name);
        Log::Warn("Shader \"" + std::string(name) + "\" not found, using \"" + Default()->name + "\"");
    }
    return Default();
}

std::vector<std::string> Shader::Names() {
    std::vector<std::string> names;
    for (const auto& s : Shaders()) names.push_back(s.name);
    return names;
}

// Null means the name was never set, which callers can tell apart from a stored value equal to the
// default. The pointer refers into the map, so it must not be used after Clear.
const Color* PropertySet::FindColor(std::string_view name) const {
    auto it = colors_.find(name);
    return it == colors_.end() ? nullptr : &it->second;
}

const float* PropertySet::FindFloat(std::string_view name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? nullptr : &it->second;
}

const glm::vec4* PropertySet::FindVector(std::string_view name) const {
    auto it = vectors_.find(name);
    return it == vectors_.end() ? nullptr : &it->second;
}

// There are two levels of null here: a null result means no entry, while a non-null result may
// point to an empty shared_ptr that was stored on purpose. HasProperty counts the latter as set.
const std::shared_ptr<Texture>* PropertySet::FindTexture(std::string_view name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : &it->second;
}

// A null argument becomes the default shader, as in SetShader, so shader_ can be dereferenced
// without a check elsewhere.
Material::Material(const Shader* shader) : shader_(shader ? shader : Shader::Default()) {}

Material::Material(std::string_view shaderName) : shader_(Shader::Find(shaderName)) {}

Color Material::GetColor(std::string_view prop) const {
    const Color* c = props_.FindColor(prop);
    if (c) return *c;
    // Defaults depend on the name alone, not on the shader. An additive colour has to start at
    // clear, since white would change the result of an addition.
    if (prop == "_OutlineColor") return Color::black();
    if (prop == "_AddColor") return Color::clear();
    return Color::white();
}

float Material::GetFloat(std::string_view prop) const {
    const float* f = props_.FindFloat(prop);
    return f ? *f : 0.0f;
}

glm::vec4 Material::GetVector(std::string_view prop) const {
    const glm::vec4* v = props_.FindVector(prop);
    return v ? *v : glm::vec4(0.0f);
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view prop) const {
    const auto* t = props_.FindTexture(prop);
    return t ? *t : nullptr;
}

// Replaces the whole value set instead of merging, so values set only on this material are lost.
// Name and shader stay as they are; a copied queue of -1 therefore resolves to this material's own
// shader queue.
void Material::CopyPropertiesFrom(const Material& other) {
    props_ = other.props_;
    renderQueue_ = other.renderQueue_;
}

// Stops at the first malformed entry and returns null, dropping the partly filled material.
// `error` may be null and is written only on failure. Missing sections are simply skipped.
std::shared_ptr<Material> Material::FromJson(std::string_view text, const TextureLookup& findTexture,
                                             std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<Material> {
        if (error) *error = why;
        return nullptr;
    };
    nlohmann::json j = ParseJsonBounded(text);
    if (j.is_discarded() || !j.is_object()) return fail("material: not a JSON object");
    // This check has to come before j.value below, which throws when the key exists with a type
    // that cannot convert to a string.
    if (j.contains("shader") && !j["shader"].is_string()) return fail("material: shader must be a name");
    auto mat = std::make_shared<Material>(Shader::Find(j.value("shader", std::string("Diffuse"))));
    // Unlike the other fields, a name of the wrong type is ignored and does not fail the load.
    if (j.contains("name") && j["name"].is_string()) mat->name = j["name"].get<std::string>();
    if (j.contains("renderQueue")) {
        if (!j["renderQueue"].is_number_integer()) return fail("material: renderQueue must be an integer");
        // Any negative number acts like -1, because renderQueue() uses the stored value only from
        // 0 up. With "Diffuse", -5 gives 2000 and 2450 gives 2450.
        mat->SetRenderQueue(j["renderQueue"].get<int>());
    }
    if (j.contains("colors")) {
        if (!j["colors"].is_object()) return fail("material: colors must be an object");
        for (const auto& [k, v] : j["colors"].items()) {
            Color c;
            if (!ReadColor(v, c)) return fail("material: colour " + k + " must be 3 or 4 numbers");
            mat->SetColor(k, c);
        }
    }
    if (j.contains("floats")) {
        if (!j["floats"].is_object()) return fail("material: floats must be an object");
        for (const auto& [k, v] : j["floats"].items()) {
            if (!v.is_number()) return fail("material: float " + k + " must be a number");
            mat->SetFloat(k, v.get<float>());
        }
    }
    if (j.contains("vectors")) {
        if (!j["vectors"].is_object()) return fail("material: vectors must be an object");
        for (const auto& [k, v] : j["vectors"].items()) {
            // Exactly four numbers are needed; there is no default for the last one as there is
            // with colours.
            if (!v.is_array() || v.size() != 4) return fail("material: vector " + k + " must be 4 numbers");
            glm::vec4 out;
            for (int i = 0; i < 4; ++i) {
                if (!v[i].is_number()) return fail("material: vector " + k + " must be 4 numbers");
                out[i] = v[i].get<float>();
            }
            mat->SetVector(k, out);
        }
    }
    if (j.contains("textures")) {
        if (!j["textures"].is_object()) return fail("material: textures must be an object");
        for (const auto& [k, v] : j["textures"].items()) {
            if (!v.is_string()) return fail("material: texture " + k + " must be a name");
            // Without a lookup callback the entries are still checked to be strings, but nothing
            // is stored, so the material does not count them as set.
            if (findTexture) {
                auto t = findTexture(v.get<std::string>());
                if (!t)
                    Log::Warn("Material " + mat->name + ": texture \"" + v.get<std::string>() +
                              "\" not found");
                // A texture that was not found is stored as null after the warning. The load still
                // succeeds, GetTexture answers null, and HasProperty answers true for that name.
                mat->SetTexture(k, t);
            }
        }
    }
    return mat;
}

}  // namespace engine
