/*
 * Carries objects and components from creation through activation and the frame callbacks to
 * destruction, and answers lookups by name, path and tag. The ObjectStore owns the GameObjects and
 * each GameObject owns its components, while raw pointers link parents, children, scenes and the
 * callback list. Enable and disable callbacks all come from RefreshBehaviour, which Attach,
 * SetEnabled, SetActive and the destroy functions reach after changing the state it reads. Destroy
 * queues an object for FlushDestroys, whereas DestroyImmediate tears it down during the call. User
 * callbacks run in the middle of this work and may destroy anything, so lists that must outlive a
 * callback hold Refs that are tested again before use.
 */
#include "engine/core/GameObject.h"

#include <algorithm>
#include <map>
#include <ostream>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Reach.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeName.h"
#include "engine/core/World.h"

namespace engine {

// ---- Object -------------------------------------------------------------------------------------

Object::Object() : id_(ObjectStore::Get().NextId()), handle_(std::make_shared<ObjectHandle>()) {
    // The handle is shared and can outlive the object, so whoever still holds it finds null here
    // after the destructor has run instead of a dangling pointer.
    handle_->object = this;
}

Object::~Object() {
    handle_->object = nullptr;
}

namespace {
std::uint64_t hierarchyEpoch = 0;  // only grows: a stale count can never come back
}  // namespace

// A caller can store this count beside a cached result and rebuild when the two differ. It moves
// when a component is attached or destroyed, an object tree is destroyed, or a behaviour's
// reported enabled state flips.
std::uint64_t HierarchyEpoch() {
    return hierarchyEpoch;
}

void internal::HierarchyChanged() {
    ++hierarchyEpoch;
}

// Marks and queues the object; no callback runs here. The pending flag keeps a second call in the
// same frame from queuing it twice, and null is ignored.
void Destroy(Object* object) {
    if (!object || object->destroying_ || object->destroyPending_) return;
    if (dynamic_cast<Transform*>(object)) {
        Log::Error("Destroying a Transform is not allowed; destroy its GameObject instead (" + object->name +
                   ")");
        return;
    }
    object->destroyPending_ = true;
    ObjectStore::Get().QueueDestroy(object);
}

// Tears the object down before returning. It tests destroying_ but not destroyPending_, because
// FlushDestroys sends queued objects through here with the pending flag already set.
void DestroyImmediate(Object* object) {
    if (!object || object->destroying_) return;
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        ObjectStore::DestroyObjectNow(go);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        if (dynamic_cast<Transform*>(c)) {
            Log::Error("Destroying a Transform is not allowed; destroy its GameObject instead (" + c->name +
                       ")");
            return;
        }
        ObjectStore::DestroyComponentNow(c);
    }
}

// ---- Component / Behaviour ------------------------------------------------------------------------

Component::~Component() = default;

Transform* Component::transform() const {
    return gameObject_ ? gameObject_->transform() : nullptr;
}

// Needs an attached component, since it returns a reference into the owning object's tag.
// CompareTag can be asked without an owner and then answers false.
const std::string& Component::tag() const {
    return gameObject_->tag.str();
}

bool Component::CompareTag(std::string_view t) const {
    return gameObject_ && gameObject_->tag == t;
}

void Component::Visit(FieldVisitor&) {}

// Changes the component's own switch; whether a callback follows is up to RefreshBehaviour. Under
// an inactive parent, for instance, the value changes but the reported state stays false and
// nothing is called.
void Behaviour::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    if (GameObject* go = gameObject()) go->transform()->MarkUIChanged();
    ObjectStore::RefreshBehaviour(this);
}

// Returns the state last announced through OnEnable or OnDisable rather than working it out from
// the flags. While RefreshTree is running, behaviours it has not reached yet still answer with
// their old state.
bool Behaviour::isActiveAndEnabled() const {
    return enabledReported_;
}

// ---- ObjectStore ----------------------------------------------------------------------------------

ObjectStore& ObjectStore::Get() {
    static ObjectStore store;
    return store;
}

