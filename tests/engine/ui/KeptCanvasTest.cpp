/*
 * Checks that the batches the UI system keeps between frames equal those of a build from nothing,
 * and that no more is built again than a change calls for. Describe turns a batch list into text,
 * and FromScratch clears the UI system and describes a new build. Most tests set up a scene, run
 * frames until it is at rest, change one thing, run another frame and compare the kept text with
 * the fresh one. Rebuild counters and the kept text have to be read before FromScratch, because it
 * replaces both. The last test watches raycasts instead, by counting hit tests and logging hover
 * events.
 */
#include <functional>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"

using namespace engine;
using uitest::UiFixture;

namespace {

// Counts the hit tests it is asked for: each one is a raycast that reached i
class CountingImage : public Image {
public:
    // Mutable because the hit test that counts is a const method.
    mutable int hitTests = 0;
    // Accepts every point, so counting does not change which graphic the pointer finds.
    bool IsRaycastLocationValid(glm::vec2) const override {
        ++hitTests;
        return true;
    }
};

class HoverRecorder : public MonoBehaviour, public IPointerEnterHandler, public IPointerExitHandler {
public:
    // Kept in call order, so comparing the whole list also catches a repeated or missing event.
    std::vector<std::string> log;
    void OnPointerEnter(PointerEventData&) override { log.push_back("enter"); }
    void OnPointerExit(PointerEventData&) override { log.push_back("exit"); }
};

// Text makes two batch lists comparable with one == and readable when a test fails. Textures are
// told apart by name alone, a clip rectangle shows only as present or absent, and std::to_string
// rounds to six decimals, so a change has to show in one of these to be noticed.
std::string Describe(const std::vector<ScreenBatch>& batches) {
    std::string out;
    for (const ScreenBatch& b : batches) {
        out += "batch tex=" + std::string(b.texture ? b.texture->name : "-") +
               (b.clipRect ? " clipped" : "") + (b.desaturate ? " grey" : "") + "\n";
        for (const ScreenVertex& v : b.vertices)
            out += "  " + std::to_string(v.position.x) + "," + std::to_string(v.position.y) + " uv " +
                   std::to_string(v.uv.x) + "," + std::to_string(v.uv.y) + " rgba " +
                   std::to_string(v.color.r) + "," + std::to_string(v.color.g) + "," +
                   std::to_string(v.color.b) + "," + std::to_string(v.color.a) + "\n";
    }
    return out;
}

// The batches every canvas gives when built from nothing, as on the first frame.
std::string FromScratch() {
    UISystem::Instance().Clear();
    return Describe(UISystem::Instance().BuildBatches());
}

// The name goes on the texture as well as the sprite because Describe prints the texture's name;
// swatches that must look different need different names.
std::shared_ptr<Sprite> Swatch(const std::string& name, Color c) {
    auto tex = std::make_shared<Texture>(4, 4, c);
    tex->name = name;
    auto s = Sprite::Create(tex);
    s->name = name;
    return s;
}

class KeptCanvasTest : public UiFixture {
protected:
    // Two overlapping panels, a label on the first, a hidden badge and a grid of two cells.
    void Build() {
        // First and Second are both 200 by 100 and stand (100, 20) apart, so they overlap by 100
        // by 80 and their order matters.
        first = Box("First", {-50, 0}, {200, 100});
        firstImage = first->AddComponent<Image>();
        firstImage->SetColor(Color(0.2f, 0.4f, 0.6f, 1.f));
        group = first->AddComponent<CanvasGroup>();
        GameObject* labelGo = Box("Label", {0, 0}, {180, 40}, first);
        label = labelGo->AddComponent<Text>();
        label->SetText("Gold 120");
        second = Box("Second", {50, 20}, {200, 100});
        second->AddComponent<Image>()->SetSprite(Swatch("plain", Color::white()));
        // Starts hidden so that the cases which show a window have one to turn on.
        badge = Box("Badge", {300, 200}, {40, 40});
        badge->AddComponent<Image>()->SetColor(Color(1, 0, 0, 1));
        badge->SetActive(false);
        GameObject* gridGo = Box("Grid", {-300, -200}, {400, 100});
        grid = gridGo->AddComponent<GridLayoutGroup>();
        grid->cellSize = {50, 50};
        for (int i = 0; i < 2; ++i)
            Box("Cell" + std::to_string(i), {0, 0}, {10, 10}, gridGo)->AddComponent<Image>();
    }
    // Not owned: these point into the scene that Build made last, and go stale when the engine is
    // reset or the object is destroyed.
    GameObject* first = nullptr;
    GameObject* second = nullptr;
    GameObject* badge = nullptr;
    Image* firstImage = nullptr;
    CanvasGroup* group = nullptr;
    Text* label = nullptr;
    GridLayoutGroup* grid = nullptr;
};

TEST_F(KeptCanvasTest, AChangedWidgetIsDrawnAsAFreshPassWouldDrawIt) {
    struct Case {
        const char* what;
        std::function<void()> change;
        int frames = 1;  // a destroyed object goes at the end of its frame
    };
    // The table is made before Build has run, when the fixture's pointers do not yet point at the
    // scene. The lambdas therefore capture this and read the pointers only when the change is
    // applied.
    const Case cases[] = {
        {"text", [this] { label->SetText("Gold 95"); }},
        {"text size field", [this] { label->fontSize = 30; }},
        {"colour", [this] { firstImage->SetColor(Color(0.9f, 0.1f, 0.1f, 1.f)); }},
        {"fill field",
         [this] {
             // Plain assignments with no setter call: the canvas has to notice the new values by
             // itself.
             firstImage->type = Image::Type::Filled;
             firstImage->fillAmount = 0.25f;
         }},
        {"sprite field", [this] { firstImage->sprite = Swatch("other", Color(0, 1, 0, 1)); }},
        {"hide", [this] { second->SetActive(false); }},
        {"show", [this] { badge->SetActive(true); }},
        {"graphic switched off", [this] { firstImage->SetEnabled(false); }},
        {"reorder", [this] { second->transform()->SetAsFirstSibling(); }},
        {"position field", [this] { RectTransform::Of(second)->anchoredPosition += glm::vec2(7, 3); }},
        {"scale",
         [this] {
             second->transform()->SetLocalScale({0.5f, 0.5f, 1.f});
         }},
        {"group alpha", [this] { group->SetAlpha(0.5f); }},
        {"renderer tint", [this] { firstImage->SetCanvasRendererColor(Color(1, 1, 1, 0.3f)); }},
        {"layout field",
         [this] {
             grid->cellSize = {80, 30};
         }},
        {"destroyed", [this] { Destroy(second); }, 2},
        {"new child",
         [this] {
             Box("New", {0, -150}, {30, 30}, second)->AddComponent<Image>();
         }},
        {"moved to another parent", [this] { second->transform()->SetParent(first->transform(), false); }},
        {"screen size",
         [] {
             // Only the render system is told; the case touches no widget.
             RenderSystem::Instance().SetScreenSize({1920, 1080});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The test framework calls SetUp once before the body and TearDown once after it. Tearing
        // down first and setting up again keeps the calls paired and gives each case a new scene.
        TearDown();
        SetUp();
        Build();
        Frame(2);
        const std::string before = Describe(UISystem::Instance().lastBatches());
        Frame();
        // The idle frame proves that the scene is at rest, so a later rebuild can only come from
        // the change. A failure ends the test, since the remaining comparisons would mean little.
        ASSERT_EQ(UISystem::Instance().lastRebuilt(), 0) << "a frame that changed nothing kept its batches";
        ASSERT_EQ(Describe(UISystem::Instance().lastBatches()), before);
        c.change();
        Frame(c.frames);
        const std::string kept = Describe(UISystem::Instance().lastBatches());
        // Without this, a change that had no visible effect would pass the next comparison while
        // proving nothing.
        EXPECT_NE(kept, before) << "the change shows";
        EXPECT_EQ(kept, FromScratch());
    }
}

// Each child of the canvas is a window of its own: a change inside one builds that one again, a change to
// the canvas object (or to a layout that places the windows by each other) builds them all, and what
// is kept is always what a fresh pass would draw.
TEST_F(KeptCanvasTest, OnlyTheChangedWindowIsBuiltAgainAndNoneIsLeftStale) {
    // No real count is negative, so -1 can stand for a total that is worked out per case, after
    // the change.
    constexpr int kAll = -1;  // every window and the canvas's own parts
    struct Case {
        const char* what;
        std::function<void()> change;
        int windows;  // built again
        // Puts a grid layout on the canvas itself, so that the place of one window depends on the
        // others.
        bool gridCanvas = false;
    };
    const Case cases[] = {
        {"text deep in a window", [this] { label->SetText("Gold 95"); }, 1},
        {"window shown", [this] { badge->SetActive(true); }, 1},
        {"window hidden", [this] { second->SetActive(false); }, 0},
        {"window brought to the front", [this] { first->transform()->SetAsLastSibling(); }, 1},
        {"new window",
         [this] {
             // No parent is given, so the box becomes a window of its own, unlike the new child
             // placed under Second in the test above.
             Box("New", {0, -150}, {30, 30})->AddComponent<Image>();
         },
         1},
        {"group added to the canvas", [this] { canvasGo->AddComponent<CanvasGroup>()->SetAlpha(0.5f); },
         kAll},
        {"canvas reference size",
         [this] {
             canvas->referenceResolution = {640.f, 360.f};
         },
         kAll},
        {"window hidden from a grid canvas", [this] { first->SetActive(false); }, kAll, true},
        {"text in a grid canvas", [this] { label->SetText("Gold 95"); }, kAll, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Build();
        // Added before the first frames, so the layout is part of the resting scene and not of the
        // change under test.
        if (c.gridCanvas) canvasGo->AddComponent<GridLayoutGroup>()->cellSize = {120, 90};
        Frame(2);
        const std::string before = Describe(UISystem::Instance().lastBatches());
        c.change();
        Frame();
        // Starts at one for the canvas's own parts and adds one for each active child. Build's
        // four windows with the badge hidden give 1 + 3 = 4; hiding First as well gives 3.
        // Counting after the change leaves out a window that was just hidden.
        int all = 1;
        for (Transform* t : canvasGo->transform()->children()) all += t->gameObject()->activeSelf() ? 1 : 0;
        EXPECT_EQ(UISystem::Instance().lastRebuiltWindows(), c.windows == kAll ? all : c.windows);
        const std::string kept = Describe(UISystem::Instance().lastBatches());
        EXPECT_NE(kept, before) << "the change shows";
        EXPECT_EQ(kept, FromScratch());
        // FromScratch has just built everything, and that result must count as kept: a frame
        // without changes builds no window.
        Frame();
        EXPECT_EQ(UISystem::Instance().lastRebuiltWindows(), 0) << "kept again once drawn";
    }
}

// An effect's particles move every frame; the window it hangs under is kept all the same.
TEST_F(KeptCanvasTest, AnEffectMovesOverItsKeptWindow) {
    Build();
    GameObject* fx = GameObject::Create("Fx");
    fx->transform()->SetParent(second->transform(), false);
    auto* ps = fx->AddComponent<ParticleSystem>();
    // Equal limits take chance out of lifetime, speed and size. A life of 10 s far outlasts the
    // 0.3 s simulated below, and at speed 40 each 0.1 s step moves a particle by about 4 units,
    // plenty to show in the text.
    ps->startLifetimeMin = ps->startLifetimeMax = 10.f;
    ps->startSpeedMin = ps->startSpeedMax = 40.f;
    ps->startSizeMin = ps->startSizeMax = 8.f;
    ps->Emit(3);
    Frame(2);
    for (int i = 0; i < 3; ++i) {
        const std::string before = Describe(UISystem::Instance().lastBatches());
        ps->Simulate(0.1f);  // as the renderer does after each frame's UI pass
        Frame();
        EXPECT_EQ(UISystem::Instance().lastRebuiltWindows(), 0);
        const std::string kept = Describe(UISystem::Instance().lastBatches());
        EXPECT_NE(kept, before) << "the particles moved";
        EXPECT_EQ(kept, FromScratch());
    }
    fx->SetActive(false);
    Frame();
    EXPECT_EQ(Describe(UISystem::Instance().lastBatches()), FromScratch()) << "a hidden effect goes";
}

TEST_F(KeptCanvasTest, EachRootCanvasKeepsItsOwnBatches) {
    Build();
    GameObject* otherGo = GameObject::Create("Numbers");
    auto* other = otherGo->AddComponent<Canvas>();
    other->sortingOrder = 5;
    GameObject* number = Box("Number", {0, 0}, {20, 20}, otherGo);
    number->AddComponent<Image>()->SetColor(Color(1, 1, 0, 1));
    Frame(2);
    // Touches only the second canvas, so one of the two root canvases is expected to be built
    // again.
    number->transform()->SetLocalPosition({0, 10, 0});
    Frame();
    EXPECT_EQ(UISystem::Instance().lastRebuilt(), 1) << "the panel canvas did not change";
    const std::string kept = Describe(UISystem::Instance().lastBatches());
    EXPECT_EQ(kept, FromScratch());
    // Changes the order between the canvases but nothing that either of them contains.
    other->sortingOrder = -1;  // now drawn first
    Frame();
    EXPECT_EQ(Describe(UISystem::Instance().lastBatches()), FromScratch());
}

TEST_F(KeptCanvasTest, ARestingPointerRaycastsOnlyWhenTheUiChanges) {
    GameObject* button = Box("Button", {0, 0}, {200, 100});
    auto* image = button->AddComponent<CountingImage>();
    auto* buttonLog = button->AddComponent<HoverRecorder>();
    // Same centre as the button but larger and created later, so once shown it covers the button
    // completely.
    GameObject* window = Box("Window", {0, 0}, {400, 300});
    window->AddComponent<Image>();
    auto* windowLog = window->AddComponent<HoverRecorder>();
    window->SetActive(false);
    Move(Px({0, 0}));
    Frame();
    ASSERT_EQ(buttonLog->log, std::vector<std::string>{"enter"});
    // A baseline rather than a fixed number: how many hit tests the first hover took does not
    // matter, only that resting adds none.
    const int hits = image->hitTests;
    Frame(5);
    EXPECT_EQ(image->hitTests, hits) << "nothing moved and nothing changed";
    // Shown over the button, under a pointer that does not move: the pointer meets it once it is drawn.
    window->SetActive(true);
    // One frame draws the window and the next lets the resting pointer find it. Hiding, below,
    // takes effect within a single frame.
    Frame(2);
    EXPECT_EQ(buttonLog->log, (std::vector<std::string>{"enter", "exit"}));
    EXPECT_EQ(windowLog->log, std::vector<std::string>{"enter"});
    window->SetActive(false);  // a hidden window no longer takes the pointer, drawn or not
    Frame();
    EXPECT_EQ(buttonLog->log, (std::vector<std::string>{"enter", "exit", "enter"}));
    // Taken again because closing the window made the pointer look for the button once more.
    const int afterClose = image->hitTests;
    // The new point is still over the button, so the raycast reaches its image. No Frame call
    // follows, so the count has to rise within Move itself.
    Move(Px({10, 0}));
    EXPECT_GT(image->hitTests, afterClose) << "a moved pointer looks again";
}

}  // namespace
