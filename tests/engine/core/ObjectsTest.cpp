/*
 * Checks the engine's object model from outside: lifecycle callbacks, activation, destruction,
 * lookup by name, type and tag, transform parenting, scenes and layers. Components made for the
 * tests append "<object>.<callback>" lines to one shared list, and a test compares that list with
 * the exact sequence it expects. The fixture rewinds the engine and empties the list before each
 * test. Inside a test the usual path is to build objects, clear the list so that setup calls drop
 * out, do one thing, run frames if the effect is deferred, then compare. Where the engine may keep
 * answers between calls, as with world matrices and tag lookups, the test works the answer out
 * afresh and demands equality after each change.
 */
#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <utility>

#include <set>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "tests/support/LogRule.h"

using namespace engine;

namespace {

// Shared by all recording components and not tied to an object, so its lines outlive the objects
// that wrote them. That is what lets a test read OnDestroy lines after the object is gone.
std::vector<std::string> g_calls;

// Records its lifecycle callbacks as "<object>.<callback>".
class Recorder : public MonoBehaviour {
public:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    // The name is read at the moment of the call, so the game object must still be reachable
    // during OnDisable and OnDestroy.
    void Note(const char* what) { g_calls.push_back(gameObject()->name + "." + what); }
};

// Has no callbacks and writes nothing to the list; it serves the tests where only which component
// was found matters.
class Marker : public MonoBehaviour {};

class ObjectsTest : public EngineTest {
protected:
    void SetUp() override {
        // The base reset comes first: should it destroy objects left in the world, their callbacks
        // would still write to the list, and the clear below then removes those lines.
        EngineTest::SetUp();
        g_calls.clear();
    }
};

TEST_F(ObjectsTest, AddComponentRunsAwakeInsideTheCallAndOnEnableOnlyWhenActive) {
    GameObject* active = GameObject::Create("a");
    active->AddComponent<Recorder>();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));

    g_calls.clear();
    GameObject* inactive = GameObject::Create("b");
    inactive->SetActive(false);
    inactive->AddComponent<Recorder>();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b.Awake"}));

    // No frame has run yet, so a's Start is still owed although its Awake and OnEnable lines are
    // cleared here. This is why a.Start turns up in the list below next to b's.
    g_calls.clear();
    inactive->SetActive(true);
    Frames(1);
    // Start comes before the first Update, in the frame after creation.
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"b.OnEnable", "a.Start", "b.Start", "a.Update", "b.Update"}));
}

TEST_F(ObjectsTest, SetActiveCascadesOnlyToChildrenThatChangeState) {
    GameObject* root = GameObject::Create("root");
    GameObject* child = GameObject::Create("child");
    GameObject* off = GameObject::Create("off");
    child->transform()->SetParent(root->transform());
    off->transform()->SetParent(root->transform());
    for (GameObject* g : {root, child, off}) g->AddComponent<Recorder>();
    // Switched off before the list is cleared, so this object is already inactive when the root
    // goes down and comes back up. It must be silent both times: its own state does not change.
    off->SetActive(false);
    g_calls.clear();

    root->SetActive(false);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"root.OnDisable", "child.OnDisable"}));
    EXPECT_FALSE(child->activeInHierarchy());
    // activeSelf is the object's own switch and stays on under a hidden parent; activeInHierarchy
    // also takes the parents into account. The root's return can therefore bring the child back
    // without touching the child's switch.
    EXPECT_TRUE(child->activeSelf());

    g_calls.clear();
    root->SetActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"root.OnEnable", "child.OnEnable"}));

    g_calls.clear();
    child->GetComponent<Recorder>()->SetEnabled(false);
    // The repeat is deliberate: disabling what is already disabled must not send a second
    // OnDisable.
    child->GetComponent<Recorder>()->SetEnabled(false);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"child.OnDisable"}));
}

