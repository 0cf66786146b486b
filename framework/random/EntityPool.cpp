#include "framework/random/EntityPool.h"

#include <algorithm>

namespace framework {

IRunItems* EntityPool::runItems = nullptr;

namespace {
bool RemoveFirst(std::vector<uint32_t>& v, uint32_t id) {
    auto it = std::find(v.begin(), v.end(), id);
    if (it == v.end()) return false;
    v.erase(it);
    return true;
}
bool Has(const std::vector<uint32_t>& v, uint32_t id) {
    return std::find(v.begin(), v.end(), id) != v.end();
}
}  // namespace

EntityPool::EntityPool(int32_t seed, const std::vector<uint32_t>& iTEMs) : EntityList<uint32_t>(seed) {
    if (!iTEMs.empty()) Init(seed, iTEMs, static_cast<int32_t>(iTEMs.size()));
}

void EntityPool::Init(int32_t /*seed*/, const std::vector<uint32_t>& iTEMs, int32_t max) {
    std::vector<uint32_t> copy = iTEMs;
    const int32_t count = static_cast<int32_t>(copy.size());
    const int32_t n = std::min(count, max);
    for (int32_t i = 0; i < n; ++i) {
        // Inclusive draw, and the last one always picks the last id: one draw per id, kept so saved runs
        // replay.
        int32_t j = Next(i, count - 1);
        uint32_t picked = copy[j];
        listEntityPool.push_back(picked);
        copy[j] = copy[i];
        copy[i] = picked;
    }
}

uint32_t EntityPool::GetIdByIndex() {
    if (runItems == nullptr) {
        // No run to check against: nothing can be handed out.
        return kFallbackItemId;
    }
    return TakeNext(runItems->ExpectedGroup(), runItems->AvailableIds());
}

uint32_t EntityPool::TakeNext(std::vector<uint32_t>& G, std::vector<uint32_t>& A) {
    auto& L = listEntityPool;
    if (curIndex < 0 || static_cast<size_t>(curIndex) >= L.size()) return kFallbackItemId;

    if (!G.empty() && ExpectIndex >= 0 && static_cast<size_t>(ExpectIndex) < G.size()) {
        for (size_t p = static_cast<size_t>(ExpectIndex); p < G.size(); ++p) {
            uint32_t a = G[p];
            if (a == 0) {
                // A separator moves ExpectIndex by one only, even past skipped entries; kept so saved runs
                // replay.
                ExpectIndex += 1;
                break;
            }
            if (Has(L, a) && Has(A, a)) {
                // The swap reorders the run's group for every pool; kept so saved runs replay.
                if (p != static_cast<size_t>(ExpectIndex)) std::swap(G[p], G[ExpectIndex]);
                ExpectIndex += 1;
                RemoveFirst(A, a);
                // `a` stays in L: the pool order skips it later since it has left A.
                return a;
            }
        }
    }

    while (static_cast<size_t>(curIndex) < L.size()) {
        uint32_t id = L[curIndex];
        if (Has(A, id)) {
            RemoveFirst(A, id);
            // Removing from L shifts the next id onto curIndex; kept so saved runs replay.
            RemoveFirst(L, id);
            return id;
        }
        curIndex += 1;
    }
    return kFallbackItemId;
}

}  // namespace framework
