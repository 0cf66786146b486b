/*
 * Exercises access to members by their name in two ways. The first goes through a type description
 * registered by hand, whose getters and setters pass the object and its values as std::any; the
 * second goes through an engine component that offers its fields in Visit. Both cover reading,
 * writing, and a name or value that does not fit.
 */
#include <gtest/gtest.h>

#include <map>

#include "app/ReflectionHelper.h"
#include "engine/core/Engine.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"

using namespace Tamble;

namespace {

// A table manager as the developer panel sees it: one instance and its rows by key.
struct FakeTableManager {
    std::map<int, std::string> rows{{1, "sword"}, {2, "staff"}};
    int lastSetKey = 0;
};
// The Instance getter hands out this object's address, so a write made by name can be checked
// directly here.
FakeTableManager g_manager;

void RegisterFake() {
    ReflectedType t{"ItemTableManager", {}, {}};
    ReflectedMember instance;
    instance.name = "Instance";
    instance.kind = ReflectedMember::Kind::Property;
    instance.isStatic = true;
    instance.type = "ItemTableManager";
    instance.get = [](const std::any&) { return std::any(&g_manager); };
    ReflectedMember rows;
    rows.name = "GetEnumerator";
    rows.kind = ReflectedMember::Kind::Operation;
    rows.type = "IEnumerator";
    // The any holds a copy of the map, so a caller can read the rows but cannot change the manager
    // through them. The cast needs exactly the pointer type that Instance returned.
    rows.get = [](const std::any& self) { return std::any(std::any_cast<FakeTableManager*>(self)->rows); };
    ReflectedMember key;
    key.name = "lastSetKey";
    key.kind = ReflectedMember::Kind::Field;
    key.type = "Int32";
    key.attributes = {"ProtoMember"};
    key.get = [](const std::any& self) {
        return std::any(std::any_cast<FakeTableManager*>(self)->lastSetKey);
    };
    // The new value is the first element of the list, so the list must not be empty, and it must
    // hold exactly an int, as std::any(5) does.
    key.set = [](const std::any& self, const std::vector<std::any>& v) {
        std::any_cast<FakeTableManager*>(self)->lastSetKey = std::any_cast<int>(v.front());
    };
    // The members are copied into the type here, so they have to be complete by this point.
    t.members = {instance, rows, key};
    ReflectionHelper::RegisterType(t);
}

TEST(ReflectionHelperTest, TheDeveloperPanelReachesAManagerItsInstanceAndItsRowsByName) {
    RegisterFake();
    std::any inst = ReflectionHelper::GetStaticMemberValue("Item" + std::string("TableManager"), "Instance");
    ASSERT_TRUE(inst.has_value());
    ReflectedObject obj{"ItemTableManager", inst};
    auto rows = std::any_cast<std::map<int, std::string>>(
        ReflectionHelper::GetNonStaticMemberValue(&obj, "GetEnumerator"));
    EXPECT_EQ(rows.at(2), "staff");

    std::vector<std::any> values{std::any(5)};
    ReflectionHelper::SetNonStaticMemberValue(&obj, "lastSetKey", &values);
    EXPECT_EQ(g_manager.lastSetKey, 5);
    ReflectionHelper::SetNonStaticMemberValue(&obj, "lastSetKey", nullptr);  // no value: unchanged
    EXPECT_EQ(g_manager.lastSetKey, 5);

    EXPECT_FALSE(ReflectionHelper::GetStaticMemberValue("ItemTableManager", "Nope").has_value());
    EXPECT_FALSE(ReflectionHelper::GetStaticMemberValue("NoTableManager", "Instance").has_value());
    ReflectionHelper::SetStaticMemberValue("ItemTableManager", "Nope", &values);  // changes nothing

    const ReflectedType* t = ReflectionHelper::FindType("ItemTableManager");
    // An operation has no parameter type even though its own type is set to IEnumerator, while a
    // field answers with its type.
    EXPECT_EQ(ReflectionHelper::GetParamaterType(ReflectionHelper::FindMember(t, "GetEnumerator")),
              std::nullopt);
    EXPECT_EQ(ReflectionHelper::GetParamaterType(ReflectionHelper::FindMember(t, "lastSetKey")), "Int32");
    EXPECT_TRUE(ReflectionHelper::HasAttribute(ReflectionHelper::FindMember(t, "lastSetKey"), "ProtoMember"));
    EXPECT_FALSE(ReflectionHelper::HasAttribute(ReflectionHelper::FindMember(t, "Instance"), "ProtoMember"));
    EXPECT_EQ(ReflectionHelper::GetMemberType(nullptr), std::nullopt);
}

class Tunable : public engine::MonoBehaviour {
public:
    float speed = 2.f;
    std::string label = "x";
    // The names passed here are the ones the test looks the fields up by; a name not visited, such
    // as "missing", gives an empty any.
    void Visit(engine::FieldVisitor& v) override {
        v.Visit("speed", speed);
        v.Visit("label", label);
    }
};

TEST(ReflectionHelperTest, ComponentFieldsAreReadAndWrittenThroughTheirVisitor) {
    engine::Engine::Instance().Reset();
    auto* t = engine::GameObject::Create("t")->AddComponent<Tunable>();
    EXPECT_FLOAT_EQ(std::any_cast<float>(ReflectionHelper::GetNonStaticMemberValue(t, "speed")), 2.f);
    EXPECT_FALSE(ReflectionHelper::GetNonStaticMemberValue(t, "missing").has_value());
    // The second list holds a string for a float field: that write is refused with false and speed
    // stays at 4.5.
    std::vector<std::any> ok{std::any(4.5f)}, wrongType{std::any(std::string("fast"))};
    EXPECT_TRUE(ReflectionHelper::SetNonStaticMemberValue(t, "speed", &ok));
    EXPECT_FLOAT_EQ(t->speed, 4.5f);
    EXPECT_FALSE(ReflectionHelper::SetNonStaticMemberValue(t, "speed", &wrongType));
    EXPECT_FLOAT_EQ(t->speed, 4.5f);
    engine::Engine::Instance().Reset();
}

}  // namespace