GameObject* ObjectStore::NewObject(std::string name) {
    auto go = std::unique_ptr<GameObject>(new GameObject());
    go->name = std::move(name);
    GameObject* raw = go.get();
    objects.push_back(std::move(go));
    // The object keeps its own position in the store so that DestroyObjectNow can erase it without
    // a search.
    raw->storeIt_ = std::prev(objects.end());
    auto t = std::make_unique<Transform>();
    t->gameObject_ = raw;
    t->name = raw->name;
    // The Transform has no Awake to run, so it is marked as awoken directly. It bypasses Attach
    // and becomes the first component, which the teardown order relies on.
    t->awoken_ = true;
    raw->transform_ = t.get();
    raw->components_.push_back(std::move(t));
    return raw;
}

void ObjectStore::Register(MonoBehaviour* b) {
    b->listIndex_ = static_cast<int>(behaviours.size());
    behaviours.push_back(b);
}

// Leaves a null slot instead of erasing, because RunPass may be walking the list by index and
// erasing would shift later behaviours under it. The check that the slot still holds b makes a
// repeated call harmless to other entries; Compact closes the gaps later.
void ObjectStore::Unregister(MonoBehaviour* b) {
    if (b->listIndex_ >= 0 && b->listIndex_ < static_cast<int>(behaviours.size()) &&
        behaviours[b->listIndex_] == b)
        behaviours[b->listIndex_] = nullptr;
    b->listIndex_ = -1;
    needsCompact = true;
}

void ObjectStore::RunPass(Pass pass) {
    // Index loop: behaviours added during the pass are not visited; removed ones are null slots.
    const size_t n = behaviours.size();
    for (size_t i = 0; i < n; ++i) {
        MonoBehaviour* b = behaviours[i];
        // The slot is read afresh on each turn, so a behaviour destroyed or disabled by an earlier
        // callback of this same pass is skipped.
        if (!b || !b->isActiveAndEnabled()) continue;
        // Start once, the other callbacks after it; most of a room's behaviours have no callback of their
        // own for a pass. Both are settled before the walk up to the scene.
        if (pass == Pass::Start ? b->started_ : !b->started_) continue;
        // Start is not filtered by hasPass: every behaviour has to go through it once, since the
        // other passes skip those whose started_ is still false.
        if ((pass == Pass::Update && !b->hasPass(MonoBehaviour::kUpdate)) ||
            (pass == Pass::FixedUpdate && !b->hasPass(MonoBehaviour::kFixedUpdate)) ||
            (pass == Pass::LateUpdate && !b->hasPass(MonoBehaviour::kLateUpdate)))
            continue;
        // Objects of a scene being unloaded get no more callbacks before they go.
        if (Scene* s = b->gameObject()->scene(); s && !s->isLoaded()) continue;
        switch (pass) {
            case Pass::Start:
                // Set before the call, so a Start that throws is logged by SafeCall and not
                // repeated on the next pass.
                b->started_ = true;
                Engine::SafeCall("Start", b, [b] { b->Start(); });
                break;
            case Pass::Update:
                Engine::SafeCall("Update", b, [b] { b->Update(); });
                break;
            case Pass::FixedUpdate:
                Engine::SafeCall("FixedUpdate", b, [b] { b->FixedUpdate(); });
                break;
            case Pass::LateUpdate:
                Engine::SafeCall("LateUpdate", b, [b] { b->LateUpdate(); });
                break;
        }
    }
}

void ObjectStore::QueueDestroy(Object* o) {
    pendingDestroy.emplace_back(o);
}

// A destroy queued by an OnDestroy in round one is handled in round two, and so on. What is still
// queued after 16 rounds stays in the list for the next call.
void ObjectStore::FlushDestroys() {
    // OnDestroy may destroy more; those go in the same frame, within a bound against endless chains.
    for (int round = 0; round < 16 && !pendingDestroy.empty(); ++round) {
        // The batch is moved out first, since callbacks append to pendingDestroy while it is being
        // worked through. Its entries are Refs: an object already freed, say as a child of an
        // earlier entry, reads as null and is passed over.
        auto batch = std::move(pendingDestroy);
        pendingDestroy.clear();
        for (auto& ref : batch)
            if (Object* o = ref.get()) DestroyImmediate(o);
    }
}

