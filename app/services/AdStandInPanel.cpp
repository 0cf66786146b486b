/*
 * Builds a countdown panel from code and reports how it ended through one of two callbacks. Open
 * creates the objects and hands the callbacks to the panel component, Update counts the time down
 * and answers `done`, and OnDestroy answers `interrupted` if the panel goes away sooner. Both
 * check and set answered_, so at most one callback runs, and only once.
 */
#include "app/services/AdStandInPanel.h"

#include <cmath>
#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tables/QNLocalize.h"

namespace Tamble {

namespace {

// Anchors from {0, 0} to {1, 1} with zero size stretch the child over its parent, as for the
// backdrop; with both anchors at the centre, `size` is the actual extent, as for the card.
engine::GameObject* Child(engine::GameObject* parent, const char* name, glm::vec2 anchorMin,
                          glm::vec2 anchorMax, glm::vec2 position, glm::vec2 size) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    engine::RectTransform* rt = engine::RectTransform::Ensure(go);
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return go;
}

engine::Text* Label(engine::GameObject* go, const std::string& text, int size, engine::Color color) {
    auto* label = go->AddComponent<engine::Text>();
    label->SetText(text);
    label->fontSize = size;
    label->alignment = engine::TextAnchor::MiddleCenter;
    label->SetColor(color);
    // Labels and the card ignore taps, leaving the backdrop as the panel's one tap target.
    label->raycastTarget = false;
    return label;
}

}  // namespace

// `done` is not called from here even when `seconds` is zero or less; the first Update gives that
// answer. The panel destroys itself at the end, so the returned pointer must not be kept beyond
// either callback.
AdStandInPanel* AdStandInPanel::Open(float seconds, std::function<void()> done,
                                     std::function<void()> interrupted) {
    TAMBLE_PATCH(AdStandInPanel*, "Tamble.AdStandInPanel.Open", seconds, done, interrupted);
    engine::GameObject* root = engine::GameObject::Create(kObjectName, engine::SceneManager::BootScene());
    engine::RectTransform::Ensure(root);
    auto* canvas = root->AddComponent<engine::Canvas>();
    canvas->sortingOrder = kSortingOrder;

    // An opaque backdrop that also takes every tap, so nothing under the ad can be pressed.
    engine::GameObject* back = Child(root, "Backdrop", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* image = back->AddComponent<engine::Image>();
    image->SetColor(engine::Color(0.05f, 0.06f, 0.09f, 1.f));
    image->raycastTarget = true;

    engine::GameObject* card = Child(root, "Card", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 40}, {720, 300});
    auto* cardImage = card->AddComponent<engine::Image>();
    cardImage->SetColor(engine::Color(0.93f, 0.55f, 0.16f, 1.f));
    cardImage->raycastTarget = false;
    engine::GameObject* title = Child(card, "Title", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    Label(title, QNLocalizeEx::Localize(std::string("广告")), 96, engine::Color(1.f, 1.f, 1.f, 1.f));

    engine::GameObject* count = Child(root, "Countdown", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -220}, {400, 120});
    engine::Text* countText = Label(count, "", 80, engine::Color(1.f, 1.f, 1.f, 1.f));

    auto* panel = root->AddComponent<AdStandInPanel>();
    panel->remaining = seconds;
    panel->countdown = countText;
    panel->done_ = std::move(done);
    panel->interrupted_ = std::move(interrupted);
    // The label was created empty; this shows the starting number without waiting for the first
    // Update.
    panel->Refresh();
    return panel;
}

int AdStandInPanel::SecondsShown() const {
    TAMBLE_PATCH(int, "Tamble.AdStandInPanel.SecondsShown", this);
    // Rounds up, so 4.2 s shows 5 and 0.1 s still shows 1; zero appears only once the time is up.
    return remaining > 0.f ? static_cast<int>(std::ceil(remaining)) : 0;
}

void AdStandInPanel::Refresh() {
    TAMBLE_PATCH(void, "Tamble.AdStandInPanel.Refresh", this);
    if (countdown) countdown->SetText(std::to_string(SecondsShown()));
}

void AdStandInPanel::Update() {
    TAMBLE_PATCH(void, "Tamble.AdStandInPanel.Update", this);
    if (answered_) return;
    remaining -= engine::Time::unscaledDeltaTime();
    Refresh();
    if (remaining > 0.f) return;
    // Must be set before Destroy: OnDestroy then finds the answer taken and does not report an
    // interruption as well. It also stops any further Update from answering again.
    answered_ = true;
    engine::Destroy(gameObject());
    if (done_) done_();
}

void AdStandInPanel::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.AdStandInPanel.OnDestroy", this);
    if (answered_) return;
    answered_ = true;
    if (interrupted_) interrupted_();
}

}  // namespace Tamble
