#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "table.pb.h"
#include "ui/InfinitelyGridLayoutGroup.h"
#include "ui/SingleWindow.h"

namespace Tamble {

class QNButton;
class TabMgr;

// One cell of the item codex: an item that fragments unlock, its picture grey while locked and the
// fragments collected over the fragments needed.
class ItemCollectionItem : public LayoutItem {
public:
    struct ItemData : ILayoutItemData {
        const Table::ITEM* itbl = nullptr;
    };
    struct ItemDataChange {
        bool hadChanged = false;
        const ItemData& Diff(const std::optional<ItemData>& oriD, const ItemData& newD);
    };

    engine::Ref<engine::Text> count;
    engine::Ref<engine::Image> icon, num0, num1, checkmark;
    engine::Ref<QNButton> btn;
    // The selection is shared by every cell of the codex.
    static inline engine::Ref<ItemCollectionItem> selectedItem;
    static inline uint32_t selectedId = 0;
    // A record to select as soon as a cell shows it (the first item when the codex opens).
    static inline uint32_t tryFirstSeleted = 0;
    std::optional<ItemData> curData, newData;
    ItemDataChange dataChange;
    bool isDataDirty = false;
    bool _awaked = false;
    int loadId_RefreshCard = 0;

    void Awake() override;
    void TryRefreshUI(ILayoutItemData* data) override;
    void OnClick();
    void RefreshSelected();
    // A card fragment drawn as a card face with its number.
    static bool IsNumberedCard(const Table::ITEM& row);
    // "<color=#00FF00FF>collected</color>/needed" for a fragment record.
    static std::string CountText(const Table::ITEM& row);

private:
    void TryFill();
};

class ItemCollectionLayout
    : public InfinitelyGridLayoutGroup<ItemCollectionItem, ItemCollectionItem::ItemData> {};

// The item codex: every item that fragments unlock, in five tabs, with a detail panel for the tapped
// item. Each tab keeps its scroll position while the home state lasts.
class ItemCollection : public SingleWindow<ItemCollection> {
public:
    struct TabDef {
        Table::ItemType type;
        const char* caption;
    };
    static constexpr TabDef kTabs[] = {{Table::ITEM_TYPE_WEAPON_SLICE, "武器"},
                                       {Table::ITEM_TYPE_ACTIVE_SLICE, "主动"},
                                       {Table::ITEM_TYPE_PASSIVE_SLICE, "被动"},
                                       {Table::ITEM_TYPE_TRINKET_SLICE, "饰品"},
                                       {Table::ITEM_TYPE_CARD_SLICE, "卡片"}};

    engine::Ref<engine::Transform> content;
    engine::Ref<engine::Text> ItemName, ItemDesc, DropInfo;
    engine::Ref<engine::Image> SelectItemImg, SelectItemImgNum0, SelectItemImgNum1;
    engine::Ref<engine::GameObject> RightBG, Tabs;
    engine::Ref<ItemCollectionLayout> layout;
    std::shared_ptr<LayoutConfig> config;
    engine::Ref<TabMgr> tabMgr;
    std::map<Table::ItemType, float> m_DicLastPro;
    Table::ItemType m_LastType = Table::ITEM_TYPE_INVALID;
    std::vector<const Table::ITEM*> orderList;
    bool fromOnShow = false;
    int loadId_RefreshCard = 0;

    void Awake() override;
    void OnShow() override;
    void OnHide() override;
    void OnClickClose();
    void OnTabClick(int flag, bool state);
    void RefreshSelectInfo(const Table::ITEM* itbl);
    void UnSelectItem();
    void SaveLastPro(Table::ItemType type);
    float GetLastPro(Table::ItemType type) const;
    void LeaveGameStateClean();
    // Codex order: item type, then locked before unlocked, then chapter, then fragments needed.
    static bool CodexBefore(const Table::ITEM* a, const Table::ITEM* b);

protected:
    WinAniType AniType() const override {
        TAMBLE_PATCH(WinAniType, "Tamble.ItemCollection.AniType", this);
        return WinAniType::ScaleBig2Small;
    }
};

}  // namespace Tamble
