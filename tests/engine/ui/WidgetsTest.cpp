/*
 * Drives input fields, a dropdown and a button on a world-space canvas with scripted input, and
 * checks what they show and report. Typed text is only queued and key and pointer changes are only
 * scripted; the widgets react when a frame runs. The pointer helpers of the base fixture run that
 * frame themselves, while typed text needs a Frame call after it. Overlay widgets are clicked
 * through canvas coordinates turned into pixels, the world-space button through the camera's
 * projection.
 */
#include "UiTestSupport.h"
#include "engine/render/Camera.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRegistry.h"

using namespace engine;
using uitest::UiFixture;

namespace {

class InputWidgetsTest : public UiFixture {
protected:
    // The base set-up resets the engine and builds the canvas, so it goes first.
    void SetUp() override {
        UiFixture::SetUp();
        RegisterUIToolkitComponents();
    }
    // Queues the text without running a frame, so several calls can land in the same frame.
    static void Type(const std::string& text) {
        InputEvent e;
        e.type = InputEvent::Type::Text;
        e.text = text;
        Engine::Instance().QueueInputEvent(e);
    }
    // The frame runs while the key is down; the release waits for whichever frame comes next.
    static void Key(KeyCode k) {
        ScriptedInput::PressKey(k);
        Frame();
        ScriptedInput::ReleaseKey(k);
    }
    // The field is centred on the canvas, so a click at (0, 0) lands on it. A limit of 0 means no
    // limit: the integer case below keeps five characters with it.
    InputField* MakeField(InputField::ContentType type = InputField::ContentType::Standard, int limit = 0) {
        GameObject* go = Box("Field", {0, 0}, {300, 60});
        go->AddComponent<Image>();
        GameObject* label = Box("Text", {0, 0}, {280, 50}, go);
        auto* f = go->AddComponent<InputField>();
        f->textComponent = label->AddComponent<Text>();
        GameObject* hint = Box("Placeholder", {0, 0}, {280, 50}, go);
        f->placeholder = hint->AddComponent<Text>();
        f->contentType = type;
        f->characterLimit = limit;
        return f;
    }
};

TEST_F(InputWidgetsTest, InputFieldTakesTypedTextWhileSelected) {
    InputField* f = MakeField();
    std::vector<std::string> ended;
    f->onEndEdit.Add(this, "end", [&](const std::string& s) { ended.push_back(s); });
    Type("ignored");
    // This frame uses up the queued text, so it cannot turn up later when the field is focused.
    Frame();
    EXPECT_EQ(f->text(), "") << "not selected yet";
    Press(Px({0, 0}));
    Release(Px({0, 0}));
    EXPECT_TRUE(f->isFocused());
    // Two text events in one frame must both arrive, in the order they were queued.
    Type("种子");
    Type("42");
    Frame();
    EXPECT_EQ(f->text(), "种子42");
    EXPECT_EQ(f->textComponent->text(), "种子42");
    EXPECT_FALSE(f->placeholder->enabled());
    Key(KeyCode::Backspace);
    EXPECT_EQ(f->text(), "种子4");
    // Return ends the edit: the field loses its focus and reports the final text once.
    Key(KeyCode::Return);
    EXPECT_FALSE(f->isFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"种子4"}));
}

TEST_F(InputWidgetsTest, ContentTypeAndLimitFilterTheTypedCharacters) {
    struct Case {
        InputField::ContentType type;
        int limit;
        const char* typed;
        const char* kept;
    };
    // A minus counts only at the front and a decimal point only once, so "-12a3-4" loses 'a' and
    // the second '-'. The limit counts characters, not bytes: three Chinese characters stay
    // although they take nine bytes.
    const Case cases[] = {
        {InputField::ContentType::IntegerNumber, 0, "-12a3-4", "-1234"},
        {InputField::ContentType::DecimalNumber, 0, "1.5.2x", "1.52"},
        {InputField::ContentType::Alphanumeric, 0, "ab-c 9_", "abc9"},
        {InputField::ContentType::Standard, 3, "汉字输入法", "汉字输"},
    };
    for (const Case& c : cases) {
        InputField* f = MakeField(c.type, c.limit);
        f->Select();
        Type(c.typed);
        Frame();
        EXPECT_EQ(f->text(), c.kept) << c.typed;
        // The fields share one place on the canvas, so each is gone before the next is made.
        DestroyImmediate(f->gameObject());
    }
    InputField* pw = MakeField(InputField::ContentType::Password);
    // Four characters give four stars, although they take eight bytes in UTF-8.
    pw->SetText("密码ab");
    EXPECT_EQ(pw->textComponent->text(), "****");
}

