/*
 * Checks how the two singleton bases find or make their one instance. SingletonMono keeps it as a
 * component in the scene: Instance returns the cached one, or searches the objects, or adds a new
 * one, in an order that SingletonLookup goes through case by case. The plain Singleton makes an
 * ordinary object on first use. Scene objects and cached components are shared between tests, so
 * the fixture resets the engine around each SingletonMono test.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "framework/core/SingletonMono.h"
#include "tests/support/LogRule.h"

using namespace engine;
using framework::Singleton;
using framework::SingletonMono;

namespace {

class WindowMgr : public SingletonMono<WindowMgr> {
public:
    int awakes = 0;
    void Awake() override {
        // The base hook is what makes a newly made component the instance, so an override has to
        // call it.
        SingletonMono::Awake();
        ++awakes;
    }
};

class SingletonMonoTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Instance().Reset(); }
    void TearDown() override { Engine::Instance().Reset(); }
};

// Skips the creation hook, so that components placed by a test do not fill the cache themselves and
// Instance has to find them.
class Probe : public SingletonMono<Probe> {
public:
    void Awake() override {}
};

enum class Setup {
    Nothing,
    NamedWithoutComponent,
    // The component sits two levels below "Client", under a panel that is switched off.
    UnderInactiveClient,
    ClientWithoutComponent,
    NamedWithComponent
};

struct LookupCase {
    const char* name;
    Setup setup;
    bool expectNull;
    // Left empty where no instance is expected, as it is not read then.
    const char* expectedObject;  // the object that must hold the instance
    bool expectError;
};

class SingletonLookup : public SingletonMonoTest, public ::testing::WithParamInterface<LookupCase> {};

// Builds the scene for one case, asks for the instance and then asks again. A found instance must
// come back from the cache without a second component being added; a missing one must stay silent
// but be searched for anew.
TEST_P(SingletonLookup, FindsOrMakesTheInstanceInTheStatedOrder) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error,
                                          "SingletonMono<Probe>: object 'Probe' has no Probe",
                                          testsupport::ExpectLog::Need::Optional);
    const LookupCase& c = GetParam();
    Probe* placed = nullptr;
    switch (c.setup) {
        case Setup::Nothing:
            break;
        case Setup::NamedWithoutComponent:
            GameObject::Create("Probe");
            // This usable component must be passed over: the object named after the type is looked
            // at first, and since it has no component the answer is null.
            GameObject::Create("Client")->AddComponent<Probe>();  // the named object wins over "/Client"
            break;
        case Setup::UnderInactiveClient: {
            GameObject* client = GameObject::Create("Client");
            GameObject* panel = GameObject::Create("Panel");
            GameObject* win = GameObject::Create("Win");
            panel->transform()->SetParent(client->transform());
            win->transform()->SetParent(panel->transform());
            // Switching off the panel makes the window below it inactive too, so a search among
            // active objects alone would miss it and add a second component.
            panel->SetActive(false);
            placed = win->AddComponent<Probe>();
            break;
        }
        case Setup::ClientWithoutComponent:
            GameObject::Create("Client");
            break;
        case Setup::NamedWithComponent:
            GameObject::Create("Client");
            placed = GameObject::Create("Probe")->AddComponent<Probe>();
            break;
    }
    Log::Capture cap;
    Probe* got = Probe::Instance();
    EXPECT_EQ(got == nullptr, c.expectNull);
    EXPECT_EQ(cap.Contains(LogLevel::Error, "Probe"), c.expectError);
    if (got) {
        EXPECT_EQ(got->gameObject()->name, c.expectedObject);
        if (placed) {
            EXPECT_EQ(got, placed);
        }
        EXPECT_EQ(Probe::Instance(), got) << "cached";
        EXPECT_EQ(got->gameObject()->GetComponents<Probe>().size(), 1u) << "nothing added twice";
    } else {
        // Drops the error of the first access, so that the count below covers the repeated ones
        // alone.
        cap.Clear();
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_EQ(Probe::Instance(), nullptr) << "every later access searches again";
        EXPECT_EQ(cap.Count(LogLevel::Error), 0) << "the error is said once per type";
        // A new object placed later is still found.
        GameObject::Find("Probe")->AddComponent<Probe>();
        EXPECT_NE(Probe::Instance(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SingletonLookup,
    ::testing::Values(
        LookupCase{"NewObjectNamedAfterTheType", Setup::Nothing, false, "Probe", false},
        LookupCase{"NameWithoutComponentGivesNull", Setup::NamedWithoutComponent, true, "", true},
        LookupCase{"InactiveUnderClientIsFound", Setup::UnderInactiveClient, false, "Win", false},
        LookupCase{"AddedToClientItself", Setup::ClientWithoutComponent, false, "Client", false},
        LookupCase{"NamedObjectWithComponent", Setup::NamedWithComponent, false, "Probe", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SingletonMonoTest, TheMissingComponentErrorComesBackAfterAnEngineReset) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error,
                                          "SingletonMono<Probe>: object 'Probe' has no Probe");
    // Each round makes the object again and expects one error for three accesses. The second round
    // gets its error because the reset also clears the memory that it was already said.
    for (int round = 0; round < 2; ++round) {
        GameObject::Create("Probe");
        Log::Capture cap;
        for (int access = 0; access < 3; ++access) EXPECT_EQ(Probe::Instance(), nullptr);
        EXPECT_EQ(cap.Count(LogLevel::Error), 1) << "round " << round;
        Engine::Instance().Reset();
    }
}

TEST_F(SingletonMonoTest, ADestroyedInstanceIsFoundOrMadeAgain) {
    WindowMgr* first = WindowMgr::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->awakes, 1) << "adding the component ran its creation hook once";
    // The id is kept because the first component is gone after the frame, and a new one might even
    // get the same address.
    const int firstId = first->GetInstanceID();
    Destroy(first->gameObject());
    EXPECT_EQ(WindowMgr::Instance(), first) << "still cached until the end of the frame";
    // Destroy takes effect at the end of a frame, so one has to run before the instance is really
    // gone.
    Engine::Instance().RunFrame();
    WindowMgr* second = WindowMgr::Instance();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->GetInstanceID(), firstId);
    EXPECT_EQ(GameObject::AllObjects().size(), 1u) << "one fresh holder";

    // A component made after the old one went becomes the instance through its creation hook.
    DestroyImmediate(second->gameObject());
    GameObject* client = GameObject::Create("Client");
    GameObject* hidden = GameObject::Create("Hidden");
    hidden->transform()->SetParent(client->transform());
    hidden->SetActive(false);
    WindowMgr* placed = hidden->AddComponent<WindowMgr>();
    EXPECT_EQ(WindowMgr::Instance(), placed);
}

class Manager : public Singleton<Manager> {
    // The base constructs the object, so it needs access to the private constructor.
    friend class Singleton<Manager>;
    Manager() { ++made; }

public:
    static inline int made = 0;
};

TEST(SingletonTest, MadeOnceOnFirstUseThroughANonPublicConstructor) {
    // Holds only while nothing else in the program has used this type, because the instance, once
    // made, is kept and made stays at 1.
    EXPECT_EQ(Manager::made, 0);
    Manager& a = Manager::Instance();
    Manager& b = Manager::Instance();
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(Manager::made, 1);
}

}  // namespace
