/*
 * Checks the helpers that connect the framework with the engine: time scale, copies of templates,
 * object lookup, effects and colours, as well as number, text and angle functions. The BridgeTest
 * cases build a small tree of objects, call one helper and look at the tree afterwards. They share
 * the engine and its global time values, so the fixture puts both back before and after a test.
 * The UtilitiesTest cases need no scene and run without the fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "framework/core/MathUtil.h"
#include "framework/core/SceneObjectExtension.h"
#include "framework/core/SingleExtensions.h"
#include "framework/core/TimeManagerBase.h"
#include "framework/core/UIUtil.h"
#include "framework/core/Util.h"
#include "tests/support/LogRule.h"

using namespace engine;
using namespace framework;

namespace {

class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Instance().Reset();
        Time::SetTimeScale(1.f);
        Time::SetFixedDeltaTime(0.02f);
    }
    void TearDown() override {
        // Repeats the setup so that tests of other suites in the same program do not inherit a
        // changed time scale or fixed step.
        Engine::Instance().Reset();
        Time::SetTimeScale(1.f);
        Time::SetFixedDeltaTime(0.02f);
    }
};

TEST_F(BridgeTest, WithoutAManagerTheTimeScaleAndFixedStepChangeAtOnce) {
    TimeManagerBase::SetTimeScale(0.5f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
    // The fixed step shrinks with the scale, 0.02 * 0.5 = 0.01, so slow motion still gets the same
    // number of physics steps per real second.
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.01f);

    // Only notes the value and does not pass it on to the engine. The scale staying at 0.5 below
    // therefore shows that an installed manager replaces the direct change.
    struct Recording : ITimeManager {
        float last = -1;
        void SetTimeScale(float s) override { last = s; }
    } manager;
    TimeManagerBase::SetManager(&manager);
    TimeManagerBase::SetTimeScale(0.25f);
    EXPECT_FLOAT_EQ(manager.last, 0.25f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f) << "the installed manager decides";
}

Template Weapon(bool withBone) {
    // Starts as an explicit array, because a default json value is null and the sword without a
    // bone would then have null children.
    nlohmann::json children = nlohmann::json::array();
    if (withBone) children.push_back({{"name", "wuqi_you"}});
    return Template(nlohmann::json{{"name", "Sword"}, {"children", children}});
}

TEST_F(BridgeTest, BindToAllWithPrefixPutsOneCopyOnEveryMatchingBone) {
    GameObject* hero = GameObject::Create("Hero");
    GameObject* left = GameObject::Create("wuqi_youshou_1");
    GameObject* right = GameObject::Create("wuqi_youshou_2");
    GameObject* other = GameObject::Create("head");
    left->transform()->SetParent(hero->transform());
    // Sits below "head", which does not match the prefix itself, so the search has to go on
    // through bones that do not match.
    right->transform()->SetParent(other->transform());
    other->transform()->SetParent(hero->transform());
    right->SetActive(false);  // inactive bones count too
    Template sword = Weapon(true);
    // The second argument names the bone inside the copy, the last the prefix of the bones in the
    // hero's tree that receive one.
    auto copies = Util::BindToAllWithPrefix(&sword, "wuqi_you", hero->transform(), "wuqi_youshou");
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0]->transform()->parent(), left->transform());
    EXPECT_EQ(copies[1]->transform()->parent(), right->transform());
    // The copy sits exactly on its bone, with no offset of its own.
    EXPECT_EQ(copies[0]->transform()->localPosition(), glm::vec3(0.f));

    // A copy without the source bone ends the walk; that copy stays unparented and unlisted.
    Template broken = Weapon(false);
    // Two bones match, but the first copy already lacks the source bone, so no second copy is made
    // and the result is empty.
    auto none = Util::BindToAllWithPrefix(&broken, "wuqi_you", hero->transform(), "wuqi_youshou");
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(SceneManager::BootScene()->rootObjects().back()->name, "Sword(Clone)");
}

TEST_F(BridgeTest, CloneGoCopiesUnderTheParentWithNameAndActivity) {
    // Stands in for the runtime bridge and records the name an object has at the moment it is
    // handed over for its shader refresh.
    struct Bridge : IUtilForRuntime {
        std::vector<std::string> refreshed;
        void RefreshShaderForEditor(GameObject* go) override { refreshed.push_back(go->name); }
        bool IsNowWebGLEditor() override { return false; }
        void Log(const std::string&) override {}
    } bridge;
    Util::util = &bridge;
    GameObject* parent = GameObject::Create("List");
    // The extra pair of braces makes the children an array holding one object; with one pair less
    // they would be the object itself.
    Template row(nlohmann::json{{"name", "Row"}, {"children", {{{"name", "Icon"}}}}});
    Util::CloneGoData data;
    data.templ = &row;
    data.parant = parent->transform();
    data.active = false;
    GameObject* copy = Util::CloneGo(data);
    ASSERT_NE(copy, nullptr);
    // Without a name in the data the copy keeps the one it gets from cloning, with "(Clone)" at
    // its end.
    EXPECT_EQ(copy->name, "Row(Clone)");
    EXPECT_EQ(copy->transform()->parent(), parent->transform());
    EXPECT_FALSE(copy->activeSelf());
    data.name = "Row2";
    data.active = true;
    // The data is reused, so the template is cleared to leave the live object as the one source.
    data.templ = nullptr;
    data.original = copy;  // a live object works as the source too
    GameObject* second = Util::CloneGo(data);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->name, "Row2");
    // The source is inactive at this point. The copy is active because the data says so; it does
    // not take over the state of its source.
    EXPECT_TRUE(second->activeSelf());
    EXPECT_NE(second->transform()->Find("Icon"), nullptr);
    // The second entry is "Row2" and not a "(Clone)" name, so the refresh runs after the copy has
    // been renamed.
    EXPECT_EQ(bridge.refreshed, (std::vector<std::string>{"Row(Clone)", "Row2"}));
    Util::DestroyAllChildren(parent, true);
    // No frame has run since the call: with true the children go at once and not at the end of the
    // frame.
    EXPECT_EQ(parent->transform()->childCount(), 0);
    // The pointer is global while the bridge is a local of this test, so it has to be taken out
    // before the bridge ends.
    Util::util = nullptr;
    Util::RefreshShaderForEditor(parent);  // no bridge: nothing happens
    EXPECT_FALSE(Util::IsNowWebGLEditor());
}

TEST_F(BridgeTest, FindHonoursTheRootAndInactiveFlags) {
    GameObject* root = GameObject::Create("Slot");
    GameObject* child = GameObject::Create("Slot");
    GameObject* hidden = GameObject::Create("Icon");
    child->transform()->SetParent(root->transform());
    hidden->transform()->SetParent(root->transform());
    hidden->SetActive(false);
    struct Case {
        const char* name;
        bool inactive, includeRoot;
        GameObject* expected;
    };
    // Root and child share the name "Slot", so the root flag alone decides which one is returned.
    // "Icon" is inactive and comes back only when inactive objects are asked for; an unknown name
    // gives null.
    for (Case c : {Case{"Slot", false, true, root}, Case{"Slot", false, false, child},
                   Case{"Icon", false, false, nullptr}, Case{"Icon", true, false, hidden},
                   Case{"None", true, true, nullptr}})
        EXPECT_EQ(Util::Find(root, c.name, c.inactive, c.includeRoot), c.expected) << c.name;
    EXPECT_EQ(Util::Find(static_cast<GameObject*>(nullptr), "Slot", true, true), nullptr);
    // With false the search starts above the object. Each object has a Transform, so otherwise the
    // child would find its own.
    EXPECT_EQ(Util::FindInParents<Transform>(child, false), root->transform());
    EXPECT_EQ(Util::Find<Transform>(root, "Slot", true, false), child->transform())
        << "root excluded even if named";
}

TEST_F(BridgeTest, StopFXAndSetColorReachEveryRendererBelowTheObject) {
    GameObject* fx = GameObject::Create("FX");
    GameObject* spark = GameObject::Create("Spark");
    spark->transform()->SetParent(fx->transform());
    spark->SetActive(false);  // inactive parts are reached too
    auto* ps = spark->AddComponent<ParticleSystem>();
    auto* mesh = fx->AddComponent<MeshRenderer>();
    ps->Play();
    ps->Emit(5);
    Util::StopFX(fx, ParticleSystemStopBehavior::StopEmitting);
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_EQ(ps->particleCount(), 5) << "live particles finish";
    // Starts it again so that the second stop meets a playing system. No frame runs in this test,
    // so the particle count changes through the stop mode and not through age.
    ps->Play();
    Util::StopFX(fx, ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(ps->particleCount(), 0);
    Util::SetColor(fx, Color::red());
    EXPECT_EQ(mesh->color(), Color::red());
    EXPECT_EQ(ps->color(), Color::red());
    // A null object is accepted and ignored.
    Util::StopFX(nullptr, ParticleSystemStopBehavior::StopEmitting);
}

TEST(UtilitiesTest, NormalizeRemapAndTheirRefusal) {
    EXPECT_FLOAT_EQ(SingleExtensions::Normalize(5, 0, 10), 0.5f);
    // 5 lies halfway between 0 and 10, and halfway between 100 and 200 is 150.
    EXPECT_FLOAT_EQ(SingleExtensions::Remap(5, 0, 10, 100, 200), 150.f);
    try {
        // Equal bounds would mean dividing by max - min = 0, so they are refused with an exception
        // before that.
        SingleExtensions::Normalize(1, 2, 2);
        FAIL() << "min == max must be refused";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "The min and max cannot be the same value.");
    }
    EXPECT_THROW(SingleExtensions::Remap(1, 3, 3, 0, 1), std::out_of_range);
    int a = 1, b = 2;
    SingleExtensions::Swap(a, b);
    EXPECT_EQ(a * 10 + b, 21);
}

TEST(UtilitiesTest, TextToArrayAndBack) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected1(
        engine::LogLevel::Error,
        "StringToTArray error Input string was not in a correct format. : cant not change x to System.Int");
    // The two spaces before "to" are right: the piece that failed is empty and is printed between
    // them.
    const testsupport::ExpectLog expected2(
        engine::LogLevel::Error,
        "StringToTArray error Input string was not in a correct format. : cant not change  to System.Int");
    Log::Capture cap;
    // A piece that does not convert is logged and left out, and the pieces after it are still
    // read.
    EXPECT_EQ(UIUtil::String2TArray<int>("3,x,5", ','), (std::vector<int>{3, 5}));
    // Must stop the test on failure, because the next check reads the first captured line.
    ASSERT_EQ(cap.Count(LogLevel::Error), 1);
    EXPECT_NE(cap.lines()[0].text.find("cant not change x to System.Int32"), std::string::npos)
        << cap.lines()[0].text;
    EXPECT_TRUE(UIUtil::String2TArray<int>("", ',').empty());
    EXPECT_EQ(UIUtil::String2TArray<int>("1,,2", ',').size(), 2u) << "an empty piece fails to convert";
    // Text needs no conversion, so here the empty piece is kept as an element.
    EXPECT_EQ(UIUtil::String2TArray<std::string>("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(UIUtil::TArray2String(std::vector<int>{1, 2, 3}, ';'), "1;2;3");
    EXPECT_EQ(UIUtil::TArray2String(std::vector<int>{}, ';'), "");
    EXPECT_EQ(UIUtil::TArray2String(std::vector<float>{0.5f, 2.f}, ','), "0.5,2");
}

TEST(UtilitiesTest, AngleTablesIndexAndMath) {
    struct Case {
        float degrees;
        int index;
    };
    // The table has 10 entries per degree, with 0 degrees at 3600: 90 gives 3600 + 900 = 4500 and
    // -90 gives 2700. Full turns drop out, so 360 lands on 3600 again and -450 on the entry of
    // -90.
    for (Case c : {Case{0, 3600}, Case{90, 4500}, Case{-90, 2700}, Case{359.9f, 7199}, Case{360, 3600},
                   Case{-450, 2700}})
        EXPECT_EQ(AngleTables::Index(c.degrees / 57.29578f), c.index) << c.degrees;
    auto& t = AngleTables::Instance();
    EXPECT_NEAR(t.SampleA(MathUtil::DegToRad(90)), 1.f, 1e-3);
    EXPECT_NEAR(t.SampleB(MathUtil::DegToRad(180)), -1.f, 1e-3);
    EXPECT_FLOAT_EQ(MathUtil::DegToRad(180), 180.f * 6.283185f / 360.f);
    t.Reseed(5);
    float r = t.RandomAt(-7);
    // A negative index reads the same entry as its positive counterpart.
    EXPECT_EQ(r, t.RandomAt(7));
    // The smallest int has no positive counterpart, as negating it overflows. It is enough that
    // the call returns the same value twice.
    EXPECT_EQ(t.RandomAt(INT32_MIN), t.RandomAt(INT32_MIN));
    t.Reseed(5);
    EXPECT_EQ(t.RandomAt(7), r) << "a reseed refills the same way";
}

TEST_F(BridgeTest, SetPositionReplacesOnlyTheGivenCoordinates) {
    GameObject* go = GameObject::Create("p");
    go->transform()->SetPosition({1, 2, 3});
    // An empty optional keeps the coordinate as it is, so only y changes.
    SceneObjectExtension::SetPosition(go->transform(), std::nullopt, 5.f, std::nullopt);
    EXPECT_EQ(go->transform()->position(), glm::vec3(1, 5, 3));
    EXPECT_THROW(SceneObjectExtension::SetPosition(nullptr, 1.f, 1.f, 1.f), std::invalid_argument);
    // The point lies beyond the second end, x = 5 against 2. The distance is taken to the endless
    // line and is 3; to the segment it would be about 4.24.
    EXPECT_NEAR(Util::DistancePoint2Line({0, 0, 0}, {2, 0, 0}, {5, 3, 0}), 3.f, 1e-6);
}

}  // namespace
