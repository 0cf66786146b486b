#pragma once

#include <cstdint>
#include <vector>

#include "framework/random/EntityList.h"

namespace framework {

// What a pool needs of the run it hands ids out for: the run's expected item group (reordered
// by the pools as they take from it) and the ids the run has not given out yet.
class IRunItems {
public:
    virtual ~IRunItems() = default;
    virtual std::vector<uint32_t>& ExpectedGroup() = 0;
    virtual std::vector<uint32_t>& AvailableIds() = 0;
};

// Item ids shuffled once with the pool's own stream, then handed out in that order, each id at
// most once per run.
class EntityPool : public EntityList<uint32_t> {
public:
    // Returned by an exhausted pool; the same value as ItemPoolManager::BREACKFAST_ID.
    static constexpr uint32_t kFallbackItemId = 31000;

    // The run whose pools draw now; GameRandom installs itself when it becomes current.
    static IRunItems* runItems;

    // Saved member.
    int32_t ExpectIndex = 0;

    EntityPool() = default;
    EntityPool(int32_t seed, const std::vector<uint32_t>& iTEMs);
    // Over table rows (pointers or pointer-likes with id()); the pool keeps each row's id.
    template <class RowPtr>
    requires requires(const RowPtr& r) { r->id(); }
    EntityPool(int32_t seed, const std::vector<RowPtr>& iTEMs) : EntityList<uint32_t>(seed) {
        if (!iTEMs.empty()) Init(seed, iTEMs, static_cast<int32_t>(iTEMs.size()));
    }

    // Fisher-Yates over a copy, drawing from the pool's own stream; `seed` is not used.
    void Init(int32_t seed, const std::vector<uint32_t>& iTEMs, int32_t max);
    template <class RowPtr>
    requires requires(const RowPtr& r) { r->id(); }
    void Init(int32_t seed, const std::vector<RowPtr>& iTEMs, int32_t max) {
        std::vector<uint32_t> ids;
        ids.reserve(iTEMs.size());
        for (const auto& r : iTEMs) ids.push_back(static_cast<uint32_t>(r->id()));
        Init(seed, ids, max);
    }

    // The next id with the run installed in runItems; the fallback id when none is installed.
    uint32_t GetIdByIndex() override;
    // The next id against an explicit run: G is the expected group, A the ids still available.
    uint32_t TakeNext(std::vector<uint32_t>& G, std::vector<uint32_t>& A);
};

}  // namespace framework
