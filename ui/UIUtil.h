#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/FieldVisitor.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class Canvas;
class Component;
class GameObject;
class Material;
class Template;
class Transform;
}  // namespace engine

namespace Tamble {

// Sits on an effect's destroy-timer object; tells its owner when that object goes away.
class UIFXListener : public engine::MonoBehaviour {
public:
    using OnFXEnd = std::function<void()>;
    OnFXEnd onFXEnd;
    void OnDestroy() override;
};

// One effect holder ("UIFxGO") under a UI element.
class UIFX : public engine::MonoBehaviour {
public:
    void BindAnimator(UIFXListener::OnFXEnd onEnd);
};

class UIUtil {
public:
    enum EFX_PLAYMODE { LOOP = 0, ONCE_EXCLUSIVE = 1, ONCE_NONEXCLUSIVE = 2 };

    static constexpr const char* kClickSound = "se_kaichang_click";
    static constexpr const char* kFxBundle = "fx";
    static constexpr const char* kGrayMatPath = "Material/Gray";

    // ---- UI effects ----
    static engine::GameObject* PlayFX(engine::GameObject* go, const std::string& name, EFX_PLAYMODE mode,
                                      UIFXListener::OnFXEnd onEnd = nullptr);
    static void PlayFX(engine::Component* comp, const std::string& name, EFX_PLAYMODE mode);
    static void StopFX(engine::GameObject* go);

    // ---- children and positions ----
    static engine::GameObject* AddChild(engine::GameObject* parent, const engine::Template* tpl);
    static engine::GameObject* AddChild(engine::GameObject* parent, const engine::GameObject* original);
    // Sum of local positions up to (not including) the canvas named `checkCanvasName` (any canvas when empty).
    static glm::vec3 CalUIPosRelateToCanvas(engine::Transform* child, bool includeSelf,
                                            const std::string& checkCanvasName = "");
    static glm::vec3 PosWorld2Canvas(glm::vec3 pos, engine::Canvas* canvas, engine::Transform* tf,
                                     const std::string& checkCanvasName = "");
    static glm::vec3 PosScreen2Canvas(engine::Canvas* canvas, glm::vec3 pos, engine::Transform* tf,
                                      const std::string& checkCanvasName = "");
    static glm::vec3 PosCanvas2Screen(engine::Canvas* canvas, engine::Transform* tf,
                                      const std::string& checkCanvasName = "");
    static glm::vec3 PosCanvas2Screen(engine::Canvas* canvas, glm::vec3 pos);
    static glm::vec3 PosMouse2Canvas(engine::Canvas* canvas, engine::Transform* tf,
                                     const std::string& checkCanvasName = "");
    static glm::vec3 GetClickPos();

    // ---- shared resources ----
    static std::shared_ptr<engine::Material> GrayMat();
    // Plays the UI click sound through the creatures' one-shot player, so the sound switches apply to
    // it too.
    static void PlayClick();
    // The screen size the boot object recorded when the first scene was made; without one the current
    // screen size.
    static glm::ivec2 StartupScreenSize();
    // Phones read the first touch for the click position.
    static inline bool isMobilePlayer = false;

private:
    static inline std::shared_ptr<engine::Material> m_GrayMat;
};

// The effect bookkeeping of one UI element.
class UIFXController : public engine::MonoBehaviour {
public:
    std::vector<engine::Ref<engine::GameObject>> fxList;
    UIUtil::EFX_PLAYMODE mode = UIUtil::LOOP;
    std::string fxName;
    // Puts the effect's renderers just above the nearest canvas.
    void OnResourceLoaded();
};

}  // namespace Tamble
