#pragma once

#include <map>
#include <string_view>

#include "engine/input/Input.h"
#include "engine/script/PatchSlot.h"
#include "framework/core/SingletonMono.h"

namespace Tamble {

// Six action keys that a game controller button also presses (J U I O H K), and the movement axes.
class HotInput {
public:
    static const std::map<engine::KeyCode, int>& dictKeyBoard2JoyStick();
    // Held: the key, or else its controller button.
    static bool GetKey(engine::KeyCode key);
    // This frame only; the controller map is not consulted.
    static bool GetKeyDown(engine::KeyCode key) {
        TAMBLE_PATCH(bool, "Tamble.HotInput.GetKeyDown", key);
        return engine::Input::GetKeyDown(key);
    }
    static bool GetKeyUp(engine::KeyCode key) {
        TAMBLE_PATCH(bool, "Tamble.HotInput.GetKeyUp", key);
        return engine::Input::GetKeyUp(key);
    }
    // Exactly 0 unless the magnitude is above 0.
    static float GetAxis(std::string_view axisName);
};

// The input object of the first scene; it has nothing of its own.
class InputManager : public framework::SingletonMono<InputManager> {};

}  // namespace Tamble
