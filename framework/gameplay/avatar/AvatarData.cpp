#include "framework/gameplay/avatar/AvatarData.h"

namespace Tamble {

BuffEventFactory::Creator BuffEventFactory::creator;

std::unique_ptr<BuffEventProcesser> BuffEventFactory::CreateBuffEvent(uint32_t id, AvatarData& avatarData,
                                                                      const std::any& obj) {
    return creator ? creator(id, avatarData, obj) : nullptr;
}

void AvatarData::Update() {
    // A buff may add or remove buffs while it runs: walk the ids as they stood
    // when the step began and skip those removed meanwhile.
    std::vector<uint32_t> ids;
    ids.reserve(dicBuffEvent.size());
    for (const auto& [id, buff] : dicBuffEvent) ids.push_back(id);
    for (uint32_t id : ids) {
        auto* slot = dicBuffEvent.Find(id);
        if (!slot || !*slot) continue;
        BuffEventProcesser* buff = slot->get();
        if (buff->CanStart()) buff->StartEvent();
        buff->ProcessEvent();
        if (buff->CanEnd()) {
            buff->EndEvent();
            removeList.push_back(id);
        }
    }
    if (!removeList.empty()) {
        for (uint32_t id : removeList) dicBuffEvent.Remove(id);
        removeList.clear();
    }
}

void AvatarData::addBuff(uint32_t bid, const std::any& obj) {
    if (auto* running = dicBuffEvent.Find(bid); running && *running) {
        (*running)->Repet();
        return;
    }
    auto buff = BuffEventFactory::CreateBuffEvent(bid, *this, obj);
    if (!buff) return;  // no buff row with that id
    dicBuffEvent.Set(bid, std::move(buff));
}

void AvatarData::removeBuff(uint32_t bid) {
    auto* running = dicBuffEvent.Find(bid);
    if (!running) return;
    BuffEventProcesser* buff = running->get();
    if (buff) buff->Release();
    // Release may have changed the map: remove the entry only if it still holds this buff.
    running = dicBuffEvent.Find(bid);
    if (running && running->get() == buff) dicBuffEvent.Remove(bid);
}

bool AvatarData::hasBuffByType(int32_t buffType) const {
    for (const auto& [id, buff] : dicBuffEvent)
        if (buff && buff->buffType() == buffType) return true;
    return false;
}

BuffEventProcesser* AvatarData::getBufById(uint32_t id) const {
    for (const auto& [bid, buff] : dicBuffEvent)
        if (buff && buff->id() == id) return buff.get();
    return nullptr;
}

}  // namespace Tamble
