#pragma once

// The texts on screen that an English player could not read: every text widget that draws (active in
// the hierarchy, enabled, not faded out by its colour or a canvas group above it) and holds a CJK
// character. Read from the widgets as they render, not from the layouts.
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "support/CjkText.h"

namespace e2e {

namespace visibletexts {

inline bool FadedOut(const engine::Text& text) {
    if (text.color().a <= 0.f) return true;
    for (engine::Transform* t = text.gameObject()->transform(); t; t = t->parent()) {
        const engine::CanvasGroup* group = t->gameObject()->GetComponent<engine::CanvasGroup>();
        if (group && group->alpha() <= 0.f) return true;
        if (group && group->ignoreParentGroups) break;
    }
    return false;
}

inline std::string PathOf(engine::GameObject* go) {
    std::string path = go->name;
    for (engine::Transform* t = go->transform()->parent(); t; t = t->parent())
        path = t->gameObject()->name + "/" + path;
    return path;
}

}  // namespace visibletexts

// "path: text" of each drawn text of the scene that holds a CJK character.
inline std::vector<std::string> ChineseTextsShown(const engine::Scene& scene) {
    std::vector<std::string> out;
    for (engine::GameObject* root : scene.rootObjects()) {
        if (!root) continue;
        for (engine::Text* text : root->GetComponentsInChildren<engine::Text>(false)) {
            if (!text->enabled() || !text->gameObject()->activeInHierarchy() || visibletexts::FadedOut(*text))
                continue;
            if (testsupport::HasCjk(text->text()))
                out.push_back(visibletexts::PathOf(text->gameObject()) + ": " + text->text());
        }
    }
    return out;
}

// The same over every loaded scene (the boot scene holds the windows, level scenes the rooms).
inline std::vector<std::string> ChineseTextsShown() {
    std::vector<std::string> out;
    for (int i = 0; i < engine::SceneManager::sceneCount(); ++i)
        if (const engine::Scene* scene = engine::SceneManager::GetSceneAt(i)) {
            std::vector<std::string> found = ChineseTextsShown(*scene);
            out.insert(out.end(), found.begin(), found.end());
        }
    return out;
}

}  // namespace e2e