// Slides the live entries down in place, keeping their order, and updates each listIndex_ so that
// Unregister still finds its slot. [A, null, B] becomes [A, B] with B's index going from 2 to 1.
// It must not run during RunPass, whose index and length would no longer fit the list.
void ObjectStore::Compact() {
    if (!needsCompact) return;
    size_t w = 0;
    for (size_t r = 0; r < behaviours.size(); ++r) {
        if (!behaviours[r]) continue;
        behaviours[w] = behaviours[r];
        behaviours[w]->listIndex_ = static_cast<int>(w);
        ++w;
    }
    behaviours.resize(w);
    needsCompact = false;
}

void ObjectStore::DestroyAll() {
    // Callbacks may create new objects while the old ones go, so the roots are gathered again for
    // up to 8 rounds. Objects left after that are freed by the clear below without OnDisable or
    // OnDestroy from here.
    for (int round = 0; round < 8 && !objects.empty(); ++round) {
        std::vector<Ref<GameObject>> roots;
        for (auto& o : objects)
            if (!o->transform_->parent_) roots.emplace_back(o.get());
        for (auto& r : roots)
            if (GameObject* go = r.get()) DestroyObjectNow(go);
    }
    objects.clear();
    behaviours.clear();
    pendingDestroy.clear();
    needsCompact = false;
}

void ObjectStore::RefreshBehaviour(Behaviour* b) {
    GameObject* go = b->gameObject();
    // The behaviour counts as active when all of these hold. The destroying flags are part of the
    // test, so the destroy functions get their OnDisable by setting a flag and calling this
    // function.
    bool should = b->awoken_ && b->enabled_ && go && !go->IsDestroying() && !b->IsDestroying() &&
                  go->activeInHierarchy();
    if (should == b->enabledReported_) return;
    // Recorded before the callback, so a nested refresh that reaches the same answer returns at
    // once, and a callback that switches the behaviour back is seen as a new change.
    b->enabledReported_ = should;
    internal::HierarchyChanged();
    if (should)
        Engine::SafeCall("OnEnable", b, [b] { b->HandleEnable(); });
    else
        Engine::SafeCall("OnDisable", b, [b] { b->HandleDisable(); });
}

// Appends parents before their children, depth first. DestroyObjectNow depends on this order, both
// for its callbacks and, read backwards, for freeing.
void ObjectStore::CollectTree(GameObject* go, std::vector<GameObject*>& out) {
    out.push_back(go);
    for (Transform* child : go->transform_->children_) CollectTree(child->gameObject(), out);
}

// Called after activeSelf_ has changed. The behaviours are gathered as Refs before any callback
// runs, because an OnEnable or OnDisable may destroy others in the list or reshape the tree.
void ObjectStore::RefreshTree(GameObject* go) {
    std::vector<GameObject*> tree;
    CollectTree(go, tree);
    std::vector<Ref<Behaviour>> behaviours;
    for (GameObject* g : tree)
        for (auto& c : g->components_)
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) behaviours.emplace_back(b);
    for (auto& r : behaviours)
        if (Behaviour* b = r.get()) RefreshBehaviour(b);
    // Routines end with their object's activity, also for behaviours that were switched off.
    for (auto& r : behaviours)
        if (auto* mb = dynamic_cast<MonoBehaviour*>(r.get()); mb && !mb->gameObject()->activeInHierarchy())
            Routines::StopAll(mb);
}

// Takes the object out of its scene's root list and clears the scene link. For an object without a
// scene this does nothing more.
void ObjectStore::RemoveRoot(GameObject* go) {
    if (Scene* s = go->scene_) {
        auto& roots = s->roots_;
        roots.erase(std::remove(roots.begin(), roots.end(), go), roots.end());
    }
    go->scene_ = nullptr;
}

