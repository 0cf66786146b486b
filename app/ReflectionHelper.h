#pragma once

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/script/PatchSlot.h"

namespace engine {
class Component;
}

namespace Tamble {

// One member reachable by name: an operation, a property or a field.
struct ReflectedMember {
    enum class Kind { Operation, Property, Field };
    std::string name;
    Kind kind = Kind::Field;
    bool isStatic = false;
    std::string type;                     // result type of an operation, else the value's type
    std::vector<std::string> paramTypes;  // operations only
    std::vector<std::string> attributes;  // marks carried by the member
    // Operation: called without arguments; property/field: read. The instance is empty for statics.
    std::function<std::any(const std::any& instance)> get;
    // Operation: called with the values; property/field: set to the first value.
    std::function<void(const std::any& instance, const std::vector<std::any>& values)> set;
};

struct ReflectedType {
    std::string name;
    std::vector<ReflectedMember> members;  // searched in this order
    std::vector<std::string> attributes;
};

// An instance of a registered type.
struct ReflectedObject {
    std::string typeName;
    std::any object;
};

// Member access by name for the developer panel, over a closed registry of types (table managers
// register "Instance" and "GetEnumerator") and, for components, over their serialized fields.
class ReflectionHelper {
public:
    // Instance | Static | Public | NonPublic.
    static int GetFlag() {
        TAMBLE_PATCH(int, "Tamble.ReflectionHelper.GetFlag");
        return 4 | 8 | 16 | 32;
    }

    static void RegisterType(ReflectedType type);
    static const ReflectedType* FindType(std::string_view name);
    // The first member of that name; null when the type or member is absent.
    static const ReflectedMember* FindMember(const ReflectedType* type, std::string_view name);

    static std::optional<std::string> GetMemberType(const ReflectedMember* member);
    // First argument's type for an operation (absent without arguments), the value's type otherwise.
    static std::optional<std::string> GetParamaterType(const ReflectedMember* member);
    static std::any GetMemberValue(const ReflectedMember* member, const std::any& instance);
    static std::any GetStaticMemberValue(std::string_view typeName, std::string_view memberName);
    static std::any GetNonStaticMemberValue(const ReflectedObject* instance, std::string_view memberName);
    // Nothing for an absent member; a property or field needs at least one value.
    static void SetMemberValue(const ReflectedMember* member, const std::any& instance,
                               const std::vector<std::any>* values);
    static void SetStaticMemberValue(std::string_view typeName, std::string_view memberName,
                                     const std::vector<std::any>* values);
    static void SetNonStaticMemberValue(const ReflectedObject* instance, std::string_view memberName,
                                        const std::vector<std::any>* values);
    static bool HasAttribute(const ReflectedMember* member, std::string_view mark);
    static std::optional<std::string> GetAttribute(const ReflectedMember* member, std::string_view mark);

    // A component's serialized field by name (bool, int, int64, uint32, float, double, string, string
    // list, vectors, quaternion, colour); empty when it has no such field.
    static std::any GetNonStaticMemberValue(engine::Component* component, std::string_view fieldName);
    // Sets the field to the first value when its type matches exactly; false otherwise.
    static bool SetNonStaticMemberValue(engine::Component* component, std::string_view fieldName,
                                        const std::vector<std::any>* values);
};

}  // namespace Tamble
