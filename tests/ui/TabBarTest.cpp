/*
 * Checks nested layout templates and the tab bar built on them. A placeholder component requests a
 * template and hands the resulting child to whoever asked for it; the bar uses this to get its
 * scroll view and creates its tabs once that has arrived. The fixture answers requests from the
 * real layout files, either at once or, when deferred is set, at Deliver(), so tests can look at
 * the state in between. Further tests cover button filling, component moving, scrolling and
 * preview-only objects.
 */
#include "UiGameSupport.h"
#include "engine/audio/AudioClip.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/avatar/AvatarResourceBase.h"
#include "tests/support/LogRule.h"
#include "ui/TabMgr.h"
#include "ui/TemplateInTemplate.h"
#include "ui/TemplateSource.h"
#include "ui/UIUtil.h"

using namespace Tamble;
using uigame::UiGameFixture;

namespace {

// Layout templates come from content/ui; with `deferred` they arrive only when Deliver() is called.
class TabBarTest : public UiGameFixture {
protected:
    void SetUp() override {
        UiGameFixture::SetUp();
        templates = std::make_unique<uigame::FakeTemplates>(
            [this](const std::string&, const std::string& name, TemplateSource::Done done) {
                // Counted when asked, not when delivered, so a test can see a duplicate request
                // while the first is still waiting.
                ++requests;
                auto tpl = engine::Template::Parse(
                    uigame::ReadText(std::string(TAMBLE_SOURCE_DIR) + "/content/ui/" + name + ".json"));
                // A layout that does not parse is still answered, with null, so the requester's
                // callback runs either way.
                auto shared = tpl ? std::make_shared<const engine::Template>(*tpl) : nullptr;
                // Read at the time of the request: a test has to set deferred before it makes the
                // object that asks.
                if (deferred)
                    pending.push_back([done, shared] { done(shared); });
                else
                    done(shared);
            });
        // Only the click sound has a clip: what the one-shot player plays is that sound.
        framework::AvatarResourceBase::AddClip(UIUtil::kClickSound, std::make_shared<engine::AudioClip>());
        // The counter is static and runs on across tests, so tests compare against this starting
        // value and not against zero.
        soundsBefore = framework::AvatarResourceBase::soundsPlayed;
    }
    void TearDown() override {
        // The fake's loader captures this fixture, so it is released before the base class takes
        // the rest down.
        templates.reset();
        UiGameFixture::TearDown();
    }
    static int SoundsPlayed() { return framework::AvatarResourceBase::soundsPlayed; }
    void Deliver() {
        // The list is moved out before its callbacks run. A callback that requests another
        // template then adds to the empty pending list, not to the one being walked, and that
        // request waits for the next Deliver().
        auto p = std::move(pending);
        pending.clear();
        for (auto& f : p) f();
    }
    // An object made from a layout text under the UI root (components wake in their order).
    engine::GameObject* FromLayout(const std::string& json) {
        auto tpl = engine::Template::Parse(json);
        EXPECT_TRUE(tpl.has_value());
        return engine::Instantiate(*tpl, client->transform());
    }
    // A bar object: the nested-template placeholder first, then the bar.
    TabMgr* MakeBar(float len = 400.f) {
        // The length goes into both the rectangle and the bar's own len field. to_string writes
        // 400 as 400.000000, which is still a valid JSON number.
        engine::GameObject* go = FromLayout(R"({"name": "TabBar", "components": [
            {"type": "RectTransform", "sizeDelta": [)" +
                                            std::to_string(len) + R"(, 70]},
            {"type": "TemplateInTemplate", "template": "TabScrollView"},
            {"type": "TabMgr", "len": )" + std::to_string(len) +
                                            R"(}]})");
        return go->GetComponent<TabMgr>();
    }
    // The extra text is spliced into the components array behind the placeholder, so it must begin
    // with a comma or be empty.
    TemplateInTemplate* MakeHolder(const std::string& extra, bool move) {
        engine::GameObject* go = FromLayout(R"({"name": "Holder", "components": [
            {"type": "RectTransform"},
            {"type": "TemplateInTemplate", "template": "TabScrollView", "moveComponents": )" +
                                            std::string(move ? "true" : "false") + "}" + extra + "]}");
        return go->GetComponent<TemplateInTemplate>();
    }
    // The name may be a path, as in "select/Label", and has to exist under the toggle.
    static engine::GameObject* Face(const TabMgr::TabInfo& t, const char* name) {
        return t._toggle->transform()->Find(name)->gameObject();
    }

    std::unique_ptr<uigame::FakeTemplates> templates;
    bool deferred = false;
    int requests = 0;
    std::vector<std::function<void()>> pending;
    int soundsBefore = 0;
};

TEST_F(TabBarTest, ChildArrivesOnceForEveryWaitingCaller) {
    deferred = true;
    engine::GameObject* go = MakeHolder("", false)->gameObject();
    std::vector<engine::GameObject*> got;
    TemplateInTemplate::GetChild(go->transform(), [&](engine::GameObject* c) { got.push_back(c); });
    EXPECT_TRUE(got.empty()) << "the template has not arrived";
    Deliver();
    ASSERT_EQ(got.size(), 1u);
    ASSERT_NE(got[0], nullptr);
    EXPECT_EQ(got[0]->name, go->name) << "the child takes the placeholder's name";
    EXPECT_EQ(got[0]->transform()->parent(), go->transform());
    EXPECT_EQ(got[0]->transform()->localPosition(), glm::vec3(0.f));
    // Nothing is pending any more; this shows that a caller already served is not called a second
    // time.
    Deliver();
    EXPECT_EQ(got.size(), 1u);
    // Later callers get the child at once.
    TemplateInTemplate::GetChild(go->transform(), [&](engine::GameObject* c) { got.push_back(c); });
    EXPECT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], got[0]);

