#pragma once

// "Is this component a T" is asked of every component by every lookup (GetComponent, the physics step's
// contacts, the UI walk). A dynamic_cast walks the class graph and compares type names each time; the
// answer and the pointer adjustment are fixed for a dynamic type (no class here derives virtually), so
// they are learnt once per type and thread and reused.
#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <unordered_map>

#include "engine/core/Component.h"

namespace engine {

template <class T>
T* ComponentCast(Component* c) {
    if (!c) return nullptr;
    constexpr std::ptrdiff_t kNotT = PTRDIFF_MIN;
    struct Cache {
        const std::type_info* last = nullptr;  // most lookups ask about one type many times in a row
        std::ptrdiff_t lastOffset = kNotT;
        std::unordered_map<const std::type_info*, std::ptrdiff_t> offsets;
    };
    static thread_local Cache cache;
    const std::type_info* type = &typeid(*c);
    std::ptrdiff_t offset;
    if (type == cache.last) {
        offset = cache.lastOffset;
    } else {
        auto it = cache.offsets.find(type);
        if (it == cache.offsets.end()) {
            T* t = dynamic_cast<T*>(c);
            it = cache.offsets
                     .emplace(type, t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : kNotT)
                     .first;
        }
        offset = it->second;
        cache.last = type;
        cache.lastOffset = offset;
    }
    if (offset == kNotT) return nullptr;
    return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + offset);
}

}  // namespace engine
