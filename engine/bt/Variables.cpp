/*
 * Turns the names, JSON literals and typed values of tree variables into one another and keeps the
 * variables in shared slots. A list from a file enters at DeclareFromJson, which parses each entry
 * and passes it to Declare and on to Add, where the name and size limits are enforced. Find hands
 * out the slot itself, so a later Set is seen by everyone who holds it. GlobalVariables relies on
 * this when it reloads: it reuses matching slots and replaces its set last. No lock is taken, so a
 * write must not overlap other calls on the same set.
 */
#include "engine/bt/Variables.h"

#include <array>
#include <nlohmann/json.hpp>

#include "engine/core/BoundedJson.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"

namespace engine::bt {

namespace {
// Indexed by VariableType in both directions, so the order must match the enum and the
// alternatives of VariableValue.
constexpr std::array<const char*, 6> kTypeNames = {"Bool", "Int", "Float", "String", "Vector3", "GameObject"};
}

const char* VariableTypeName(VariableType type) {
    return kTypeNames[static_cast<std::size_t>(type)];
}

std::optional<VariableType> ParseVariableType(std::string_view name) {
    // The index of the match becomes the enum value: "Float" is at 2, which is
    // VariableType::Float. The comparison is exact, so "float" gives no type.
    for (std::size_t i = 0; i < kTypeNames.size(); ++i)
        if (name == kTypeNames[i]) return static_cast<VariableType>(i);
    return std::nullopt;
}

VariableValue DefaultValue(VariableType type) {
    // The C++ type of each returned expression picks the variant alternative, so 0 and 0.f are not
    // interchangeable: 0.f under Int would make TypeOf report Float.
    switch (type) {
        case VariableType::Bool:
            return false;
        case VariableType::Int:
            return 0;
        case VariableType::Float:
            return 0.f;
        case VariableType::String:
            return std::string();
        case VariableType::Vector3:
            return glm::vec3(0.f);
        case VariableType::GameObject:
            break;
    }
    return Ref<GameObject>();
}

bool ValueFromJson(VariableType type, const nlohmann::json& j, VariableValue& out, std::string& error) {
    // Every refusal goes through here and leaves `out` untouched; the error quotes only a
    // shortened form of the value and is held to 200 bytes.
    auto fail = [&](const char* want) {
        error = std::string("expected ") + want + ", got " + ShortDump(j);
        if (error.size() > 200) error.resize(200);
        return false;
    };
    switch (type) {
        case VariableType::Bool:
            if (!j.is_boolean()) return fail("true or false");
            out = j.get<bool>();
            return true;
        case VariableType::Int:
            // The test is on how the number was written: 3 is an integer to the JSON library, 3.0
            // is a floating-point number and is refused here. Float takes both.
            if (!j.is_number_integer()) return fail("a whole number");
            // The range is tested at 64 bits because get<int>() narrows without a check:
            // 2147483647 passes, 2147483648 is refused.
            if (j.get<std::int64_t>() < INT32_MIN || j.get<std::int64_t>() > INT32_MAX)
                return fail("a 32-bit whole number");
            out = j.get<int>();
            return true;
        case VariableType::Float:
            if (!j.is_number()) return fail("a number");
            out = j.get<float>();
            return true;
        case VariableType::String:
            if (!j.is_string()) return fail("a text");
            out = j.get<std::string>();
            return true;
        case VariableType::Vector3:
            // The array and size tests must come first: indexing a constant JSON array past its
            // end is undefined.
            if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
                return fail("[x, y, z]");
            out = glm::vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
            return true;
        case VariableType::GameObject:
            if (!j.is_null()) return fail("null (objects are set at run time)");
            out = Ref<GameObject>();
            return true;
    }
    // Reached only with a `type` outside the enum, since each case above returns.
    return fail("a known type");
}

bool ConvertValue(const VariableValue& in, VariableType to, VariableValue& out) {
    if (TypeOf(in) == to) {
        out = in;
        return true;
    }
    // The one widening allowed: an Int 3 becomes 3.0 for a Float. A Float never becomes an Int,
    // since that could drop its fraction.
    if (to == VariableType::Float && TypeOf(in) == VariableType::Int) {
        out = static_cast<float>(std::get<int>(in));
        return true;
    }
    return false;
}

VariablePtr VariableSet::Find(std::string_view name) const {
    for (const auto& v : vars_)
        if (v->name == name) return v;
    return nullptr;
}

bool VariableSet::Declare(std::string name, VariableType type, VariableValue value) {
    auto v = std::make_shared<Variable>();
    v->name = std::move(name);
    v->type = type;
    // A value that does not fit is replaced by the type's default and does not make the
    // declaration fail: for a Float, an Int 3 is stored as 3.0, a String as 0.0.
    if (!ConvertValue(value, type, v->value)) v->value = DefaultValue(type);
    return Add(std::move(v));
}

bool VariableSet::Add(VariablePtr v) {
    // The null test has to stay first, as the others read through the pointer. Find is a linear
    // scan, which kMaxVariables keeps short.
    if (!v || v->name.empty() || v->name.size() > kMaxNameLength || vars_.size() >= kMaxVariables ||
        Find(v->name))
        return false;
    vars_.push_back(std::move(v));
    return true;
}

bool VariableSet::Set(std::string_view name, const VariableValue& value) {
    VariablePtr v = Find(name);
    if (!v) return false;
    VariableValue converted;
    if (!ConvertValue(value, v->type, converted)) return false;
    // Written into the existing Variable, not a new one, so that parameters bound to the slot see
    // the new value.
    v->value = std::move(converted);
    return true;
}

// Stops at the first bad entry, but the entries before it stay declared. A caller that needs all
// or nothing must fill a temporary set, as GlobalVariables::Load does.
bool VariableSet::DeclareFromJson(const nlohmann::json& list, std::string& error) {
    if (!list.is_array()) {
        error = "variables must be a list of {\"name\", \"type\", \"value\"}";
        return false;
    }
    if (list.size() > kMaxVariables) {
        error = "more than " + std::to_string(kMaxVariables) + " variables";
        return false;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& e = list[i];
        const std::string at = "variable " + std::to_string(i);
        // Each contains() guards the [] after it: looking up a missing key in a constant JSON
        // object is undefined.
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || !e.contains("type") ||
            !e["type"].is_string()) {
            error = at + ": expected {\"name\", \"type\", \"value\"}";
            return false;
        }
        const std::string name = e["name"].get<std::string>();
        auto type = ParseVariableType(e["type"].get<std::string>());
        if (!type) {
            error = at + " \"" + LogSafe(name, 80) + "\": unknown type \"" +
                    LogSafe(e["type"].get<std::string>(), 80) + "\"";
            return false;
        }
        VariableValue value = DefaultValue(*type);
        // An absent "value" keeps the type's default; one that is present must fit, so null is
        // refused for everything but a GameObject.
        if (e.contains("value")) {
            std::string why;
            if (!ValueFromJson(*type, e["value"], value, why)) {
                error = at + " \"" + LogSafe(name, 80) + "\": " + why;
                return false;
            }
        }
        // Unknown keys are errors so that a misspelt "value" is reported instead of quietly
        // leaving the default in place.
        for (const auto& key : e.items()) {
            if (key.key() != "name" && key.key() != "type" && key.key() != "value") {
                error =
                    at + " \"" + LogSafe(name, 80) + "\": unknown field \"" + LogSafe(key.key(), 80) + "\"";
                return false;
            }
        }
        if (!Declare(name, *type, value)) {
            error = at + " \"" + LogSafe(name, 80) + "\": the name is empty, too long or declared twice";
            return false;
        }
    }
    return true;
}

