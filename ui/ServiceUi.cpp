#include "ui/ServiceUi.h"

#include "app/services/SDKMgr.h"
#include "tables/QNLocalize.h"
#include "ui/FullScreenCtrMatch.h"
#include "ui/UIMask.h"

namespace Tamble {

void InstallServiceUiHooks() {
    SDKMgr::busyMask = [](bool show) {
        UIMask* mask = UIMask::Instance();
        if (!mask) return;
        if (show)
            mask->ShowMask(3.f, QNLocalizeEx::Localize(std::string("广告加载中...")), 3);
        else
            mask->HideMask();
    };
    FullScreenCtrMatch::isFullScreenDevice = [] {
        engine::GameObject* go = engine::GameObject::Find("SDKMgr");
        SDKMgr* mgr = go ? go->GetComponent<SDKMgr>() : nullptr;
        return mgr && mgr->QNSDK_IsFullScreenDevice();
    };
}

}  // namespace Tamble
