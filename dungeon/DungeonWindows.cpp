/*
 * Window calls for a game without windows: each method passes its patch slot, reports the call
 * through NullCalled and drops its arguments. Nothing is stored, so a window that appears later
 * learns nothing of earlier calls. Callers such as Gate can therefore call without testing for a
 * window first.
 */
#include "dungeon/DungeonWindows.h"

#include "engine/script/PatchSlot.h"

namespace Tamble {

void NullDungeonWindows::ShowMap() {
    TAMBLE_PATCH(void, "Tamble.NullDungeonWindows.ShowMap", this);
    framework::NullCalled("IDungeonWindows::ShowMap");
}

void NullDungeonWindows::RefreshMap(bool onlyCurRoom) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonWindows.RefreshMap", this, onlyCurRoom);
    framework::NullCalled("IDungeonWindows::RefreshMap");
}

void NullDungeonWindows::PopMap() {
    TAMBLE_PATCH(void, "Tamble.NullDungeonWindows.PopMap", this);
    framework::NullCalled("IDungeonWindows::PopMap");
}

// The one call here with an answer: false tells the caller that no teleport to cleared rooms is on
// offer.
bool NullDungeonWindows::MapHaveTransfer() {
    TAMBLE_PATCH(bool, "Tamble.NullDungeonWindows.MapHaveTransfer", this);
    framework::NullCalled("IDungeonWindows::MapHaveTransfer");
    return false;
}

void NullDungeonWindows::ResetMapAttr() {
    TAMBLE_PATCH(void, "Tamble.NullDungeonWindows.ResetMapAttr", this);
    framework::NullCalled("IDungeonWindows::ResetMapAttr");
}

// The gate id is dropped and no callback exists, so the caller gets no sign that the screen did
// not appear.
void NullDungeonWindows::ShowChapterChange(int gateId) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonWindows.ShowChapterChange", this, gateId);
    framework::NullCalled("IDungeonWindows::ShowChapterChange");
}

void NullDungeonWindows::ShowPass(int gateId) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonWindows.ShowPass", this, gateId);
    framework::NullCalled("IDungeonWindows::ShowPass");
}

void NullDungeonWindows::ShowFight() {
    TAMBLE_PATCH(void, "Tamble.NullDungeonWindows.ShowFight", this);
    framework::NullCalled("IDungeonWindows::ShowFight");
}

// The rate is not kept, and a later SetHotWaxSlider does not depend on this call having come
// first.
void NullDungeonWindows::ShowHotWaxBar(float rate) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonWindows.ShowHotWaxBar", this, rate);
    framework::NullCalled("IDungeonWindows::ShowHotWaxBar");
}

void NullDungeonWindows::SetHotWaxSlider(float rate) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonWindows.SetHotWaxSlider", this, rate);
    framework::NullCalled("IDungeonWindows::SetHotWaxSlider");
}

void NullDungeonWindows::ShowSceneArrow(bool visible) {
    TAMBLE_PATCH(void, "Tamble.NullDungeonWindows.ShowSceneArrow", this, visible);
    framework::NullCalled("IDungeonWindows::ShowSceneArrow");
}

}  // namespace Tamble