TEST_F(ObjectsTest, DestroyedReferencesTestNull) {
    GameObject* deferred = GameObject::Create("deferred");
    Ref<GameObject> goRef(deferred);
    Ref<Recorder> compRef(deferred->AddComponent<Recorder>());
    GameObject* child = GameObject::Create("child");
    child->transform()->SetParent(deferred->transform());
    // The child is never destroyed by name; its reference shows that the parent's destruction
    // reaches down the hierarchy.
    Ref<GameObject> childRef(child);

    Destroy(deferred);
    EXPECT_TRUE(goRef) << "Destroy waits for the end of the frame";
    EXPECT_TRUE(compRef);
    Frames(1);
    EXPECT_FALSE(goRef);
    EXPECT_FALSE(compRef);
    EXPECT_FALSE(childRef) << "children go with their parent";
    // The raw pointer must read as null too, not just the truth test, or code that calls get()
    // would hold a pointer to a dead component.
    EXPECT_EQ(compRef.get(), nullptr);

    GameObject* now = GameObject::Create("now");
    Ref<Marker> marker(now->AddComponent<Marker>());
    // The immediate form takes effect within the call, with no frame in between. Given a component
    // it removes that component alone: the game object lives on until it is destroyed itself a few
    // lines down.
    DestroyImmediate(marker.get());
    EXPECT_FALSE(marker);
    EXPECT_EQ(now->GetComponent<Marker>(), nullptr);
    Ref<GameObject> nowRef(now);
    DestroyImmediate(now);
    EXPECT_FALSE(nowRef);
    EXPECT_EQ(GameObject::Find("now"), nullptr);
}

TEST_F(ObjectsTest, DestroyRunsOnDisableThenOnDestroyRootFirst) {
    GameObject* root = GameObject::Create("root");
    GameObject* child = GameObject::Create("child");
    child->transform()->SetParent(root->transform());
    root->AddComponent<Recorder>();
    child->AddComponent<Recorder>();
    g_calls.clear();
    DestroyImmediate(root);
    // Two passes over the hierarchy: OnDisable has reached all objects before the first OnDestroy.
    // One pass per object would give root.OnDisable, root.OnDestroy, child.OnDisable,
    // child.OnDestroy.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"root.OnDisable", "child.OnDisable", "root.OnDestroy",
                                                 "child.OnDestroy"}));
}

// Destroys itself and another object from inside Update: the frame must go on safely.
class SelfDestroyer : public MonoBehaviour {
public:
    // A Ref and not a raw pointer, so that the test in Update turns false once the other object
    // has been destroyed.
    Ref<GameObject> other;
    void Update() override {
        // Deferred to the end of the frame, so this component is still alive for the next
        // statement, which reads its field. DestroyImmediate here would pull the object away from
        // under its own running method.
        Destroy(gameObject());
        if (other) DestroyImmediate(other.get());
    }
};

TEST_F(ObjectsTest, DestroyDuringUpdateIsSafe) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    b->AddComponent<Recorder>();
    a->AddComponent<SelfDestroyer>()->other = b;
    Ref<GameObject> aRef(a);
    // The first frame does the destroying while components are being updated; the second shows
    // that the loop still runs once both objects have gone.
    Frames(2);
    EXPECT_FALSE(aRef);
    EXPECT_EQ(GameObject::Find("b"), nullptr);
}

TEST_F(ObjectsTest, FindSeesActiveObjectsByNameAndPath) {
    GameObject* client = GameObject::Create("Client");
    GameObject* hud = GameObject::Create("HUD");
    hud->transform()->SetParent(client->transform());
    GameObject* hidden = GameObject::Create("Hidden");
    hidden->transform()->SetParent(client->transform());
    hidden->SetActive(false);

    EXPECT_EQ(GameObject::Find("HUD"), hud);
    // A bare name matches at any depth, while a path must match parent by parent. With a leading
    // slash the first part must be a root, which is why "/HUD" below finds nothing.
    EXPECT_EQ(GameObject::Find("/Client/HUD"), hud);
    EXPECT_EQ(GameObject::Find("Client/HUD"), hud);
    EXPECT_EQ(GameObject::Find("/HUD"), nullptr) << "a leading slash starts at a root";
    EXPECT_EQ(GameObject::Find("Hidden"), nullptr);
    EXPECT_EQ(GameObject::Find("/Client/Hidden"), nullptr);
    EXPECT_EQ(client->transform()->Find("Hidden")->gameObject(), hidden)
        << "Transform::Find sees inactive children";
    client->SetActive(false);
    // HUD's own switch is still on; it drops out of the search because its parent is hidden.
    EXPECT_EQ(GameObject::Find("HUD"), nullptr);
}

