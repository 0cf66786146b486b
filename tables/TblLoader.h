#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "engine/script/PatchSlot.h"
#include "framework/core/Singleton.h"

namespace Tamble {

// How the loader sees one table manager.
class ITblMgr {
public:
    virtual ~ITblMgr() = default;
    virtual void LoadRes() = 0;
    virtual void SetHandledCallback(std::function<void()> callback) = 0;
    virtual bool IsHandled() const = 0;
};

// Requests every registered table and reports progress until all are handled.
class TblLoader : public framework::Singleton<TblLoader> {
public:
    TblLoader() = default;
    virtual ~TblLoader() = default;
    TblLoader(const TblLoader&) = delete;
    TblLoader& operator=(const TblLoader&) = delete;

    void AddTblMgr(ITblMgr* mgr);
    // A manager that goes leaves the loader; if its table was still awaited, it is no longer.
    void RemoveTblMgr(ITblMgr* mgr);
    // How a manager made for the game goes; DropManagers lets every such manager go (they are made
    // anew on their next use).
    void AddDrop(std::function<void()> drop);
    void DropManagers();
    virtual void LoadTables(std::function<void()> allTblComplete = nullptr,
                            std::function<void(float)> proCallback = nullptr, int oneFrameWorkCnt = 0);

    // One resumption of the loading routine: true while it waits for the end of
    // the frame, false once it has ended.
    virtual bool IE_LoadTables();

    int TblHandlingCnt() const {
        TAMBLE_PATCH(int, "Tamble.TblLoader.TblHandlingCnt", this);
        return m_TblHandlingCnt;
    }
    size_t TblMgrCount() const {
        TAMBLE_PATCH(size_t, "Tamble.TblLoader.TblMgrCount", this);
        return m_TblMgrs.size();
    }

private:
    void DoLoadingCallback();

    std::vector<ITblMgr*> m_TblMgrs;
    std::vector<std::function<void()>> m_Drops;
    std::function<void()> m_AllTblComplete;
    int m_TblHandlingCnt = 0;
    int m_OneFrameWorkCnt = 0;
    std::function<void(float)> m_TblLoadingProCallback;

    // State of the running routine.
    size_t m_NextRequest = 0;
    size_t m_RequestCount = 0;
    bool m_WaitedBeforeRequest = false;
};

}  // namespace Tamble