void ObjectStore::DestroyObjectNow(GameObject* go) {
    if (go->destroying_) return;
    std::vector<GameObject*> tree;
    CollectTree(go, tree);
    std::vector<Ref<GameObject>> refs(tree.begin(), tree.end());
    // The whole tree is flagged before the first callback. RefreshBehaviour then resolves every
    // behaviour in it to inactive, and a callback that destroys an object of this tree again
    // returns at the check above.
    for (GameObject* g : tree) g->destroying_ = true;
    internal::HierarchyChanged();
    go->transform_->MarkUIChanged();
    // OnDisable for everything that was enabled, then OnDestroy, root first, depth first.
    for (auto& r : refs) {
        GameObject* g = r.get();
        if (!g) continue;
        // Indexed, with the size read on each turn, because a callback may attach components and
        // so reallocate the vector.
        for (size_t i = 0; i < g->components_.size(); ++i)
            if (auto* b = dynamic_cast<Behaviour*>(g->components_[i].get())) RefreshBehaviour(b);
    }
    for (auto& r : refs) {
        GameObject* g = r.get();
        if (!g) continue;
        for (size_t i = 0; i < g->components_.size(); ++i) {
            auto* mb = dynamic_cast<MonoBehaviour*>(g->components_[i].get());
            if (!mb) continue;
            mb->destroying_ = true;
            Routines::StopAll(mb);
            internal::CancelDelayedCalls(mb);
            // A component whose Awake has not run gets no OnDestroy either, so the two stay
            // paired.
            if (mb->awoken_) Engine::SafeCall("OnDestroy", mb, [mb] { mb->OnDestroy(); });
        }
    }
    // A callback may have destroyed an ancestor, which is not flagged by this call, and that
    // nested call then frees this tree as well. In that case go is dangling and nothing below may
    // touch it.
    if (!refs.front()) return;
    // Detach the subtree's root, then free children before parents.
    Transform* t = go->transform_;
    if (t->parent_) {
        auto& siblings = t->parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), t), siblings.end());
        t->parent_ = nullptr;
        // Done after the parent link is cut, since world values worked out through the old parent
        // no longer apply.
        t->InvalidateWorld();
    } else {
        RemoveRoot(go);
    }
    auto& store = Get();
    // Walking the parents-first list backwards reaches children before parents: a tree listed as
    // A, B, D, C is freed as C, D, B, A.
    for (auto it = refs.rbegin(); it != refs.rend(); ++it) {
        GameObject* g = it->get();
        if (!g) continue;
        for (auto& c : g->components_) {
            c->destroying_ = true;
            if (auto* mb = dynamic_cast<MonoBehaviour*>(c.get())) {
                // Stopped a second time because OnDestroy may have started new routines after the
                // first stop.
                Routines::StopAll(mb);
                store.Unregister(mb);
            }
        }
        // The children collected above were freed on earlier turns, so these raw pointers must go
        // before the Transform does. The components are then popped from the back, which frees the
        // Transform last, as NewObject put it first.
        g->transform_->children_.clear();
        while (!g->components_.empty()) g->components_.pop_back();
        // Frees the GameObject itself, since the store holds the owning pointer.
        store.objects.erase(g->storeIt_);
    }
}

// Follows the order used for whole objects: flag, OnDisable, stop routines and delayed calls,
// OnDestroy, free. The flag comes first because RefreshBehaviour reads it to decide that the
// behaviour is now off.
void ObjectStore::DestroyComponentNow(Component* c) {
    GameObject* go = c->gameObject();
    if (!go) return;
    Ref<Component> ref(c);
    c->destroying_ = true;
    internal::HierarchyChanged();
    go->transform()->MarkUIChanged();
    if (auto* b = dynamic_cast<Behaviour*>(c)) RefreshBehaviour(b);
    if (auto* mb = dynamic_cast<MonoBehaviour*>(c)) {
        Routines::StopAll(mb);
        internal::CancelDelayedCalls(mb);
        if (mb->awoken_) Engine::SafeCall("OnDestroy", mb, [mb] { mb->OnDestroy(); });
        Get().Unregister(mb);
    }
    // If a callback destroyed the owning object, the component is gone and go is dangling too, so
    // the function leaves before reading either.
    if (!ref) return;
    auto& comps = go->components_;
    for (auto it = comps.begin(); it != comps.end(); ++it) {
        if (it->get() == c) {
            // Ownership is moved out before the erase, so the destructor runs once the vector is
            // consistent again and no longer lists the component.
            auto owned = std::move(*it);
            comps.erase(it);
            break;
        }
    }
}

