#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "framework/core/SingletonMono.h"
#include "hero/HudLink.h"
#include "table.pb.h"

namespace Tamble {

// Tutorial bubbles that point at controls. A step's done-bit lives in the saved Game::guiderState; the
// callers decide when to show a step and when the player has learned it.
class UIGuider : public framework::SingletonMono<UIGuider>, public IGuider {
public:
    struct LiveGuiderState {
        Table::GuiderID id = Table::GUIDER_ID_PASSIVE_ITEM;
        engine::Ref<engine::GameObject> go;
        bool normalLive = true;
    };

    engine::Ref<engine::GameObject> m_Template;
    std::vector<LiveGuiderState> m_LiveGuiders;

    bool TryShowGuider(Table::GuiderID id);
    void TryClearGuiderByID(Table::GuiderID id, bool setNotDone);
    void ClearGuider() override;
    static bool IsGuiderDone(Table::GuiderID id);
    static void SetGuiderDone(Table::GuiderID id);
    static void SetGuiderNotDone(Table::GuiderID id);

    // IGuider.
    bool TryShowGuider(int32_t id) override {
        TAMBLE_PATCH(bool, "Tamble.UIGuider.TryShowGuider", this, id);
        return TryShowGuider(static_cast<Table::GuiderID>(id));
    }
    void TryClearGuiderByID(int32_t id, bool setNotDone) override {
        TAMBLE_PATCH(void, "Tamble.UIGuider.TryClearGuiderByID", this, id, setNotDone);
        TryClearGuiderByID(static_cast<Table::GuiderID>(id), setNotDone);
    }

    // Through the live guide, when there is one.
    static bool Show(Table::GuiderID id);
    static void ClearLearned(Table::GuiderID id);  // the step stays done
    static void ClearPending(Table::GuiderID id);  // the step may show again

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Visit(engine::FieldVisitor& visitor) override;

private:
    engine::GameObjectRef templateRef_;
};

}  // namespace Tamble
