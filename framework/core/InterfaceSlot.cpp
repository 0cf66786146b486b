#include "framework/core/InterfaceSlot.h"

#include <set>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"

namespace framework {

namespace {
// Once a start: the point is to name the missing installation, not to count the calls.
std::set<std::string>& Logged() {
    static std::set<std::string> logged;
    return logged;
}
}  // namespace

TAMBLE_REGISTER_RESET("framework.nullCalls", [] { Logged().clear(); });

void NullCalled(const char* method) {
    if (!engine::Engine::Instance().options().dev) return;
    if (Logged().insert(method).second)
        engine::Log::Warn(std::string("No implementation installed: ") + method);
}

}  // namespace framework
