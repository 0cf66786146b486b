/*
 * Turns live object trees into JSON and JSON back into live objects, so copying a live object is a
 * write followed by a read. TreeToJson writes a tree from the top down; BuildNode makes the
 * objects, reads their fields and notes what it made in a Built. InstantiateTree drives the build
 * in three passes: objects first, then references through RefResolver, then Awake, because a
 * reference may name an object that comes later in the tree. Malformed structure throws inside
 * BuildNode and is caught in InstantiateTree, which destroys the partial copy and returns null.
 */
#include "engine/core/Template.h"

#include "engine/core/BoundedJson.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace engine {

using Json = nlohmann::json;

std::optional<Template> Template::Parse(std::string_view text, std::string* error) {
    Json j = ParseJsonBounded(text);
    if (j.is_discarded() || !j.is_object()) {
        if (error) *error = j.is_discarded() ? "not valid JSON" : "not a JSON object";
        return std::nullopt;
    }
    // Just the outermost value has been checked here; wrong shapes further in, such as a
    // "children" that is not a list, surface when BuildNode runs.
    return Template(std::move(j));
}

std::string Template::name() const {
    // A default Template holds JSON null, and [] on const JSON needs an existing key, so both are
    // tested before the lookup.
    if (root_.is_object() && root_.contains("name") && root_["name"].is_string()) return root_["name"];
    return "GameObject";
}

namespace {

constexpr int kMaxDepth = 64;

// `root` stays the top of the copied tree through the whole recursion, so every visitor is given
// the same object, the counterpart of the one RefResolver starts relative paths from.
Json TreeToJson(const GameObject* go, const Transform* root) {
    Json node = Json::object();
    node["name"] = go->name;
    node["tag"] = go->tag.str();
    node["layer"] = go->layer;
    node["active"] = go->activeSelf();
    Json comps = Json::array();
    for (auto& c : go->components()) {
        if (c->IsDestroying()) continue;
        Json cj = Json::object();
        std::string type;
        // The fixed type name lets BuildNode match this entry to the transform a new object
        // already has instead of creating one.
        if (dynamic_cast<Transform*>(c.get()) == go->transform()) {
            type = "Transform";
        } else {
            type = ComponentRegistry::Instance().NameOf(*c);
            // BuildNode creates components by name, so one without a registered name could not be
            // rebuilt.
            if (type.empty()) {
                Log::Warn("Component left out of the copy of '" + go->name + "': its type is not registered");
                continue;
            }
        }
        cj["type"] = type;
        // Written only when false; on reading, a missing "enabled" leaves the component as it was
        // created.
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !b->enabled()) cj["enabled"] = false;
        JsonWriteVisitor w(cj, root);
        c->Visit(w);
        comps.push_back(std::move(cj));
    }
    node["components"] = std::move(comps);
    Json children = Json::array();
    for (Transform* t : go->transform()->children()) children.push_back(TreeToJson(t->gameObject(), root));
    node["children"] = std::move(children);
    return node;
}

// What BuildNode has made so far, parents before children, so objects.front() is the root. It
// lives in InstantiateTree, which keeps the record usable after a throw. Transforms are not listed
// in `components`.
struct Built {
    std::vector<Component*> components;
    std::vector<GameObject*> objects;
};

// Resolves object references once the whole copy exists.
class RefResolver : public SkipFieldVisitor {
public:
    explicit RefResolver(Transform* root) : root_(root) {}
    bool reading() const override { return true; }
    using SkipFieldVisitor::Visit;
    void Visit(std::string_view, GameObjectRef& v) override {
        if (v.path.empty()) {
            v.object.reset();
        } else if (v.path.front() == '/') {
            v.object = GameObject::Find(v.path);
        } else {
            // Starting at the copy's root makes "Body/Hand" give the copy's own object, not the
            // original's. "." is the root itself, and a path that leads nowhere gives null.
            Transform* t = root_->Find(v.path);
            v.object = t ? t->gameObject() : nullptr;
        }
    }

private:
    Transform* root_;
};

