/*
 * Creates timed buffs from table rows and supplies the life cycle the kinds build on. The factory
 * picks a class by buff type and calls Created only after construction, so that virtual calls
 * reach the finished kind. A buff then goes through StartEvent, ProcessEvent, which sums up time,
 * and EndEvent, reached by time, by the creature's death or by Release. Effects load
 * asynchronously, and the shared alive_ flag keeps late results from touching a destroyed buff.
 */
#include "framework/gameplay/avatar/BuffEventProcesser.h"

#include "engine/assets/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/script/PatchSlot.h"
#include "framework/assets/ABMgr.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/core/Util.h"
#include "framework/gameplay/avatar/AvatarData.h"
#include "framework/gameplay/avatar/BuffEventKinds.h"
#include "table.pb.h"
#include "tables/OtherTableManagers.h"

namespace Tamble {

BuffEventFactory::Creator BuffEventFactory::creator;

std::unique_ptr<BuffEventProcesser> BuffEventFactory::CreateBuffEvent(uint32_t id, AvatarData& avatarData,
                                                                      const std::any& obj) {
    TAMBLE_PATCH(std::unique_ptr<BuffEventProcesser>, "Tamble.BuffEventFactory.CreateBuffEvent", id,
                 avatarData, obj);
    // When set, creator replaces both the table lookup and the switch for calls by id, and its
    // result is handed back as it is. The overload taking a row does not consult it.
    if (creator) return creator(id, avatarData, obj);
    const Table::BUFF* row = BuffTableManager::Instance().TryGetValue(id);
    if (!row) return nullptr;
    return CreateBuffEvent(*row, avatarData, obj);
}

std::unique_ptr<BuffEventProcesser> BuffEventFactory::CreateBuffEvent(const Table::BUFF& row,
                                                                      AvatarData& avatarData,
                                                                      const std::any& obj) {
    TAMBLE_PATCH(std::unique_ptr<BuffEventProcesser>, "Tamble.BuffEventFactory.CreateBuffEvent", row,
                 avatarData, obj);
    std::unique_ptr<BuffEventProcesser> buff;
    switch (row.buff_type()) {
        case Table::BUFF_TYPE_SPEED: buff = std::make_unique<SpeedBuffEventProcesser>(row, avatarData); break;
        case Table::BUFF_TYPE_PROTECT: buff = std::make_unique<ProtectBuffEventProcesser>(row, avatarData); break;
        case Table::BUFF_TYPE_CONNECT_PROTECT:
            buff = std::make_unique<ProtectWithLightingBuffEventProcesser>(row, avatarData, obj);
            break;
        case Table::BUFF_TYPE_THUNDER_HURT:
            buff = std::make_unique<ThunderHurtBuffEventProcesser>(row, avatarData, obj);
            break;
        case Table::BUFF_TYPE_FROZEN: buff = std::make_unique<FrozenBuffEventProcesser>(row, avatarData); break;
        // Every type not listed above ends up here, so a new buff type without its own case
        // behaves as the standing-still watcher.
        default: buff = std::make_unique<RoomHurtBuffEventProcesser>(row, avatarData); break;
    }
    buff->Created();
    return buff;
}

// Keeps a pointer to the table row, not a copy, so the row must outlive the buff.
BuffEventProcesser::BuffEventProcesser(const Table::BUFF& tblBuff, AvatarData& avatarData, std::any obj)
    : _avatarData(&avatarData), tblBuff_(&tblBuff), obj_(std::move(obj)) {
    TAMBLE_PATCH_CTOR("Tamble.BuffEventProcesser.BuffEventProcesser", this, tblBuff, avatarData, obj);
    if (framework::AvatarBase* a = avatarData.avatar) {
        deathSource_ = a;
        // The key holds this processor's address, so several buffs can listen to one creature and
        // the destructor removes just its own handler.
        a->onAvatarDead.Add(engine::EventKey{this, "buff"}, [this](framework::AvatarBase* who) { OnAvatarDead(who); });
    }
}

// Clears the flag first, so pending loads that still see it do nothing. The handler is removed
// because it captures this and would otherwise be called on a destroyed buff.
BuffEventProcesser::~BuffEventProcesser() {
    *alive_ = false;
    if (deathSource_) deathSource_->onAvatarDead.Remove(engine::EventKey{this, "buff"});
    if (FxGo) engine::Destroy(FxGo.get());
}

float BuffEventProcesser::duration() const {
    TAMBLE_PATCH(float, "Tamble.BuffEventProcesser.duration", this);
    return tblBuff_->duration();
}
uint32_t BuffEventProcesser::id() const {
    TAMBLE_PATCH(uint32_t, "Tamble.BuffEventProcesser.id", this);
    return tblBuff_->id();
}
int32_t BuffEventProcesser::buffType() const {
    TAMBLE_PATCH(int32_t, "Tamble.BuffEventProcesser.buffType", this);
    return tblBuff_->buff_type();
}

bool BuffEventProcesser::CanStart() const {
    TAMBLE_PATCH(bool, "Tamble.BuffEventProcesser.CanStart", this);
    // Both tests count: Repet puts the time back to 0, but _isBegin stays set, so a restarted buff
    // is not started a second time.
    return !_isBegin && _curTime == 0.f;
}

void BuffEventProcesser::StartEvent() {
    TAMBLE_PATCH(void, "Tamble.BuffEventProcesser.StartEvent", this);
    _isBegin = true;
}

void BuffEventProcesser::ProcessEvent() {
    TAMBLE_PATCH(void, "Tamble.BuffEventProcesser.ProcessEvent", this);
    // Single precision on purpose: the end frame depends on this sum.
    _curTime += engine::Time::deltaTime();
}

bool BuffEventProcesser::CanEnd() const {
    TAMBLE_PATCH(bool, "Tamble.BuffEventProcesser.CanEnd", this);
    // Strictly greater: with a duration of 2 and steps of 0.5, the fourth step reaches exactly 2
    // and the buff goes on; it can end after the fifth.
    return !_isEnd && _curTime > duration();
}

void BuffEventProcesser::EndEvent() {
    TAMBLE_PATCH(void, "Tamble.BuffEventProcesser.EndEvent", this);
    // Set before anything else, since the load conditions read it to refuse effects that arrive
    // after the end.
    _isEnd = true;
    if (FxGo) engine::Destroy(FxGo.get());
    FxGo = nullptr;
}

// Gives null when the record has no creature or that creature's object is gone. The raw avatar
// pointer alone cannot show the second case, hence the test of deathSource_.
engine::GameObject* BuffEventProcesser::AvatarObject() const {
    TAMBLE_PATCH(engine::GameObject*, "Tamble.BuffEventProcesser.AvatarObject", this);
    framework::AvatarBase* a = _avatarData ? _avatarData->avatar : nullptr;
    if (!a || !deathSource_) return nullptr;  // the creature object is gone
    return a->gameObject();
}

void BuffEventProcesser::LoadFx(int index, std::function<bool()> wanted,
                                std::function<void(engine::GameObject*)> place) {
    TAMBLE_PATCH(void, "Tamble.BuffEventProcesser.LoadFx", this, index, wanted, place);
    // A row with fewer effects is normal and simply loads nothing; neither callback is called in
    // that case.
    if (index >= tblBuff_->fx_size()) return;
    const auto& res = tblBuff_->fx(index);
    // Held weakly by the callback, because wanted and place capture the raw buff pointer and must
    // not run once the buff is destroyed.
    std::weak_ptr<bool> alive = alive_;
    framework::ABMgr::LoadAssetAsync<engine::TemplateAsset>(
        res.bundle(), res.asset(),
        [alive, wanted = std::move(wanted), place = std::move(place)](std::shared_ptr<engine::TemplateAsset> asset) {
            auto live = alive.lock();
            if (!live || !*live) return;
            // Asked also on failure, so a pending load is always settled.
            const bool want = wanted();
            if (!asset || !want) return;  // nothing is made for an ended buff or a gone parent
            engine::GameObject* go = engine::Instantiate(engine::Template(asset->json()));
            place(go);
        });
}

void BuffEventProcesser::LoadStaticRecource() {
    TAMBLE_PATCH(void, "Tamble.BuffEventProcesser.LoadStaticRecource", this);
    // The condition guarantees what the placing step relies on: a creature object to attach to and
    // an empty FxGo, so no earlier instance is lost.
    LoadFx(
        0, [this] { return !_isEnd && !FxGo && AvatarObject(); },
        [this](engine::GameObject* go) {
            go->transform()->SetParent(AvatarObject()->transform(), false);
            FxGo = go;
            framework::Util::RefreshShaderForEditor(go);
        });
}

void BuffEventProcesser::OnAvatarDead(framework::AvatarBase* /*avatar*/) {
    TAMBLE_PATCH(void, "Tamble.BuffEventProcesser.OnAvatarDead", this);
    // EndEvent is virtual, so the kind's own undo runs too. The guard keeps a buff that already
    // ended from ending again.
    if (!_isEnd) EndEvent();
}

void BuffEventProcesser::Repet() {
    TAMBLE_PATCH(void, "Tamble.BuffEventProcesser.Repet", this);
    // Only the time restarts: a buff of 5 seconds restarted after 4 runs for another full 5.
    // _isEnd is not cleared, so this does not revive an ended buff.
    _curTime = 0.f;
}

void BuffEventProcesser::Release() {
    TAMBLE_PATCH(void, "Tamble.BuffEventProcesser.Release", this);
    if (!_isEnd) EndEvent();
}

}  // namespace Tamble
