/*
 * Checks screen-level helpers: the camera's colour fade, one-time translation of layout texts,
 * side insets on full-screen devices, and the expansion of bracket tokens into inline icons. The
 * fade tests step frames and watch the component's colour and the render system's global overlay.
 * The inset test steers the device answer through a Lua patch, and the token test needs no scene
 * at all.
 */
#include "UiGameSupport.h"
#include "app/services/SDKMgr.h"
#include "engine/script/LuaState.h"
#include "engine/script/PatchSlot.h"
#include "ui/CameraFade.h"
#include "ui/ClientUtil.h"
#include "ui/FullScreenCtrMatch.h"
#include "ui/StaticTextLocalize.h"

using namespace Tamble;
using uigame::UiGameFixture;

namespace {

// The patch is installed and cleared under this one name, so both sides have to use the same
// string.
constexpr const char* kFullScreenSlot = "Tamble.SDKMgr.QNSDK_IsFullScreenDevice";

class ScreenTest : public UiGameFixture {
protected:
    void TearDown() override {
        // The overlay colour belongs to the render system singleton, so a colour left by a fade
        // would carry over into the next test.
        engine::RenderSystem::Instance().overlayColor = engine::Color::clear();
        UiGameFixture::TearDown();
    }
};

TEST_F(ScreenTest, FadeFromBlackTakesFortyFramesAndReportsItsEndOnce) {
    auto* fade = engine::GameObject::Create("Main Camera")->AddComponent<CameraFade>();
    int ends = 0;
    fade->onFadeEnd.Add(this, "end", [&] { ++ends; });
    fade->SetScreenOverlayColor(engine::Color(0, 0, 0, 1));
    fade->StartFade(engine::Color(0, 0, 0, 0), 1.f);
    int arrived = -1, ended = -1;
    // Sixty frames run well past the expected forty, so an end event raised a second time would
    // show up in the count.
    for (int f = 1; f <= 60; ++f) {
        Frame();
        // The comparison is exact: the fade has to land on the target colour, not just come close
        // to it.
        if (arrived < 0 && fade->m_CurrentScreenOverlayColor == engine::Color(0, 0, 0, 0)) arrived = f;
        if (ended < 0 && ends == 1) ended = f;
        // Tested after arrived is updated, so the arriving frame, whose overlay is already clear,
        // is exempt.
        if (arrived < 0) {
            EXPECT_GT(engine::RenderSystem::Instance().overlayColor.a, 0.f)
                << "the overlay covers the screen";
        }
    }
    EXPECT_NEAR(arrived, 40, 1);
    EXPECT_EQ(ended, arrived + 1) << "the end is reported one frame after arrival";
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(fade->isFading);
    EXPECT_EQ(engine::RenderSystem::Instance().overlayColor.a, 0.f);
    EXPECT_EQ(fade->m_FadeTexture->GetPixel(0, 0).a, 0.f);
}

// With no duration the colour is in place as soon as StartFade returns. Ten more frames show that
// no late end event follows, so callers cannot wait for one.
TEST_F(ScreenTest, ZeroDurationSetsTheColourWithoutAnEndEvent) {
    auto* fade = engine::GameObject::Create("Main Camera")->AddComponent<CameraFade>();
    int ends = 0;
    fade->onFadeEnd.Add(this, "end", [&] { ++ends; });
    fade->StartFade(engine::Color(1, 0, 0, 0.5f), 0.f);
    EXPECT_EQ(fade->m_CurrentScreenOverlayColor, engine::Color(1, 0, 0, 0.5f));
    Frame(10);
    EXPECT_EQ(ends, 0);
    EXPECT_FALSE(fade->isFading);
}

TEST_F(ScreenTest, StaticTextTranslatesOnceOutsideTheSourceLanguage) {
    struct Case {
        QNLocalize::Language lang;
        std::string key, layoutText, expected;
    };
    const Case cases[] = {
        {QNLocalize::en, "", "确 定", "OK"},             // an empty key takes the layout's text
        {QNLocalize::en, "取 消", "ignored", "Cancel"},  // the key wins over the text
        {QNLocalize::zh_CN, "", "确 定", "确 定"},       // source language: untouched
    };
    for (const Case& c : cases) {
        SetLanguage(c.lang);
        // A new object per case, because a component that has localized once ignores later calls.
        // Text and key must both be set before Localize for the same reason.
        engine::GameObject* go = engine::GameObject::Create("Label");
        auto* text = go->AddComponent<engine::Text>();
        text->SetText(c.layoutText);
        auto* s = go->AddComponent<StaticTextLocalize>();
        s->m_Key = c.key;
        s->Localize();
        EXPECT_EQ(text->text(), c.expected);
        // The flag is set in the source language too, although the text was left alone.
        EXPECT_TRUE(s->m_Localized);
        text->SetText("changed");
        s->Localize();
        EXPECT_EQ(text->text(), "changed") << "at most once";
    }
    // Without a text component there is no key and nothing to do.
    auto* bare = engine::GameObject::Create("Bare")->AddComponent<StaticTextLocalize>();
    EXPECT_EQ(bare->GetKey(), "");
    bare->Localize();
    EXPECT_TRUE(bare->m_Localized);
}

TEST_F(ScreenTest, SideInsetsOnlyOnFullScreenDevices) {
    // The bridge of this build answers "not full screen"; a hot patch of the manager's question is the
    // one way to a full-screen answer, so the test takes it.
    engine::GameObject::Create("SDKMgr")->AddComponent<SDKMgr>();
    engine::script::LuaState lua;
    engine::script::InstallPatchApi(lua.L());
    // Locals are destroyed in reverse order, so standing after lua makes this run first, also when
    // a failed ASSERT leaves the test early.
    struct Unpatch {  // before the state that holds the patch goes
        ~Unpatch() { engine::script::PatchRegistry::Clear(kFullScreenSlot); }
    } unpatch;
    struct Case {
        const char* name;
        const char* patch;  // nothing: the bridge's own answer
        bool inset;
    };
    const Case cases[] = {
        {"the bridge's answer", nullptr, false},
        {"a full-screen device", "function() return true end", true},
        {"a patched plain device", "function() return false end", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous case's patch; without this, a case with no patch would get the
        // earlier answer and not the bridge's.
        engine::script::PatchRegistry::Clear(kFullScreenSlot);
        if (c.patch) {
            std::string error;
            ASSERT_TRUE(lua.Run(std::string("Hotfix.Patch('") + kFullScreenSlot + "', " + c.patch + ")",
                                "=test", &error))
                << error;
        }
        engine::GameObject* go = engine::GameObject::Create("Panel");
        go->transform()->SetParent(client->transform(), false);
        auto* rt = engine::RectTransform::Ensure(go);
        rt->Stretch();
        // Gives the panel offsets of its own, so an untouched panel can be told from one set to
        // zero.
        rt->SetOffsetMin({5, 6});
        // Added last, when the offsets are in place; the checks follow without a frame, so the
        // component has to act as it is added.
        go->AddComponent<FullScreenCtrMatch>();
        if (c.inset) {
            // The insets replace the laid-out offsets and are not added to them: left goes from 5
            // to 142, not 147, and bottom from 6 to 0.
            EXPECT_EQ(rt->offsetMin(), glm::vec2(142, 0));
            EXPECT_EQ(rt->offsetMax(), glm::vec2(-142, 0));
        } else {
            EXPECT_EQ(rt->offsetMin(), glm::vec2(5, 6)) << "left as laid out";
        }
    }
}

TEST(ClientUtilTest, BracketTokensBecomeInlineIconsOfTheGivenSize) {
    EXPECT_EQ(ClientUtil::ItemDescProcess("", 60), "");
    EXPECT_EQ(ClientUtil::ItemDescProcess("[JB]x2 [JB]", 60),
              "<quad name=UI/ImageText/jinbi size=60 width=1 />x2 <quad name=UI/ImageText/jinbi size=60 "
              "width=1 />");
    // A token matches with its opening bracket, so the "HX]" that ends "[BKHX]" is not taken for
    // "[HX]".
    EXPECT_EQ(ClientUtil::ItemDescProcess("[BKHX][HX]", 50),
              "<quad name=UI/ImageText/xin2_half size=50 width=1 /><quad name=UI/ImageText/xin2 size=50 "
              "width=1 />");
    EXPECT_EQ(
        ClientUtil::ItemDescProcess("[XZRQ][PTGJJ][DBJ]", 70),
        "<quad name=UI/ImageText/kongxin size=70 width=1 /><quad name=UI/ImageText/attack size=70 width=1 />"
        "<quad name=UI/ImageText/duobi size=70 width=1 />");
    // Brackets alone do not make a token: an unknown name stays in the text as written.
    EXPECT_EQ(ClientUtil::ItemDescProcess("普通文字 [XX]", 60), "普通文字 [XX]");
}

}  // namespace
