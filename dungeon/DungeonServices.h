#pragma once

#include <functional>
#include <string>

#include "engine/script/PatchSlot.h"

namespace Tamble {

// What doors, portals and rooms ask of the windows above them (the confirmation dialog, the minimap,
// the chapter change screen). The interface installs them; unset, the calls do nothing.
struct DungeonServices {
    // ConfirmTip::Show with OK and cancel captions "[KO]" and "[LECNAC]"; `desc` is localised already.
    static inline std::function<void(const std::string& desc, std::function<void()> onOk)> confirm;
    static inline std::function<void()> hideConfirm;
    // The question the confirmation dialog shows now, empty while it is hidden.
    static inline std::function<std::string()> confirmShowing;
    // The same dialog with a cancel action, and with only its OK button.
    static inline std::function<void(const std::string& desc, std::function<void()> onOk, std::function<void()> onCancel)>
        confirmOrCancel;
    static inline std::function<void(const std::string& desc)> alert;
    // The inline icon of an item kind (ClientUtil::ItemTypeToIconText).
    static inline std::function<std::string(int itemType, int size)> itemTypeIcon;
    // Map::Refresh(onlyCurRoom).
    static inline std::function<void(bool onlyCurRoom)> refreshMap;
    // Map::ResetAttr: the minimap's reveal rules of a new run.
    static inline std::function<void()> resetMapAttr;
    // The green-crystal inline icon of the given size (ClientUtil::ItemTypeToIconText).
    static inline std::function<std::string(int size)> greenCrystalIcon;
    // ChapterChange::Show(gateId) and UIPlayData::ShowPass(gateId).
    static inline std::function<void(int gateId)> showChapterChange, showPass;
    // Home::ShowFight.
    static inline std::function<void()> showFight;
    // Map::Show (with the HUD), Map::Pop (the minimap slides open) and Map::HaveTransfer (teleport
    // to cleared rooms).
    static inline std::function<void()> showMap, popMap;
    static inline std::function<bool()> mapHaveTransfer;
    // UIStory::ShowStory(key, onEnd): an unknown key calls onEnd at once.
    static inline std::function<void(const std::string& key, std::function<void()> onEnd)> showStory;
    // HotWaxUI: show the bar at a fill rate, and move it.
    static inline std::function<void(float rate)> showHotWaxBar, hotWaxSlider;

    static void Confirm(const std::string& desc, std::function<void()> onOk) {
        TAMBLE_PATCH(void, "Tamble.DungeonServices.Confirm", desc, onOk);
        if (confirm) confirm(desc, std::move(onOk));
    }
    // Without a story window the story ends at once.
    static void ShowStory(const std::string& key, std::function<void()> onEnd) {
        TAMBLE_PATCH(void, "Tamble.DungeonServices.ShowStory", key, onEnd);
        if (showStory)
            showStory(key, std::move(onEnd));
        else if (onEnd)
            onEnd();
    }
    static void ShowHotWaxBar(float rate) {
        TAMBLE_PATCH(void, "Tamble.DungeonServices.ShowHotWaxBar", rate);
        if (showHotWaxBar) showHotWaxBar(rate);
    }
    static void SetHotWaxSlider(float rate) {
        TAMBLE_PATCH(void, "Tamble.DungeonServices.SetHotWaxSlider", rate);
        if (hotWaxSlider) hotWaxSlider(rate);
    }
    static void PopMap() {
        TAMBLE_PATCH(void, "Tamble.DungeonServices.PopMap");
        if (popMap) popMap();
    }
    static void Confirm(const std::string& desc, std::function<void()> onOk, std::function<void()> onCancel) {
        TAMBLE_PATCH(void, "Tamble.DungeonServices.Confirm", desc, onOk, onCancel);
        if (confirmOrCancel) confirmOrCancel(desc, std::move(onOk), std::move(onCancel));
    }
    static void Alert(const std::string& desc) {
        TAMBLE_PATCH(void, "Tamble.DungeonServices.Alert", desc);
        if (alert) alert(desc);
    }
    static void HideConfirm() {
        TAMBLE_PATCH(void, "Tamble.DungeonServices.HideConfirm");
        if (hideConfirm) hideConfirm();
    }
};

}  // namespace Tamble
