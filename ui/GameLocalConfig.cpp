/*
 * Lets the player tune the stick's walk radius and the hero's run speed with sliders that work in
 * fractions of a maximum. Start finds the controls, sets them from the window's fields and then
 * listens for changes. A new radius goes to HeroHooks at once, while a new run speed stays in the
 * window until Continue hands it to the hero's state manager. A shared reference to the live
 * window is set in Awake and cleared by the registered reset.
 */
#include "ui/GameLocalConfig.h"

#include "app/Game.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Prefs.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/TextFormat.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/RectTransform.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/PlayerStateManager.h"
#include "hero/HeroData.h"
#include "hero/HeroHooks.h"
#include "hero/HudLink.h"
#include "ui/Pause.h"

namespace Tamble {

namespace {

engine::Ref<GameLocalConfig>& LiveRef() {
    static engine::Ref<GameLocalConfig> live;
    return live;
}

// The walk radius is read by the stick and the hero controller; it goes back to its default with
// the window.
TAMBLE_REGISTER_RESET("ui.gameLocalConfig", [] {
    LiveRef() = nullptr;
    // Repeats the initial value of walkRadius in the class; change both together, or the radius in
    // force before the window starts will differ from the one it shows.
    HeroHooks::walkRadius = 60.f;
});

// The slider's fill and handle, found by name.
void BindSliderParts(engine::Slider* slider) {
    if (!slider) return;
    if (engine::GameObject* fill = FindChildDeep(slider->gameObject(), "Fill"))
        slider->fillRect = engine::RectTransform::Of(fill);
    if (engine::GameObject* handle = FindChildDeep(slider->gameObject(), "Handle"))
        slider->handleRect = engine::RectTransform::Of(handle);
}

std::string F3(float v) {
    return engine::Format("{0:F3}", {engine::FormatArg(v)});
}

}  // namespace

GameLocalConfig* GameLocalConfig::Live() {
    TAMBLE_PATCH(GameLocalConfig*, "Tamble.GameLocalConfig.Live");
    return LiveRef().get();
}

void GameLocalConfig::SetFixedStick(bool value) {
    TAMBLE_PATCH(void, "Tamble.GameLocalConfig.SetFixedStick", this, value);
    fixedStick = value;
    HudLink::SetFixedStick(value);
}

void GameLocalConfig::Awake() {
    TAMBLE_PATCH(void, "Tamble.GameLocalConfig.Awake", this);
    SingleWindow<GameLocalConfig>::Awake();
    LiveRef() = this;
}

void GameLocalConfig::Start() {
    TAMBLE_PATCH(void, "Tamble.GameLocalConfig.Start", this);
    // A control that isn't found leaves its reference null, and the null checks below then skip
    // its setup.
    if (engine::GameObject* s = FindChildDeep(gameObject(), "walkRadius")) {
        RadiusScrollbar = s->GetComponent<engine::Slider>();
        radiusTex = FindChildComponent<engine::Text>(s, "Values");
    }
    BindSliderParts(RadiusScrollbar.get());
    if (RadiusScrollbar) {
        // The handle is set before the handler is added and without notifying, so setup doesn't
        // count as a change by the player. With the defaults it stands at 60 / 80 = 0.75.
        RadiusScrollbar->SetValueWithoutNotify(walkRadius / maxRadius);
        RadiusScrollbar->onValueChanged.Add(this, "OnWalkRadiusChange",
                                            [this](float v) { OnWalkRadiusChange(v); });
    }
    if (engine::GameObject* s = FindChildDeep(gameObject(), "runSpeedX")) {
        runSpeedXScrollbar = s->GetComponent<engine::Slider>();
        speedXTex = FindChildComponent<engine::Text>(s, "Values");
    }
    BindSliderParts(runSpeedXScrollbar.get());
    if (runSpeedXScrollbar) {
        runSpeedXScrollbar->SetValueWithoutNotify(runSpeedX / maxSpeedX);
        runSpeedXScrollbar->onValueChanged.Add(this, "OnSpeedXChnge", [this](float v) { OnSpeedXChnge(v); });
    }
    fixedStick = HudLink::FixedStick();
    HeroHooks::walkRadius = walkRadius;
    if (IsVisible()) RefreshTexts();  // shown before it started (the layout preview)
}

void GameLocalConfig::OnShow() {
    TAMBLE_PATCH(void, "Tamble.GameLocalConfig.OnShow", this);
    SingleWindowCore::OnShow();
    RefreshTexts();
}

void GameLocalConfig::RefreshTexts() {
    TAMBLE_PATCH(void, "Tamble.GameLocalConfig.RefreshTexts", this);
    if (radiusTex) radiusTex->SetText(F3(walkRadius));
    if (speedXTex) speedXTex->SetText(F3(runSpeedX));
}

void GameLocalConfig::OnWalkRadiusChange(float value) {
    TAMBLE_PATCH(void, "Tamble.GameLocalConfig.OnWalkRadiusChange", this, value);
    // Turns the slider's fraction back into a radius: 0.5 gives 0.5 * 80 = 40.
    walkRadius = value * maxRadius;
    HeroHooks::walkRadius = walkRadius;
    RefreshTexts();
}

void GameLocalConfig::OnSpeedXChnge(float value) {
    TAMBLE_PATCH(void, "Tamble.GameLocalConfig.OnSpeedXChnge", this, value);
    runSpeedX = value * maxSpeedX;
    RefreshTexts();
}

void GameLocalConfig::OnClickContinue() {
    TAMBLE_PATCH(void, "Tamble.GameLocalConfig.OnClickContinue", this);
    // With no hero, avatar or state manager the speed is not applied, but the window still closes
    // and keeps the chosen value.
    HeroData* hero = Game::curHeroData();
    if (hero && hero->avatar)
        if (framework::PlayerStateManager* psm = hero->avatar->Psm()) psm->runSpeedX = runSpeedX;
    Hide();
}

}  // namespace Tamble
