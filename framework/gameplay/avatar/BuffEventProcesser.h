#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"

namespace engine {
class GameObject;
}
namespace framework {
class AvatarBase;
}
namespace Table {
class BUFF;
}

namespace Tamble {

class AvatarData;

// One running timed buff on a creature, made from its buff row. Each frame the record starts it, adds the
// game clock's frame time and ends it once the time is strictly over the row's duration.
class BuffEventProcesser {
public:
    BuffEventProcesser(const Table::BUFF& tblBuff, AvatarData& avatarData, std::any obj);
    virtual ~BuffEventProcesser();
    BuffEventProcesser(const BuffEventProcesser&) = delete;
    BuffEventProcesser& operator=(const BuffEventProcesser&) = delete;

    float duration() const;
    float curTime() const {
        TAMBLE_PATCH(float, "Tamble.BuffEventProcesser.curTime", this);
        return _curTime;
    }
    void set_curTime(float t) {
        TAMBLE_PATCH(void, "Tamble.BuffEventProcesser.set_curTime", this, t);
        _curTime = t;
    }
    uint32_t id() const;
    int32_t buffType() const;
    bool isBegin() const {
        TAMBLE_PATCH(bool, "Tamble.BuffEventProcesser.isBegin", this);
        return _isBegin;
    }
    bool isEnd() const {
        TAMBLE_PATCH(bool, "Tamble.BuffEventProcesser.isEnd", this);
        return _isEnd;
    }
    AvatarData* avatarData() const {
        TAMBLE_PATCH(AvatarData*, "Tamble.BuffEventProcesser.avatarData", this);
        return _avatarData;
    }
    const Table::BUFF& tblBuff() const {
        TAMBLE_PATCH(const Table::BUFF&, "Tamble.BuffEventProcesser.tblBuff", this);
        return *tblBuff_;
    }
    const std::any& obj() const {
        TAMBLE_PATCH(const std::any&, "Tamble.BuffEventProcesser.obj", this);
        return obj_;
    }
    engine::GameObject* fxGo() const {
        TAMBLE_PATCH(engine::GameObject*, "Tamble.BuffEventProcesser.fxGo", this);
        return FxGo.get();
    }

    virtual bool CanStart() const;
    virtual void StartEvent();
    virtual void ProcessEvent();
    virtual bool CanEnd() const;
    virtual void EndEvent();
    virtual void LoadStaticRecource();
    virtual void OnAvatarDead(framework::AvatarBase* avatar);
    virtual void Repet();
    virtual void Release();

    // The step after construction that the factory runs (a constructor cannot reach the kind's loads).
    virtual void Created() {
        TAMBLE_PATCH(void, "Tamble.BuffEventProcesser.Created", this);
        LoadStaticRecource();
    }

protected:
    // The creature's object, or null when the record has none (any more).
    engine::GameObject* AvatarObject() const;
    // Loads fx[index] and hands an instance to `place`; an instance that arrives when `wanted` says no
    // (the buff ended, its parent is gone) is destroyed at once.
    void LoadFx(int index, std::function<bool()> wanted, std::function<void(engine::GameObject*)> place);

    float _curTime = 0.f;
    bool _isBegin = false;
    bool _isEnd = false;
    bool applied_ = false;  // what StartEvent applied, so an end undoes only that
    AvatarData* _avatarData;
    const Table::BUFF* tblBuff_;
    std::any obj_;
    engine::Ref<engine::GameObject> FxGo;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // load callbacks outlive no buff

private:
    engine::Ref<framework::AvatarBase> deathSource_;
};

// Makes the processor of a buff id; none when the id has no buff row. `creator`, when set, replaces the
// table-driven kinds (tests of the record).
struct BuffEventFactory {
    using Creator =
        std::function<std::unique_ptr<BuffEventProcesser>(uint32_t, AvatarData&, const std::any&)>;
    static Creator creator;
    static std::unique_ptr<BuffEventProcesser> CreateBuffEvent(uint32_t id, AvatarData& avatarData,
                                                               const std::any& obj);
    static std::unique_ptr<BuffEventProcesser> CreateBuffEvent(const Table::BUFF& row, AvatarData& avatarData,
                                                               const std::any& obj);
};

}  // namespace Tamble
