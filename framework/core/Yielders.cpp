#include "framework/core/Yielders.h"

#include <memory>
#include <unordered_map>

#include "engine/core/ResetRegistry.h"

namespace framework {

namespace {
// Lookup only, never iterated, so the unordered map's order does not matter.
std::unordered_map<float, std::unique_ptr<engine::WaitForSeconds>>& Cache() {
    static std::unordered_map<float, std::unique_ptr<engine::WaitForSeconds>> cache;
    return cache;
}

TAMBLE_REGISTER_RESET("framework.yielders", [] { Cache().clear(); });
}  // namespace

const engine::WaitForSeconds& Yielders::GetWaitForSeconds(float seconds) {
    auto& slot = Cache()[seconds];
    if (!slot) slot = std::make_unique<engine::WaitForSeconds>(engine::WaitForSeconds{seconds});
    return *slot;
}

void Yielders::ClearWaitForSeconds() {
    Cache().clear();
}

}  // namespace framework
