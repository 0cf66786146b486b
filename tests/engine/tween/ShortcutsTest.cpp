#include "engine/tween/Shortcuts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

using namespace engine;

namespace {

// The engine's own renderers and materials take the colour, fade and property shortcuts.
static_assert(ColorTweenTarget<SpriteRenderer> && AlphaTweenTarget<MeshRenderer>);
static_assert(PropertyTweenTarget<Material> && PropertyTweenTarget<MaterialPropertyBlock>);

class TweenEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Instance().Reset();
        Time::SetTimeScale(1.f);
        go = GameObject::Create("Panel");
        tr = go->transform();
    }
    void TearDown() override {
        Engine::Instance().Reset();
        Time::SetTimeScale(1.f);
    }
    // Headless frames last 1/40 s of real time.
    static void Seconds(float s) {
        const int n = int(std::lround(s * 40.f));
        for (int i = 0; i < n; ++i) Engine::Instance().RunFrame();
    }
    GameObject* go = nullptr;
    Transform* tr = nullptr;
};

// Something with a colour, like an image, a text or a sprite renderer.
struct FakeGraphic {
    Color c = Color::white();
    Color color() const { return c; }
    void SetColor(const Color& v) { c = v; }
};
// Something with an alpha only, like a canvas group.
struct FakeGroup {
    float a = 1.f;
    float alpha() const { return a; }
    void SetAlpha(float v) { a = v; }
};
struct FakeText {
    std::string s;
    const std::string& text() const { return s; }
    void SetText(const std::string& v) { s = v; }
};
struct FakeMaterial {
    std::map<std::string, Color> colors;
    std::map<std::string, float> floats;
    Color GetColor(const std::string& p) const { return colors.count(p) ? colors.at(p) : Color::white(); }
    void SetColor(const std::string& p, const Color& c) { colors[p] = c; }
    float GetFloat(const std::string& p) const { return floats.count(p) ? floats.at(p) : 0.f; }
    void SetFloat(const std::string& p, float v) { floats[p] = v; }
};

TEST_F(TweenEngineTest, SequenceOnTransformsReachesItsValuesInScaledAndRealTime) {
    // The shape of a boss introduction: a slide in, a slow drift, a slide out with the bars.
    GameObject* bar = GameObject::Create("Bar");
    FakeGraphic barImage;
    auto build = [&] {
        auto s = DOTween::Sequence();
        s->Append(DOLocalMoveX(tr, 100.f, 0.2f)->SetEase(Ease::OutCubic).shared_from_this());
        s->Join(DOLocalMoveY(bar->transform(), 180.f, 0.2f)->SetEase(Ease::OutCubic).shared_from_this());
        s->Join(DOFade(&barImage, 1.f, 0.2f)->SetEase(Ease::Linear).shared_from_this());
        s->Append(DOLocalMoveX(tr, 75.f, 1.5f)->SetEase(Ease::Linear).shared_from_this());
        s->Append(DOLocalMoveX(tr, -790.f, 0.3f)->SetEase(Ease::InBack).shared_from_this());
        s->Join(DOFade(&barImage, 0.f, 0.3f)->SetEase(Ease::Linear).shared_from_this());
        return s;
    };
    barImage.c.a = 0.f;
    int done = 0;
    build()->OnComplete([&] { ++done; });

    Seconds(0.1f);
    EXPECT_NEAR(tr->localPosition().x, 87.5f, 1e-3f);  // out-cubic at half: 0.875
    EXPECT_NEAR(bar->transform()->localPosition().y, 157.5f, 1e-3f);
    EXPECT_NEAR(barImage.c.a, 0.5f, 1e-4f);
    Seconds(0.1f);
    EXPECT_NEAR(tr->localPosition().x, 100.f, 1e-3f);
    EXPECT_NEAR(barImage.c.a, 1.f, 1e-4f);
    // Slow motion stretches the drift: 0.75 s of real time is 0.375 s of game time.
    Time::SetTimeScale(0.5f);
    Seconds(0.75f);
    EXPECT_NEAR(tr->localPosition().x, 100.f - 25.f * 0.25f, 1e-3f);
    Time::SetTimeScale(1.f);
    Seconds(1.125f);
    EXPECT_NEAR(tr->localPosition().x, 75.f, 1e-3f);
    EXPECT_EQ(done, 0);
    Seconds(0.3f);
    EXPECT_NEAR(tr->localPosition().x, -790.f, 1e-3f);
    EXPECT_NEAR(barImage.c.a, 0.f, 1e-4f);
    EXPECT_EQ(done, 1);

    // The same timeline on real time ignores a stopped game clock.
    tr->SetLocalPosition({0, 0, 0});
    DOTween::defaultTimeScaleIndependent = true;
    build();
    Time::SetTimeScale(0.f);
    Seconds(0.2f);
    EXPECT_NEAR(tr->localPosition().x, 100.f, 1e-3f);
    Seconds(1.8f);
    EXPECT_NEAR(tr->localPosition().x, -790.f, 1e-3f);
}

