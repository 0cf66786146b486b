#pragma once

#include <string>
#include <typeinfo>

namespace engine {

// Short class name without namespaces or template arguments ("Tamble::GameApp" -> "GameApp").
std::string ShortTypeName(const std::type_info& type);

template <class T>
std::string ShortTypeName() {
    return ShortTypeName(typeid(T));
}

}  // namespace engine
