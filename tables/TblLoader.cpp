#include "tables/TblLoader.h"

#include "engine/script/PatchSlot.h"
#include "tables/TblPlatform.h"

namespace Tamble {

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

void TblLoader::LoadTables(std::function<void()> allTblComplete, std::function<void(float)> proCallback,
                           int oneFrameWorkCnt) {
    TAMBLE_PATCH(void, "Tamble.TblLoader.LoadTables", this, allTblComplete, proCallback, oneFrameWorkCnt);
    m_AllTblComplete = std::move(allTblComplete);
    m_TblLoadingProCallback = std::move(proCallback);
    m_OneFrameWorkCnt = oneFrameWorkCnt;
    m_NextRequest = 0;
    m_RequestCount = m_TblMgrs.size();
    m_WaitedBeforeRequest = false;
    TblPlatform::Get().startTask([this] { return IE_LoadTables(); });
}

bool TblLoader::IE_LoadTables() {
    TAMBLE_PATCH(bool, "Tamble.TblLoader.IE_LoadTables", this);
    const size_t n = m_OneFrameWorkCnt > 0 ? static_cast<size_t>(m_OneFrameWorkCnt) : 0;
    while (m_NextRequest < m_RequestCount) {
        if (n != 0 && m_NextRequest % n == 0 && !m_WaitedBeforeRequest) {
            DoLoadingCallback();
            m_WaitedBeforeRequest = true;
            return true;
        }
        m_WaitedBeforeRequest = false;
        m_TblMgrs[m_NextRequest++]->LoadRes();
    }
    if (!m_AllTblComplete) return false;
    if (m_TblHandlingCnt > 0) return true;
    DoLoadingCallback();
    auto complete = m_AllTblComplete;
    complete();
    return false;
}

void TblLoader::DoLoadingCallback() {
    TAMBLE_PATCH(void, "Tamble.TblLoader.DoLoadingCallback", this);
    if (!m_TblLoadingProCallback || m_TblMgrs.empty()) return;
    const float total = static_cast<float>(m_TblMgrs.size());
    m_TblLoadingProCallback((total - static_cast<float>(m_TblHandlingCnt)) / total);
}

}  // namespace Tamble
