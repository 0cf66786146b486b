#pragma once

#include <string>

struct lua_State;

namespace engine {
class Object;
}

namespace Tamble {

// Facts about the running build for the hot-patch script (it is the only caller).
class HotfixUtil {
public:
    static bool IsNull(const engine::Object* object);
    static std::string Platform();
    static std::string Language();
    static std::string LogicVersion();
    static std::string ResVersion();
    static bool IsChinaVersion();

    // Publishes the operations above as the script's global table `HotfixUtil`.
    static void Install(lua_State* L);
};

}  // namespace Tamble
