#pragma once

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Ref.h"

namespace engine {

class GameObject;
class Transform;

// A reference to another object, stored by path: relative to the template root ("Body/Hand", "" for
// none, "." for the root itself) or absolute ("/Client/HUD"). Resolved when the copy is made.
struct GameObjectRef {
    std::string path;
    Ref<GameObject> object;
};

// One mechanism for reading and writing a component's serialized fields.
class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    // True when the visitor stores values into the fields (loading), false when it reads them (saving).
    virtual bool reading() const = 0;

    virtual void Visit(std::string_view name, bool& v) = 0;
    virtual void Visit(std::string_view name, int& v) = 0;
    virtual void Visit(std::string_view name, std::int64_t& v) = 0;
    virtual void Visit(std::string_view name, std::uint32_t& v) = 0;
    virtual void Visit(std::string_view name, float& v) = 0;
    virtual void Visit(std::string_view name, double& v) = 0;
    virtual void Visit(std::string_view name, std::string& v) = 0;
    virtual void Visit(std::string_view name, glm::vec2& v) = 0;
    virtual void Visit(std::string_view name, glm::vec3& v) = 0;
    virtual void Visit(std::string_view name, glm::vec4& v) = 0;
    virtual void Visit(std::string_view name, glm::quat& v) = 0;
    virtual void Visit(std::string_view name, Color& v) = 0;
    virtual void Visit(std::string_view name, std::vector<std::string>& v) = 0;
    virtual void Visit(std::string_view name, GameObjectRef& v) = 0;
};

// A visitor that passes over every field; visitors that care about a few kinds of field derive from it
// and override only those.
class SkipFieldVisitor : public FieldVisitor {
public:
    void Visit(std::string_view, bool&) override {}
    void Visit(std::string_view, int&) override {}
    void Visit(std::string_view, std::int64_t&) override {}
    void Visit(std::string_view, std::uint32_t&) override {}
    void Visit(std::string_view, float&) override {}
    void Visit(std::string_view, double&) override {}
    void Visit(std::string_view, std::string&) override {}
    void Visit(std::string_view, glm::vec2&) override {}
    void Visit(std::string_view, glm::vec3&) override {}
    void Visit(std::string_view, glm::vec4&) override {}
    void Visit(std::string_view, glm::quat&) override {}
    void Visit(std::string_view, Color&) override {}
    void Visit(std::string_view, std::vector<std::string>&) override {}
    void Visit(std::string_view, GameObjectRef&) override {}
};

// Stores JSON values into fields. Missing keys keep the field; a value of the wrong type keeps the field
// and is reported in errors(). quat is [x, y, z, w]; Color is [r, g, b, a] (a defaults to 1).
class JsonReadVisitor : public FieldVisitor {
public:
    explicit JsonReadVisitor(const nlohmann::json& object);
    bool reading() const override { return true; }
    void Visit(std::string_view name, bool& v) override;
    void Visit(std::string_view name, int& v) override;
    void Visit(std::string_view name, std::int64_t& v) override;
    void Visit(std::string_view name, std::uint32_t& v) override;
    void Visit(std::string_view name, float& v) override;
    void Visit(std::string_view name, double& v) override;
    void Visit(std::string_view name, std::string& v) override;
    void Visit(std::string_view name, glm::vec2& v) override;
    void Visit(std::string_view name, glm::vec3& v) override;
    void Visit(std::string_view name, glm::vec4& v) override;
    void Visit(std::string_view name, glm::quat& v) override;
    void Visit(std::string_view name, Color& v) override;
    void Visit(std::string_view name, std::vector<std::string>& v) override;
    void Visit(std::string_view name, GameObjectRef& v) override;
    const std::vector<std::string>& errors() const { return errors_; }

private:
    const nlohmann::json& object_;
    std::vector<std::string> errors_;
};

// Writes fields into a JSON object. Object references are written relative to `root` when they lie
// below it, else as absolute paths.
class JsonWriteVisitor : public FieldVisitor {
public:
    explicit JsonWriteVisitor(nlohmann::json& object, const Transform* root = nullptr);
    bool reading() const override { return false; }
    void Visit(std::string_view name, bool& v) override;
    void Visit(std::string_view name, int& v) override;
    void Visit(std::string_view name, std::int64_t& v) override;
    void Visit(std::string_view name, std::uint32_t& v) override;
    void Visit(std::string_view name, float& v) override;
    void Visit(std::string_view name, double& v) override;
    void Visit(std::string_view name, std::string& v) override;
    void Visit(std::string_view name, glm::vec2& v) override;
    void Visit(std::string_view name, glm::vec3& v) override;
    void Visit(std::string_view name, glm::vec4& v) override;
    void Visit(std::string_view name, glm::quat& v) override;
    void Visit(std::string_view name, Color& v) override;
    void Visit(std::string_view name, std::vector<std::string>& v) override;
    void Visit(std::string_view name, GameObjectRef& v) override;

private:
    nlohmann::json& object_;
    const Transform* root_;
};

}  // namespace engine