// An interface that components take on beside their engine base, placed after it in memory.
class Listener {
public:
    virtual ~Listener() = default;
    virtual int Heard() const = 0;
    int extra = 7;
};
// The Listener part lies behind the Marker part, so a Listener pointer to this object holds a
// different address from a Marker pointer to it. A lookup has to return the shifted address, as
// static_cast does.
class HearingMarker : public Marker, public Listener {
public:
    int Heard() const override { return 42; }
};
// Reaches Listener beside a different engine base, so a lookup for the interface has to handle two
// unrelated component types on one object.
class OtherHearer : public Recorder, public Listener {
public:
    int Heard() const override { return 5; }
};

// Lookups by type answer as a cast would, however the components' types alternate and repeat: the
// right object behind a second base, nothing for a type that is not one.
TEST_F(ObjectsTest, GetComponentFindsEachTypeThroughEveryBaseWhateverWasAskedBefore) {
    GameObject* go = GameObject::Create("go");
    Marker* plain = go->AddComponent<Marker>();
    HearingMarker* hearing = go->AddComponent<HearingMarker>();
    OtherHearer* other = go->AddComponent<OtherHearer>();
    // The first round asks for each type fresh; the later rounds ask again after all the other
    // types have been looked up, so an answer remembered for one type must not leak into another.
    for (int round = 0; round < 3; ++round) {
        // Two components match, since HearingMarker is a Marker as well; the one added first wins.
        EXPECT_EQ(go->GetComponent<Marker>(), plain);
        EXPECT_EQ(go->GetComponent<HearingMarker>(), hearing);
        Listener* l = go->GetComponent<Listener>();
        ASSERT_EQ(l, static_cast<Listener*>(hearing));
        // A virtual call through the returned pointer: with an unshifted address it would go
        // through the wrong table and not give 42.
        EXPECT_EQ(l->Heard(), 42);
        EXPECT_EQ(go->GetComponents<Listener>(),
                  (std::vector<Listener*>{static_cast<Listener*>(hearing), static_cast<Listener*>(other)}));
        EXPECT_EQ(go->GetComponents<Listener>()[1]->Heard(), 5);
        EXPECT_EQ(go->GetComponent<Recorder>(), static_cast<Recorder*>(other));
        EXPECT_EQ(go->GetComponents<Marker>(), (std::vector<Marker*>{plain, hearing}));
    }
    EXPECT_EQ(GameObject::Create("bare")->GetComponent<Listener>(), nullptr);
}

TEST_F(ObjectsTest, GetComponentsInChildrenIsDepthFirstRootFirst) {
    // root(a, b) -> c1 -> c11 ; root -> c2 (inactive)
    GameObject* root = GameObject::Create("root");
    GameObject* c1 = GameObject::Create("c1");
    GameObject* c11 = GameObject::Create("c11");
    GameObject* c2 = GameObject::Create("c2");
    c1->transform()->SetParent(root->transform());
    c11->transform()->SetParent(c1->transform());
    c2->transform()->SetParent(root->transform());
    Marker* a = root->AddComponent<Marker>();
    Marker* b = root->AddComponent<Marker>();
    // Added before c1's own marker on purpose. The expected order m1, m11 then follows the
    // hierarchy and not the order in which the components were added.
    Marker* m11 = c11->AddComponent<Marker>();
    Marker* m1 = c1->AddComponent<Marker>();
    Marker* m2 = c2->AddComponent<Marker>();
    c2->SetActive(false);
    m1->SetEnabled(false);  // disabled components are still listed

    // The false argument leaves out inactive objects, so m2 is missing, but m1 stays: a disabled
    // component on an active object still counts.
    EXPECT_EQ(root->GetComponentsInChildren<Marker>(false), (std::vector<Marker*>{a, b, m1, m11}));
    EXPECT_EQ(root->GetComponentsInChildren<Marker>(true), (std::vector<Marker*>{a, b, m1, m11, m2}));
    // The object the search starts from is held to the same rule: c2 is inactive, so even its own
    // component is passed over unless inactive ones are asked for.
    EXPECT_EQ(c2->GetComponentInChildren<Marker>(false), nullptr);
    EXPECT_EQ(c2->GetComponentInChildren<Marker>(true), m2);
    EXPECT_EQ(c11->GetComponentInParent<Recorder>(), nullptr);
    // The upward search begins at the object itself, so c11's own marker comes before those on c1
    // and root.
    EXPECT_EQ(c11->GetComponentInParent<Marker>(), m11);
}