TEST_F(TweenEngineTest, TweensOfADestroyedObjectStopSilently) {
    int callbacks = 0, sequenceDone = 0;
    auto t = DOMove(tr, {10, 0, 0}, 1.f);
    t->OnComplete([&] { ++callbacks; }).OnUpdate([&] { ++callbacks; }).OnKill([&] { ++callbacks; });
    // A sequence has no target of its own: it runs its timeline out, skipping the dead object's tween.
    auto s = DOTween::Sequence();
    s->Append(DOScale(tr, 2.f, 1.f));
    s->OnComplete([&] { ++sequenceDone; });
    Seconds(0.25f);
    const int before = callbacks;
    Destroy(go);  // goes at the end of this frame
    Seconds(1.5f);
    EXPECT_EQ(callbacks, before + 1);  // the update of the frame in which Destroy was called
    EXPECT_EQ(sequenceDone, 1);
    EXPECT_FALSE(t->IsActive());
    t->Complete();
    t->Kill(true);
    EXPECT_EQ(DOTween::TotalActiveTweens(), 0);
}

TEST_F(TweenEngineTest, KillByTargetWithAndWithoutCompletion) {
    DOLocalMove(tr, {4, 0, 0}, 1.f)->SetEase(Ease::Linear);
    DOScale(tr, 3.f, 1.f)->SetEase(Ease::Linear);
    Seconds(0.5f);
    EXPECT_TRUE(DOTween::IsTweening(tr));
    EXPECT_EQ(DOKill(tr, true), 2);
    EXPECT_FLOAT_EQ(tr->localPosition().x, 4.f);
    EXPECT_FLOAT_EQ(tr->localScale().y, 3.f);
    DOLocalMoveY(tr, 2.f, 1.f)->SetEase(Ease::Linear);
    Seconds(0.5f);
    EXPECT_EQ(DOKill(tr), 1);
    Seconds(1.f);
    EXPECT_NEAR(tr->localPosition().y, 1.f, 1e-4f);
    EXPECT_FALSE(DOTween::IsTweening(tr));
}

TEST_F(TweenEngineTest, PunchesSwingOutAndComeBack) {
    struct Case {
        int vibrato;
        float elasticity;
    };
    for (Case c : {Case{10, 1.f}, Case{15, 0.5f}, Case{10, 0.f}, Case{0, 1.f}}) {
        tr->SetLocalScale({1, 1, 1});
        const auto path = PunchPath({0.3f, 0.3f, 0.3f}, 0.6f, c.vibrato, c.elasticity);
        EXPECT_FLOAT_EQ(path.front().x, 0.3f);
        EXPECT_EQ(path.back(), glm::vec3(0.f));
        for (size_t i = 1; i + 1 < path.size(); ++i) {
            EXPECT_LE(std::fabs(path[i].x), 0.3f * c.elasticity + 1e-6f) << c.vibrato;
            EXPECT_LT(path[i].x * path[i - 1].x, 1e-9f);  // swings alternate sides
        }
        auto t = DOPunchScale(tr, {0.3f, 0.3f, 0.3f}, 0.6f, c.vibrato, c.elasticity);
        t->SetEase(Ease::Linear);
        Engine::Instance().RunFrame();
        EXPECT_GT(tr->localScale().x, 1.f);  // first leg goes out
        Seconds(0.6f);
        EXPECT_EQ(tr->localScale(), glm::vec3(1.f)) << c.vibrato;
    }
    // A punch of rotation on a chest: back to its rotation exactly.
    tr->SetLocalRotation(EulerToQuat({0, 30, 0}));
    const glm::quat before = tr->localRotation();
    DOPunchRotation(tr, {0, 0, 15}, 0.7f, 15, 1.f);
    Seconds(0.35f);
    EXPECT_GT(std::fabs(glm::dot(tr->localRotation(), before) - 1.f), 0.f);
    Seconds(0.4f);
    EXPECT_NEAR(std::fabs(glm::dot(tr->localRotation(), before)), 1.f, 1e-6f);
}

