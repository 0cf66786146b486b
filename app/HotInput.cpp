/*
 * Answers a held-key query from the keyboard first and then from the controller button paired with
 * that key, and hands axis values on with anything lacking a positive magnitude turned into 0.
 */
#include "app/HotInput.h"

#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

const std::map<engine::KeyCode, int>& HotInput::dictKeyBoard2JoyStick() {
    TAMBLE_PATCH((const std::map<engine::KeyCode, int>&), "Tamble.HotInput.dictKeyBoard2JoyStick");
    using engine::KeyCode;
    static const std::map<KeyCode, int> map = {
        {KeyCode::J, 2}, {KeyCode::U, 0}, {KeyCode::I, 1}, {KeyCode::O, 3}, {KeyCode::H, 5}, {KeyCode::K, 4},
    };
    return map;
}

bool HotInput::GetKey(engine::KeyCode key) {
    TAMBLE_PATCH(bool, "Tamble.HotInput.GetKey", key);
    if (engine::Input::GetKey(key)) return true;
    const auto& map = dictKeyBoard2JoyStick();
    auto it = map.find(key);
    return it != map.end() && engine::Input::GetJoystickButton(it->second);
}

float HotInput::GetAxis(std::string_view axisName) {
    TAMBLE_PATCH(float, "Tamble.HotInput.GetAxis", axisName);
    const float v = engine::Input::GetAxis(axisName);
    // A NaN fails the comparison and negative zero has magnitude 0, so both come out as plain 0,
    // while -0.3 passes unchanged.
    return std::fabs(v) > 0.f ? v : 0.f;
}

}  // namespace Tamble
