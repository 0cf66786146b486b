#include "app/HotInput.h"

#include <cmath>

#include "engine/core/ComponentRegistry.h"

namespace Tamble {

TAMBLE_REGISTER_COMPONENT(InputManager);

const std::map<engine::KeyCode, int>& HotInput::dictKeyBoard2JoyStick() {
    using engine::KeyCode;
    static const std::map<KeyCode, int> map = {
        {KeyCode::J, 2}, {KeyCode::U, 0}, {KeyCode::I, 1}, {KeyCode::O, 3}, {KeyCode::H, 5}, {KeyCode::K, 4},
    };
    return map;
}

bool HotInput::GetKey(engine::KeyCode key) {
    if (engine::Input::GetKey(key)) return true;
    const auto& map = dictKeyBoard2JoyStick();
    auto it = map.find(key);
    return it != map.end() && engine::Input::GetJoystickButton(it->second);
}

float HotInput::GetAxis(std::string_view axisName) {
    const float v = engine::Input::GetAxis(axisName);
    return std::fabs(v) > 0.f ? v : 0.f;
}

}  // namespace Tamble
