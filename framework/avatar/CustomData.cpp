/*
 * Attaches one std::any to a scene object through a CustomData component, which Set adds on first
 * use and overwrites later; Get returns a copy, and both accept null objects and components.
 */
#include "framework/avatar/CustomData.h"

#include "engine/core/GameObject.h"

namespace framework {

void CustomData::Set(engine::GameObject* go, std::any value) {
    if (!go) return;
    auto* cd = go->GetComponent<CustomData>();
    if (!cd) cd = go->AddComponent<CustomData>();
    cd->data = std::move(value);
}

void CustomData::Set(engine::Component* c, std::any value) {
    if (c) Set(c->gameObject(), std::move(value));
}

std::any CustomData::Get(engine::GameObject* go) {
    auto* cd = go ? go->GetComponent<CustomData>() : nullptr;
    return cd ? cd->data : std::any{};
}

std::any CustomData::Get(engine::Component* c) {
    return c ? Get(c->gameObject()) : std::any{};
}

}  // namespace framework
