#pragma once

#include <functional>

#include "framework/core/Singleton.h"

namespace Tamble {

// The one entry point of table loading: makes the 26 managers in load order and
// starts the loader.
class TblConfig : public framework::Singleton<TblConfig> {
public:
    void LoadTables(std::function<void()> allTblComplete = nullptr,
                    std::function<void(float)> proCallback = nullptr, int oneFrameWorkCnt = 0);

    // Touches every manager singleton in load order (each registers on creation).
    static void CreateManagers();
};

}  // namespace Tamble
