/*
 * Sends table requests in batches across frames and tracks how many tables are still open.
 * LoadTables resets the shared count and starts IE_LoadTables as a task; each manager's callback
 * lowers the count, and the routine polls it after the last request. The routine's position lives
 * in members, so it survives between resumptions and can be corrected when a manager leaves.
 */
#include "tables/TblLoader.h"

#include <algorithm>

#include "engine/script/PatchSlot.h"
#include "tables/TblPlatform.h"

namespace Tamble {

// Stores the pointer without taking ownership, so a manager has to call RemoveTblMgr before it
// dies. One registered during a load raises the awaited count but is not requested by that load.
void TblLoader::AddTblMgr(ITblMgr* mgr) {
    TAMBLE_PATCH(void, "Tamble.TblLoader.AddTblMgr", this, mgr);
    if (!mgr) return;
    ++m_TblHandlingCnt;
    mgr->SetHandledCallback([this] {
        --m_TblHandlingCnt;
        if (m_OneFrameWorkCnt <= 0) DoLoadingCallback();  // a negative budget counts as none
    });
    m_TblMgrs.push_back(mgr);
}

void TblLoader::RemoveTblMgr(ITblMgr* mgr) {
    TAMBLE_PATCH(void, "Tamble.TblLoader.RemoveTblMgr", this, mgr);
    auto it = std::find(m_TblMgrs.begin(), m_TblMgrs.end(), mgr);
    if (it == m_TblMgrs.end()) return;
    // A handled manager has already lowered the count through its callback, so only an open one is
    // subtracted here.
    if (!mgr->IsHandled()) --m_TblHandlingCnt;
    const auto index = static_cast<size_t>(it - m_TblMgrs.begin());
    m_TblMgrs.erase(it);
    // Keeps the routine on the same manager after the erase. With five managers and request 3
    // next, removing index 1 gives next 2 and count 4, and old index 3 now sits at 2.
    if (index < m_NextRequest) --m_NextRequest;
    if (index < m_RequestCount) --m_RequestCount;
}

void TblLoader::AddDrop(std::function<void()> drop) {
    TAMBLE_PATCH(void, "Tamble.TblLoader.AddDrop", this, drop);
    m_Drops.push_back(std::move(drop));
}

void TblLoader::DropManagers() {
    TAMBLE_PATCH(void, "Tamble.TblLoader.DropManagers", this);
    std::vector<std::function<void()>> drops;
    // The list is emptied before the calls, so a drop that registers another one does not disturb
    // this loop.
    drops.swap(m_Drops);
    for (auto& drop : drops)
        if (drop) drop();
}

void TblLoader::LoadTables(std::function<void()> allTblComplete, std::function<void(float)> proCallback,
                           int oneFrameWorkCnt) {
    TAMBLE_PATCH(void, "Tamble.TblLoader.LoadTables", this, allTblComplete, proCallback, oneFrameWorkCnt);
    m_AllTblComplete = std::move(allTblComplete);
    m_TblLoadingProCallback = std::move(proCallback);
    m_OneFrameWorkCnt = oneFrameWorkCnt;
    m_NextRequest = 0;
    m_RequestCount = m_TblMgrs.size();
    // Every manager answers each load, also one that kept its rows from an earlier load.
    m_TblHandlingCnt = static_cast<int>(m_TblMgrs.size());
    m_WaitedBeforeRequest = false;
    TblPlatform::Get().startTask([this] { return IE_LoadTables(); });
}

bool TblLoader::IE_LoadTables() {
    TAMBLE_PATCH(bool, "Tamble.TblLoader.IE_LoadTables", this);
    const size_t n = m_OneFrameWorkCnt > 0 ? static_cast<size_t>(m_OneFrameWorkCnt) : 0;
    while (m_NextRequest < m_RequestCount) {
        // With five tables and a budget of 2, the routine pauses before requests 0, 2 and 4. The
        // flag lets the resumption pass the same index; without it the routine would pause there
        // forever.
        if (n != 0 && m_NextRequest % n == 0 && !m_WaitedBeforeRequest) {
            DoLoadingCallback();
            m_WaitedBeforeRequest = true;
            return true;
        }
        m_WaitedBeforeRequest = false;
        m_TblMgrs[m_NextRequest++]->LoadRes();
    }
    // Without a completion callback, the routine ends once the requests are out and does not wait
    // for the tables.
    if (!m_AllTblComplete) return false;
    if (m_TblHandlingCnt > 0) return true;
    DoLoadingCallback();
    auto complete = std::move(m_AllTblComplete);
    // The load is over: a table a manager made anew fills later is no progress of it.
    m_AllTblComplete = nullptr;
    m_TblLoadingProCallback = nullptr;
    // Called from a local after the members are cleared, so the callback may start a new load
    // without losing that load's callbacks.
    complete();
    return false;
}

void TblLoader::DoLoadingCallback() {
    TAMBLE_PATCH(void, "Tamble.TblLoader.DoLoadingCallback", this);
    if (!m_TblLoadingProCallback || m_TblMgrs.empty()) return;
    const float total = static_cast<float>(m_TblMgrs.size());
    // Reports the handled share: 26 managers with 13 still open give 0.5, and none open gives 1.
    m_TblLoadingProCallback((total - static_cast<float>(m_TblHandlingCnt)) / total);
}

}  // namespace Tamble