TEST_F(ObjectsTest, TransformParentingKeepsWorldPoseAndRefusesCycles) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error,
                                          "SetParent refused: p cannot become a child of its own descendant");
    GameObject* parent = GameObject::Create("p");
    GameObject* child = GameObject::Create("c");
    parent->transform()->SetPosition({10, 0, 0});
    parent->transform()->SetLocalScale({2, 2, 2});
    child->transform()->SetPosition({12, 0, 0});
    // With the world pose kept, the local values are worked out against the parent: (12 - 10) / 2
    // gives a local x of 1, and a local scale of 0.5 under the parent's 2 keeps the world scale at
    // 1.
    child->transform()->SetParent(parent->transform(), true);
    EXPECT_NEAR(child->transform()->localPosition().x, 1.f, 1e-5);
    EXPECT_NEAR(child->transform()->position().x, 12.f, 1e-5);
    EXPECT_NEAR(child->transform()->lossyScale().x, 1.f, 1e-5);

    Log::Capture cap;
    // Would close a loop, as c already hangs under p. The call must leave the hierarchy as it was
    // and log an error, or any walk up the parents would never end.
    parent->transform()->SetParent(child->transform());
    EXPECT_EQ(parent->transform()->parent(), nullptr);
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "SetParent refused"));

    // With false the local x of 1 is carried over untouched, and without a parent it becomes the
    // world x: the object jumps from 12 to 1.
    child->transform()->SetParent(nullptr, false);
    EXPECT_NEAR(child->transform()->position().x, 1.f, 1e-5) << "local values kept";
    EXPECT_EQ(child->scene(), SceneManager::BootScene());
}

// A world pose is kept between moves: each move of the transform or of one above it shows below at once,
// bit for bit as if nothing had been kept.
TEST_F(ObjectsTest, AKeptWorldPoseFollowsEveryMoveAboveIt) {
    GameObject* root = GameObject::Create("root");
    GameObject* mid = GameObject::Create("mid");
    GameObject* leaf = GameObject::Create("leaf");
    GameObject* other = GameObject::Create("other");
    mid->transform()->SetParent(root->transform(), false);
    leaf->transform()->SetParent(mid->transform(), false);
    mid->transform()->SetLocalPosition({0, 1, 0});
    leaf->transform()->SetLocalPosition({0, 0, 2});
    other->transform()->SetPosition({5, 0, -1});
    // The yardstick: builds the matrix from local position, rotation and scale alone, parent times
    // child up to the root, and keeps nothing. It is a std::function because a lambda cannot call
    // itself by name. The order of the products matters, as the comparison below is exact and
    // floating-point products taken in another order can differ in the last bits.
    std::function<glm::mat4(const Transform*)> fresh = [&fresh](const Transform* t) {
        glm::mat4 m = glm::translate(glm::mat4(1.f), t->localPosition()) * glm::toMat4(t->localRotation()) *
                      glm::scale(glm::mat4(1.f), t->localScale());
        return t->parent() ? fresh(t->parent()) * m : m;
    };
    const nlohmann::json fields = {{"localPosition", {1, 2, 3}}, {"localScale", {1, 3, 1}}};
    // The moves build on one another and must stay in this order: the leaf goes to another parent
    // and comes back, and mid goes to the top and comes back, so that the last move of the root
    // reaches the leaf through the full chain again.
    const std::vector<std::pair<const char*, std::function<void()>>> moves = {
        {"root moved", [&] { root->transform()->SetPosition({3, 0, 0}); }},
        {"root turned", [&] { root->transform()->SetLocalRotation(glm::angleAxis(1.2f, glm::vec3(0, 1, 0))); }},
        {"root scaled", [&] { root->transform()->SetLocalScale({2, 2, 2}); }},
        {"mid turned by angles", [&] { mid->transform()->SetLocalEulerAngles({0, 45, 10}); }},
        {"mid turned in the world", [&] { mid->transform()->SetRotation(glm::angleAxis(0.3f, glm::vec3(1, 0, 0))); }},
        {"mid looks somewhere", [&] { mid->transform()->LookAt({4, 1, 9}); }},
        {"mid stepped", [&] { mid->transform()->Translate({1, 0, 0}); }},
        {"root read from a template", [&] {
             // Values arrive here through the field visitor and not through a setter, so a kept
             // matrix has to be dropped on this path as well.
             JsonReadVisitor reader(fields);
             root->transform()->Visit(reader);
         }},
        {"leaf under another, pose kept", [&] { leaf->transform()->SetParent(other->transform(), true); }},
        {"leaf back, local values kept", [&] { leaf->transform()->SetParent(mid->transform(), false); }},
        {"mid to the top, pose kept", [&] { mid->transform()->SetParent(nullptr, true); }},
        {"mid under the root again", [&] { mid->transform()->SetParent(root->transform(), false); }},
        {"root moved again", [&] { root->transform()->SetPosition({-2, 0, 7}); }},
    };
    for (const auto& [what, move] : moves) {
        (void)leaf->transform()->position();  // every matrix up the chain is kept now
        // Nothing is read between the move and the check, so a matrix kept from before the move
        // would show up as a difference.
        move();
        EXPECT_EQ(leaf->transform()->localToWorldMatrix(), fresh(leaf->transform())) << what;
        EXPECT_EQ(leaf->transform()->position(), glm::vec3(fresh(leaf->transform()) * glm::vec4(0, 0, 0, 1)))
            << what;
    }
}

