#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace engine {

// 64-bit FNV-1a over plain values: what a widget draws from, folded so that a canvas can tell, frame to
// frame, whether the fields its widgets expose changed without laying them out and meshing them again.
class StateHash {
public:
    template <class T>
    StateHash& Add(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        return AddBytes(bytes, sizeof(T));
    }
    StateHash& Add(const std::string& s) {
        Add(s.size());
        return AddBytes(s.data(), s.size());
    }
    std::uint64_t value() const { return h_; }

private:
    StateHash& AddBytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) h_ = (h_ ^ p[i]) * 1099511628211ull;
        return *this;
    }
    std::uint64_t h_ = 14695981039346656037ull;
};

}  // namespace engine