TEST_F(TweenEngineTest, ShakesStayWithinTheirStrengthAndEndWhereTheyStarted) {
    Random::Seed(7);
    tr->SetLocalPosition({1, 2, 3});
    const glm::vec3 strength(0.5f, 0.2f, 0.f);
    DOShakePosition(tr, 0.5f, strength, 20, 90.f, true)->SetEase(Ease::Linear);
    bool moved = false;
    for (int i = 0; i < 20; ++i) {
        Engine::Instance().RunFrame();
        const glm::vec3 d = tr->localPosition() - glm::vec3(1, 2, 3);
        EXPECT_LE(std::fabs(d.x), 0.5f + 1e-5f);
        EXPECT_LE(std::fabs(d.y), 0.2f + 1e-5f);
        EXPECT_FLOAT_EQ(d.z, 0.f);
        moved |= glm::length(d) > 0.01f;
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(tr->localPosition(), glm::vec3(1, 2, 3));
    // Fading out: the later offsets are smaller than the first.
    const auto path = ShakePath({1, 1, 1}, 1.f, 10, 45.f, true);
    ASSERT_EQ(path.size(), 10u);
    EXPECT_GT(glm::length(path[0]), glm::length(path[8]));
    EXPECT_EQ(path.back(), glm::vec3(0.f));
}

TEST_F(TweenEngineTest, RotationsAbsoluteRelativeAndEndlessTurns) {
    auto angleZ = [&] { return QuatToEuler(tr->localRotation()).z; };
    DOLocalRotate(tr, {0, 0, 90}, 1.f)->SetEase(Ease::Linear);
    Seconds(0.5f);
    EXPECT_NEAR(angleZ(), 45.f, 1e-3f);
    Seconds(0.5f);
    EXPECT_NEAR(angleZ(), 90.f, 1e-3f);
    // Relative: adds to where it stands.
    DOLocalRotate(tr, {0, 0, 60}, 1.f)->SetEase(Ease::Linear).SetRelative();
    Seconds(1.f);
    EXPECT_NEAR(angleZ(), 150.f, 1e-3f);
    // A spinner: 90 degrees about the view axis per 0.2 s, each loop adding to the last.
    tr->SetLocalRotation(glm::quat(1, 0, 0, 0));
    auto spin = DOLocalRotate(tr, {0, 0, 90}, 0.2f, RotateMode::LocalAxisAdd);
    spin->SetEase(Ease::Linear).SetLoops(-1, LoopType::Incremental);
    Seconds(0.5f);  // 225 degrees
    EXPECT_NEAR(std::fabs(glm::dot(tr->localRotation(), EulerToQuat({0, 0, 225}))), 1.f, 1e-5f);
    spin->Kill();
    // A full turn the long way round passes 180 degrees half-way.
    tr->SetLocalRotation(glm::quat(1, 0, 0, 0));
    DOLocalRotate(tr, {0, 360, 0}, 1.f, RotateMode::FastBeyond360)->SetEase(Ease::Linear);
    Seconds(0.5f);
    EXPECT_NEAR(std::fabs(glm::dot(tr->localRotation(), EulerToQuat({0, 180, 0}))), 1.f, 1e-5f);
}

TEST_F(TweenEngineTest, ColoursFadesMaterialsAndEndlessBlinks) {
    FakeGraphic img;
    FakeGroup group;
    FakeMaterial mat;
    mat.SetFloat("_Progress", 0.15f);
    DOColor(&img, Color(0, 0, 0, 1), 1.f)->SetEase(Ease::Linear);
    DOFade(&group, 0.f, 1.f)->SetEase(Ease::Linear);
    DOFloat(&mat, 0.7f, "_Progress", 1.f)->SetEase(Ease::Linear);
    DOColor(&mat, Color(1, 0, 0, 1), "_TintColor", 1.f)->SetEase(Ease::Linear);
    Seconds(0.5f);
    EXPECT_NEAR(img.c.r, 0.5f, 1e-4f);
    EXPECT_NEAR(img.c.a, 1.f, 1e-4f);
    EXPECT_NEAR(group.a, 0.5f, 1e-4f);
    EXPECT_NEAR(mat.floats["_Progress"], 0.425f, 1e-4f);
    EXPECT_NEAR(mat.colors["_TintColor"].g, 0.5f, 1e-4f);
    Seconds(0.5f);
    EXPECT_FLOAT_EQ(mat.floats["_Progress"], 0.7f);

    // A blink: to 0.3 alpha and back, forever; killing with completion stops at the end of the loop.
    FakeGraphic arrow;
    auto blink = DOFade(&arrow, 0.3f, 1.f);
    blink->SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo);
    Seconds(1.5f);
    EXPECT_NEAR(arrow.c.a, 0.65f, 1e-4f);
    Seconds(10.f);
    EXPECT_TRUE(blink->IsPlaying());
    // 14 loops back and forth end where they began.
    FakeGraphic button;
    button.c = Color(0.2f, 0.2f, 0.2f, 1.f);
    auto flash = DOColor(&button, Color::white(), 0.2f);
    flash->SetLoops(14, LoopType::Yoyo);
    Seconds(2.8f);
    EXPECT_FALSE(flash->IsActive());
    EXPECT_NEAR(button.c.r, 0.2f, 1e-5f);

    // A material shared by pointer: the tween stops when the material goes.
    auto shared = std::make_shared<FakeMaterial>();
    auto t = DOFloat(shared, 1.f, "_Cutoff", 1.f);
    Seconds(0.25f);
    shared.reset();
    Seconds(1.f);
    EXPECT_FALSE(t->IsActive());
}

