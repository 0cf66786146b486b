#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace engine {

// A 64-bit hash of plain values: what a widget draws from, folded so that a canvas can tell, frame to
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
    // Eight bytes a step: a hash is taken of every watched widget on every frame.
    StateHash& AddBytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (; n >= 8; n -= 8, p += 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            Mix(w);
        }
        if (n > 0) {
            std::uint64_t w = n;
            std::memcpy(&w, p, n);
            Mix(w);
        }
        return *this;
    }
    void Mix(std::uint64_t w) {
        h_ = (h_ ^ w) * 0x9E3779B97F4A7C15ull;
        h_ ^= h_ >> 29;
    }
    std::uint64_t h_ = 14695981039346656037ull;
};

}  // namespace engine
