#include "framework/gameplay/avatar/AvatarData.h"

#include "common.pb.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeName.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillInfo.h"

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

void AvatarData::SetSkillParam(const Common::SkillParam* param) {
    if (!param || !avatar) return;
    framework::PlayerStateManager* psm = avatar->PsmNoAdd();
    if (!psm || psm->skillList.empty()) return;
    framework::SkillInfo* skill = nullptr;
    for (const auto& slot : psm->skillList)
        if (slot.skillInfo && slot.skillInfo->gameObject()->name == param->skill_name()) {
            skill = slot.skillInfo.get();
            break;
        }
    if (!skill) return;
    for (const auto& c : skill->gameObject()->components()) {
        if (!c || c->IsDestroying() || engine::ShortTypeName(typeid(*c)) != param->component_name()) continue;
        std::vector<std::string> list(param->param_list().begin(), param->param_list().end());
        // Types without a "SetParam" operation are passed over.
        engine::ComponentRegistry::Instance().Call(*c, "SetParam", list);
        return;
    }
}

}  // namespace Tamble
