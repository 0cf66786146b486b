/*
 * Keeps one process-wide table of 32 layer names, searched by name or by number and turned into
 * bit masks; an unnamed layer holds an empty string.
 */
#include "engine/core/Layers.h"

#include <array>

namespace engine {

namespace {
std::array<std::string, Layers::kCount>& Names() {
    static std::array<std::string, Layers::kCount> names = [] {
        std::array<std::string, Layers::kCount> n;
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        return n;
    }();
    return names;
}
}  // namespace

int Layers::NameToLayer(std::string_view name) {
    // Unnamed slots hold empty strings, so an empty name would otherwise match the first of them.
    if (name.empty()) return -1;
    auto& n = Names();
    for (int i = 0; i < kCount; ++i)
        if (n[i] == name) return i;
    return -1;
}

std::string Layers::LayerToName(int layer) {
    if (layer < 0 || layer >= kCount) return "";
    return Names()[layer];
}

bool Layers::Set(int layer, std::string_view name) {
    if (layer < 0 || layer >= kCount) return false;
    Names()[layer] = std::string(name);
    return true;
}

// Unknown names add no bit. {"Default", "UI"} gives 1 | 32 = 33; the unsigned 1u keeps layer 31 a
// valid shift.
std::uint32_t Layers::GetMask(std::initializer_list<std::string_view> names) {
    std::uint32_t mask = 0;
    for (auto n : names)
        if (int l = NameToLayer(n); l >= 0) mask |= 1u << l;
    return mask;
}

void Layers::ResetToBuiltIn() {
    auto& n = Names();
    for (auto& s : n) s.clear();
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
}

}  // namespace engine
