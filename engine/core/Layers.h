#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

// The 32 layers by number and name. 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water",
// 5 "UI" are built in; the game registers its own names at start-up.
class Layers {
public:
    static constexpr int kCount = 32;
    static int NameToLayer(std::string_view name);  // -1 when unknown
    static std::string LayerToName(int layer);      // "" when unnamed or out of range
    static bool Set(int layer, std::string_view name);
    static std::uint32_t GetMask(std::initializer_list<std::string_view> names);
    static void ResetToBuiltIn();
};

}  // namespace engine
