#pragma once

#include <functional>
#include <string>

#include "engine/core/FieldVisitor.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Text.h"
#include "ui/SingleWindow.h"

namespace Tamble {

// A question with OK and cancel (or a notice with one centred OK), optionally pausing the game.
class ConfirmTip : public SingleWindow<ConfirmTip> {
public:
    using Action = std::function<void()>;
    static constexpr const char* kOkKey = "[KO]";
    static constexpr const char* kCancelKey = "[LECNAC]";

    engine::Ref<engine::Text> Desc;
    engine::Ref<engine::GameObject> OK, Cancel;
    engine::Ref<engine::Text> OKText, CancelText;
    engine::Ref<engine::GameObject> OKCenter;
    engine::Ref<engine::Text> OKCenterText;
    Action onOKClick, onCancelClick;
    bool pause = false;

    using SingleWindowCore::Show;
    void Show(Action onOKClick, const std::string& desc, bool hideCancel = false, bool pause = false,
              Action onCancelClick = nullptr, const std::string& oKText = kOkKey,
              const std::string& cancelText = kCancelKey);
    // Button handlers bound by name in the layout.
    void OnOKClick();
    void OnCancelClick();
    void Visit(engine::FieldVisitor& visitor) override;

protected:
    WinAniType AniType() const override {
        TAMBLE_PATCH(WinAniType, "Tamble.ConfirmTip.AniType", this);
        return WinAniType::ScaleSmall2Big;
    }

private:
    void Close(bool ok);
    engine::GameObjectRef refs_[8];
};

}  // namespace Tamble
