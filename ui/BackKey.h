#pragma once

#include "engine/core/MonoBehaviour.h"
#include "engine/script/PatchSlot.h"

namespace engine {
class GameObject;
}

namespace Tamble {

class SingleWindowCore;

// Escape works as a phone's back key: it presses the close control of the window drawn on top (its
// close button, the pause window's continue, a question's cancel), and in a room with no window
// open it pauses. Dialogs whose cancel gives something up (the consent, the revive) are not closed by
// it. Lives on the UI root.
class BackKey : public engine::MonoBehaviour {
public:
    void Update() override;

    // The control Escape presses on this window; null when the window has none or is hidden.
    static engine::GameObject* BackControl(SingleWindowCore* window);
    // The visible window drawn last (latest in the UI hierarchy) that has a back control; its control
    // in `control`.
    static SingleWindowCore* TopWindow(engine::GameObject** control);
    // What one press of Escape does; true when it did something.
    static bool Press();
};

}  // namespace Tamble
