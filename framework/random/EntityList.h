#pragma once

#include <cstdint>
#include <vector>

#include "framework/random/BaseRandom.h"

namespace framework {

// A stream that also keeps an ordered list of entries and a read position.
template <class T>
class EntityList : public BaseRandom {
public:
    // Saved members.
    std::vector<T> listEntityPool;
    int32_t curIndex = 0;

    EntityList() = default;
    explicit EntityList(int32_t seed) : BaseRandom(seed) {}

    void Add(T item) { listEntityPool.push_back(std::move(item)); }
    T GetNextItemId() { return GetIdByIndex(); }

    // Only the stream; the owner resets the entries.
    void Reset() override { BaseRandom::Reset(); }

    // The entry at curIndex, else the default of T; never moves curIndex.
    virtual T GetIdByIndex() {
        if (curIndex >= 0 && static_cast<size_t>(curIndex) < listEntityPool.size())
            return listEntityPool[curIndex];
        return T{};
    }
};

}  // namespace framework
