#include "ui/ItemInfo.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/ResetRegistry.h"
#include "tables/QNLocalize.h"
#include "ui/ClientUtil.h"

namespace Tamble {

TAMBLE_REGISTER_COMPONENT(ItemInfo);

namespace {
TAMBLE_REGISTER_RESET("ui.itemInfo", [] { ItemInfo::showItemInfoDelayId = 0; });

engine::Ref<ItemInfo>& LiveInfo() {
    static engine::Ref<ItemInfo> live;
    return live;
}
}  // namespace

void ItemInfo::Awake() {
    SingleWindow<ItemInfo>::Awake();
    LiveInfo() = this;
    Name = FindChildComponent<engine::Text>(gameObject(), "Name");
    Desc = FindChildComponent<engine::Text>(gameObject(), "Desc");
}

ItemInfo* ItemInfo::Live() {
    return LiveInfo().get();
}

uint32_t ItemInfo::ShowItemInfoDelay(const Table::ITEM* row, float delayTime) {
    showItemInfoDelayId = (showItemInfoDelayId + 1) % 54321;
    const uint32_t id = showItemInfoDelayId;
    ItemInfo* info = Live();
    if (!info) return id;
    if (info->delayTask_) info->StopCoroutine(info->delayTask_);
    if (delayTime > 0.f)
        info->delayTask_ = info->StartCoroutine(info->DelayShow(row, delayTime, id));
    else
        info->ShowRow(row);
    return id;
}

engine::Routine ItemInfo::DelayShow(const Table::ITEM* row, float delayTime, uint32_t id) {
    co_await engine::WaitForSeconds{delayTime};
    if (id == showItemInfoDelayId) ShowRow(row);
}

void ItemInfo::CancelShowItemInfoDelay(uint32_t id) {
    if (id != showItemInfoDelayId) return;
    ItemInfo* info = Live();
    if (!info) return;
    if (info->delayTask_) info->StopCoroutine(info->delayTask_);
    info->Hide();
}

void ItemInfo::ShowRow(const Table::ITEM* row) {
    showItemInfo = true;
    shown_ = row;
    Show();
    if (!row) return;
    if (Name) Name->SetText(QNLocalizeEx::Localize(row->name()) + " " + ClientUtil::ItemTypeName(static_cast<Table::ItemType>(row->item_type())));
    if (Desc) Desc->SetText(ClientUtil::ItemDescProcess(row));
}

void ItemInfo::OnHide() {
    SingleWindowCore::OnHide();
    showItemInfo = false;
    shown_ = nullptr;
    if (delayTask_) StopCoroutine(delayTask_);
}

}  // namespace Tamble