TEST_F(InputWidgetsTest, DropdownListsItsOptionsAndPicksOne) {
    GameObject* dd = Box("Dropdown", {0, 100}, {300, 60});
    dd->AddComponent<Image>();
    GameObject* caption = Box("Label", {0, 0}, {280, 50}, dd);
    // The template hangs 150 below the dropdown's centre at 100, so its own centre is at -50 and
    // its 200 of height reach from 50 down to -150.
    GameObject* tpl = Box("Template", {0, -150}, {300, 200}, dd);
    auto* rows = tpl->AddComponent<GridLayoutGroup>();
    rows->cellSize = {300, 50};
    rows->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    rows->constraintCount = 1;
    GameObject* item = Box("Item", {0, 70}, {300, 50}, tpl);
    item->AddComponent<Image>();
    item->AddComponent<Toggle>();
    Box("Item Label", {0, 0}, {280, 40}, item)->AddComponent<Text>();
    auto* d = dd->AddComponent<Dropdown>();
    d->captionText = caption->AddComponent<Text>();
    d->templateRect = tpl->GetComponent<RectTransform>();
    d->AddOptions({"简单", "普通", "困难"});
    std::vector<int> picked;
    d->onValueChanged.Add(this, "v", [&](int v) { picked.push_back(v); });
    // The dropdown settles in this frame: the template gets hidden and the caption shows option 0.
    Frame();
    EXPECT_FALSE(tpl->activeSelf());
    EXPECT_EQ(d->captionText->text(), "简单");

    Press(Px({0, 100}));
    Release(Px({0, 100}));
    ASSERT_TRUE(d->IsExpanded());
    ASSERT_EQ(d->items().size(), 3u);
    glm::vec2 c[4];
    // Corners 0 and 2 lie diagonally opposite, so their mean is the centre of the row. The first
    // row spans 50 to 0, which puts it at 25 above the screen's middle of 360.
    RectTransform::Of(d->items()[0])->GetScreenCorners(c);
    // The list stays where it was laid out: its top at 100 - 150 + 100 = 50, rows of 50 from there.
    EXPECT_NEAR((c[0].y + c[2].y) * 0.5f, 360 + 25, 1e-2);
    // Every copied row shows its option; the current one is on.
    EXPECT_EQ(d->items()[1]->transform()->Find("Item Label")->gameObject()->GetComponent<Text>()->text(),
              "普通");
    EXPECT_TRUE(d->items()[0]->GetComponent<Toggle>()->isOn());

    Press(Px({0, 25}));
    Release(Px({0, 25}));
    EXPECT_TRUE(picked.empty()) << "the row of the current value changes nothing";
    EXPECT_FALSE(d->IsExpanded());

    Press(Px({0, 100}));
    Release(Px({0, 100}));
    // The third row has its centre at 50 - 2 * 50 - 25 = -75.
    Press(Px({0, -75}));
    Release(Px({0, -75}));
    EXPECT_EQ(d->value(), 2);
    EXPECT_EQ(d->captionText->text(), "困难");
    EXPECT_EQ(picked, (std::vector<int>{2}));
    EXPECT_FALSE(d->IsExpanded());
    // One more frame after the choice, and the template must be hidden and still a child of the
    // dropdown, ready for the next opening.
    Frame();
    EXPECT_FALSE(tpl->activeSelf());
    EXPECT_EQ(tpl->transform()->parent(), dd->transform());

    // A press elsewhere closes an open list without a change.
    Press(Px({0, 100}));
    Release(Px({0, 100}));
    ASSERT_TRUE(d->IsExpanded());
    // The dropdown and its list stay within 150 of the middle in x, so x = 500 misses both.
    Press(Px({500, -300}));
    Release(Px({500, -300}));
    EXPECT_FALSE(d->IsExpanded());
    EXPECT_EQ(picked.size(), 1u);
}

TEST_F(InputWidgetsTest, WorldSpaceCanvasIsHitThroughTheMainCamera) {
    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->tag = "MainCamera";
    camGo->AddComponent<Camera>();
    camGo->transform()->SetPosition({0, 0, -10});
    GameObject* world = GameObject::Create("WorldCanvas");
    auto* wc = world->AddComponent<Canvas>();
    wc->renderMode = RenderMode::WorldSpace;
    // The size is in world units here: the canvas spans -2 to 2 in x and -1 to 1 in y around the
    // origin.
    world->GetComponent<RectTransform>()->sizeDelta = {4, 2};
    GameObject* panel = GameObject::Create("Panel");
    panel->transform()->SetParent(world->transform(), false);
    // Stretched over the whole canvas, so the edge of the button is the edge of the canvas.
    RectTransform::Ensure(panel)->Stretch();
    panel->AddComponent<Image>();
    auto* button = panel->AddComponent<Button>();
    int clicks = 0;
    button->onClick.Add(this, "c", [&] { ++clicks; });
    // The projection already yields screen pixels, so Px must not be applied to it.
    glm::vec3 centre = camGo->GetComponent<Camera>()->WorldToScreenPoint({0, 0, 0});
    Press({centre.x, centre.y});
    Release({centre.x, centre.y});
    EXPECT_EQ(clicks, 1);
    // x = 3 is one unit beyond the right edge at 2, yet in the same plane as the canvas.
    glm::vec3 off = camGo->GetComponent<Camera>()->WorldToScreenPoint({3, 0, 0});
    Press({off.x, off.y});
    Release({off.x, off.y});
    EXPECT_EQ(clicks, 1) << "outside the 4 x 2 canvas";
}

}  // namespace
