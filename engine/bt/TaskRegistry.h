#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bt/Task.h"

namespace engine::bt {

// Task types by the name tree files give them. Closed: only registered types can be made.
class TaskRegistry {
public:
    using Factory = std::function<std::unique_ptr<Task>()>;
    static TaskRegistry& Instance();

    template <class T>
    void Register(const std::string& name) {
        RegisterFactory(name, [] { return std::unique_ptr<Task>(new T()); });
    }
    // A name registered again keeps its first factory.
    void RegisterFactory(const std::string& name, Factory factory);
    bool Has(std::string_view name) const;
    std::unique_ptr<Task> Create(std::string_view name) const;
    std::vector<std::string> Names() const;

private:
    std::map<std::string, Factory, std::less<>> factories_;
};

}  // namespace engine::bt
