/*
 * Carries a window from setup through opening to closing, and keeps the registry used to act on
 * all windows together. TryInit binds the child objects and registers the window. ShowWindow
 * localises on the first showing, then DoShow activates the child, starts the animation and calls
 * OnShow; HideWindow stops the animation, deactivates the child and calls OnHide. The registry
 * drives windows through the same Show and Hide, so their hooks run there too.
 */
#include "ui/SingleWindow.h"

#include <algorithm>

#include "engine/core/ResetRegistry.h"
#include "engine/script/PatchSlot.h"
#include "ui/StaticTextLocalize.h"
#include "engine/core/Reach.h"

namespace Tamble {

namespace {

// The Ref tells whether the window still exists. The plain pointer beside it does not, so it may
// be used only after component has been tested.
struct Entry {
    engine::Ref<engine::Component> component;
    IMutexWindow* window = nullptr;
};

// A static inside the function is built on first use, so the list exists whenever a window
// registers.
std::vector<Entry>& Windows() {
    static std::vector<Entry> list;
    return list;
}
std::vector<Entry>& Restores() {
    static std::vector<Entry> list;
    return list;
}

TAMBLE_REGISTER_RESET("ui.singleWindows", [] {
    Windows().clear();
    Restores().clear();
});

}  // namespace

// Does not look for duplicates; the m_Inited guard in TryInit is what keeps a window to one entry.
void SingleWindowManager::Register(IMutexWindow* window, engine::Component* component) {
    TAMBLE_PATCH(void, "Tamble.SingleWindowManager.Register", window, component);
    Windows().push_back({engine::Ref<engine::Component>(component), window});
}

std::vector<IMutexWindow*> SingleWindowManager::windowList() {
    TAMBLE_PATCH(std::vector<IMutexWindow*>, "Tamble.SingleWindowManager.windowList");
    std::vector<IMutexWindow*> out;
    for (auto& e : Windows())
        if (e.component) out.push_back(e.window);
    return out;
}

std::vector<IMutexWindow*> SingleWindowManager::restoreList() {
    TAMBLE_PATCH(std::vector<IMutexWindow*>, "Tamble.SingleWindowManager.restoreList");
    std::vector<IMutexWindow*> out;
    for (auto& e : Restores())
        if (e.component) out.push_back(e.window);
    return out;
}

void SingleWindowManager::HideAll() {
    TAMBLE_PATCH(void, "Tamble.SingleWindowManager.HideAll");
    auto list = Windows();  // a hide hook may register or show windows
    for (auto& e : list) {
        if (!e.component) continue;
        // Casts across from IMutexWindow to an unrelated base, so the exemption depends on the
        // window's actual class.
        if (dynamic_cast<IHideAllExempt*>(e.window)) continue;
        e.window->Hide();
    }
}

// Hides the visible windows and remembers them for Restore: with A and C open and B closed, the
// list becomes A, C. Windows exempt from HideAll are hidden here too.
void SingleWindowManager::HideAllTemporary() {
    TAMBLE_PATCH(void, "Tamble.SingleWindowManager.HideAllTemporary");
    auto& restore = Restores();
    // Destroyed windows are dropped before the test below, or they alone would make a restore look
    // pending. A list that is still filled ends the call, which keeps the first set intact.
    restore.erase(std::remove_if(restore.begin(), restore.end(), [](const Entry& e) { return !e.component; }),
                  restore.end());
    if (!restore.empty()) return;
    auto list = Windows();
    for (auto& e : list) {
        if (!e.component || !e.window->IsVisible()) continue;
        e.window->Hide();
        bool known =
            std::any_of(restore.begin(), restore.end(), [&](const Entry& r) { return r.window == e.window; });
        if (!known) restore.push_back(e);
    }
}

void SingleWindowManager::Restore() {
    TAMBLE_PATCH(void, "Tamble.SingleWindowManager.Restore");
    // Copied and cleared before anything is shown, because an OnShow hook may call
    // HideAllTemporary and fill the list again.
    auto list = Restores();
    Restores().clear();
    for (auto& e : list)
        if (e.component) e.window->Show();
}

void SingleWindowManager::Reset() {
    TAMBLE_PATCH(void, "Tamble.SingleWindowManager.Reset");
    auto& w = Windows();
    // Live windows must stay listed, since TryInit would not register them a second time.
    w.erase(std::remove_if(w.begin(), w.end(), [](const Entry& e) { return !e.component; }), w.end());
    Restores().clear();
}

// Searches each child's whole subtree before its next sibling. If the children are A, holding an
// X, and then another X, the one inside A is returned. A null root gives null.
engine::GameObject* FindChildDeep(engine::GameObject* root, const std::string& name) {
    if (!root) return nullptr;
    for (engine::Transform* t : root->transform()->children()) {
        if (t->gameObject()->name == name) return t->gameObject();
        if (engine::GameObject* found = FindChildDeep(t->gameObject(), name)) return found;
    }
    return nullptr;
}

// Without a QNLocalize instance the answer is false, so ShowWindow leaves the texts as they are.
bool IsForeignLanguage() {
    QNLocalize* loc = QNLocalize::Instance();
    return loc && loc->m_Language != QNLocalize::zh_CN;
}

void LocalizeStaticTextsUnder(engine::GameObject* root) {
    if (!root) return;
    for (StaticTextLocalize* s : root->GetComponentsInChildren<StaticTextLocalize>(true)) s->Localize();
}

// ---- SingleWindowCore ----

void SingleWindowCore::TryInit() {
    TAMBLE_PATCH(void, "Tamble.SingleWindowCore.TryInit", this);
    if (m_Inited) return;
    // Set before the search, so a failed one is not repeated. A window without the child is still
    // registered, but DoShow finds windowGO null and returns.
    m_Inited = true;
    engine::MonoBehaviour& self = Self();
    engine::Transform* w = nullptr;
    // Looks at direct children only, so a deeper object that happens to be called "Window" is not
    // taken.
    for (engine::Transform* c : self.transform()->children())
        if (c->gameObject()->name == "Window") {
            w = c;
            break;
        }
    if (w) {
        windowGO = w->gameObject();
        for (engine::Transform* c : w->children())
            if (c->gameObject()->name == "BlackMask") {
                m_BlackMask = c;
                m_BlackMaskImage = c->gameObject()->GetComponent<engine::Image>();
                break;
            }
    } else {
        engine::Log::Error("Can not find Window in Children! " + self.gameObject()->name + " " +
                           FullTypeName());
    }
    SingleWindowManager::Register(this, &self);
}

void SingleWindowCore::OnLocalize() {
    TAMBLE_PATCH(void, "Tamble.SingleWindowCore.OnLocalize", this);
    if (QNLocalize* loc = QNLocalize::Instance()) loc->LocalizeStaticText(this);
}

// The flag is ignored: inactive texts are included either way. Before TryInit has found the child,
// this does nothing.
void SingleWindowCore::LocalizeStaticTexts(bool) {
    TAMBLE_PATCH(void, "Tamble.SingleWindowCore.LocalizeStaticTexts", this);
    LocalizeStaticTextsUnder(windowGO.get());
}

void SingleWindowCore::ShowWindow() {
    TAMBLE_PATCH(void, "Tamble.SingleWindowCore.ShowWindow", this);
    if (engine::Reach::enabled()) engine::Reach::Note("window", Self().gameObject()->name);
    // Localising comes before DoShow, so the first visible frame already has the right texts. The
    // flag is set in the source language as well, so this step is not taken again later.
    if (!m_HadShowed) {
        if (IsForeignLanguage()) OnLocalize();
        m_HadShowed = true;
    }
    DoShow();
}

void SingleWindowCore::DoShow() {
    TAMBLE_PATCH(void, "Tamble.SingleWindowCore.DoShow", this);
    // Covers a window that is shown before its Awake has run.
    if (!windowGO) TryInit();
    if (!windowGO) return;
    // Showing an open window neither restarts the animation nor calls OnShow again.
    if (windowGO->activeSelf()) return;
    windowGO->SetActive(true);
    DoShowAni();
    OnShow();
}

void SingleWindowCore::DoShowAni() {
    TAMBLE_PATCH(void, "Tamble.SingleWindowCore.DoShowAni", this);
    // An earlier sequence has to go first, or it would go on driving the same scale against the
    // new one.
    if (m_ShowQue) {
        m_ShowQue->Kill(true);
        m_ShowQue.reset();
    }
    // From the first window opening on every tween runs on real time; nothing sets it back.
    engine::DOTween::defaultTimeScaleIndependent = true;
    engine::Transform* w = windowGO->transform();
    switch (AniType()) {
        case WinAniType::None:
            w->SetLocalScale({1.f, 1.f, 1.f});
            break;
        case WinAniType::ScaleBig2Small: {
            w->SetLocalScale(glm::vec3(1.08f));
            m_ShowQue = engine::DOTween::Sequence();
            auto t = engine::DOScale(w, 1.f, time);
            t->SetEase(ease);
            m_ShowQue->Append(t);
            break;
        }
        case WinAniType::ScaleSmall2Big: {
            w->SetLocalScale(glm::vec3(0.8f));
            // Offsets the parent's shrinking: 0.8 times 1.25 is 1, so the mask starts at full
            // size. Both scales run to 1 with the same time and easing, so it stays at least that
            // large; halfway, 0.9 times 1.125 is about 1.01.
            if (m_BlackMask) m_BlackMask->SetLocalScale(glm::vec3(1.25f));
            if (m_BlackMaskImage) m_BlackMaskImage->SetColor(engine::Color(0, 0, 0, 0));
            m_ShowQue = engine::DOTween::Sequence();
            auto t = engine::DOScale(w, 1.f, time_small);
            t->SetEase(ease_small);
            m_ShowQue->Append(t);
            if (m_BlackMask) {
                auto m = engine::DOScale(m_BlackMask.get(), 1.f, time_small);
                m->SetEase(ease_small);
                // Join runs this beside the window's scaling; Append would start it afterwards and
                // uncover the edges.
                m_ShowQue->Join(m);
            }
            if (m_BlackMaskImage) {
                auto f = engine::DOFade(m_BlackMaskImage.get(), 0.5f, time_small);
                f->SetEase(ease_small);
                m_ShowQue->Join(f);
            }
            break;
        }
    }
}

void SingleWindowCore::HideWindow() {
    TAMBLE_PATCH(void, "Tamble.SingleWindowCore.HideWindow", this);
    // Guarantees that windowGO is set and that OnHide runs once per closing, even when Hide is
    // called repeatedly.
    if (!IsVisible()) return;
    if (m_ShowQue) {
        // Stops a half-finished opening. The scale it leaves behind does no harm, because
        // DoShowAni sets its own starting scale next time.
        m_ShowQue->Kill(false);
        m_ShowQue.reset();
    }
    windowGO->SetActive(false);
    OnHide();
}

}  // namespace Tamble
