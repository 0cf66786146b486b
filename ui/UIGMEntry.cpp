/*
 * Decides whether the developer entry button is visible and opens the panel when it is pressed.
 * Start and Refresh apply ShouldShow to the button, and a click asks it again before raising
 * StartWindow's event.
 */
#include "ui/UIGMEntry.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/script/PatchSlot.h"
#include "ui/SingleWindow.h"
#include "ui/StartWindow.h"

namespace Tamble {

bool UIGMEntry::ShouldShow() {
    TAMBLE_PATCH(bool, "Tamble.UIGMEntry.ShouldShow");
    // The preference defaults to 0 and only the exact value 1 counts, so an unset one hides the
    // button even in a dev run.
    return engine::Engine::Instance().options().dev && engine::Prefs::GetInt(KEY_SHOW_ENTER_BTN, 0) == 1;
}

void UIGMEntry::Start() {
    TAMBLE_PATCH(void, "Tamble.UIGMEntry.Start", this);
    Refresh();
}

void UIGMEntry::Refresh() {
    TAMBLE_PATCH(void, "Tamble.UIGMEntry.Refresh", this);
    if (engine::GameObject* button = FindChildDeep(gameObject(), "EnterBtn")) button->SetActive(ShouldShow());
}

void UIGMEntry::OnClickEnter() {
    TAMBLE_PATCH(void, "Tamble.UIGMEntry.OnClickEnter", this);
    // A stale button (the preference changed under it) opens nothing in a normal run.
    if (!ShouldShow()) return;
    engine::Log::Info("Developer panel opened from the entry button");
    StartWindow::onOpenDeveloperPanel.Invoke();
}

}  // namespace Tamble
