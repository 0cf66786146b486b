#pragma once

#include <functional>
#include <string>

#include "engine/core/FieldVisitor.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Text.h"
#include "ui/SingleWindow.h"

namespace Tamble {

// A caption and an amount, closed by the player.
class UIGetGold : public SingleWindow<UIGetGold> {
public:
    using Action = std::function<void()>;
    engine::Ref<engine::Text> m_Tip;
    engine::Ref<engine::Text> m_Cnt;
    Action m_HideCallback;

    using SingleWindowCore::Show;
    void Show(const std::string& tip, int cnt, Action hideCallback = nullptr);
    // The close button, bound by name in the layout.
    void OnCloseClick();
    void Visit(engine::FieldVisitor& visitor) override;

protected:
    WinAniType AniType() const override {
        TAMBLE_PATCH(WinAniType, "Tamble.UIGetGold.AniType", this);
        return WinAniType::ScaleBig2Small;
    }

private:
    engine::GameObjectRef tipRef_, cntRef_;
};

}  // namespace Tamble
