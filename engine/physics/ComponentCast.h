#pragma once

// The physics step asks "is this component a behaviour / a body" for both sides of every contact of
// every step. A dynamic_cast walks the class graph and compares type names each time; the answer and
// the pointer adjustment are fixed for a dynamic type (no class here derives virtually), so they are
// learnt once per type and reused.
#include <cstddef>
#include <typeinfo>
#include <unordered_map>

#include "engine/core/Component.h"

namespace engine::physics_detail {

template <class T>
T* CastComponent(Component* c) {
    static std::unordered_map<const std::type_info*, std::ptrdiff_t> offsets;
    constexpr std::ptrdiff_t kNotT = PTRDIFF_MIN;
    const std::type_info* type = &typeid(*c);
    auto it = offsets.find(type);
    if (it == offsets.end()) {
        T* t = dynamic_cast<T*>(c);
        const std::ptrdiff_t offset =
            t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : kNotT;
        it = offsets.emplace(type, offset).first;
    }
    if (it->second == kNotT) return nullptr;
    return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + it->second);
}

}  // namespace engine::physics_detail
