/*
 * Steps the registered animation components once per frame and carries events and curve values to
 * game objects. Add installs a frame hook that leads to Update and then Step, which gives each
 * active Animator and Animation scaled or unscaled time. SendEvent calls a named operation on an
 * object's components, and ApplyCurve writes one float field found by path, type and name. The
 * registry holds plain pointers, so a component must be taken out with Remove before it is
 * destroyed.
 */
#include "engine/anim/AnimationSystem.h"

#include <algorithm>
#include <set>
#include <utility>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/anim/SpringBone.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

namespace {

struct Registry {
    std::vector<Behaviour*> list;  // null slots are compacted after a step
    bool stepping = false;
    bool holes = false;
    std::set<std::pair<int, std::string>> warned;
};

Registry& Reg() {
    static Registry r;
    return r;
}

// Stores one float into the field of that name and leaves every other field alone.
class FloatFieldWriter : public SkipFieldVisitor {
public:
    FloatFieldWriter(const std::string& name, float value) : name_(name), value_(value) {}
    bool reading() const override { return true; }
    bool found() const { return found_; }
    void Visit(std::string_view name, float& v) override {
        if (name == name_) {
            v = value_;
            found_ = true;
        }
    }
    void Visit(std::string_view name, double& v) override {
        if (name == name_) {
            v = value_;
            found_ = true;
        }
    }
    using SkipFieldVisitor::Visit;

private:
    // Refers to the caller's string, which must outlive the writer.
    const std::string& name_;
    float value_;
    bool found_ = false;
};

// Remembers object and text together, so a failure that repeats every frame is logged once per
// object. The limit stops both the log and the set from growing.
void WarnOnce(GameObject* go, const std::string& what) {
    auto& warned = Reg().warned;
    if (warned.size() > 1000) return;  // enough said
    if (warned.insert({go->GetInstanceID(), what}).second) Log::Warn(what + " (object " + go->name + ")");
}

}  // namespace

void AnimationSystem::Add(Behaviour* b) {
    auto& r = Reg();
    // A second entry would step the component twice a frame.
    if (!b || std::find(r.list.begin(), r.list.end(), b) != r.list.end()) return;
    r.list.push_back(b);
    InstallHook();
}

void AnimationSystem::Remove(Behaviour* b) {
    auto& r = Reg();
    auto it = std::find(r.list.begin(), r.list.end(), b);
    if (it == r.list.end()) return;
    // Erasing now would shift later entries under Step's index and take the list below its fixed
    // n, so the slot is emptied and Step closes it at the end.
    if (r.stepping) {
        *it = nullptr;
        r.holes = true;
    } else {
        r.list.erase(it);
    }
}

int AnimationSystem::count() {
    auto& l = Reg().list;
    return int(std::count_if(l.begin(), l.end(), [](Behaviour* b) { return b != nullptr; }));
}

void AnimationSystem::InstallHook() {
    // Named here too: a static link drops the components' own registrations when nothing names them.
    auto& registry = ComponentRegistry::Instance();
    registry.Register<Animator>("Animator");
    registry.Register<Animation>("Animation");
    registry.Register<SpringBone>("SpringBone");
    Engine::Instance().AddHook(FramePhase::Animation, "engine.anim", [] { AnimationSystem::Update(); });
}

void AnimationSystem::Update() {
    Step(Time::deltaTime(), Time::unscaledDeltaTime());
}

void AnimationSystem::Step(float scaledDelta, float unscaledDelta) {
    auto& r = Reg();
    // A callback that leads back here must not step the list again from within.
    if (r.stepping) return;
    r.stepping = true;
    // Components enabled during the step wait for the next frame.
    const size_t n = r.list.size();
    for (size_t i = 0; i < n; ++i) {
        // Read by index, since Add during the step may reallocate the list.
        Behaviour* b = r.list[i];
        if (!b || !b->isActiveAndEnabled()) continue;
        if (auto* a = dynamic_cast<Animator*>(b)) {
            a->Step(a->unscaledTime ? unscaledDelta : scaledDelta);
        } else if (auto* l = dynamic_cast<Animation*>(b)) {
            l->Step(l->unscaledTime ? unscaledDelta : scaledDelta);
        }
    }
    r.stepping = false;
    if (r.holes) {
        r.list.erase(std::remove(r.list.begin(), r.list.end(), nullptr), r.list.end());
        r.holes = false;
    }
}

bool AnimationSystem::SendEvent(GameObject* go, const AnimationEvent& e) {
    if (!IsAlive(go)) return false;
    auto& registry = ComponentRegistry::Instance();
    bool received = false;
    // A receiver may destroy the object or other receivers: everything is held by checked references.
    Ref<GameObject> object(go);
    std::vector<Ref<Component>> receivers;
    // Collected before any call, because a receiver may change the object's components.
    for (Component* c : go->GetComponents<Component>()) receivers.emplace_back(c);
    for (auto& ref : receivers) {
        Component* c = ref.get();
        if (!IsAlive(c) || !registry.HasOperation(*c, e.functionName)) continue;
        // Set before the call: having the operation is what counts, not how the call turns out.
        received = true;
        Engine::SafeCall("animation event " + e.functionName,
                         [&] { registry.Call(*c, e.functionName, e.argument); });
        if (!IsAlive(object.get())) return true;
    }
    // received is still false only if no operation ran, so no receiver can have destroyed go.
    if (!received) WarnOnce(go, "animation event " + e.functionName + " has no receiver");
    return received;
}

bool AnimationSystem::ApplyCurve(GameObject* go, const CurveBinding& b, float value) {
    if (!IsAlive(go)) return false;
    GameObject* target = go;
    if (!b.path.empty()) {
        Transform* t = go->transform()->Find(b.path);
        target = t ? t->gameObject() : nullptr;
    }
    if (target) {
        auto& registry = ComponentRegistry::Instance();
        for (Component* c : target->GetComponents<Component>()) {
            // A component of the right type without a float or double field of that name is passed
            // over; the first one that has it takes the value, and later ones stay untouched.
            if (c->IsDestroying() || registry.NameOf(*c) != b.type) continue;
            FloatFieldWriter writer(b.property, value);
            c->Visit(writer);
            if (writer.found()) return true;
        }
    }
    // Reached for a missing object, component or field alike.
    WarnOnce(go, "animation curve " + b.path + ":" + b.type + "." + b.property + " has no target");
    return false;
}

}  // namespace engine
