/*
 * Enters the UI toolkit's component types in the shared component registry and points the sprite
 * lookup of world sprites at the UI system.
 */
#include "engine/ui/UIRegistry.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Layout.h"
#include "engine/ui/PreviewStage.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine {

// Each string is the key its type is registered under and is written out by hand, so renaming a
// class does not change it. A new toolkit component needs its own line here to be registered along
// with the others.
void RegisterUIToolkitComponents() {
    auto& r = ComponentRegistry::Instance();
    r.Register<RectTransform>("RectTransform");
    r.Register<Canvas>("Canvas");
    r.Register<CanvasGroup>("CanvasGroup");
    r.Register<Image>("Image");
    r.Register<RawImage>("RawImage");
    r.Register<PreviewStage>("PreviewStage");
    r.Register<Text>("Text");
    r.Register<Mask>("Mask");
    r.Register<RectMask2D>("RectMask2D");
    r.Register<EventSystem>("EventSystem");
    r.Register<EventTrigger>("EventTrigger");
    r.Register<Selectable>("Selectable");
    r.Register<Button>("Button");
    r.Register<Toggle>("Toggle");
    r.Register<ToggleGroup>("ToggleGroup");
    r.Register<Slider>("Slider");
    r.Register<ScrollRect>("ScrollRect");
    r.Register<LayoutElement>("LayoutElement");
    r.Register<GridLayoutGroup>("GridLayoutGroup");
    r.Register<ContentSizeFitter>("ContentSizeFitter");
    r.Register<InputField>("InputField");
    r.Register<Dropdown>("Dropdown");
    // World sprites named by templates resolve like UI images.
    SpriteRenderer::spriteResolver = [](const std::string& name) {
        // The UI system is fetched when a sprite is asked for, not during registration, and the
        // lambda captures nothing that could go stale.
        return UISystem::Instance().ResolveSprite(name);
    };
}

}  // namespace engine
