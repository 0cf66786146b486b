#include "framework/gameplay/avatar/AvatarData.h"

#include "common.pb.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeName.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillInfo.h"

namespace Tamble {

void AvatarData::Update() {
    TAMBLE_PATCH(void, "Tamble.AvatarData.Update", this);
    // A buff may add or remove buffs while it runs: walk the ids as they stood
    // when the step began and skip those removed meanwhile.
    std::vector<uint32_t> ids;
    ids.reserve(dicBuffEvent.size());
    for (const auto& [id, buff] : dicBuffEvent) ids.push_back(id);
    for (uint32_t id : ids) {
        auto* slot = dicBuffEvent.Find(id);
        if (!slot || !*slot) continue;
        BuffEventProcesser* buff = slot->get();
        if (buff->isEnd()) continue;  // ended by a death: dropped below
        if (buff->CanStart()) buff->StartEvent();
        buff->ProcessEvent();
        if (buff->CanEnd()) buff->EndEvent();
    }
    for (const auto& [id, buff] : dicBuffEvent)
        if (!buff || buff->isEnd()) removeList.push_back(id);
    if (!removeList.empty()) {
        // Removed by id and identity: a buff made anew under the id in this step stays.
        for (uint32_t id : removeList) {
            auto* slot = dicBuffEvent.Find(id);
            if (slot && (!*slot || (*slot)->isEnd())) dicBuffEvent.Remove(id);
        }
        removeList.clear();
    }
}

void AvatarData::addBuff(uint32_t bid, const std::any& obj) {
    TAMBLE_PATCH(void, "Tamble.AvatarData.addBuff", this, bid, obj);
    if (!avatar) {
        engine::Log::Warn("addBuff " + std::to_string(bid) + ": the record has no creature; refused");
        return;
    }
    if (auto* running = dicBuffEvent.Find(bid); running && *running && !(*running)->isEnd()) {
        (*running)->Repet();
        return;
    }
    auto buff = BuffEventFactory::CreateBuffEvent(bid, *this, obj);
    if (!buff) return;  // no buff row with that id
    // An ended one still in the map (a death in this frame) gives way to a fresh processor.
    dicBuffEvent.Set(bid, std::move(buff));
}

void AvatarData::removeBuff(uint32_t bid) {
    TAMBLE_PATCH(void, "Tamble.AvatarData.removeBuff", this, bid);
    auto* running = dicBuffEvent.Find(bid);
    if (!running) return;
    BuffEventProcesser* buff = running->get();
    if (buff) buff->Release();
    // Release may have changed the map: remove the entry only if it still holds this buff.
    running = dicBuffEvent.Find(bid);
    if (running && running->get() == buff) dicBuffEvent.Remove(bid);
}

bool AvatarData::hasBuffByType(int32_t buffType) const {
    TAMBLE_PATCH(bool, "Tamble.AvatarData.hasBuffByType", this, buffType);
    for (const auto& [id, buff] : dicBuffEvent)
        if (buff && !buff->isEnd() && buff->buffType() == buffType) return true;
    return false;
}

BuffEventProcesser* AvatarData::getBufById(uint32_t id) const {
    TAMBLE_PATCH(BuffEventProcesser*, "Tamble.AvatarData.getBufById", this, id);
    for (const auto& [bid, buff] : dicBuffEvent)
        if (buff && !buff->isEnd() && buff->id() == id) return buff.get();
    return nullptr;
}

void AvatarData::SetSkillParam(const Common::SkillParam* param) {
    TAMBLE_PATCH(void, "Tamble.AvatarData.SetSkillParam", this, param);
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
