/*
 * Reaches members by name in two ways. Registered types live in one map; the by-name calls go from
 * type to member to the member's get or set callback, and since each step hands a null on, an
 * unknown name ends in an empty value or no action. Components need no registration: a visitor is
 * passed through the component's Visit and acts on the field with the wanted name. The two ways
 * share no state, and the type of the first argument picks between them.
 */
#include "app/ReflectionHelper.h"

#include <algorithm>
#include <map>

#include "engine/core/Component.h"
#include "engine/core/FieldVisitor.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

namespace {
// Built on the first call, so a type can be registered even while other static objects are still
// being set up. The transparent comparison lets find take a string_view without building a string.
// Map entries do not move, so a pointer from FindType stays good when other types are added.
std::map<std::string, ReflectedType, std::less<>>& Types() {
    static std::map<std::string, ReflectedType, std::less<>> types;
    return types;
}

// Reads or writes one named field of a component through its Visit.
class OneField : public engine::FieldVisitor {
public:
    OneField(std::string_view name, const std::any* write) : name_(name), write_(write) {}
    // Told from the component's side: true when the component takes a value in, which is when
    // write_ is set.
    bool reading() const override { return write_ != nullptr; }
    std::any value;
    bool found = false;
    bool written = false;

    void Visit(std::string_view n, bool& v) override { Handle(n, v); }
    void Visit(std::string_view n, int& v) override { Handle(n, v); }
    void Visit(std::string_view n, std::int64_t& v) override { Handle(n, v); }
    void Visit(std::string_view n, std::uint32_t& v) override { Handle(n, v); }
    void Visit(std::string_view n, float& v) override { Handle(n, v); }
    void Visit(std::string_view n, double& v) override { Handle(n, v); }
    void Visit(std::string_view n, std::string& v) override { Handle(n, v); }
    void Visit(std::string_view n, glm::vec2& v) override { Handle(n, v); }
    void Visit(std::string_view n, glm::vec3& v) override { Handle(n, v); }
    void Visit(std::string_view n, glm::vec4& v) override { Handle(n, v); }
    void Visit(std::string_view n, glm::quat& v) override { Handle(n, v); }
    void Visit(std::string_view n, engine::Color& v) override { Handle(n, v); }
    void Visit(std::string_view n, std::vector<std::string>& v) override { Handle(n, v); }
    // A reference to a game object passes as its path, so it reads as a std::string and can only
    // be set from one.
    void Visit(std::string_view n, engine::GameObjectRef& v) override { Handle(n, v.path); }

private:
    template <class T>
    void Handle(std::string_view n, T& v) {
        if (found || n != name_) return;
        found = true;
        // any_cast accepts only the exact type. An any holding the int 3, aimed at a float field,
        // gives a null p: found is true, written stays false and the field keeps its value.
        if (!write_) {
            value = v;
        } else if (const T* p = std::any_cast<T>(write_)) {
            v = *p;
            written = true;
        }
    }
    std::string_view name_;
    const std::any* write_;
};
}  // namespace

// Registering a name again replaces the entry in place: a pointer from FindType then shows the new
// type, while one from FindMember pointed into the old member list and must not be used any more.
void ReflectionHelper::RegisterType(ReflectedType type) {
    TAMBLE_PATCH(void, "Tamble.ReflectionHelper.RegisterType", type);
    std::string name = type.name;
    Types()[name] = std::move(type);
}

const ReflectedType* ReflectionHelper::FindType(std::string_view name) {
    TAMBLE_PATCH(const ReflectedType*, "Tamble.ReflectionHelper.FindType", name);
    auto it = Types().find(name);
    return it == Types().end() ? nullptr : &it->second;
}

// Takes null so that FindType's result can be passed straight in. Operations that share a name are
// not told apart by their parameters.
const ReflectedMember* ReflectionHelper::FindMember(const ReflectedType* type, std::string_view name) {
    TAMBLE_PATCH(const ReflectedMember*, "Tamble.ReflectionHelper.FindMember", type, name);
    if (!type) return nullptr;
    for (auto& m : type->members)
        if (m.name == name) return &m;
    return nullptr;
}

std::optional<std::string> ReflectionHelper::GetMemberType(const ReflectedMember* member) {
    TAMBLE_PATCH(std::optional<std::string>, "Tamble.ReflectionHelper.GetMemberType", member);
    if (!member) return std::nullopt;
    return member->type;
}