TEST_F(ObjectsTest, UnloadingASceneHidesItsObjectsAtOnceAndDestroysThemAtTheEndOfTheFrame) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error, "The boot scene cannot be unloaded");
    Scene* level = SceneManager::CreateScene("Level1");
    GameObject* inLevel = GameObject::Create("Door", level);
    inLevel->AddComponent<Recorder>();
    Ref<GameObject> ref(inLevel);
    // Created without naming a scene, so it does not belong to Level1 and must survive the
    // unloading.
    GameObject::Create("Manager");
    EXPECT_EQ(GameObject::Find("Door"), inLevel);
    g_calls.clear();

    EXPECT_TRUE(SceneManager::UnloadScene("Level1"));
    EXPECT_EQ(GameObject::Find("Door"), nullptr);
    EXPECT_TRUE(ref);
    Frames(1);
    EXPECT_FALSE(ref);
    // No Start or Update line: the scene is unloaded before the door's first frame, and the frame
    // that destroys it does not run them any more.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Door.OnDisable", "Door.OnDestroy"}));
    EXPECT_NE(GameObject::Find("Manager"), nullptr);
    // The scene is already gone, so a second request reports false instead of unloading anything.
    EXPECT_FALSE(SceneManager::UnloadScene("Level1"));
    Log::Capture cap;
    EXPECT_FALSE(SceneManager::UnloadScene(SceneManager::BootScene()->name()));
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "boot scene"));
}

