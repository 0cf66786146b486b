#pragma once

#include "engine/core/Ref.h"
#include "engine/ui/Text.h"
#include "ui/SingleWindow.h"

namespace Tamble {

// The boot's progress text: first the resource update, then the initialisation.
class UIGameUpdate : public SingleWindow<UIGameUpdate> {
public:
    engine::Ref<engine::Text> m_Text;

    void Awake() override;
    void RefreshUpdatePro(float fraction);
    void RefreshInitPro(float fraction);
};

}  // namespace Tamble
