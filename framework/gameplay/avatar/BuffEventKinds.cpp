/*
 * Implements what each kind of timed buff does to its creature: shifted speeds, protection
 * counters, a bolt-linked protection, delayed damage, a freeze count and a blast for standing
 * still. The kinds call the base step first, then add their own work. Those that change creature
 * state set applied_ once the change is made, and EndEvent undoes it only while that flag is set,
 * so an end without a start, or a second end, changes nothing. Effects arrive later through
 * LoadFx, whose conditions are tested again when the load finishes, because the buff may have
 * ended meanwhile.
 */
#include "framework/gameplay/avatar/BuffEventKinds.h"

#include <glm/geometric.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarAttribute.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/LightningBolt.h"
#include "framework/avatar/Model.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/core/CoroutineManager.h"
#include "framework/core/Util.h"
#include "framework/gameplay/avatar/AvatarData.h"
#include "table.pb.h"

namespace Tamble {

namespace {
framework::AvatarBase* AvatarOf(AvatarData* d) {
    return d ? d->avatar : nullptr;
}
}  // namespace

// ---- speed ----

void SpeedBuffEventProcesser::StartEvent() {
    TAMBLE_PATCH(void, "Tamble.SpeedBuffEventProcesser.StartEvent", this);
    BuffEventProcesser::StartEvent();
    // AvatarObject is asked first because the record's avatar pointer is raw; it gives null once
    // the creature object is gone, and the pointer is then left alone.
    framework::AvatarBase* a = AvatarObject() ? AvatarOf(_avatarData) : nullptr;
    framework::PlayerStateManager* psm = a ? a->PsmNoAdd() : nullptr;
    if (!psm) return;
    const float p1 = tblBuff().paratmeter1(), p2 = tblBuff().paratmeter2();
    // The stored value is the change really made, cut so that the sum stops at 0. With walkSpeedX
    // 3 and a parameter of -5, walkSpeed becomes -3 and the speed 0; the end subtracts -3 and
    // gives back 3. Storing -5 would give back too much.
    walkSpeed = psm->walkSpeedX + p1 < 0.f ? -psm->walkSpeedX : p1;
    runSpeed = psm->runSpeedX + p2 < 0.f ? -psm->runSpeedX : p2;
    psm->walkSpeedX += walkSpeed;
    psm->runSpeedX += runSpeed;
    applied_ = true;
}

void SpeedBuffEventProcesser::EndEvent() {
    TAMBLE_PATCH(void, "Tamble.SpeedBuffEventProcesser.EndEvent", this);
    BuffEventProcesser::EndEvent();
    if (!applied_) return;
    // Cleared before the speeds are touched, so an end by death followed by another EndEvent call
    // cannot subtract twice.
    applied_ = false;
    framework::AvatarBase* a = AvatarObject() ? AvatarOf(_avatarData) : nullptr;
    if (framework::PlayerStateManager* psm = a ? a->PsmNoAdd() : nullptr) {
        psm->walkSpeedX -= walkSpeed;
        psm->runSpeedX -= runSpeed;
    }
}

// ---- protection ----

int ProtectBuffEventProcesser::referenceNumber = 0;
// The count is static and outlives the processors, so it needs its own way back to zero.
TAMBLE_REGISTER_RESET("framework.buff.protect_count", [] { ProtectBuffEventProcesser::referenceNumber = 0; });

ProtectBuffEventProcesser::ProtectBuffEventProcesser(const Table::BUFF& row, AvatarData& data)
    : BuffEventProcesser(row, data, {}) {
    TAMBLE_PATCH_CTOR("Tamble.ProtectBuffEventProcesser.ProtectBuffEventProcesser", this, row, data);
    // Pairs with counted_, which starts true: either EndEvent or the destructor takes this one
    // back, whichever comes first, and never both.
    ++referenceNumber;
}

ProtectBuffEventProcesser::~ProtectBuffEventProcesser() {
    if (counted_) --referenceNumber;  // dropped without an end
}

void ProtectBuffEventProcesser::StartEvent() {
    TAMBLE_PATCH(void, "Tamble.ProtectBuffEventProcesser.StartEvent", this);
    BuffEventProcesser::StartEvent();
    framework::AvatarBase* a = AvatarObject() ? AvatarOf(_avatarData) : nullptr;
    // With no creature applied_ stays false, so the end does not take back 2 that was never given.
    if (!a) return;
    a->SetGodBackNumber(2);
    a->SetGodFrontNumber(2);
    applied_ = true;
}

void ProtectBuffEventProcesser::EndEvent() {
    TAMBLE_PATCH(void, "Tamble.ProtectBuffEventProcesser.EndEvent", this);
    BuffEventProcesser::EndEvent();
    // Kept apart from applied_ because the count rises at construction, not at start; a buff that
    // ends before it started must still be counted out.
    if (counted_) {
        counted_ = false;
        --referenceNumber;
    }
    if (!applied_) return;
    applied_ = false;
    if (framework::AvatarBase* a = AvatarObject() ? AvatarOf(_avatarData) : nullptr) {
        a->SetGodBackNumber(-2);
        a->SetGodFrontNumber(-2);
    }
}

// ---- lightning protection ----

ProtectWithLightingBuffEventProcesser::ProtectWithLightingBuffEventProcesser(const Table::BUFF& row,
                                                                             AvatarData& data, std::any obj)
    : BuffEventProcesser(row, data, std::move(obj)) {
    TAMBLE_PATCH_CTOR("Tamble.ProtectWithLightingBuffEventProcesser.ProtectWithLightingBuffEventProcesser",
                      this, row, data, obj);
    // Reads the copy held by the base, since the parameter was moved from above. The pointer form
    // of any_cast gives null for another payload type; source_ then stays empty and the bolt
    // effect is not placed.
    if (auto* const* go = std::any_cast<engine::GameObject*>(&this->obj())) source_ = *go;
}

// The bolt hangs under the source object, not the creature, and the base destructor destroys only
// FxGo, so it has to be removed here when the buff is dropped without an end.
ProtectWithLightingBuffEventProcesser::~ProtectWithLightingBuffEventProcesser() {
    DestroyStart();
}

engine::GameObject* ProtectWithLightingBuffEventProcesser::Source() const {
    TAMBLE_PATCH(engine::GameObject*, "Tamble.ProtectWithLightingBuffEventProcesser.Source", this);
    return source_.get();
}

// May be called repeatedly: the reference is cleared after the destroy, so a later call from
// EndEvent, Release or the destructor finds nothing to do.
void ProtectWithLightingBuffEventProcesser::DestroyStart() {
    TAMBLE_PATCH(void, "Tamble.ProtectWithLightingBuffEventProcesser.DestroyStart", this);
    if (startGo_) engine::Destroy(startGo_.get());
    startGo_ = nullptr;
}

// Starts two independent loads that can finish in either order: effect 0 is the shield on the
// creature, effect 1 the bolt on the source object. Each condition also checks that its slot is
// still empty, so calling this again does not place a second instance.
void ProtectWithLightingBuffEventProcesser::LoadStaticRecource() {
    TAMBLE_PATCH(void, "Tamble.ProtectWithLightingBuffEventProcesser.LoadStaticRecource", this);
    LoadFx(
        0, [this] { return !_isEnd && !FxGo && AvatarObject(); },
        [this](engine::GameObject* go) {
            framework::AvatarBase* a = AvatarOf(_avatarData);
            // Prefers the current model as parent and falls back to the creature's own transform
            // when there is no model.
            engine::Transform* parent = a->CurModel() ? a->CurModel()->transform() : a->transform();
            go->transform()->SetParent(parent, false);
            go->transform()->SetLocalPosition(glm::vec3(0.f));
            go->transform()->SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
            const float sx = go->transform()->lossyScale().x;
            // Caps the effect's world scale at 2, judged by x, since it inherits the parent's
            // scale. At a world scale of 4 the factor is 0.5, so a local scale of 1 becomes 0.5
            // and the world scale 2. Smaller effects keep their size.
            if (sx > 2.f) go->transform()->SetLocalScale(go->transform()->localScale() * (2.f / sx));
            FxGo = go;
            framework::Util::RefreshShaderForEditor(go);
        });
    LoadFx(
        1, [this] { return !_isEnd && !startGo_ && Source() && AvatarObject(); },
        [this](engine::GameObject* go) {
            go->transform()->SetParent(Source()->transform(), false);
            startGo_ = go;
            if (auto* bolt = go->GetComponent<framework::LightningBolt>()) bolt->endObject = AvatarObject();
            framework::Util::RefreshShaderForEditor(go);
        });
}

void ProtectWithLightingBuffEventProcesser::StartEvent() {
    TAMBLE_PATCH(void, "Tamble.ProtectWithLightingBuffEventProcesser.StartEvent", this);
    BuffEventProcesser::StartEvent();
    // The bolt may have loaded before the start, so its end is pointed at the creature again; one
    // that loads later gets its end object in the placing step.
    if (startGo_)
        if (auto* bolt = startGo_->GetComponent<framework::LightningBolt>()) bolt->endObject = AvatarObject();
    framework::AvatarBase* a = AvatarObject() ? AvatarOf(_avatarData) : nullptr;
    if (!a) return;
    a->SetGodBackNumber(4);
    a->SetGodFrontNumber(4);
    applied_ = true;
}

void ProtectWithLightingBuffEventProcesser::EndEvent() {
    TAMBLE_PATCH(void, "Tamble.ProtectWithLightingBuffEventProcesser.EndEvent", this);
    BuffEventProcesser::EndEvent();
    DestroyStart();  // on every end, death included
    // The bolt is removed before this return because it can be loaded even when the counters were
    // never raised.
    if (!applied_) return;
    applied_ = false;
    if (framework::AvatarBase* a = AvatarObject() ? AvatarOf(_avatarData) : nullptr) {
        a->SetGodBackNumber(-4);
        a->SetGodFrontNumber(-4);
    }
}

// For a buff still running, the base call reaches this class's EndEvent, which already removes the
// bolt; the second DestroyStart then does nothing.
void ProtectWithLightingBuffEventProcesser::Release() {
    TAMBLE_PATCH(void, "Tamble.ProtectWithLightingBuffEventProcesser.Release", this);
    BuffEventProcesser::Release();
    DestroyStart();
}

// ---- thunder ----

namespace {
// Waits, then hits the record. Both the record and the buff can disappear during the wait, so each
// raw pointer is used only after its weak partner has been checked: data after record, strikes
// after buffAlive.
engine::Routine StrikeRoutine(float seconds, std::weak_ptr<const bool> record, AvatarData* data, int damage,
                              std::weak_ptr<bool> buffAlive, int* strikes) {
    engine::WaitForSeconds wait{seconds};
    co_await wait;
    auto rec = record.lock();
    if (!rec || !*rec) co_return;  // the record is gone
    // strikes points into the buff, so it is raised only while the buff lives. The damage below
    // does not depend on that, and a buff already gone still lands its hit.
    if (auto live = buffAlive.lock(); live && *live) ++*strikes;
    if (data->IsMonsterRecord()) data->MakeDamage(damage, 1 /* normal */, false);
}
}  // namespace

// Schedules one hit at half the duration: with a duration of 2 seconds it lands after 1. A payload
// that is not an int leaves the damage at 0.
void ThunderHurtBuffEventProcesser::Strike() {
    TAMBLE_PATCH(void, "Tamble.ThunderHurtBuffEventProcesser.Strike", this);
    int damage = 0;
    if (const int* d = std::any_cast<int>(&obj())) damage = *d;
    // Started at once on the task runner, so it outlives the buff.
    std::make_shared<framework::CorTask>(
        StrikeRoutine(duration() * 0.5f, _avatarData->alive(), _avatarData, damage, alive_, &strikes));
}

void ThunderHurtBuffEventProcesser::LoadStaticRecource() {
    TAMBLE_PATCH(void, "Tamble.ThunderHurtBuffEventProcesser.LoadStaticRecource", this);
    // Unlike the base version this does not test for an existing effect, so each call adds another
    // instance to fxGoList.
    LoadFx(
        0, [this] { return !_isEnd && AvatarObject(); },
        [this](engine::GameObject* go) {
            go->transform()->SetParent(AvatarObject()->transform(), false);
            fxGoList.emplace_back(go);
        });
}

void ThunderHurtBuffEventProcesser::StartEvent() {
    TAMBLE_PATCH(void, "Tamble.ThunderHurtBuffEventProcesser.StartEvent", this);
    BuffEventProcesser::StartEvent();
    Strike();
}

// A restart resets the timer, schedules a further hit and attaches one more effect; a hit already
// waiting is not cancelled.
void ThunderHurtBuffEventProcesser::Repet() {
    TAMBLE_PATCH(void, "Tamble.ThunderHurtBuffEventProcesser.Repet", this);
    BuffEventProcesser::Repet();
    Strike();
    LoadStaticRecource();
}

// Destroys all effects gathered so far. The null test skips instances that are already gone, and a
// strike still waiting is left to run.
void ThunderHurtBuffEventProcesser::EndEvent() {
    TAMBLE_PATCH(void, "Tamble.ThunderHurtBuffEventProcesser.EndEvent", this);
    BuffEventProcesser::EndEvent();
    for (auto& go : fxGoList)
        if (go) engine::Destroy(go.get());
    fxGoList.clear();
}

// ---- frozen ----

void FrozenBuffEventProcesser::StartEvent() {
    TAMBLE_PATCH(void, "Tamble.FrozenBuffEventProcesser.StartEvent", this);
    BuffEventProcesser::StartEvent();
    framework::AvatarBase* a = AvatarObject() ? AvatarOf(_avatarData) : nullptr;
    framework::AvatarAttribute* attr = a && a->PsmNoAdd() ? a->attribute() : nullptr;
    if (!attr) return;
    // A count rather than a switch, so overlapping freezes add up and the end of one leaves the
    // others in force.
    attr->SetFreezeCount(attr->FreezeCount() + 1);
    applied_ = true;
}

void FrozenBuffEventProcesser::EndEvent() {
    TAMBLE_PATCH(void, "Tamble.FrozenBuffEventProcesser.EndEvent", this);
    BuffEventProcesser::EndEvent();
    if (!applied_) return;
    applied_ = false;
    framework::AvatarBase* a = AvatarObject() ? AvatarOf(_avatarData) : nullptr;
    // Looked up afresh, since the creature or its attribute may have gone since the start; there
    // is then nothing to give back.
    framework::AvatarAttribute* attr = a && a->PsmNoAdd() ? a->attribute() : nullptr;
    if (attr) attr->SetFreezeCount(attr->FreezeCount() - 1);
}

// ---- standing-still watcher ----

RoomHurtBuffEventProcesser::RoomHurtBuffEventProcesser(const Table::BUFF& row, AvatarData& data)
    : BuffEventProcesser(row, data, {}) {
    TAMBLE_PATCH_CTOR("Tamble.RoomHurtBuffEventProcesser.RoomHurtBuffEventProcesser", this, row, data);
    // Seeds lastPostion with the present place, or the first step would count the distance from
    // the origin as movement. Without a creature object transform stays empty and no movement is
    // measured.
    if (engine::GameObject* go = AvatarObject()) {
        transform = go->transform();
        lastPostion = go->transform()->position();
    }
    // Kept as designed: the first cycle starts with the first parameter as distance.
    totalDistance = row.paratmeter1();
}

RoomHurtBuffEventProcesser::~RoomHurtBuffEventProcesser() {
    if (fxWarmingGo) engine::Destroy(fxWarmingGo.get());
}

// Replaces the base version, which would attach effect 0 to the creature at once; here the
// condition is always false, so nothing is instantiated.
void RoomHurtBuffEventProcesser::LoadStaticRecource() {
    TAMBLE_PATCH(void, "Tamble.RoomHurtBuffEventProcesser.LoadStaticRecource", this);
    // Warms the cache; the states place the effects.
    for (int i = 0; i < 2; ++i)
        LoadFx(
            i, [] { return false; }, [](engine::GameObject*) {});
}

void RoomHurtBuffEventProcesser::EndEvent() {
    TAMBLE_PATCH(void, "Tamble.RoomHurtBuffEventProcesser.EndEvent", this);
    BuffEventProcesser::EndEvent();
    if (fxWarmingGo) engine::Destroy(fxWarmingGo.get());
    fxWarmingGo = nullptr;
}

// Works out the state afresh each step from idle time and distance travelled. With parameters 3
// and 5, less than 1.5 moved gives a warning from 3 seconds on, and past 5 seconds less than 7
// moved gives the blast. The first cycle starts with a distance of 3, so a motionless creature is
// reset at 3 seconds and warned only 3 seconds later.
void RoomHurtBuffEventProcesser::ProcessEvent() {
    TAMBLE_PATCH(void, "Tamble.RoomHurtBuffEventProcesser.ProcessEvent", this);
    BuffEventProcesser::ProcessEvent();
    _curState = State::ILDE;
    if (transform) {
        const glm::vec3 now = transform->position();
        totalDistance += glm::distance(lastPostion, now);
        lastPostion = now;
    }
    idleTime += engine::Time::deltaTime();
    const float p1 = tblBuff().paratmeter1(), p2 = tblBuff().paratmeter2();
    // The two tests in this order: a reset by the first is seen by the second.
    if (idleTime >= p1 && idleTime < p2) {
        if (totalDistance < 1.5f) {
            _curState = State::WARMING;
        } else {
            idleTime = 0.f;
            totalDistance = 0.f;
        }
    }
    if (idleTime > p2) {
        // HURT lasts a single step: both sums restart here and the next step sets the state anew.
        if (totalDistance < 7.0f) _curState = State::HURT;
        totalDistance = 0.f;
        idleTime = 0.f;
    }
    ShowState();
}

void RoomHurtBuffEventProcesser::ShowState() {
    TAMBLE_PATCH(void, "Tamble.RoomHurtBuffEventProcesser.ShowState", this);
    if (_curState == State::WARMING) {
        // The size test matters: LoadFx returns without asking the condition when the index is out
        // of range, and warmingPending_ would then stay set for good.
        if (!fxWarmingGo && !warmingPending_ && tblBuff().fx_size() > 0) {
            warmingPending_ = true;  // one load at a time
            ++loadsStarted;
            LoadFx(
                0,
                [this] {
                    // Cleared before the other tests, so a failed or unwanted load also allows a
                    // new try. The state is tested again because the creature may have moved on
                    // while the effect loaded.
                    warmingPending_ = false;
                    return !_isEnd && !fxWarmingGo && AvatarObject() && _curState == State::WARMING;
                },
                [this](engine::GameObject* go) {
                    go->transform()->SetParent(AvatarObject()->transform(), false);
                    go->transform()->SetLocalPosition(glm::vec3(0.f));
                    fxWarmingGo = go;
                });
        }
        return;
    }
    // Any state but WARMING takes the warning away, so it also gives way to the blast.
    if (fxWarmingGo) engine::Destroy(fxWarmingGo.get());
    fxWarmingGo = nullptr;
    if (_curState == State::HURT && !fxBombGo && !bombPending_ && tblBuff().fx_size() > 1) {
        bombPending_ = true;
        ++loadsStarted;
        // Copied now because the load may finish after the creature has moved; the blast belongs
        // where it stood.
        const glm::vec3 at = transform ? transform->position() : glm::vec3(0.f);
        LoadFx(
            1,
            [this] {
                bombPending_ = false;
                // The state is not tested here, since HURT has normally passed by the time the
                // load finishes.
                return !_isEnd;
            },
            [this, at](engine::GameObject* go) {
                go->transform()->SetPosition(at);
                fxBombGo = go;
                framework::Util::RefreshShaderForEditor(go);
            });
    }
}

}  // namespace Tamble