// The tag lookups answer what a walk of every active object of the loaded scenes, scene by scene and depth
// first, would find, however the tags, the hierarchy, the activity and the scenes change.
TEST_F(ObjectsTest, TagLookupsFollowTheWalkOrderThroughEveryChange) {
    // The yardstick for the lookups: it filters the full object list by activity and tag on each
    // call and remembers nothing.
    auto walk = [](std::string_view tag) {
        std::vector<GameObject*> out;
        for (GameObject* go : GameObject::AllObjects())
            if (go->activeInHierarchy() && go->CompareTag(tag)) out.push_back(go);
        return out;
    };
    GameObject* first = GameObject::Create("first");
    GameObject* second = GameObject::Create("second");
    GameObject* child = GameObject::Create("child");
    GameObject* grandchild = GameObject::Create("grandchild");
    child->transform()->SetParent(first->transform());
    grandchild->transform()->SetParent(child->transform());
    Scene* level = SceneManager::CreateScene("Level");
    GameObject* inLevel = GameObject::Create("inLevel", level);
    // Tagged against the walk order: an index in tagging order would answer wrong.
    for (GameObject* go : {inLevel, second, grandchild, child}) go->tag = "Enemy";
    // Pins the yardstick itself before it is used: child and grandchild under the first root, then
    // the second root, then the other scene. Without this a wrong walk and an equally wrong lookup
    // could agree.
    ASSERT_EQ(walk("Enemy"), (std::vector<GameObject*>{child, grandchild, second, inLevel}));

    // One change and the object that must then be the first active "Enemy"; null means that none
    // is left.
    struct Step {
        const char* what;
        std::function<void()> change;
        GameObject* expectedFirst;
    };
    // Each step starts from the state the one before it left behind, so a step cannot be moved or
    // dropped alone. For example, hiding child also hides grandchild, which makes second the
    // first; moving second under the hidden child leaves inLevel; showing child again brings
    // grandchild back to the front.
    const std::vector<Step> steps = {
        {"as made", [] {}, child},
        {"retagged", [&] { child->tag = "Friend"; }, grandchild},
        {"copied tag", [&] { first->tag = second->tag; }, first},
        {"untagged", [&] { first->tag = "Untagged"; }, grandchild},
        {"parent hidden", [&] { child->SetActive(false); }, second},
        {"moved under a hidden parent", [&] { second->transform()->SetParent(child->transform()); }, inLevel},
        {"parent shown", [&] { child->SetActive(true); }, grandchild},
        {"moved first among siblings", [&] { second->transform()->SetAsFirstSibling(); }, second},
        {"moved to a root again", [&] { second->transform()->SetParent(nullptr); }, grandchild},
        {"destroyed at once", [&] { DestroyImmediate(grandchild); }, second},
        {"its scene unloaded", [&] { SceneManager::UnloadScene("Level"); }, second},
        {"hidden itself", [&] { second->SetActive(false); }, nullptr},
    };
    for (const Step& s : steps) {
        s.change();
        // "Nobody" is never given to an object and covers the empty answer: an empty list from one
        // lookup and null from the other.
        for (const char* tag : {"Enemy", "Friend", "Nobody"}) {
            const std::vector<GameObject*> all = walk(tag);
            EXPECT_EQ(GameObject::FindGameObjectsWithTag(tag), all) << s.what << ", " << tag;
            EXPECT_EQ(GameObject::FindWithTag(tag), all.empty() ? nullptr : all.front())
                << s.what << ", " << tag;
        }
        // Written out by hand and independent of the walk, so a step that failed to change
        // anything would be noticed even though walk and lookup still agree.
        EXPECT_EQ(GameObject::FindWithTag("Enemy"), s.expectedFirst) << s.what;
    }
    EXPECT_EQ(GameObject::FindWithTag("Friend"), child);
    EXPECT_EQ(child->tag, "Friend");
}

TEST_F(ObjectsTest, TagsAndLayersByNameAndNumber) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    GameObject* off = GameObject::Create("off");
    a->tag = b->tag = off->tag = "Enemy";
    off->SetActive(false);
    EXPECT_EQ(GameObject::FindWithTag("Enemy"), a);
    EXPECT_EQ(GameObject::FindGameObjectsWithTag("Enemy"), (std::vector<GameObject*>{a, b}));
    EXPECT_TRUE(a->CompareTag("Enemy"));
    EXPECT_EQ(GameObject::FindWithTag("Player"), nullptr);

    struct Case {
        int layer;
        const char* name;
    };
    ASSERT_TRUE(Layers::Set(9, "Gate"));
    for (Case c : {Case{0, "Default"}, Case{5, "UI"}, Case{9, "Gate"}}) {
        EXPECT_EQ(Layers::NameToLayer(c.name), c.layer);
        EXPECT_EQ(Layers::LayerToName(c.layer), c.name);
    }
    EXPECT_EQ(Layers::NameToLayer("Nowhere"), -1);
    // Layers are bits of a 32-bit mask, numbered 0 to 31, so 32 is the first number past the end
    // and has no name.
    EXPECT_EQ(Layers::LayerToName(32), "");
    EXPECT_FALSE(Layers::Set(-1, "x"));
    // A name that is not known adds no bit: bits 0 and 9 give 1 + 512 = 513.
    EXPECT_EQ(Layers::GetMask({"Default", "Gate", "Nowhere"}), (1u << 0) | (1u << 9));
    // The layer table is reached through static calls and belongs to no object of this test, so
    // the added name is taken out again here and the removal is checked.
    Layers::ResetToBuiltIn();
    EXPECT_EQ(Layers::NameToLayer("Gate"), -1);
}

