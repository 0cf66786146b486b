#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "table.pb.h"
#include "ui/InfinitelyGridLayoutGroup.h"

namespace Tamble {

// A cell of the developer drop tool's item list: the item's picture (a card's face and number), a
// selection mark, and a tap that selects the row for the tool.
class DropCtrItem : public LayoutItem {
public:
    struct ItemData : ILayoutItemData {
        const Table::ITEM* itbl = nullptr;
    };
    struct ItemDataChange {
        bool hadChanged = false;
        // Changed when there was no old data or the rows' ids differ; gives the new data.
        const ItemData* Diff(const ItemData* oldData, const ItemData* newData);
    };

    engine::Ref<engine::Image> icon, num0, num1, checkmark;
    engine::Ref<engine::Button> btn;
    static inline engine::Ref<DropCtrItem> selectedItem;
    static inline uint32_t selectedId = 0;
    std::shared_ptr<ItemData> curData;
    std::shared_ptr<ItemData> newData;
    ItemDataChange dataChange;
    bool isDataDirty = false;
    bool _awaked = false;
    int loadId_RefreshCard = 0;

    // A newly selected row, for the drop tool's panel.
    static inline engine::Event<const Table::ITEM*> onSelectRow;

    void Awake() override;
    void TryRefreshUI(ILayoutItemData* data) override;
    void RefreshUI();
    void RefreshSelectState();
    void OnClick();
    // Forgets the selection: the marked cell drops its mark.
    static void ClearSelection();
};

class DropCtrLayout : public InfinitelyGridLayoutGroup<DropCtrItem, DropCtrItem::ItemData> {};

}  // namespace Tamble
