/*
 * Checks how LinkImageText turns link markup and inline image tags into output text, vertex
 * ranges, pooled images and clickable boxes. The fixture replaces the global sprite resolver with
 * one that makes small white sprites and counts loads by name, which lets a test prove that a
 * sprite was reused. Tests set a text, run a frame where positions or boxes are needed, then
 * compare the component's own records with the generated geometry or with simulated clicks.
 */
#include "UiGameSupport.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "ui/ClientUtil.h"
#include "ui/LinkImageText.h"

using namespace Tamble;
using uigame::UiGameFixture;

namespace {

class RichTextTest : public UiGameFixture {
protected:
    void SetUp() override {
        UiGameFixture::SetUp();
        // The resolver captures this fixture but sits in a singleton, so TearDown has to clear it
        // before the fixture goes.
        engine::UISystem::Instance().spriteResolver = [this](const std::string& name) {
            ++loads[name];
            auto s = engine::Sprite::Create(std::make_shared<engine::Texture>(4, 4, engine::Color::white()));
            s->name = name;
            return s;
        };
    }
    void TearDown() override {
        engine::UISystem::Instance().spriteResolver = nullptr;
        UiGameFixture::TearDown();
    }
    LinkImageText* MakeText(glm::vec2 size, int fontSize = 30) {
        engine::GameObject* go = engine::GameObject::Create("Desc");
        go->transform()->SetParent(client->transform(), false);
        engine::RectTransform::Ensure(go)->sizeDelta = size;
        auto* t = go->AddComponent<LinkImageText>();
        t->fontSize = fontSize;
        return t;
    }
    // Keeps pool order, so entry 0 is the first image in the text and entry 1 the second. Empty
    // pool slots are skipped.
    static std::vector<engine::Image*> Enabled(LinkImageText* t) {
        std::vector<engine::Image*> out;
        for (auto& img : t->m_ImagesPool)
            if (img && img->enabled()) out.push_back(img.get());
        return out;
    }
    // Screen pixel of a point in the text's local space.
    static glm::vec2 ToScreen(LinkImageText* t, glm::vec2 local) {
        // Corner 0 is taken as the lower left one, and a local unit as one screen pixel; a scaled
        // canvas would need a factor here.
        glm::vec2 c[4];
        t->rectTransform()->GetScreenCorners(c);
        return c[0] + (local - t->rectTransform()->rect().min());
    }
    std::map<std::string, int> loads;
};

// Indices are vertex numbers, four per character of the output text, tags included. For "ab<a
// href=x>cd</a>e", two characters and the 12 of "<color=blue>" precede the label, so it starts at
// 14 * 4 = 56 and ends at 16 * 4 - 1 = 63. A second link also has to count the 8 characters of the
// first one's "</color>".
TEST_F(RichTextTest, LinkIndicesCountCharactersNotBytes) {
    struct Case {
        std::string source;
        std::string output;
        std::vector<std::tuple<int, int, std::string>> links;  // start, end, target
    };
    const std::vector<Case> cases = {
        {"plain", "plain", {}},
        {"ab<a href=x>cd</a>e", "ab<color=blue>cd</color>e", {{(2 + 12) * 4, (2 + 12 + 2) * 4 - 1, "x"}}},
        // four Chinese characters before the link and two inside it: characters, not their 3 bytes each
        {"联系我们<a href=mailto:kf@tamble>客服abc</a>!", "联系我们<color=blue>客服abc</color>!",
         {{(4 + 12) * 4, (4 + 12 + 5) * 4 - 1, "mailto:kf@tamble"}}},
        {"<a href=1>一</a>和<a href=2>二</a>",
         "<color=blue>一</color>和<color=blue>二</color>",
         {{12 * 4, 13 * 4 - 1, "1"}, {(1 + 12 + 8 + 1 + 12) * 4, (1 + 12 + 8 + 1 + 12 + 1) * 4 - 1, "2"}}},
        // a label over a line break: the pattern spans it without a dot-all flag
        {"<a href=t>第一行\n第二行</a>", "<color=blue>第一行\n第二行</color>", {{12 * 4, (12 + 7) * 4 - 1, "t"}}},
        {"<a href=>x</a>", "<a href=>x</a>", {}},  // no target: not a link
    };
    // One text object serves all the cases, so GetOutputText must replace the links of the
    // previous source; the last case expects none right after a case with one.
    LinkImageText* t = MakeText({600, 200});
    for (const Case& c : cases) {
        EXPECT_EQ(t->GetOutputText(c.source), c.output) << c.source;
        ASSERT_EQ(t->m_HrefInfos.size(), c.links.size()) << c.source;
        for (size_t i = 0; i < c.links.size(); ++i) {
            EXPECT_EQ(t->m_HrefInfos[i].startIndex, std::get<0>(c.links[i])) << c.source;
            EXPECT_EQ(t->m_HrefInfos[i].endIndex, std::get<1>(c.links[i])) << c.source;
            EXPECT_EQ(t->m_HrefInfos[i].name, std::get<2>(c.links[i])) << c.source;
        }
    }
}

TEST_F(RichTextTest, InlineImagesComeFromThePoolAndSitOnTheirPlaceholders) {
    LinkImageText* t = MakeText({600, 200});
    const std::string coin = ClientUtil::ItemDescProcess("[JB]", 50);
    const std::string bomb = ClientUtil::ItemDescProcess("[ZD]", 40);
    t->SetText("金币" + coin + "和炸弹" + bomb);
    ASSERT_EQ(Enabled(t).size(), 2u);
    // The tag's characters count too (all ASCII), the Chinese ones one each whatever their bytes.
    const int coinChars = static_cast<int>(coin.size());
    // An image is recorded by the last vertex of its placeholder's first character. The coin
    // follows two characters, giving 2 * 4 + 3 = 11. Its tag is 48 characters long and three more
    // follow, so the bomb has (2 + 48 + 3) * 4 + 3 = 215.
    EXPECT_EQ(t->m_ImagesVertexIndex, (std::vector<int>{2 * 4 + 3, (2 + coinChars + 3) * 4 + 3}));
    EXPECT_EQ(Enabled(t)[0]->sprite->name, "UI/ImageText/jinbi");
    EXPECT_EQ(Enabled(t)[1]->sprite->name, "UI/ImageText/bomb");
    EXPECT_EQ(Enabled(t)[0]->rectTransform()->sizeDelta, glm::vec2(50, 50));
    EXPECT_EQ(Enabled(t)[1]->rectTransform()->sizeDelta, glm::vec2(40, 40));

    // Sprites and sizes are already right after SetText, but positions are compared only once a
    // frame has run.
    Frame();
    // The placeholder of the second quad as the toolkit lays it out: the image covers it.
    engine::Text::Generated g = t->Generate(t->m_OutputText, t->rectTransform()->rect());
    const int e = t->m_ImagesVertexIndex[1];
    glm::vec2 lowerLeft = g.vertices[e - 3].position;
    // The quad's vertices are e - 3 to e. Taking the minimum of each coordinate finds the lower
    // left corner whatever order they come in.
    for (int v = e - 2; v <= e; ++v) lowerLeft = glm::min(lowerLeft, g.vertices[v].position);
    engine::RectTransform* img = Enabled(t)[1]->rectTransform();
    // anchoredPosition is the image's centre here, so half the size (20 for this 40-unit icon)
    // leads back to its corner.
    EXPECT_EQ(img->anchoredPosition - img->sizeDelta * 0.5f, lowerLeft);
    EXPECT_GT(lowerLeft.x, t->rectTransform()->rect().xMin() + 100.f) << "the second icon follows five characters";

    // Shorter text: the second image is disabled, not destroyed; the same sprite is not loaded again.
    engine::Image* second = Enabled(t)[1];
    t->SetText("只有" + coin);
    EXPECT_EQ(Enabled(t).size(), 1u);
    // The pointer was taken while the image was still enabled, because Enabled no longer lists it
    // now.
    EXPECT_FALSE(second->enabled());
    EXPECT_EQ(t->m_ImagesPool.size(), 2u);
    EXPECT_EQ(loads["UI/ImageText/jinbi"], 1);

    t->SetText("没有图标");
    EXPECT_TRUE(Enabled(t).empty());
    EXPECT_TRUE(t->m_ImagesVertexIndex.empty());
}

TEST_F(RichTextTest, AWrappedLinkHasABoxPerLineAndAClickOnEitherRaisesItOnce) {
    LinkImageText* t = MakeText({200, 200}, 30);
    std::vector<std::string> clicked;
    t->onHrefClick().Add(this, "clicked", [&](const std::string& target) { clicked.push_back(target); });
    // Six characters of 30 fill a 200-wide line; the label wraps onto the second line.
    t->SetText("请联系<a href=kefu>在线客服中心</a>");
    Frame();
    ASSERT_EQ(t->m_HrefInfos.size(), 1u);
    const auto& boxes = t->m_HrefInfos[0].boxes;
    // At 30 units a character, six take 180 of the 200 and a seventh would need 210. The first
    // line therefore holds three plain characters and three of the label, and the other three
    // start the second line, further left than the first box.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_GT(boxes[0].yMin(), boxes[1].yMin()) << "the second box is on the line below";
    EXPECT_LT(boxes[1].xMin(), boxes[0].xMin());

    for (const engine::Rect& box : boxes) {
        // Cleared before each click, so the comparison proves one event per click and not a total.
        clicked.clear();
        Click(ToScreen(t, box.center()));
        EXPECT_EQ(clicked, std::vector<std::string>{"kefu"});
    }
    clicked.clear();
    // Five units in from the lower left corner is inside the text's rectangle but far below its
    // two lines.
    Click(ToScreen(t, {t->rectTransform()->rect().xMin() + 5, t->rectTransform()->rect().yMin() + 5}));
    EXPECT_TRUE(clicked.empty()) << "outside the label";
}

}  // namespace
