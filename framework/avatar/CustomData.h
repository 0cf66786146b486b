#pragma once

#include <any>

#include "engine/core/MonoBehaviour.h"

namespace engine {
class GameObject;
class Component;
}  // namespace engine

namespace framework {

// One value of any type kept with a scene object.
class CustomData : public engine::MonoBehaviour {
public:
    std::any data;

    static void Set(engine::GameObject* go, std::any value);
    static void Set(engine::Component* c, std::any value);
    // The value kept with Set, or an empty any.
    static std::any Get(engine::GameObject* go);
    static std::any Get(engine::Component* c);
};

// Authoring-tool helpers: nothing happens at run time.
class DrawBounds : public engine::MonoBehaviour {};
struct ToolTip {
    const char* tooltip = "";
};

}  // namespace framework
