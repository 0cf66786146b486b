#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeName.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

// A component that lists itself per concrete type while it exists: rooms read the markers of the
// loaded level scene here, and the markers follow scene loading and unloading on their own.
template <class T>
class Manager : public engine::MonoBehaviour {
public:
    static std::vector<engine::Ref<T>>& list() {
        TAMBLE_PATCH(std::vector<engine::Ref<T>>&, "Tamble.Manager.list");
        static std::vector<engine::Ref<T>> entries;
        static const bool resets = (engine::ResetRegistry::Add("dungeon.manager." + engine::ShortTypeName<T>(),
                                                               [] { entries.clear(); }),
                                    true);
        (void)resets;
        return entries;
    }
    // The live entries in registration order (entries of objects gone without a destroy step drop out).
    static std::vector<T*> Live() {
        TAMBLE_PATCH(std::vector<T*>, "Tamble.Manager.Live");
        std::vector<T*> out;
        auto& l = list();
        std::erase_if(l, [](const engine::Ref<T>& r) { return !r; });
        for (auto& r : l) out.push_back(r.get());
        return out;
    }
    static void Register(T* component) {
        TAMBLE_PATCH(void, "Tamble.Manager.Register", component);
        if (!component) return;
        auto& l = list();
        for (auto& r : l)
            if (r.get() == component) return;
        l.push_back(component);
    }
    static void Unregister(T* component) {
        TAMBLE_PATCH(void, "Tamble.Manager.Unregister", component);
        std::erase_if(list(), [component](const engine::Ref<T>& r) { return !r || r.get() == component; });
    }

    void Awake() override {
        TAMBLE_PATCH(void, "Tamble.Manager.Awake", this);
        Register(static_cast<T*>(this));
    }
    void OnDestroy() override {
        TAMBLE_PATCH(void, "Tamble.Manager.OnDestroy", this);
        Unregister(static_cast<T*>(this));
    }
};

// Base of the placement markers of a level scene.
template <class T>
class LevelConfig : public Manager<T> {};

}  // namespace Tamble
