/*
 * Dialog calls for a game without windows: each method passes its patch slot, reports the call
 * through NullCalled and shows nothing. Questions drop their callbacks, while a story runs its end
 * callback.
 */
#include "dungeon/DungeonDialogs.h"

#include "engine/script/PatchSlot.h"

namespace Tamble {

// onOk is let go without being called, so an action that waits for the answer, such as a door's
// unlocking, does not happen.
void NullDungeonDialogs::Confirm(const std::string& desc, std::function<void()> onOk) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonDialogs.Confirm", this, desc, onOk);
    framework::NullCalled("IDungeonDialogs::Confirm");
}

void NullDungeonDialogs::Confirm(const std::string& desc, std::function<void()> onOk,
                                 std::function<void()> onCancel) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonDialogs.Confirm", this, desc, onOk, onCancel);
    framework::NullCalled("IDungeonDialogs::Confirm");
}

void NullDungeonDialogs::Alert(const std::string& desc) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonDialogs.Alert", this, desc);
    framework::NullCalled("IDungeonDialogs::Alert");
}

void NullDungeonDialogs::HideConfirm() {
    TAMBLE_PATCH(void, "Tamble.NullDungeonDialogs.HideConfirm", this);
    framework::NullCalled("IDungeonDialogs::HideConfirm");
}

std::string NullDungeonDialogs::ConfirmShowing() {
    TAMBLE_PATCH(std::string, "Tamble.NullDungeonDialogs.ConfirmShowing", this);
    framework::NullCalled("IDungeonDialogs::ConfirmShowing");
    return {};
}

void NullDungeonDialogs::ShowStory(const std::string& key, std::function<void()> onEnd) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonDialogs.ShowStory", this, key, onEnd);
    framework::NullCalled("IDungeonDialogs::ShowStory");
    // Runs before ShowStory returns, so a caller must be ready for its own callback by then.
    // Calling an empty std::function would throw, hence the test.
    if (onEnd) onEnd();
}

}  // namespace Tamble
