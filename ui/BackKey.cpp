/*
 * Decides what one press of Escape does. Press first looks for the topmost visible window with a
 * back control and sends that control a click. If there is none, it opens the pause, provided that
 * only room-layer windows are visible and the dungeon HUD accepts input. TopWindow ranks the
 * windows by their place in the UI hierarchy, and BackControl picks the control for each of them.
 */
#include "ui/BackKey.h"

#include <string>
#include <vector>

#include "app/state/DungeonState.h"
#include "app/state/GameStateManager.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"
#include "ui/ConfirmTip.h"
#include "ui/HurtNum.h"
#include "ui/ItemInfo.h"
#include "ui/Map.h"
#include "ui/Pause.h"
#include "ui/SceneArrow.h"
#include "ui/SingleWindow.h"
#include "ui/Tip.h"
#include "ui/hud/DungeonControlPanelUGUI.h"
#include "ui/hud/MoveStickUGUI.h"

namespace Tamble {

namespace {

// Sibling indices from the root down: a later path is drawn later, so above.
std::vector<size_t> DrawPath(engine::GameObject* go) {
    // Climbs to the root and puts each index in front, so the path reads from the top down. The
    // third child of the root's second child gives {1, 2}; the root itself gives an empty path.
    std::vector<size_t> path;
    for (engine::Transform* t = go->transform(); t && t->parent(); t = t->parent()) {
        engine::Transform* parent = t->parent();
        for (size_t i = 0; i < parent->childCount(); ++i)
            if (parent->GetChild(i) == t) {
                path.insert(path.begin(), i);
                break;
            }
    }
    return path;
}

// The room's own layer (HUD, stick, minimap, arrows, numbers, toasts, tooltips) and the windows that
// stay up through state changes; any other window open means the room is not what Escape is for.
bool RoomLayer(IMutexWindow* w) {
    return dynamic_cast<IHideAllExempt*>(w) || dynamic_cast<DungeonControlPanelUGUI*>(w) ||
           dynamic_cast<MoveStickUGUI*>(w) || dynamic_cast<Map*>(w) || dynamic_cast<SceneArrow*>(w) ||
           dynamic_cast<HurtNum*>(w) || dynamic_cast<Tip*>(w) || dynamic_cast<ItemInfo*>(w);
}

engine::GameObject* ShownChild(engine::GameObject* root, const char* name) {
    // A control that is inactive, or sits under an inactive parent, counts as missing.
    engine::GameObject* go = FindChildDeep(root, name);
    return go && go->activeInHierarchy() ? go : nullptr;
}

}  // namespace

engine::GameObject* BackKey::BackControl(SingleWindowCore* window) {
    TAMBLE_PATCH(engine::GameObject*, "Tamble.BackKey.BackControl", window);
    if (!window || !window->IsVisible() || !window->windowGO) return nullptr;
    engine::GameObject* root = window->windowGO.get();
    // The pause and the question return here even when their control is hidden; they don't fall
    // back to a close button.
    if (dynamic_cast<Pause*>(window)) return ShownChild(root, "Continue");
    if (dynamic_cast<ConfirmTip*>(window)) return ShownChild(root, "Cancel");
    if (engine::GameObject* go = ShownChild(root, "CloseBtn")) return go;
    return ShownChild(root, "Close");
}

SingleWindowCore* BackKey::TopWindow(engine::GameObject** control) {
    TAMBLE_PATCH(SingleWindowCore*, "Tamble.BackKey.TopWindow", control);
    SingleWindowCore* top = nullptr;
    std::vector<size_t> topPath;
    for (IMutexWindow* w : SingleWindowManager::windowList()) {
        auto* window = dynamic_cast<SingleWindowCore*>(w);
        // A list entry that is no SingleWindowCore arrives as null, which BackControl answers with
        // null.
        engine::GameObject* go = BackControl(window);
        if (!go) continue;
        std::vector<size_t> path = DrawPath(window->windowGO.get());
        // Vectors compare index by index: {2} lies above {1, 5}, and a nested {1, 2, 0} above its
        // ancestor {1, 2}, just as children are drawn over their parent.
        if (!top || path > topPath) {
            top = window;
            topPath = std::move(path);
            if (control) *control = go;
        }
    }
    return top;
}

bool BackKey::Press() {
    TAMBLE_PATCH(bool, "Tamble.BackKey.Press");
    GameStateManager* states = GameStateManager::Instance();
    // While a state is loading the key does nothing, so no window is closed and no pause opened
    // halfway through a change.
    if (!states || states->IsLoading()) return false;
    engine::GameObject* control = nullptr;
    if (TopWindow(&control) && control) {
        // The same click a finger gives, so the control does exactly what its tap does.
        engine::PointerEventData click;
        click.eventSystem = engine::EventSystem::current();
        click.button = engine::PointerEventData::InputButton::Left;
        for (auto* h : engine::ExecuteEvents::Handlers<engine::IPointerClickHandler>(control))
            h->OnPointerClick(click);
        return true;
    }
    for (IMutexWindow* w : SingleWindowManager::windowList())
        if (w->IsVisible() && !RoomLayer(w)) return false;  // a dialog without a way back (the revive)
    DungeonControlPanelUGUI* hud = DungeonControlPanelUGUI::Instance();
    // The state test keeps the pause to the dungeon, and CanControl holds it back while the HUD
    // takes no input.
    if (states->CurState() == DungeonState::Instance() && hud && hud->IsVisible() && hud->CanControl()) {
        hud->OnPauseClick();
        return true;
    }
    return false;
}

void BackKey::Update() {
    TAMBLE_PATCH(void, "Tamble.BackKey.Update", this);
    // GetKeyDown answers true only in the frame the key goes down, so holding Escape acts once.
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) Press();
}

}  // namespace Tamble
