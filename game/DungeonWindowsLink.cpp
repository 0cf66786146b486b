/*
 * Forwards dungeon requests to the map, chapter, play data, home, hot wax and arrow windows, so
 * the caller needs no pointer to them. Each method goes through TAMBLE_PATCH first and then looks
 * its window up again, keeping no state between calls. A request whose window is not found is
 * dropped without an error, so callers cannot tell from the void methods whether anything was
 * shown.
 */
#include "game/DungeonWindowsLink.h"

#include "engine/script/PatchSlot.h"
#include "menus/Home.h"
#include "menus/UIPlayData.h"
#include "ui/ChapterChange.h"
#include "ui/HotWaxUI.h"
#include "ui/Map.h"
#include "ui/SceneArrow.h"

namespace Tamble {

void DungeonWindowsLink::ShowMap() {
    // The macro repeats the method's return type, name and arguments, so a change of signature has
    // to be made in both places.
    TAMBLE_PATCH(void, "Tamble.DungeonWindowsLink.ShowMap", this);
    if (Map* map = Map::Existing()) map->Show();
}

void DungeonWindowsLink::RefreshMap(bool onlyCurRoom) {
    TAMBLE_PATCH(void, "Tamble.DungeonWindowsLink.RefreshMap", this, onlyCurRoom);
    if (Map* map = Map::Existing()) map->Refresh(onlyCurRoom);
}

void DungeonWindowsLink::PopMap() {
    TAMBLE_PATCH(void, "Tamble.DungeonWindowsLink.PopMap", this);
    if (Map* map = Map::Existing()) map->Pop();
}

bool DungeonWindowsLink::MapHaveTransfer() {
    TAMBLE_PATCH(bool, "Tamble.DungeonWindowsLink.MapHaveTransfer", this);
    Map* map = Map::Existing();
    // Without a map the answer is false, the same as for a map that has no transfer.
    return map && map->HaveTransfer();
}

void DungeonWindowsLink::ResetMapAttr() {
    TAMBLE_PATCH(void, "Tamble.DungeonWindowsLink.ResetMapAttr", this);
    if (Map* map = Map::Existing()) map->ResetAttr();
}

void DungeonWindowsLink::ShowChapterChange(int gateId) {
    TAMBLE_PATCH(void, "Tamble.DungeonWindowsLink.ShowChapterChange", this, gateId);
    if (ChapterChange* w = ChapterChange::Existing()) w->Show(gateId);
}

void DungeonWindowsLink::ShowPass(int gateId) {
    TAMBLE_PATCH(void, "Tamble.DungeonWindowsLink.ShowPass", this, gateId);
    if (UIPlayData* w = UIPlayData::Existing()) w->ShowPass(gateId);
}

void DungeonWindowsLink::ShowFight() {
    TAMBLE_PATCH(void, "Tamble.DungeonWindowsLink.ShowFight", this);
    // The home is in the first scene for as long as the game runs.
    if (Home* home = Home::Instance()) home->ShowFight();
}

void DungeonWindowsLink::ShowHotWaxBar(float rate) {
    TAMBLE_PATCH(void, "Tamble.DungeonWindowsLink.ShowHotWaxBar", this, rate);
    if (HotWaxUI* w = HotWaxUI::Existing()) {
        // The bar is shown before its slider gets the rate, so one call both opens and sets it.
        w->Show();
        w->ChangeSlider(rate);
    }
}

void DungeonWindowsLink::SetHotWaxSlider(float rate) {
    TAMBLE_PATCH(void, "Tamble.DungeonWindowsLink.SetHotWaxSlider", this, rate);
    // Makes no Show call, unlike ShowHotWaxBar, and suits updates to a bar that is already open.
    if (HotWaxUI* w = HotWaxUI::Existing()) w->ChangeSlider(rate);
}

void DungeonWindowsLink::ShowSceneArrow(bool visible) {
    TAMBLE_PATCH(void, "Tamble.DungeonWindowsLink.ShowSceneArrow", this, visible);
    SceneArrow* arrows = SceneArrow::Existing();
    // Returning here covers both branches below, since hiding needs the window as much as showing
    // does.
    if (!arrows) return;
    if (visible)
        arrows->Show();
    else
        arrows->Hide();
}

}  // namespace Tamble
