#include "menus/CharLevelData.h"

namespace Tamble {

void AttrNodeData::RefreshLevTable() {
    // The ATTR_NODE_LEV manager is not available yet: the level is kept as saved.
    levTbl = nullptr;
}

}  // namespace Tamble

namespace Tamble {

int32_t AttrNodeData::LevelEffect() const {
    return 0;
}

}  // namespace Tamble