    // No placeholder: null at once. A placeholder without a template: never.
    engine::GameObject* plain = engine::GameObject::Create("Plain");
    int nulls = 0;
    // The callback adds one only for a null child, so a total of 2 proves that both calls
    // answered, and with null.
    TemplateInTemplate::GetChild(plain->transform(), [&](engine::GameObject* c) { nulls += c == nullptr; });
    TemplateInTemplate::GetChild(nullptr, [&](engine::GameObject* c) { nulls += c == nullptr; });
    EXPECT_EQ(nulls, 2);
    engine::GameObject* empty = engine::GameObject::Create("Empty");
    empty->AddComponent<TemplateInTemplate>();
    bool called = false;
    TemplateInTemplate::GetChild(empty->transform(), [&](engine::GameObject*) { called = true; });
    // Delivery and a frame are both given a chance to call back before the silence is checked.
    Deliver();
    Frame();
    EXPECT_FALSE(called);
    EXPECT_EQ(empty->transform()->childCount(), 0);
}

TEST_F(TabBarTest, MovedComponentsKeepTheirFields) {
    TemplateInTemplate* placeholder = MakeHolder(R"(, {"type": "Image", "color": [0.1, 0.2, 0.3, 1]})", true);
    engine::GameObject* go = placeholder->gameObject();
    // The template is answered at once, but the move is checked only after a frame.
    Frame();
    engine::GameObject* child = placeholder->generatedObject.get();
    ASSERT_NE(child, nullptr);
    auto* moved = child->GetComponent<engine::Image>();
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->color(), engine::Color(0.1f, 0.2f, 0.3f, 1.f));
    // The image has to leave the placeholder's object, since a copy left behind would draw twice.
    // The placeholder component itself is not moved.
    EXPECT_EQ(go->GetComponent<engine::Image>(), nullptr);
    EXPECT_NE(go->GetComponent<TemplateInTemplate>(), nullptr);
}

