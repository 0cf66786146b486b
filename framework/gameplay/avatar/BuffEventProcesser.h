#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>

namespace Tamble {

class AvatarData;

// One running timed buff on a creature. The kinds (speed, protection,
// thunder, frozen, room hurt) derive from it.
class BuffEventProcesser {
public:
    virtual ~BuffEventProcesser() = default;

    virtual uint32_t id() const = 0;
    virtual int32_t buffType() const = 0;  // Table::BuffType of the row

    virtual bool CanStart() const = 0;
    virtual void StartEvent() = 0;
    virtual void ProcessEvent() = 0;
    virtual bool CanEnd() const = 0;
    virtual void EndEvent() = 0;
    virtual void Repet() = 0;
    virtual void Release() = 0;
};

// Makes the processor of a buff id; none when the id has no buff row. The
// buff kinds install the creator; until then no buff can be added.
struct BuffEventFactory {
    using Creator =
        std::function<std::unique_ptr<BuffEventProcesser>(uint32_t, AvatarData&, const std::any&)>;
    static Creator creator;
    static std::unique_ptr<BuffEventProcesser> CreateBuffEvent(uint32_t id, AvatarData& avatarData,
                                                               const std::any& obj);
};

}  // namespace Tamble
