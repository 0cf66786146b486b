/*
 * Turns a compiler's mangled type name into a bare class name.
 */
#include "engine/core/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace engine {

std::string ShortTypeName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates with malloc, hence std::free.
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                             std::free);
    std::string full = status == 0 && d ? d.get() : type.name();
    // Drop template arguments, then namespaces.
    if (size_t lt = full.find('<'); lt != std::string::npos) full.resize(lt);
    // With the arguments already cut, "a::Box<b::C>" gives "Box"; otherwise this would find the
    // "::" inside them.
    if (size_t colon = full.rfind("::"); colon != std::string::npos) full = full.substr(colon + 2);
    return full;
}

}  // namespace engine
