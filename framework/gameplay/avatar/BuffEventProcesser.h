#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/Ref.h"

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
    float curTime() const { return _curTime; }
    void set_curTime(float t) { _curTime = t; }
    uint32_t id() const;
    int32_t buffType() const;
    bool isBegin() const { return _isBegin; }
    bool isEnd() const { return _isEnd; }
    AvatarData* avatarData() const { return _avatarData; }
    const Table::BUFF& tblBuff() const { return *tblBuff_; }
    const std::any& obj() const { return obj_; }
    engine::GameObject* fxGo() const { return FxGo.get(); }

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
    virtual void Created() { LoadStaticRecource(); }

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
