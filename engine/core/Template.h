#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class GameObject;

// An object tree as JSON:
// {"name", "tag", "layer" (number or layer name), "active",
//  "components": [{"type": "Transform"|<registered name>, fields...}], "children": [...]}
// A "Transform" entry sets the local pose ("localPosition", "localRotation", "localScale").
class Template {
public:
    Template() = default;
    explicit Template(nlohmann::json root) : root_(std::move(root)) {}
    // Null when the text is not JSON or not an object (the reason goes to `error`).
    static std::optional<Template> Parse(std::string_view text, std::string* error = nullptr);
    // The tree of a live object (inactive parts included), fields through the visitor.
    static Template FromObject(const GameObject* go);

    const nlohmann::json& json() const { return root_; }
    nlohmann::json& json() { return root_; }
    std::string name() const;
    bool empty() const { return root_.is_null(); }

private:
    nlohmann::json root_;
};

}  // namespace engine