// ---- GameObject -----------------------------------------------------------------------------------

GameObject::GameObject() = default;
GameObject::~GameObject() = default;

// A new object starts as a root of the given scene, or of the active scene when none is given.
// Either way there must be a scene, as its root list is written without a check.
GameObject* GameObject::Create(std::string name, Scene* scene) {
    GameObject* go = ObjectStore::Get().NewObject(std::move(name));
    Scene* s = scene ? scene : SceneManager::ActiveScene();
    go->scene_ = s;
    s->roots_.push_back(go);
    return go;
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* g = this; g; g = g->parentObject())
        if (!g->activeSelf_) return false;
    return true;
}

// The flag is stored even on an object being destroyed, but callbacks are then left to the destroy
// path. Otherwise the whole subtree is refreshed, because the children's effective activity
// depends on this flag.
void GameObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    activeSelf_ = value;
    if (IsDestroying()) return;
    transform_->MarkUIChanged();
    ObjectStore::RefreshTree(this);
}

// The scene is read from the topmost ancestor, so a child belongs to whatever scene its root is in
// and its own scene_ is not consulted.
Scene* GameObject::scene() const {
    const GameObject* g = this;
    while (g->parentObject()) g = g->parentObject();
    return g->scene_;
}

GameObject* GameObject::parentObject() const {
    return transform_ && transform_->parent_ ? transform_->parent_->gameObject() : nullptr;
}

// Links the component fully, with owner, name, UI marks and callback list, before Awake can run,
// so Awake finds it in place. With awake false the caller must call AwakeComponent later; until
// then the behaviour is never reported enabled and RunPass skips it.
void GameObject::Attach(std::unique_ptr<Component> c, bool awake) {
    Component* raw = c.get();
    raw->gameObject_ = this;
    raw->name = name;
    components_.push_back(std::move(c));
    internal::HierarchyChanged();
    if (transform_) {
        if (raw->placesUI()) transform_->SetUINode();
        transform_->MarkUIChanged();
    }
    if (Reach::enabled())
        if (std::string type = ComponentRegistry::Instance().NameOf(*raw); !type.empty())
            Reach::Note("component", type);
    auto* mb = dynamic_cast<MonoBehaviour*>(raw);
    if (mb) ObjectStore::Get().Register(mb);
    if (awake) ObjectStore::AwakeComponent(raw);
}

// Runs Awake once, whether or not the object is active, and then lets RefreshBehaviour decide on
// OnEnable.
void ObjectStore::AwakeComponent(Component* c) {
    if (c->awoken_) return;
    Ref<Component> ref(c);
    // Set before Awake so that a nested call returns at once. RefreshBehaviour also needs it, as
    // it treats a behaviour that has not awoken as off.
    c->awoken_ = true;
    if (auto* mb = dynamic_cast<MonoBehaviour*>(c)) Engine::SafeCall("Awake", mb, [mb] { mb->Awake(); });
    // Awake may have destroyed the component, so it is fetched again through the Ref; a null there
    // passes through the cast and skips the refresh.
    if (auto* b = dynamic_cast<Behaviour*>(ref.get()); b && !b->IsDestroying()) RefreshBehaviour(b);
}

namespace {
// An empty rest means start itself. An object that is found but inactive, itself or through an
// ancestor, counts as not found.
GameObject* FindPathBelow(GameObject* start, std::string_view rest) {
    Transform* t = rest.empty() ? start->transform() : start->transform()->Find(rest);
    if (!t) return nullptr;
    GameObject* go = t->gameObject();
    return go->activeInHierarchy() ? go : nullptr;
}

// Visits go, then its children depth first. A false result means f asked to stop and is handed up
// through every level; an inactive object returns true, so its subtree is skipped and the walk
// goes on with the next sibling.
template <class F>
bool WalkActive(GameObject* go, F& f) {
    if (!go->activeSelf()) return true;
    if (!f(go)) return false;
    for (Transform* c : go->transform()->children())
        if (!WalkActive(c->gameObject(), f)) return false;
    return true;
}

template <class F>
void WalkLoadedActive(F f) {
    for (auto& s : ObjectStore::Get().scenes) {
        if (!s->isLoaded()) continue;
        auto roots = s->rootObjects();
        for (GameObject* r : roots)
            if (!WalkActive(r, f)) return;
    }
}
}  // namespace

