/*
 * Passes the dungeon's questions to the one confirmation dialog and its stories to the story
 * window. None of the questions pauses the game. If there is no dialog, a question is dropped and
 * neither callback runs; if there is no story window, the end callback runs at once so that the
 * caller can go on.
 */
#include "ui/DungeonDialogsLink.h"

#include "engine/script/PatchSlot.h"
#include "engine/ui/Text.h"
#include "ui/ConfirmTip.h"
#include "ui/UIStory.h"

namespace Tamble {

// Cancel has no callback here: it just closes the dialog.
void DungeonDialogsLink::Confirm(const std::string& desc, std::function<void()> onOk) {
    TAMBLE_PATCH(void, "Tamble.DungeonDialogsLink.Confirm", this, desc, onOk);
    if (ConfirmTip* tip = ConfirmTip::Instance())
        tip->Show(std::move(onOk), desc, false, false, nullptr, ConfirmTip::kOkKey, ConfirmTip::kCancelKey);
}

void DungeonDialogsLink::Confirm(const std::string& desc, std::function<void()> onOk,
                                 std::function<void()> onCancel) {
    TAMBLE_PATCH(void, "Tamble.DungeonDialogsLink.Confirm", this, desc, onOk, onCancel);
    if (ConfirmTip* tip = ConfirmTip::Instance())
        tip->Show(std::move(onOk), desc, false, false, std::move(onCancel), ConfirmTip::kOkKey,
                  ConfirmTip::kCancelKey);
}

// Hiding cancel leaves the single centred OK, which closes the notice and calls nothing.
void DungeonDialogsLink::Alert(const std::string& desc) {
    TAMBLE_PATCH(void, "Tamble.DungeonDialogsLink.Alert", this, desc);
    if (ConfirmTip* tip = ConfirmTip::Instance())
        tip->Show(nullptr, desc, true, false, nullptr, ConfirmTip::kOkKey, ConfirmTip::kCancelKey);
}

// Hides the window directly, not through the dialog's button path, so neither callback runs.
void DungeonDialogsLink::HideConfirm() {
    TAMBLE_PATCH(void, "Tamble.DungeonDialogsLink.HideConfirm", this);
    if (ConfirmTip* tip = ConfirmTip::Instance()) tip->Hide();
}

// Empty means that no question is up, but a visible dialog with empty text gives the same answer.
std::string DungeonDialogsLink::ConfirmShowing() {
    TAMBLE_PATCH(std::string, "Tamble.DungeonDialogsLink.ConfirmShowing", this);
    ConfirmTip* tip = ConfirmTip::Instance();
    if (!tip || !tip->IsVisible() || !tip->Desc) return {};
    return tip->Desc->text();
}

void DungeonDialogsLink::ShowStory(const std::string& key, std::function<void()> onEnd) {
    TAMBLE_PATCH(void, "Tamble.DungeonDialogsLink.ShowStory", this, key, onEnd);
    // The boss room's introduction; an unknown key ends at once.
    if (UIStory* story = UIStory::Instance())
        story->ShowStory(key, std::move(onEnd));
    else if (onEnd)
        onEnd();
}

}  // namespace Tamble