std::optional<std::string> ReflectionHelper::GetParamaterType(const ReflectedMember* member) {
    TAMBLE_PATCH(std::optional<std::string>, "Tamble.ReflectionHelper.GetParamaterType", member);
    if (!member) return std::nullopt;
    if (member->kind == ReflectedMember::Kind::Operation) {
        // No fallback to type here: for an operation that is the result's type, not an argument's.
        if (member->paramTypes.empty()) return std::nullopt;
        return member->paramTypes.front();
    }
    return member->type;
}

std::any ReflectionHelper::GetMemberValue(const ReflectedMember* member, const std::any& instance) {
    TAMBLE_PATCH(std::any, "Tamble.ReflectionHelper.GetMemberValue", member, instance);
    // Calling an empty std::function throws, so a member without a getter is answered like an
    // absent one.
    if (!member || !member->get) return {};
    return member->get(instance);
}

// isStatic is not looked at: the getter is called with an empty instance whatever it says.
std::any ReflectionHelper::GetStaticMemberValue(std::string_view typeName, std::string_view memberName) {
    TAMBLE_PATCH(std::any, "Tamble.ReflectionHelper.GetStaticMemberValue", typeName, memberName);
    const ReflectedMember* m = FindMember(FindType(typeName), memberName);
    return GetMemberValue(m, std::any());
}

std::any ReflectionHelper::GetNonStaticMemberValue(const ReflectedObject* instance,
                                                   std::string_view memberName) {
    TAMBLE_PATCH(std::any, "Tamble.ReflectionHelper.GetNonStaticMemberValue", instance, memberName);
    if (!instance) return {};
    return GetMemberValue(FindMember(FindType(instance->typeName), memberName), instance->object);
}

void ReflectionHelper::SetMemberValue(const ReflectedMember* member, const std::any& instance,
                                      const std::vector<std::any>* values) {
    TAMBLE_PATCH(void, "Tamble.ReflectionHelper.SetMemberValue", member, instance, values);
    if (!member || !member->set) return;
    // Used for a null list, so that an operation can run without arguments: with null values an
    // operation's set gets an empty list, while a property's set is not called.
    static const std::vector<std::any> none;
    const std::vector<std::any>& v = values ? *values : none;
    if (member->kind != ReflectedMember::Kind::Operation && v.empty()) return;  // nothing to set it to
    member->set(instance, v);
}

void ReflectionHelper::SetStaticMemberValue(std::string_view typeName, std::string_view memberName,
                                            const std::vector<std::any>* values) {
    TAMBLE_PATCH(void, "Tamble.ReflectionHelper.SetStaticMemberValue", typeName, memberName, values);
    SetMemberValue(FindMember(FindType(typeName), memberName), std::any(), values);
}

void ReflectionHelper::SetNonStaticMemberValue(const ReflectedObject* instance, std::string_view memberName,
                                               const std::vector<std::any>* values) {
    TAMBLE_PATCH(void, "Tamble.ReflectionHelper.SetNonStaticMemberValue", instance, memberName, values);
    if (!instance) return;
    SetMemberValue(FindMember(FindType(instance->typeName), memberName), instance->object, values);
}

bool ReflectionHelper::HasAttribute(const ReflectedMember* member, std::string_view mark) {
    TAMBLE_PATCH(bool, "Tamble.ReflectionHelper.HasAttribute", member, mark);
    return GetAttribute(member, mark).has_value();
}

// Compares the whole mark, case included, and returns a copy of it, so the answer tells no more
// than whether the mark is there.
std::optional<std::string> ReflectionHelper::GetAttribute(const ReflectedMember* member,
                                                          std::string_view mark) {
    TAMBLE_PATCH(std::optional<std::string>, "Tamble.ReflectionHelper.GetAttribute", member, mark);
    if (!member) return std::nullopt;
    auto it = std::find(member->attributes.begin(), member->attributes.end(), mark);
    if (it == member->attributes.end()) return std::nullopt;
    return *it;
}

std::any ReflectionHelper::GetNonStaticMemberValue(engine::Component* component, std::string_view fieldName) {
    TAMBLE_PATCH(std::any, "Tamble.ReflectionHelper.GetNonStaticMemberValue", component, fieldName);
    if (!component) return {};
    OneField v(fieldName, nullptr);
    component->Visit(v);
    return v.value;
}

bool ReflectionHelper::SetNonStaticMemberValue(engine::Component* component, std::string_view fieldName,
                                               const std::vector<std::any>* values) {
    TAMBLE_PATCH(bool, "Tamble.ReflectionHelper.SetNonStaticMemberValue", component, fieldName, values);
    if (!component || !values || values->empty()) return false;
    OneField v(fieldName, &values->front());
    component->Visit(v);
    // True only when the name was found and the type fitted; a wrong name and a wrong type are not
    // told apart.
    return v.written;
}

}  // namespace Tamble
