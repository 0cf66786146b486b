/*
 * Registers the item component kinds, then the chest component kinds, through one call.
 */
#include "items/ItemTypes.h"

#include "items/ItemBase.h"
#include "items/ItemChest.h"

namespace Tamble {

void RegisterItemTypes() {
    RegisterItemComponents();
    RegisterChestComponents();
}

}  // namespace Tamble