// Each field of the data is optional. The first call sets a handler with no text and the second a
// text with no handler, and neither undoes what the other set.
TEST_F(TabBarTest, FillBtnSetsCaptionAndClick) {
    engine::GameObject* btn = engine::GameObject::Create("Btn");
    btn->transform()->SetParent(client->transform(), false);
    engine::RectTransform::Ensure(btn)->sizeDelta = {200, 80};
    btn->AddComponent<engine::Image>();
    engine::GameObject* caption = engine::GameObject::Create("Text");
    caption->transform()->SetParent(btn->transform(), false);
    auto* text = caption->AddComponent<engine::Text>();
    text->SetText("旧");
    int clicks = 0;
    TemplateInTemplateHelper::FillBtnData data;
    data.target = btn;
    data.onClick = [&](engine::GameObject*) { ++clicks; };
    TemplateInTemplateHelper::FillBtn(&data);
    EXPECT_EQ(text->text(), "旧") << "an empty text leaves the caption";
    data.text = "新";
    data.onClick = nullptr;
    TemplateInTemplateHelper::FillBtn(&data);
    EXPECT_EQ(text->text(), "新");
    Click(btn);
    // One click, one call: the null handler of the second fill kept the first handler and did not
    // register it again.
    EXPECT_EQ(clicks, 1);
    TemplateInTemplateHelper::FillBtn(nullptr);
}

TEST_F(TabBarTest, TabsWaitForTheScrollViewThenSelectAsOneGroup) {
    deferred = true;
    TabMgr* bar = MakeBar();
    // -1 stands for no selection, both before any tab exists and after Clear().
    EXPECT_EQ(bar->SelectedTabFlag(), -1);
    std::vector<std::pair<int, bool>> calls;
    auto defs = std::make_shared<std::vector<TabMgr::TabData>>();
    for (int i = 0; i < 3; ++i) {
        TabMgr::TabData d;
        d.flag = 10 + i;
        d.text = std::string("页") + std::to_string(i);
        d.tabName = "Tab" + std::to_string(i);
        d.defaultSelected = i == 0;
        d.onTabClick = [&](int flag, bool on) { calls.emplace_back(flag, on); };
        defs->push_back(d);
    }
    // The bar holds the caller's list itself through the shared pointer, not a copy, which is why
    // defs can be seen to be empty after delivery.
    bar->AddTabs(defs);
    EXPECT_TRUE(bar->m_Datas.empty()) << "no tab before the scroll view exists";
    EXPECT_EQ(requests, 1) << "a second set-up is not started while one is under way";
    Deliver();
    ASSERT_EQ(bar->m_Datas.size(), 3u);
    EXPECT_TRUE(defs->empty()) << "making the tabs empties the pending list";
    // The caption is written to both faces, since a tab shows one or the other depending on its
    // state. The selected tab is on and not interactable, so of the three only tab 0 refuses
    // clicks.
    for (int i = 0; i < 3; ++i) {
        const auto& t = bar->m_Datas[i];
        EXPECT_EQ(t._toggle->gameObject()->name, "Tab" + std::to_string(i));
        EXPECT_EQ(t._toggle->transform()->GetSiblingIndex(), i + 0) << "definition order";
        EXPECT_EQ(Face(t, "select/Label")->GetComponent<engine::Text>()->text(), "页" + std::to_string(i));
        EXPECT_EQ(Face(t, "notSelect/Label")->GetComponent<engine::Text>()->text(), "页" + std::to_string(i));
        EXPECT_EQ(t._toggle->isOn(), i == 0);
        EXPECT_EQ(t._toggle->interactable(), i != 0);
        EXPECT_EQ(Face(t, "select")->activeSelf(), i == 0);
    }
    EXPECT_TRUE(calls.empty()) << "the default tab's handler is not called at creation";
    EXPECT_EQ(bar->SelectedTabFlag(), 10);

    // The bar's size and the scroll view that cannot scroll or clip.
    engine::GameObject* view = bar->m_Scroll->gameObject();
    // The view takes the bar's length of 400 and the height of 70 from the layout text.
    EXPECT_EQ(engine::RectTransform::Of(view)->sizeDelta, glm::vec2(400, 70));
    EXPECT_FALSE(bar->m_Scroll->horizontal);
    EXPECT_FALSE(view->transform()->Find("Viewport")->gameObject()->GetComponent<engine::Mask>()->enabled());

    Frame(2);
    Click(bar->m_Datas[2]._toggle->gameObject());
    EXPECT_EQ(bar->SelectedTabFlag(), 12);
    // The order of the two calls is left open: the new tab reports on and the old one off, and the
    // count of 2 rules out a call for the middle tab.
    EXPECT_NE(std::find(calls.begin(), calls.end(), std::make_pair(12, true)), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), std::make_pair(10, false)), calls.end());
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_FALSE(bar->m_Datas[2]._toggle->interactable());
    EXPECT_TRUE(bar->m_Datas[0]._toggle->interactable());
    EXPECT_FALSE(Face(bar->m_Datas[0], "select")->activeSelf());
    EXPECT_TRUE(Face(bar->m_Datas[2], "select")->activeSelf());
    // The switch changes two toggles, yet it must be heard as one click.
    EXPECT_EQ(SoundsPlayed() - soundsBefore, 1) << "one click sound";

    // Clicking the selected tab again does nothing.
    Click(bar->m_Datas[2]._toggle->gameObject());
    EXPECT_EQ(calls.size(), 2u);

    // SelectTab takes a flag and not an index: 11 belongs to the second tab, because flags here
    // start at 10.
    bar->SelectTab(11);
    EXPECT_EQ(bar->SelectedTabFlag(), 11);
    bar->Clear();
    EXPECT_EQ(bar->SelectedTabFlag(), -1);
    // The selection is gone as soon as Clear() returns, while the tab objects are counted only
    // after a frame.
    Frame();
    EXPECT_EQ(bar->m_Content->childCount(), 0);
}

