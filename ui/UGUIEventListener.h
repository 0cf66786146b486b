#pragma once

#include <any>
#include <memory>
#include <vector>

#include "engine/core/Event.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace Tamble {

// Pointer handlers on any UI object, with user data that tells bound objects apart.
class UGUIEventListener : public engine::EventTrigger {
public:
    using UserData = std::shared_ptr<std::vector<std::any>>;

    UserData m_UserData;
    bool m_CanSelected = true;
    engine::Event<engine::GameObject*> onClick;
    engine::Event<engine::GameObject*, engine::PointerEventData&> onClick2;
    engine::Event<engine::GameObject*> onUp;
    engine::Event<engine::GameObject*, engine::PointerEventData&> onUp2;
    engine::Event<engine::GameObject*> onDown;
    engine::Event<engine::GameObject*, engine::PointerEventData&> onDown2;

    // The listener of `go`, added when missing; null for a null object. Null user data keeps the old.
    static UGUIEventListener* Get(engine::GameObject* go, UserData userData = nullptr,
                                  bool canSelected = true);
    static UserData GetData(engine::GameObject* go);
    void SetData(UserData userData) {
        TAMBLE_PATCH(void, "Tamble.UGUIEventListener.SetData", this, userData);
        m_UserData = std::move(userData);
    }
    void SetCanSelected(bool canSelected) {
        TAMBLE_PATCH(void, "Tamble.UGUIEventListener.SetCanSelected", this, canSelected);
        m_CanSelected = canSelected;
    }

    // Press, release and click go to the handlers above only, never to the trigger's own entries.
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnPointerClick(engine::PointerEventData& e) override;
};

// An invisible touch area: hit by raycasts over its rectangle, draws nothing.
class Empty4Raycast : public engine::MaskableGraphic {
public:
    Empty4Raycast() {
        TAMBLE_PATCH_CTOR("Tamble.Empty4Raycast.Empty4Raycast", this);
        useLegacyMeshGeneration = false;
    }
    void OnPopulateMesh(engine::VertexHelper& vh, const engine::Rect&) override {
        TAMBLE_PATCH(void, "Tamble.Empty4Raycast.OnPopulateMesh", this, vh);
        vh.Clear();
    }
};

}  // namespace Tamble