// Per-frame callbacks declared at different depths and in different ways: each must be called.
class Noting : public MonoBehaviour {
protected:
    void Note(const char* what) { g_calls.push_back(gameObject()->name + "." + what); }
};
class UpdatesAbove : public Noting {
public:
    void Update() override { Note("Update"); }
};
// Declares no callback of its own. Looking just at what this class itself declares would miss the
// Update it inherits.
class InheritsTheUpdate : public UpdatesAbove {};
// The overrides are private here, but a virtual call through the base class still reaches them.
// Naming them from outside, as in &OwnPrivately::LateUpdate, would not compile.
class OwnPrivately : public Noting {
    void FixedUpdate() override { Note("FixedUpdate"); }
    void LateUpdate() override { Note("LateUpdate"); }
};
class OverloadsTheUpdate : public Noting {
public:
    void Update() override { Note("Update"); }
    // Never called; its presence makes a plain &OverloadsTheUpdate::Update ambiguous, so finding
    // out whether the type has an Update must cope with two functions of that name.
    void Update(int) {}
};
class NamedInTheRegistry : public Noting {
public:
    void LateUpdate() override { Note("LateUpdate"); }
};

TEST_F(ObjectsTest, EveryDeclaredFrameCallbackIsCalledHoweverTheTypeDeclaresIt) {
    ComponentRegistry::Instance().Register<NamedInTheRegistry>("NamedInTheRegistry");
    // The function pointer hides the component's type from the loop. The expected names are a set
    // because a callback may come several times in three frames, and just whether it came is
    // compared.
    struct Case {
        const char* name;
        Component* (*add)(GameObject*);
        std::set<std::string> expected;
    };
    const Case cases[] = {
        {"above",
         [](GameObject* g) -> Component* { return g->AddComponent<InheritsTheUpdate>(); },
         {"Update"}},
        {"private",
         [](GameObject* g) -> Component* { return g->AddComponent<OwnPrivately>(); },
         {"FixedUpdate", "LateUpdate"}},
        {"overload",
         [](GameObject* g) -> Component* { return g->AddComponent<OverloadsTheUpdate>(); },
         {"Update"}},
        {"registry",
         [](GameObject* g) {
             // Goes by name through the registry, so the component's type is not known at the
             // place where it is attached, unlike with AddComponent<T>.
             return g->AddComponentInstance(ComponentRegistry::Instance().Create("NamedInTheRegistry"));
         },
         {"LateUpdate"}},
        {"none", [](GameObject* g) -> Component* { return g->AddComponent<Noting>(); }, {}},
    };
    for (const Case& c : cases) {
        GameObject* go = GameObject::Create(c.name);
        ASSERT_NE(c.add(go), nullptr) << c.name;
        g_calls.clear();
        Frames(3);  // at least one fixed step
        std::set<std::string> seen;
        // Keeps what follows the first dot, so "above.Update" becomes "Update". The names of the
        // cases must therefore contain no dot.
        for (const std::string& line : g_calls) seen.insert(line.substr(line.find('.') + 1));
        EXPECT_EQ(seen, c.expected) << c.name;
        // Removed before the next case, or this object would go on writing to the list and its
        // callbacks would be counted for the next type.
        DestroyImmediate(go);
    }
}

class Thrower : public MonoBehaviour {
public:
    void Update() override { throw std::runtime_error("boom"); }
};

TEST_F(ObjectsTest, AnExceptionInACallbackIsLoggedAndTheFrameGoesOn) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error, "Update of Thrower on");
    // Added ahead of the recorder, so the exception comes before good's Update in the same frame;
    // the lines expected below show that the loop carried on past it.
    GameObject::Create("bad")->AddComponent<Thrower>();
    GameObject::Create("good")->AddComponent<Recorder>();
    g_calls.clear();
    Log::Capture cap;
    Frames(1);
    // The message names the callback, the component type, the object's path from its root and the
    // exception's own text, so the source of a failure can be found from the log alone.
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "Update of Thrower on /bad failed: boom"));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"good.Start", "good.Update"}));
}

}  // namespace
