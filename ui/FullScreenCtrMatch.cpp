#include "ui/FullScreenCtrMatch.h"

#include "app/services/SDKMgr.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/RectTransform.h"

namespace Tamble {

void FullScreenCtrMatch::DoMatch() {
    TAMBLE_PATCH(void, "Tamble.FullScreenCtrMatch.DoMatch", this);
    // The native bridge's answer; without a service manager there is no bridge to ask.
    SDKMgr* sdk = SDKMgr::Existing();
    if (!sdk || !sdk->QNSDK_IsFullScreenDevice()) return;
    engine::RectTransform* rt = engine::RectTransform::Ensure(gameObject());
    rt->SetOffsetMin({val, 0.f});
    rt->SetOffsetMax({-val, 0.f});
}

void FullScreenCtrMatch::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.FullScreenCtrMatch.Visit", this, v);
    v.Visit("val", val);
}

}  // namespace Tamble
