#include "tables/DungeonTableManagers.h"

namespace Tamble {

std::string SceneTableManager::AnalysisKey(const int64_t& key) {
    const uint64_t k = static_cast<uint64_t>(key);
    const auto part = [k](int shift) { return static_cast<int16_t>(static_cast<uint16_t>(k >> shift)); };
    return "chapter=" + std::to_string(part(48)) + ";type=" + EnumText<Table::SceneType>(part(32)) +
           ";difficulty=" + std::to_string(part(16)) + ";id=" + std::to_string(static_cast<uint16_t>(k));
}

}  // namespace Tamble
