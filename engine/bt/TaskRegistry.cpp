/*
 * Keeps the factories that turn a type name into a new task; an unknown name gives a null pointer,
 * which the tree loader reports as an error.
 */
#include "engine/bt/TaskRegistry.h"

namespace engine::bt {

TaskRegistry& TaskRegistry::Instance() {
    static TaskRegistry instance;
    return instance;
}

void TaskRegistry::RegisterFactory(const std::string& name, Factory factory) {
    factories_.emplace(name, std::move(factory));
}

bool TaskRegistry::Has(std::string_view name) const {
    return factories_.find(name) != factories_.end();
}

std::unique_ptr<Task> TaskRegistry::Create(std::string_view name) const {
    auto it = factories_.find(name);
    return it == factories_.end() ? nullptr : it->second();
}

// The map is ordered, so the names come out sorted.
std::vector<std::string> TaskRegistry::Names() const {
    std::vector<std::string> out;
    for (const auto& [n, f] : factories_) out.push_back(n);
    return out;
}

}  // namespace engine::bt
