#include "items/ItemData.h"

#include "tables/ItemTableManager.h"

namespace Tamble {

const Table::ITEM* ItemData::iTbl() const {
    return ItemTableManager::Instance().TryGetValue(_tableID, false);
}

}  // namespace Tamble
