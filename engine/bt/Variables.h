#pragma once

#include <glm/vec3.hpp>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace engine::bt {

// The kinds of value a tree variable holds; the order is the order of VariableValue's alternatives.
enum class VariableType { Bool, Int, Float, String, Vector3, GameObject };
using VariableValue = std::variant<bool, int, float, std::string, glm::vec3, Ref<GameObject>>;

const char* VariableTypeName(VariableType type);  // "Bool", "Int", ...
std::optional<VariableType> ParseVariableType(std::string_view name);
inline VariableType TypeOf(const VariableValue& v) {
    return static_cast<VariableType>(v.index());
}
VariableValue DefaultValue(VariableType type);

// A literal of a tree file: true/false, whole numbers, numbers, texts, [x, y, z]; a GameObject
// literal can only be null (objects are bound at run time). False with a reason when it does not fit.
bool ValueFromJson(VariableType type, const nlohmann::json& j, VariableValue& out, std::string& error);
// Same type, or a whole number where a number is wanted. False otherwise.
bool ConvertValue(const VariableValue& in, VariableType to, VariableValue& out);

struct Variable {
    std::string name;
    VariableType type = VariableType::Bool;
    VariableValue value;
};
using VariablePtr = std::shared_ptr<Variable>;

// Named variables in declaration order. Parameters bound to a variable share its slot.
class VariableSet {
public:
    static constexpr std::size_t kMaxVariables = 256;
    static constexpr std::size_t kMaxNameLength = 128;

    VariablePtr Find(std::string_view name) const;
    // False when the name is taken, empty or too long, or the set is full.
    bool Declare(std::string name, VariableType type, VariableValue value);
    // Adds an existing slot under its own name; false as for Declare.
    bool Add(VariablePtr variable);
    // Converts the value to the variable's type; false (nothing changes) when missing or incompatible.
    bool Set(std::string_view name, const VariableValue& value);
    // [{"name", "type", "value"}, ...]; the first problem is reported with the entry's index.
    bool DeclareFromJson(const nlohmann::json& list, std::string& error);
    const std::vector<VariablePtr>& all() const { return vars_; }
    void Clear() { vars_.clear(); }
    // Fresh slots with the same names, types and values (each tree gets its own).
    VariableSet Copy() const;

private:
    std::vector<VariablePtr> vars_;
};

// The global variables every tree can bind by name, declared by one asset loaded at start-up.
class GlobalVariables {
public:
    static GlobalVariables& Instance();

    // {"globals": [{"name", "type", "value"}, ...]}. A name declared again with the same type keeps its
    // slot, so trees bound to it stay bound, and takes the new value. Nothing changes on an error.
    bool Load(const nlohmann::json& doc, std::string& error);
    VariablePtr GetVariable(std::string_view name) const { return vars_.Find(name); }
    // False (and a warning) for an undeclared name or a value of another type.
    bool SetVariableValue(std::string_view name, const VariableValue& value);
    const VariableSet& variables() const { return vars_; }
    void Reset() { vars_.Clear(); }

private:
    VariableSet vars_;
};

}  // namespace engine::bt