GameObject* BuildNode(const Json& node, Transform* parent, Scene* scene, Built& built, int depth,
                      const std::string& rootName) {
    // The root has depth 0, so depth 64 still passes and 65 throws.
    if (depth > kMaxDepth) throw std::runtime_error("object tree deeper than 64 levels");
    if (!node.is_object()) throw std::runtime_error("an object entry is not a JSON object");
    std::string name =
        node.contains("name") && node["name"].is_string() ? node["name"].get<std::string>() : "GameObject";
    GameObject* go = ObjectStore::Get().NewObject(depth == 0 ? rootName : name);
    // Recorded before the checks below can throw, so InstantiateTree can find the root to destroy.
    built.objects.push_back(go);
    if (auto it = node.find("active"); it != node.end() && it->is_boolean())
        if (!it->get<bool>()) go->SetActive(false);
    if (auto it = node.find("tag"); it != node.end() && it->is_string()) go->tag = it->get<std::string>();
    if (auto it = node.find("layer"); it != node.end()) {
        if (it->is_number_integer()) {
            int l = it->get<int>();
            // An integer outside 0 to kCount - 1 is ignored and the object keeps the layer it was
            // made with.
            if (l >= 0 && l < Layers::kCount) go->layer = l;
        } else if (it->is_string()) {
            int l = Layers::NameToLayer(it->get<std::string>());
            if (l >= 0) go->layer = l;
        }
    }
    if (parent) {
        // Passing false keeps the local values, since a template's pose is relative to the parent.
        // Attaching before components and children are read means a later throw leaves this object
        // inside the tree that gets destroyed.
        go->transform()->SetParent(parent, false);
    } else {
        SceneManager::MoveGameObjectToScene(go, scene);
    }
    if (auto it = node.find("components"); it != node.end()) {
        if (!it->is_array()) throw std::runtime_error("'components' of '" + name + "' is not a list");
        for (const Json& cj : *it) {
            if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
                throw std::runtime_error("a component of '" + name + "' has no type");
            std::string type = cj["type"];
            Component* c = nullptr;
            if (type == "Transform") {
                c = go->transform();
            } else {
                auto made = ComponentRegistry::Instance().Create(type);
                if (!made) {
                    // An unknown type costs just this component, while a malformed entry refuses
                    // the whole tree.
                    Log::Error("Unknown component type '" + type + "' on '" + name + "'");
                    continue;
                }
                c = go->AddComponentInstance(std::move(made), false);
                // Listed for the reference and Awake passes in InstantiateTree; the transform
                // takes part in neither.
                built.components.push_back(c);
            }
            JsonReadVisitor r(cj);
            c->Visit(r);
            for (auto& e : r.errors()) Log::Warn(type + " on '" + name + "': " + e);
            if (auto* b = dynamic_cast<Behaviour*>(c))
                if (auto en = cj.find("enabled"); en != cj.end() && en->is_boolean() && !en->get<bool>())
                    b->SetEnabled(false);
        }
    }
    if (auto it = node.find("children"); it != node.end()) {
        if (!it->is_array()) throw std::runtime_error("'children' of '" + name + "' is not a list");
        // The empty root name is never used, because it is read only at depth 0.
        for (const Json& child : *it) BuildNode(child, go->transform(), scene, built, depth + 1, "");
    }
    return go;
}

}  // namespace

// Shared by Instantiate and level scenes.
GameObject* InstantiateTree(const Json& node, Transform* parent, Scene* scene, bool clone) {
    // An explicit scene wins, then the parent's, then the active one.
    if (!scene) scene = parent ? parent->gameObject()->scene() : SceneManager::ActiveScene();
    std::string rootName = node.is_object() && node.contains("name") && node["name"].is_string()
                               ? node["name"].get<std::string>()
                               : std::string("GameObject");
    if (clone) rootName += "(Clone)";
    Built built;
    GameObject* root = nullptr;
    try {
        root = BuildNode(node, parent, scene, built, 0, rootName);
    } catch (const std::exception& e) {
        Log::Error("Template '" + rootName + "' refused: " + e.what());
        if (!built.objects.empty()) DestroyImmediate(built.objects.front());
        return nullptr;
    }
    // Awake runs component code that may destroy parts of the copy, so the root and the components
    // are held through Ref and asked for again instead of kept as raw pointers.
    Ref<GameObject> rootRef(root);
    RefResolver resolver(root->transform());
    for (Component* c : built.components) c->Visit(resolver);
    // Awake (and OnEnable when active) per component, in tree order, once the whole copy exists.
    std::vector<Ref<Component>> refs(built.components.begin(), built.components.end());
    for (auto& r : refs) {
        Component* c = r.get();
        if (c && !c->IsDestroying()) ObjectStore::AwakeComponent(c);
    }
    return rootRef.get();
}

Template Template::FromObject(const GameObject* go) {
    if (!go) return Template();
    return Template(TreeToJson(go, go->transform()));
}

GameObject* Instantiate(const Template& tpl, Transform* parent) {
    if (tpl.empty()) return nullptr;
    return InstantiateTree(tpl.json(), parent, nullptr, true);
}

// The copy carries what TreeToJson writes and nothing else. "(Clone)" is added each time, so
// copying "Crate(Clone)" gives "Crate(Clone)(Clone)".
GameObject* Instantiate(const GameObject* original, Transform* parent) {
    if (!original) return nullptr;
    // The temporary Template lives until the end of this full expression, so the reference from
    // json() stays valid during the call.
    return InstantiateTree(Template::FromObject(original).json(), parent, nullptr, true);
}

}  // namespace engine
