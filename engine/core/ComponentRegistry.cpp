/*
 * Keeps component types under their names, so that a component can be created from a name and an
 * operation called on it by name. One map holds a record per name, the other leads from a
 * registered C++ type back to its name. Types and operations may be added in either order, because
 * both fill the same record. A call looks in the record of the component's own type first and then
 * in those of the types it is an instance of.
 */
#include "engine/core/ComponentRegistry.h"

#include "engine/core/Log.h"

namespace engine {

ComponentRegistry& ComponentRegistry::Instance() {
    static ComponentRegistry registry;
    return registry;
}

bool ComponentRegistry::RegisterType(const std::string& name, std::type_index type, Factory factory,
                                     std::function<bool(const Component*)> isInstance) {
    Entry& e = entries_[name];
    // A record without a factory was started by AddOperation, so a registration may still complete
    // it. Registering the same type again replaces the factory and keeps the operations.
    if (e.factory && e.type != type) {
        Log::Error("Component type name registered twice: " + name);
        return false;
    }
    e.name = name;
    e.type = type;
    e.factory = std::move(factory);
    e.isInstance = std::move(isInstance);
    names_[type] = name;
    return true;
}

bool ComponentRegistry::Has(std::string_view name) const {
    auto it = entries_.find(name);
    return it != entries_.end() && it->second.factory;
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) const {
    auto it = entries_.find(name);
    if (it == entries_.end() || !it->second.factory) return nullptr;
    return it->second.factory();
}

std::string ComponentRegistry::NameOf(const Component& c) const {
    auto it = names_.find(std::type_index(typeid(c)));
    return it == names_.end() ? std::string() : it->second;
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> out;
    for (auto& [name, e] : entries_)
        if (e.factory) out.push_back(name);
    return out;
}

bool ComponentRegistry::AddOperation(const std::string& typeName, const std::string& op, Operation fn) {
    Entry& e = entries_[typeName];
    if (e.name.empty()) e.name = typeName;
    // emplace keeps an operation that is already there, so a second one of the same name is
    // dropped and the result is false.
    return e.operations.emplace(op, std::move(fn)).second;
}

std::size_t ComponentRegistry::OperationCount() const {
    std::size_t n = 0;
    for (const auto& entry : entries_) n += entry.second.operations.size();
    return n;
}

const ComponentRegistry::Entry* ComponentRegistry::EntryOf(const Component& c) const {
    auto it = names_.find(std::type_index(typeid(c)));
    if (it == names_.end()) return nullptr;
    auto e = entries_.find(it->second);
    return e == entries_.end() ? nullptr : &e->second;
}

const ComponentRegistry::Operation* ComponentRegistry::FindOperation(const Component& c,
                                                                     std::string_view op) const {
    if (const Entry* own = EntryOf(c)) {
        auto it = own->operations.find(op);
        if (it != own->operations.end()) return &it->second;
    }
    // The map is sorted by name, so when two matching base types both offer the operation, the one
    // whose name sorts first wins, however near it is in the class hierarchy.
    for (auto& [name, e] : entries_) {
        if (!e.isInstance || !e.isInstance(&c)) continue;
        auto it = e.operations.find(op);
        if (it != e.operations.end()) return &it->second;
    }
    return nullptr;
}

bool ComponentRegistry::Call(Component& c, std::string_view op, const OperationArg& arg) const {
    const Operation* fn = FindOperation(c, op);
    if (!fn) return false;
    (*fn)(c, arg);
    return true;
}

}  // namespace engine
