// Damage numbers from the shipped layout: the limiter, the row cache and its trim, the flourish.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/anim/AnimationSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Paths.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/tween/DOTween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "monsters/DamageNumbers.h"
#include "tests/ui/UiGameSupport.h"
#include "ui/HurtNum.h"

using namespace Tamble;
using uigame::UiGameFixture;

namespace {

// Each row sets the limiter's static state by hand and makes one call. With 15 numbers alive a
// repeat passes. From 16 on, a repeated value is refused when it comes soon after the last one and
// close to it. At 24 it is refused even 5 s later and far away, while a different value still
// passes.
TEST(HurtNumMonitor, LimiterRules) {
    struct Case {
        const char* what;
        int live;          // numbers alive before the call
        int lastValue;     // last accepted value
        float sinceLast;   // seconds since the last accepted one
        glm::vec2 lastYZ;  // its anchor's y and z
        glm::vec3 p;
        int v;
        bool accepted;
        glm::vec3 placed;
    };
    const Case cases[] = {
        {"few live, same value, same place", 15, 7, 0.05f, {1, 1}, {0, 1, 1.2f}, 7, true, {0, 1, 1.2f}},
        {"16 live, same value close by", 16, 7, 0.05f, {1, 1}, {0, 1, 1.2f}, 7, false, {}},
        {"16 live, same value later", 16, 7, 0.2f, {1, 1}, {0, 1, 1.2f}, 7, true, {0, 1, 1.2f}},
        {"16 live, same value far off", 16, 7, 0.05f, {1, 1}, {0, 1, 2.f}, 7, true, {0, 1, 2.f}},
        {"23 live, other value close by", 23, 7, 0.05f, {1, 1}, {0, 1, 1.2f}, 8, true, {0, 1, 1.2f}},
        {"24 live, same value anywhere", 24, 7, 5.f, {1, 1}, {0, 9, 9}, 7, false, {}},
        {"24 live, other value", 24, 7, 5.f, {1, 1}, {0, 9, 9}, 8, true, {0, 9, 9}},
        {"same instant, cnt 1: fanned by -0.12", 1, 3, 0.f, {1, 1}, {5, 1, 1}, 4, true, {5, 0.88f, 0.88f}},
        {"same instant, cnt 2: stays", 2, 3, 0.f, {1, 1}, {5, 1, 1}, 4, true, {5, 1, 1}},
        {"same instant, cnt 4: +0.24", 4, 3, 0.f, {1, 1}, {5, 1, 1}, 4, true, {5, 1.24f, 1.24f}},
    };
    for (const Case& c : cases) {
        CHurtNumMonitor::Reset();
        CHurtNumMonitor::cnt = c.live;
        CHurtNumMonitor::value = c.lastValue;
        CHurtNumMonitor::time = 10.f;
        // Only y and z of the last anchor are kept, stored as x and y of this vector. A difference
        // along the world's x axis therefore plays no part.
        CHurtNumMonitor::pos = c.lastYZ;
        // The call moves the position it is given, so it works on a copy and the table keeps the
        // original for the later comparison.
        glm::vec3 p = c.p;
        EXPECT_EQ(CHurtNumMonitor::TryAddHurtNum(10.f + c.sinceLast, p, c.v), c.accepted) << c.what;
        if (!c.accepted) {
            EXPECT_EQ(CHurtNumMonitor::cnt, c.live) << c.what;
            continue;
        }
        EXPECT_NEAR(p.x, c.placed.x, 1e-5f) << c.what;
        // Numbers of the same instant are spread along y and z together. The three cases fit (cnt
        // - 2) x 0.12: one alive gives -0.12, two give 0, four give +0.24.
        EXPECT_NEAR(p.y, c.placed.y, 1e-5f) << c.what;
        EXPECT_NEAR(p.z, c.placed.z, 1e-5f) << c.what;
        EXPECT_EQ(CHurtNumMonitor::cnt, c.live + 1) << c.what;
        EXPECT_EQ(CHurtNumMonitor::value, c.v) << c.what;
        // The last place is remembered before the fan-out.
        EXPECT_FLOAT_EQ(CHurtNumMonitor::pos.x, c.p.y) << c.what;
    }
    CHurtNumMonitor::cnt = 3;
    // Removing the last live numbers also clears the remembered value and time, so the next number
    // is not compared with an old one.
    CHurtNumMonitor::RmvHurtNum(3);
    EXPECT_EQ(CHurtNumMonitor::cnt, 0);
    EXPECT_EQ(CHurtNumMonitor::value, 0);
    EXPECT_EQ(CHurtNumMonitor::time, 0.f);
}

class HurtNumTest : public UiGameFixture {
protected:
    void SetUp() override {
        UiGameFixture::SetUp();
        // Numbers end through their panel animation, and the flourish moves by tweens. These hooks
        // let Frame() advance both.
        engine::AnimationSystem::InstallHook();
        engine::DOTween::InstallHook();
        CHurtNumMonitor::Reset();
        // The digit sprites are read by path from the built package.
        engine::Paths::SetPackageDir(std::string(TAMBLE_BINARY_DIR) + "/package");
        auto* cam = engine::GameObject::Create("Main Camera");
        // The numbers are placed through the main camera, which is found by this tag.
        cam->tag = "MainCamera";
        cam->transform()->SetPosition({0.f, 2.f, -6.f});
        cam->AddComponent<engine::Camera>();
        engine::GameObject* go = Load("HurtNum", nullptr);
        ASSERT_NE(go, nullptr);
        hn = go->GetComponent<HurtNum>();
        ASSERT_NE(hn, nullptr);
        target = engine::GameObject::Create("slime");
        target->transform()->SetPosition({1.f, 0.f, 2.f});
        Frame();
    }
    void TearDown() override {
        // The limiter's state is static and would otherwise reach into the next test.
        CHurtNumMonitor::Reset();
        UiGameFixture::TearDown();
    }
    // Clones are recognised by the start of their name, as rfind with position 0 matches only
    // there. Numbers already marked for destruction are left out, even while they still hang under
    // the window.
    std::vector<engine::GameObject*> LiveNumbers() const {
        std::vector<engine::GameObject*> out;
        for (engine::Transform* c : hn->windowGO->transform()->children())
            if (c->gameObject()->name.rfind("HurtNumTemplate", 0) == 0 && !c->gameObject()->IsDestroying())
                out.push_back(c->gameObject());
        return out;
    }
    static std::vector<engine::Image*> Digits(engine::GameObject* number) {
        std::vector<engine::Image*> out;
        // Passing false skips inactive children, so unused digit slots are not counted.
        for (auto* img : number->GetComponentsInChildren<engine::Image>(false))
            if (img->gameObject()->name.rfind("Num", 0) == 0) out.push_back(img);
        return out;
    }
    HurtNum* hn = nullptr;
    engine::GameObject* target = nullptr;
};

TEST_F(HurtNumTest, ANumberShowsItsDigitsOverTheHeadAndGoesAfterItsAnimation) {
    // The value 407 has a zero in the middle, which must keep its own digit. The sprites are
    // expected from the highest digit to the lowest.
    DamageNumbers::Get().ShowDamageNumber(target->transform(), 407, false, false,
                                          true);  // the records' way in
    EXPECT_TRUE(hn->IsVisible());
    auto numbers = LiveNumbers();
    ASSERT_EQ(numbers.size(), 1u);
    const auto digits = Digits(numbers[0]);
    ASSERT_EQ(digits.size(), 3u);
    EXPECT_EQ(digits[0]->sprite ? digits[0]->sprite->name : "", "UI/Num/4");
    EXPECT_EQ(digits[1]->sprite ? digits[1]->sprite->name : "", "UI/Num/0");
    EXPECT_EQ(digits[2]->sprite ? digits[2]->sprite->name : "", "UI/Num/7");
    EXPECT_EQ(engine::Color(digits[0]->color()).r, 1.f);
    Frame();
    // Over the head, seen through the main camera.
    const glm::vec3 sp = engine::Camera::main()->WorldToScreenPoint({1.f, 1.8f, 2.f});
    const glm::vec2 at = engine::RectTransform::Of(numbers[0])->anchoredPosition;
    const float sf = hn->GetComponent<engine::Canvas>()->scaleFactor();
    // Screen pixels become canvas units by moving the origin to the centre of the 1280 x 720
    // screen and dividing by the canvas scale.
    EXPECT_NEAR(at.x, (sp.x - 640.f) / sf, 0.01f);
    EXPECT_NEAR(at.y, (sp.y - 360.f) / sf, 0.01f);
    EXPECT_EQ(CHurtNumMonitor::cnt, 1);
    Frame(40);  // the panel animation is 0.9 s
    EXPECT_TRUE(LiveNumbers().empty());
    EXPECT_EQ(CHurtNumMonitor::cnt, 0);
    ASSERT_EQ(hn->CacheHMTableList.size(), 1u);
    // The row outlives its number: it stays in the cache, marked free, for the next hit of the
    // same value and kind.
    EXPECT_FALSE(hn->CacheHMTableList[0]->bInUse);
}

TEST_F(HurtNumTest, RowsOfTheSameValueAndKindAreReusedAndAged) {
    HurtNum::AddHurtNum(target->transform(), 12, false, false, true);
    HurtNum::AddHurtNum(target->transform(), 12, true, false, true);  // other kind: a new row
    // One second outlasts the 0.9 s animation, so both rows are free before the third hit looks
    // for one.
    Frame(40);
    ASSERT_EQ(hn->CacheHMTableList.size(), 2u);
    auto normal = hn->CacheHMTableList[0]->goHmTable;
    HurtNum::AddHurtNum(target->transform(), 12, false, false, true);
    EXPECT_EQ(hn->CacheHMTableList.size(), 2u);
    EXPECT_TRUE(hn->CacheHMTableList[0]->bInUse);
    // The same stored object shows that the row was reused and not rebuilt. A match also sets its
    // age back to 0.
    EXPECT_EQ(hn->CacheHMTableList[0]->goHmTable, normal);
    EXPECT_EQ(hn->CacheHMTableList[0]->iLruCnt, 0);
    EXPECT_EQ(hn->CacheHMTableList[1]->iLruCnt, 1);  // walked over at the third lookup
    // A value of 0 shows a number without digits; it still counts and is cached.
    HurtNum::AddHurtNum(target->transform(), 0, false, false, true);
    // The two numbers alive are the second 12 of the normal kind and the 0. The first two ended
    // during the 40 frames above.
    EXPECT_EQ(CHurtNumMonitor::cnt, 2);
    EXPECT_EQ(hn->CacheHMTableList.size(), 3u);
    EXPECT_TRUE(Digits(LiveNumbers().back()).empty());
}

TEST_F(HurtNumTest, AFullCacheDropsThirtyOneOfItsOldestFreeRows) {
    // Sixty different values, because the limiter would start refusing repeats long before the
    // cache is full.
    for (int v = 1; v <= 60; ++v)
        hn->AddHurtNumCommon({static_cast<float>(v), 0.f, 0.f}, v, false, false, true);
    Frame(40);
    ASSERT_EQ(hn->CacheHMTableList.size(), 60u);  // at most 60: no trim yet
    // The 61st row takes the cache over its limit, but the trim waits until a number is released,
    // so 61 rows are seen first.
    hn->AddHurtNumCommon({0.f, 5.f, 0.f}, 61, false, false, true);
    ASSERT_EQ(hn->CacheHMTableList.size(), 61u);
    // Row v was walked over 61 - v times; the release of 61 drops the 31 most walked free rows.
    Frame(40);
    ASSERT_EQ(hn->CacheHMTableList.size(), 30u);
    std::vector<int> values;
    for (const auto& r : hn->CacheHMTableList) values.push_back(r->iHurtValue);
    std::sort(values.begin(), values.end());
    // Row 31 was walked over 30 times and goes. Row 32, with 29, is the oldest that stays, which
    // leaves 32 to 61, or 30 rows.
    EXPECT_EQ(values.front(), 32);
    EXPECT_EQ(values.back(), 61);
}

TEST_F(HurtNumTest, RowsInUseSurviveATrim) {
    for (int v = 1; v <= 60; ++v)
        hn->AddHurtNumCommon({static_cast<float>(v), 0.f, 0.f}, v, false, false, true);
    Frame(40);
    // These 31 numbers are still showing when the cache stands at 60 + 31 = 91 rows, so only the
    // 60 old rows are free to be dropped.
    for (int v = 100; v <= 130; ++v)
        hn->AddHurtNumCommon({0.f, 0.f, static_cast<float>(v)}, v, false, false, true);
    ASSERT_EQ(hn->CacheHMTableList.size(), 91u);
    // The first of the 31 to end trims 31 free rows: all of them old ones, the rest being in use.
    Frame(40);
    // 91 - 31 = 60 rows: 29 old ones and the 31 new. The releases that follow trim nothing more,
    // since 60 is within the limit.
    EXPECT_EQ(hn->CacheHMTableList.size(), 60u);
    int kept = 0;
    for (const auto& r : hn->CacheHMTableList) kept += r->iHurtValue >= 100 ? 1 : 0;
    EXPECT_EQ(kept, 31);
}

TEST_F(HurtNumTest, ACriticalHitShakesItsFlourishThenFadesItOut) {
    HurtNum::AddHurtNum(target->transform(), 9, true, false, true);
    auto numbers = LiveNumbers();
    ASSERT_EQ(numbers.size(), 1u);
    // Critical hits take their digits from a sprite set of their own, marked by the b in the name.
    EXPECT_EQ(Digits(numbers[0])[0]->sprite->name, "UI/Num/b9");
    engine::GameObject* flourish = nullptr;
    // The flourish is a separate child of the window and not part of the number, so it is looked
    // up by its own name prefix.
    for (engine::Transform* c : hn->windowGO->transform()->children())
        if (c->gameObject()->name.rfind("critAniTemplate", 0) == 0) flourish = c->gameObject();
    ASSERT_NE(flourish, nullptr);
    // At the anchor moved 2 down the z axis.
    const glm::vec3 sp = engine::Camera::main()->WorldToScreenPoint({1.f, 1.8f, 0.f});
    const float sf = hn->GetComponent<engine::Canvas>()->scaleFactor();
    EXPECT_NEAR(engine::RectTransform::Of(flourish)->anchoredPosition.y, (sp.y - 360.f) / sf, 0.01f);
    Frame(20);  // 0.5 s: shaken, fading
    EXPECT_FALSE(flourish->IsDestroying());
    Frame(40);  // 1.5 s
    for (engine::Transform* c : hn->windowGO->transform()->children())
        EXPECT_NE(c->gameObject()->name.rfind("critAniTemplate", 0), 0u);
}

TEST_F(HurtNumTest, HeroDamageIsRedAndHealsAreGreen) {
    // The second flag marks damage to the hero, which tints the digits. The last flag, false in
    // the next call, marks a heal, which picks other sprites instead.
    hn->AddHurtNumCommon({0, 0, 0}, 5, false, true, true);
    hn->AddHurtNumCommon({3, 0, 0}, 6, false, false, false);
    auto numbers = LiveNumbers();
    ASSERT_EQ(numbers.size(), 2u);
    const engine::Image* red = Digits(numbers[0])[0];
    EXPECT_EQ(engine::Color(red->color()).g, 0.f);
    EXPECT_EQ(Digits(numbers[1])[0]->sprite->name, "UI/Num/g6");
}

TEST_F(HurtNumTest, NothingWithoutAMainCamera) {
    engine::Destroy(engine::GameObject::Find("Main Camera"));
    // Destroy takes effect with the frame, so the camera is really gone before the calls below.
    Frame();
    HurtNum::AddHurtNum(target->transform(), 3, false, false, true);
    HurtNum::AddHurtNum(nullptr, 3, false, false, true);
    EXPECT_TRUE(LiveNumbers().empty());
    // Neither call may raise the count: a number that is counted but never shown would have no
    // animation end to take it off again.
    EXPECT_EQ(CHurtNumMonitor::cnt, 0);
}

}  // namespace