GameObject* GameObject::Find(std::string_view nameOrPath) {
    if (nameOrPath.empty()) return nullptr;
    if (nameOrPath.front() == '/') {
        // "/Client/HUD/Bar" splits into the root name "Client" and the rest "HUD/Bar"; "/Client"
        // leaves the rest empty and matches the root itself. If one root of that name lacks the
        // path, later roots and scenes are still tried.
        std::string_view p = nameOrPath.substr(1);
        size_t slash = p.find('/');
        std::string_view first = p.substr(0, slash);
        std::string_view rest = slash == std::string_view::npos ? std::string_view{} : p.substr(slash + 1);
        for (auto& s : ObjectStore::Get().scenes) {
            if (!s->isLoaded()) continue;
            for (GameObject* r : s->rootObjects()) {
                if (r->name != first || !r->activeSelf()) continue;
                if (GameObject* g = FindPathBelow(r, rest)) return g;
            }
        }
        return nullptr;
    }
    size_t slash = nameOrPath.find('/');
    std::string_view first = nameOrPath.substr(0, slash);
    std::string_view rest =
        slash == std::string_view::npos ? std::string_view{} : nameOrPath.substr(slash + 1);
    GameObject* found = nullptr;
    // Without a leading slash the first name may sit at any depth: "Body/Hand" looks for "Hand"
    // below each active "Body" in walk order. A "Body" without an active "Hand" leaves found null,
    // so the walk continues to the next one.
    WalkLoadedActive([&](GameObject* go) {
        if (go->name == first) found = FindPathBelow(go, rest);
        return found == nullptr;
    });
    return found;
}

namespace {
constexpr std::string_view kUntagged = "Untagged";

// Every object with a tag other than "Untagged" (which nearly every object has) under its tag, in no
// particular order: the walk order is worked out for the few objects of the tag looked up.
std::map<std::string, std::vector<GameObject*>, std::less<>>& TagIndex() {
    // The transparent std::less<> lets the finders look up a string_view without building a
    // string.
    static std::map<std::string, std::vector<GameObject*>, std::less<>> index;
    return index;
}
// Objects leave the index as they go; Reset destroys them all first.
TAMBLE_REGISTER_RESET("engine.tagIndex", [] { TagIndex().clear(); });

// Where the walk of the loaded scenes' active objects reaches `go`: the scene's place, the root's
// place in it, then the place among its siblings of each object down to `go`. False when the walk
// never reaches it (it or an ancestor inactive, its scene not loaded).
bool WalkPlace(const GameObject* go, std::vector<std::size_t>& place) {
    place.clear();
    const GameObject* g = go;
    for (const GameObject* parent = g->parentObject(); parent; g = parent, parent = g->parentObject()) {
        if (!g->activeSelf()) return false;
        const auto& siblings = parent->transform()->children();
        // Places are collected from the object upwards and reversed at the end. The third child of
        // the second root in the first scene gathers 2, 1, 0 and ends as {0, 1, 2}. Compared as
        // vectors, a parent's {0, 1} sorts before its child's {0, 1, 2}, just as the walk meets
        // them.
        place.push_back(static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), g->transform()) -
                                                 siblings.begin()));
    }
    if (!g->activeSelf()) return false;
    const Scene* scene = g->scene();
    const auto& scenes = ObjectStore::Get().scenes;
    const auto s =
        std::find_if(scenes.begin(), scenes.end(), [&](const auto& x) { return x.get() == scene; });
    if (s == scenes.end() || !(*s)->isLoaded()) return false;
    const auto& roots = (*s)->rootObjects();
    const auto r = std::find(roots.begin(), roots.end(), g);
    if (r == roots.end()) return false;
    place.push_back(static_cast<std::size_t>(r - roots.begin()));
    place.push_back(static_cast<std::size_t>(s - scenes.begin()));
    std::reverse(place.begin(), place.end());
    return true;
}
}  // namespace

