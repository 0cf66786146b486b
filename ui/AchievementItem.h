#pragma once

#include <optional>

#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "table.pb.h"
#include "ui/InfinitelyGridLayoutGroup.h"

namespace Tamble {

// One cell of the achievements list: icon, name and progress of one achievement, grey until unlocked.
class AchievementItem : public LayoutItem {
public:
    struct ItemData : ILayoutItemData {
        const Table::ACHIEVEMENT* mtbl = nullptr;
    };
    struct ItemDataChange {
        bool hadChanged = false;
        // Every refresh redraws: the progress behind the same row may have moved.
        const ItemData& Diff(const std::optional<ItemData>& oriD, const ItemData& newD) {
            TAMBLE_PATCH(const ItemData&, "Tamble.ItemDataChange.Diff", this, oriD, newD);
            (void)oriD;
            hadChanged = true;
            return newD;
        }
    };

    std::optional<ItemData> curData, newData;
    ItemDataChange dataChange;
    bool isDataDirty = false;
    bool _awaked = false;
    engine::Ref<engine::Text> AchievementName, AchievementDesc;
    engine::Ref<engine::Image> AchievementIcon, IconBackGround;

    void Awake() override;
    void TryRefreshUI(ILayoutItemData* data) override;
    // The description argument: progress over the needed count, the needed count twice once unlocked.
    static std::string ProgressText(const Table::ACHIEVEMENT& row);

private:
    void TryFill();
    void Fill(const Table::ACHIEVEMENT& row);
};

class AchievementLayout : public InfinitelyGridLayoutGroup<AchievementItem, AchievementItem::ItemData> {};

}  // namespace Tamble