TEST_F(TweenEngineTest, TextTweensRevealTheEndTextWithScrambledDigits) {
    Random::Seed(3);
    FakeText score{"0"};
    DOText(&score, "12345", 1.5f, true, ScrambleMode::Numerals)->SetEase(Ease::Linear);
    Seconds(0.6f);  // 40 %: two characters shown, three random digits after them
    ASSERT_EQ(score.s.size(), 5u);
    EXPECT_EQ(score.s.substr(0, 2), "12");
    for (char ch : score.s) EXPECT_TRUE(ch >= '0' && ch <= '9') << score.s;
    Seconds(0.9f);
    EXPECT_EQ(score.s, "12345");

    struct Case {
        const char* start;
        const char* end;
        float e;
        bool rich;
        const char* expected;
    };
    const Case cases[] = {
        {"abcdef", "XYZ", 0.f, false, "abcdef"},
        {"abcdef", "XYZ", 2.f / 3.f, false, "XYcdef"},
        {"", "<color=#ff0000>99</color>x", 0.3f, true, "<color=#ff0000>9"},
        {"", "<color=#ff0000>99</color>x", 2.f / 3.f, true, "<color=#ff0000>99</color>"},
        {"", "<b>ab", 0.5f, false, "<b>"},
        {"旧文字", "新的字", 1.f / 3.f, false, "新文字"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextTweener::Compose(c.start, c.end, c.e, c.rich, ScrambleMode::None, ""), c.expected)
            << c.end << " at " << c.e;
}

}  // namespace
