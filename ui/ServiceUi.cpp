/*
 * Installs a callback that looks SDKMgr up anew on each call and answers false when it is not
 * there.
 */
#include "ui/ServiceUi.h"

#include "app/services/SDKMgr.h"
#include "ui/FullScreenCtrMatch.h"

namespace Tamble {

void InstallServiceUiHooks() {
    FullScreenCtrMatch::isFullScreenDevice = [] {
        engine::GameObject* go = engine::GameObject::Find("SDKMgr");
        SDKMgr* mgr = go ? go->GetComponent<SDKMgr>() : nullptr;
        return mgr && mgr->QNSDK_IsFullScreenDevice();
    };
}

}  // namespace Tamble
