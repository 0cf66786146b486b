/*
 * Attaches pointer events and user data to a game object and relays press, release and click to
 * them. Get adds the component when needed, while GetData only looks for it. For each gesture the
 * event with just the object fires before the one that also carries the event data.
 */
#include "ui/UGUIEventListener.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

UGUIEventListener* UGUIEventListener::Get(engine::GameObject* go, UserData userData, bool canSelected) {
    TAMBLE_PATCH(UGUIEventListener*, "Tamble.UGUIEventListener.Get", go, userData, canSelected);
    if (!go) return nullptr;
    auto* l = go->GetComponent<UGUIEventListener>();
    if (!l) l = go->AddComponent<UGUIEventListener>();
    if (userData) l->m_UserData = std::move(userData);
    // Unlike the user data, this is overwritten on every call, so Get(go) with its defaults turns
    // selection back on.
    l->m_CanSelected = canSelected;
    return l;
}

UGUIEventListener::UserData UGUIEventListener::GetData(engine::GameObject* go) {
    TAMBLE_PATCH(UGUIEventListener::UserData, "Tamble.UGUIEventListener.GetData", go);
    if (!go) return nullptr;
    auto* l = go->GetComponent<UGUIEventListener>();
    // No listener and a listener without data look the same to the caller: null.
    return l ? l->m_UserData : nullptr;
}

void UGUIEventListener::OnPointerDown(engine::PointerEventData& e) {
    TAMBLE_PATCH(void, "Tamble.UGUIEventListener.OnPointerDown", this, e);
    // Selection changes before the handlers run; pressing an object that may not be selected
    // clears the current selection.
    if (engine::EventSystem* es = engine::EventSystem::current())
        es->SetSelectedGameObject(m_CanSelected ? gameObject() : nullptr, e);
    engine::GameObject* go = gameObject();
    if (onDown.Count()) onDown.Invoke(go);
    if (onDown2.Count()) onDown2.Invoke(go, e);
}

void UGUIEventListener::OnPointerUp(engine::PointerEventData& e) {
    TAMBLE_PATCH(void, "Tamble.UGUIEventListener.OnPointerUp", this, e);
    engine::GameObject* go = gameObject();
    if (onUp.Count()) onUp.Invoke(go);
    if (onUp2.Count()) onUp2.Invoke(go, e);
}

void UGUIEventListener::OnPointerClick(engine::PointerEventData& e) {
    TAMBLE_PATCH(void, "Tamble.UGUIEventListener.OnPointerClick", this, e);
    engine::GameObject* go = gameObject();
    if (onClick.Count()) onClick.Invoke(go);
    if (onClick2.Count()) onClick2.Invoke(go, e);
}

}  // namespace Tamble