TEST_F(TabBarTest, ScrollingBarMovesWithSetPro) {
    TabMgr* bar = MakeBar(200.f);
    TabMgrConfig c = bar->m_Config;
    // Scrolling is switched on in a copy of the current config, so the other settings stay as they
    // were, and is applied before the tabs are added.
    c.canScroll = true;
    bar->ChangeConfig(c);
    auto defs = std::make_shared<std::vector<TabMgr::TabData>>();
    // The fields are flag, caption, object name, default selection and handler; these tabs have an
    // empty name and no handler.
    for (int i = 0; i < 5; ++i) defs->push_back({i, "标签", "", i == 0, nullptr});
    bar->AddTabs(defs);
    // With deferred off, the scroll view is already there, so the tabs exist when AddTabs returns.
    ASSERT_EQ(bar->m_Datas.size(), 5u);
    EXPECT_TRUE(bar->m_Scroll->horizontal);
    engine::GameObject* viewport = bar->m_Scroll->transform()->Find("Viewport")->gameObject();
    EXPECT_TRUE(viewport->GetComponent<engine::Mask>()->enabled());
    Frame(2);
    // 1 is the far right end of the scroll range.
    bar->SetPro(1.f);
    Frame();
    EXPECT_NEAR(bar->m_Scroll->normalizedPosition().x, 1.f, 1e-3f);
}

TEST_F(TabBarTest, PreviewOnlyObjectsLeaveTheRunningGame) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error, "This is dummy script");
    // The capture has to be open before the layout is instantiated, because the message is logged
    // during that call.
    engine::Log::Capture log;
    engine::GameObject* wrong =
        FromLayout(R"({"name": "Panel", "components": [{"type": "VirtualTemplate"}]})");
    EXPECT_TRUE(log.Contains("This is dummy script."));
    EXPECT_EQ(wrong->GetComponent<TemplateInTemplateAsset::VirtualTemplate>(), nullptr) << "removed at once";
    // These references turn empty when their object is destroyed, which makes it possible to ask
    // after the frame which of the two survived.
    engine::Ref<engine::GameObject> kept(wrong);
    engine::Ref<engine::GameObject> preview(FromLayout(
        R"({"name": ">TemplateInTemplate TabScrollView", "components": [{"type": "VirtualTemplate"}]})"));
    // The component goes at once, but a preview object, recognised here by its name, is checked
    // for destruction only after a frame. The ordinary panel loses just the component and stays.
    Frame();
    EXPECT_TRUE(kept);
    EXPECT_FALSE(preview) << "a preview object is destroyed while the game runs";
}

}  // namespace
