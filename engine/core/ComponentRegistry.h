#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/TypeName.h"

namespace engine {

class GameObject;

// Argument of an operation called by name (animation events, delayed calls, messages).
using OperationArg = std::variant<std::monostate, int, float, std::string, std::vector<std::string>>;

// Closed registry: component types by name, and the operations of a type callable by name.
class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    using Operation = std::function<void(Component&, const OperationArg&)>;

    static ComponentRegistry& Instance();

    template <class T>
    bool Register(const std::string& name) {
        return RegisterType(
            name, typeid(T),
            [] {
                auto made = std::make_unique<T>();
                MonoBehaviour::NoteOwnPasses(made.get());
                return std::unique_ptr<Component>(std::move(made));
            },
            [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; });
    }
    bool RegisterType(const std::string& name, std::type_index type, Factory factory,
                      std::function<bool(const Component*)> isInstance);
    bool Has(std::string_view name) const;
    // Creates a component by name without attaching it; null when the name is not registered.
    std::unique_ptr<Component> Create(std::string_view name) const;
    // Registered name of the component's dynamic type; "" when unregistered.
    std::string NameOf(const Component& c) const;
    std::vector<std::string> Names() const;
    // Operations callable by name, over all types.
    std::size_t OperationCount() const;

    // Operations. A call looks at the component's own type first, then at the registered types it
    // derives from (by name order).
    bool AddOperation(const std::string& typeName, const std::string& op, Operation fn);
    template <class T>
    bool AddOperation(const std::string& typeName, const std::string& op, void (T::*fn)()) {
        KnowType<T>(typeName);
        return AddOperation(typeName, op,
                            [fn](Component& c, const OperationArg&) { (static_cast<T&>(c).*fn)(); });
    }
    template <class T, class A>
    bool AddOperation(const std::string& typeName, const std::string& op, void (T::*fn)(A)) {
        using V = std::remove_cvref_t<A>;
        KnowType<T>(typeName);
        return AddOperation(typeName, op, [fn](Component& c, const OperationArg& arg) {
            if (const V* v = std::get_if<V>(&arg))
                (static_cast<T&>(c).*fn)(*v);
            else
                (static_cast<T&>(c).*fn)(V{});
        });
    }
    const Operation* FindOperation(const Component& c, std::string_view op) const;
    bool HasOperation(const Component& c, std::string_view op) const {
        return FindOperation(c, op) != nullptr;
    }
    // Calls the operation; false when the component's type has no operation of that name.
    bool Call(Component& c, std::string_view op, const OperationArg& arg = {}) const;

private:
    // Lets operations of a base type that is not registered itself reach derived components.
    template <class T>
    void KnowType(const std::string& typeName) {
        Entry& e = entries_[typeName];
        if (e.name.empty()) e.name = typeName;
        if (!e.isInstance)
            e.isInstance = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
    }
    struct Entry {
        std::string name;
        std::type_index type{typeid(void)};
        Factory factory;
        std::function<bool(const Component*)> isInstance;
        std::map<std::string, Operation, std::less<>> operations;
    };
    const Entry* EntryOf(const Component& c) const;
    std::map<std::string, Entry, std::less<>> entries_;
    std::map<std::type_index, std::string> names_;
};

}  // namespace engine