// Going back to the untagged value makes the assignment remove the owner from the index, so no
// pointer to a destroyed object stays there.
GameObjectTag::~GameObjectTag() {
    *this = std::string(kUntagged);
}

GameObjectTag& GameObjectTag::operator=(std::string text) {
    // Besides saving work, this keeps the owner from being listed twice under one tag.
    if (text == text_) return *this;
    auto& index = TagIndex();
    if (text_ != kUntagged)
        if (auto it = index.find(text_); it != index.end()) {
            std::erase(it->second, owner_);
            if (it->second.empty()) index.erase(it);
        }
    // Replaced after the removal above, which needs the old text as its key. Tags left without
    // objects lose their entry there too.
    text_ = std::move(text);
    if (text_ != kUntagged) index[text_].push_back(owner_);
    return *this;
}

std::ostream& operator<<(std::ostream& out, const GameObjectTag& t) {
    return out << t.text_;
}

GameObject* GameObject::FindWithTag(std::string_view t) {
    GameObject* found = nullptr;
    // Untagged objects are not in the index, so this case takes the full walk and stops at the
    // first match.
    if (t == kUntagged) {
        WalkLoadedActive([&](GameObject* go) {
            if (go->tag == t) found = go;
            return found == nullptr;
        });
        return found;
    }
    // The object of the tag that the walk would reach first.
    auto it = TagIndex().find(t);
    if (it == TagIndex().end()) return nullptr;
    // Keeps the smallest place seen so far. After a swap, place holds the former best, which
    // WalkPlace clears on its next call.
    std::vector<std::size_t> best, place;
    for (GameObject* go : it->second)
        if (WalkPlace(go, place) && (!found || place < best)) found = go, best.swap(place);
    return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view t) {
    std::vector<GameObject*> out;
    if (t == kUntagged) {
        WalkLoadedActive([&](GameObject* go) {
            if (go->tag == t) out.push_back(go);
            return true;
        });
        return out;
    }
    auto it = TagIndex().find(t);
    if (it == TagIndex().end()) return out;
    // In walk order.
    std::vector<std::pair<std::vector<std::size_t>, GameObject*>> reached;
    std::vector<std::size_t> place;
    for (GameObject* go : it->second)
        if (WalkPlace(go, place)) reached.emplace_back(place, go);
    // Two objects cannot share a place, so the order is settled by the places and the pointers in
    // the pairs are never compared.
    std::sort(reached.begin(), reached.end());
    for (auto& [p, go] : reached) out.push_back(go);
    return out;
}

// Includes inactive objects, unlike the finders above, because CollectTree does not look at
// activity. Scenes that are not loaded are left out.
std::vector<GameObject*> GameObject::AllObjects() {
    std::vector<GameObject*> out;
    for (auto& s : ObjectStore::Get().scenes) {
        if (!s->isLoaded()) continue;
        for (GameObject* r : s->rootObjects()) ObjectStore::CollectTree(r, out);
    }
    return out;
}

// Returns how many components were called, counting those whose handler threw. Neither the
// object's activity nor a behaviour's enabled state is tested, so switched-off components receive
// messages too.
int GameObject::SendMessage(std::string_view op, const OperationArg& arg) {
    // Components added or removed by a receiver do not change who gets this message.
    std::vector<Ref<Component>> receivers;
    for (auto& c : components_)
        if (!c->IsDestroying() && ComponentRegistry::Instance().HasOperation(*c, op))
            receivers.emplace_back(c.get());
    int called = 0;
    for (auto& r : receivers) {
        Component* c = r.get();
        if (!c || c->IsDestroying()) continue;
        ++called;
        Engine::SafeCall(std::string("message ") + std::string(op), c,
                         [&] { ComponentRegistry::Instance().Call(*c, op, arg); });
    }
    return called;
}

// Built from the object upwards by putting each name in front: "HUD" below the root "Client" gives
// "/HUD" and then "/Client/HUD", the absolute form that Find accepts.
std::string GameObject::path() const {
    std::string p;
    for (const GameObject* g = this; g; g = g->parentObject()) p = "/" + g->name + p;
    return p;
}

}  // namespace engine