VariableSet VariableSet::Copy() const {
    VariableSet out;
    // Copies the Variable, not the pointer; sharing the pointer would let one tree's Set change
    // another's. Add is skipped because the source already keeps its rules.
    for (const auto& v : vars_) out.vars_.push_back(std::make_shared<Variable>(*v));
    return out;
}

TAMBLE_REGISTER_RESET("engine.bt.globals", [] { GlobalVariables::Instance().Reset(); });

GlobalVariables& GlobalVariables::Instance() {
    static GlobalVariables instance;
    return instance;
}

bool GlobalVariables::Load(const nlohmann::json& doc, std::string& error) {
    if (!doc.is_object() || !doc.contains("globals")) {
        error = "a globals file is {\"globals\": [{\"name\", \"type\", \"value\"}, ...]}";
        return false;
    }
    // Everything is parsed into a separate set first, so a bad entry returns before any live slot
    // is touched.
    VariableSet fresh;
    if (!fresh.DeclareFromJson(doc["globals"], error)) return false;
    VariableSet merged;
    for (const auto& v : fresh.all()) {
        VariablePtr old = vars_.Find(v->name);
        // A changed type gets a new slot: writing, say, a String into a slot bound as a Float
        // would break its holders. They keep the old slot, which is no longer found by name.
        if (old && old->type == v->type) {
            old->value = v->value;
            merged.Add(old);  // trees hold this slot
        } else {
            merged.Add(v);
        }
    }
    // Globals the new file does not declare drop out here; their slots live on only while
    // something still holds them.
    vars_ = std::move(merged);
    return true;
}

bool GlobalVariables::SetVariableValue(std::string_view name, const VariableValue& value) {
    if (vars_.Set(name, value)) return true;
    Log::Warn("Global tree variable \"" + LogSafe(name, 80) + "\" " +
              (vars_.Find(name) ? "cannot take a " + std::string(VariableTypeName(TypeOf(value)))
                                : std::string("is not declared")));
    return false;
}

}  // namespace engine::bt
