#pragma once

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeName.h"
#include "engine/script/PatchSlot.h"
#include "engine/tween/DOTween.h"
#include "engine/tween/Shortcuts.h"
#include "engine/ui/Graphic.h"
#include "framework/core/SingletonMono.h"
#include "tables/QNLocalize.h"

namespace Tamble {

// What the window registry sees of a window.
class IMutexWindow {
public:
    virtual ~IMutexWindow() = default;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool IsVisible() const = 0;
};

// Windows that stay up when a state change hides all windows (loading screen, recording indicator,
// camera filter and what derives from them).
class IHideAllExempt {
public:
    virtual ~IHideAllExempt() = default;
};

// The registry of every window that has initialised, in initialisation order.
class SingleWindowManager {
public:
    static void Register(IMutexWindow* window, engine::Component* component);
    static void HideAll();
    static void HideAllTemporary();
    static void Restore();
    // Live windows in registration order (destroyed ones are skipped).
    static std::vector<IMutexWindow*> windowList();
    static std::vector<IMutexWindow*> restoreList();
    // Forgets destroyed windows and the pending restore (engine resets between tests).
    static void Reset();
};

// Finds a descendant by name, inactive ones included, depth first (the object itself excluded).
engine::GameObject* FindChildDeep(engine::GameObject* root, const std::string& name);
// The first T on a descendant named `name` (inactive ones included).
template <class T>
T* FindChildComponent(engine::GameObject* root, const std::string& name) {
    engine::GameObject* go = FindChildDeep(root, name);
    return go ? go->GetComponent<T>() : nullptr;
}

// Localises every fixed text under `root` (inactive ones included) once.
void LocalizeStaticTextsUnder(engine::GameObject* root);
// True when the current language is not the source language (simplified Chinese).
bool IsForeignLanguage();

// Non-template part of every window: the "Window" child, its opening animation, show and hide.
class SingleWindowCore : public IMutexWindow, public ILocalizeStaticTextRoot {
public:
    enum class WinAniType { None = 0, ScaleBig2Small = 1, ScaleSmall2Big = 2 };

    engine::Ref<engine::GameObject> windowGO;

    // IMutexWindow, bound to the window's own operations.
    void Show() override {
        TAMBLE_PATCH(void, "Tamble.SingleWindowCore.Show", this);
        ShowWindow();
    }
    void Hide() override {
        TAMBLE_PATCH(void, "Tamble.SingleWindowCore.Hide", this);
        HideWindow();
    }
    bool IsVisible() const final {
        TAMBLE_PATCH(bool, "Tamble.SingleWindowCore.IsVisible", this);
        return windowGO && windowGO->activeSelf();
    }

    virtual void ShowWindow();
    virtual void HideWindow();
    virtual void OnShow() { TAMBLE_PATCH(void, "Tamble.SingleWindowCore.OnShow", this); }
    virtual void OnHide() { TAMBLE_PATCH(void, "Tamble.SingleWindowCore.OnHide", this); }
    void LocalizeStaticTexts(bool includeInactive) override;

    bool hadShowed() const {
        TAMBLE_PATCH(bool, "Tamble.SingleWindowCore.hadShowed", this);
        return m_HadShowed;
    }
    bool inited() const {
        TAMBLE_PATCH(bool, "Tamble.SingleWindowCore.inited", this);
        return m_Inited;
    }
    const engine::SequencePtr& showSequence() const {
        TAMBLE_PATCH(const engine::SequencePtr&, "Tamble.SingleWindowCore.showSequence", this);
        return m_ShowQue;
    }

protected:
    virtual WinAniType AniType() const {
        TAMBLE_PATCH(WinAniType, "Tamble.SingleWindowCore.AniType", this);
        return WinAniType::None;
    }
    virtual void OnLocalize();
    virtual engine::MonoBehaviour& Self() = 0;
    virtual std::string FullTypeName() const = 0;

    void TryInit();

    engine::Ref<engine::Transform> m_BlackMask;
    engine::Ref<engine::Image> m_BlackMaskImage;
    bool m_HadShowed = false;
    bool m_Inited = false;
    engine::SequencePtr m_ShowQue;
    const float time = 0.15f;
    const engine::Ease ease = engine::Ease::InOutQuint;
    const float time_small = 0.1f;
    const engine::Ease ease_small = engine::Ease::InOutQuint;

private:
    void DoShow();
    void DoShowAni();
};

// Base of every screen and dialog: one pre-placed instance per class, shown and hidden through its
// child "Window".
template <class T>
class SingleWindow : public framework::SingletonMono<T>, public SingleWindowCore {
public:
    void Awake() override {
        TAMBLE_PATCH(void, "Tamble.SingleWindow.Awake", this);
        framework::SingletonMono<T>::Awake();
        TryInit();
    }

protected:
    engine::MonoBehaviour& Self() override {
        TAMBLE_PATCH(engine::MonoBehaviour&, "Tamble.SingleWindow.Self", this);
        return *this;
    }
    std::string FullTypeName() const override {
        TAMBLE_PATCH(std::string, "Tamble.SingleWindow.FullTypeName", this);
        return "Tamble." + engine::ShortTypeName<T>();
    }
};

}  // namespace Tamble
