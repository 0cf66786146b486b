/*
 * Checks text from the font's glyphs to the finished mesh: atlas cells, layout, rich text tags,
 * best fit and UTF-8 decoding. The font tests ask a Font directly, while the layout tests put a
 * Text on a box of the fixture's canvas and read the vertices it generates. No frame is run here,
 * because generation is called by hand with the text and rectangle of that moment. The layout
 * checks index by four vertices per code point, so character n starts at vertex 4 * n.
 */
#include <unistd.h>

#include <filesystem>

#include "UiTestSupport.h"
#include "engine/core/Log.h"
#include "engine/ui/Font.h"
#include "engine/ui/Text.h"
#include "tests/support/LogRule.h"

using namespace engine;
using uitest::UiFixture;

namespace {

class TextTest : public UiFixture {
protected:
    // The box is centred on the canvas, so its rectangle runs from minus half to plus half of
    // `size`. The edge checks below build on that, such as 65 for a width of 130.
    Text* MakeText(const std::string& s, glm::vec2 size = {400, 100}, int fontSize = 30) {
        GameObject* go = Box("Text", {0, 0}, size);
        auto* t = go->AddComponent<Text>();
        t->fontSize = fontSize;
        t->SetText(s);
        return t;
    }
    // Reads the rectangle anew on each call, so a test can change sizeDelta and generate again at
    // once.
    Text::Generated Gen(Text* t) { return t->Generate(t->text(), t->rectTransform()->rect()); }
};

TEST_F(TextTest, TheCjkFaceDrawsChineseLatinAndDigitsIntoTheAtlas) {
    auto font = Font::Default();
    ASSERT_TRUE(font->loaded()) << "fonts-noto-cjk is a build dependency";
    for (char32_t cp : {U'确', U'定', U'A', U'7', U'，'}) {
        const Font::Glyph& g = font->GetGlyph(cp, 32);
        EXPECT_TRUE(g.valid) << static_cast<uint32_t>(cp);
        EXPECT_GT(g.advance, 0.f);
        EXPECT_GT(g.cellSize.x * g.cellSize.y, 0.f);
        // The glyph's cell in the atlas holds ink.
        const Texture& atlas = *font->atlas();
        int x0 = static_cast<int>(g.uv.x * atlas.width()), x1 = static_cast<int>(g.uv.z * atlas.width());
        // The v coordinate runs against the pixel rows, hence the subtraction: with an atlas
        // height of 512 and uv.w of 0.75 the top row is 512 - 384 = 128.
        int yTop = atlas.height() - static_cast<int>(g.uv.w * atlas.height());
        int yBottom = atlas.height() - static_cast<int>(g.uv.y * atlas.height());
        int ink = 0;
        for (int y = yTop; y < yBottom; ++y)
            for (int x = x0; x < x1; ++x) ink += atlas.GetPixel(x, y).a > 0.5f;
        EXPECT_GT(ink, 10) << static_cast<uint32_t>(cp);
    }
    // A Chinese character is about twice as wide as a Latin letter.
    EXPECT_GT(font->GetGlyph(U'确', 32).advance, 1.5f * font->GetGlyph(U'a', 32).advance);
}

// The font file is opened once: a size first asked for after the file went away still has its glyphs
// (each size used to open the file again), and a missing file gives an empty face.
TEST_F(TextTest, EverySizeOfAFaceComesFromTheFileOpenedOnce) {
    // The process id keeps test processes that run side by side from sharing one copy.
    const std::filesystem::path copy =
        std::filesystem::temp_directory_path() / ("tamble_font_" + std::to_string(::getpid()) + ".ttc");
    std::filesystem::copy_file("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", copy,
                               std::filesystem::copy_options::overwrite_existing);
    auto font = Font::Load(copy.string(), 2);
    // Removed before any glyph is asked for, so the sizes below can only come from what Load kept.
    std::filesystem::remove(copy);
    ASSERT_TRUE(font->loaded());
    for (int size : {16, 23, 48}) {
        EXPECT_TRUE(font->GetGlyph(U'确', size).valid) << size;
        EXPECT_GT(font->LineHeight(size), size * 0.9f) << size;
    }
    EXPECT_GT(font->GetGlyph(U'A', 48).advance, font->GetGlyph(U'A', 23).advance);
    // Has to stand before the load, whose error line it expects.
    testsupport::ExpectLog missing(LogLevel::Error, "Font: cannot open");
    EXPECT_FALSE(Font::Load(copy.string(), 2)->loaded());
}

// One face serves every size: sizes asked for in turns measure exactly as a font that only ever drew
// that size.
TEST_F(TextTest, SizesAskedForInTurnsMeasureAsEachSizeAlone) {
    const char* path = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
    auto mixed = Font::Load(path, 2);
    ASSERT_TRUE(mixed->loaded());
    // Each size comes back after others were used, so a size left over from the previous call
    // would show as a wrong measure.
    const int sizes[] = {16, 48, 23, 48, 16, 23};
    for (int size : sizes) {
        auto alone = Font::Load(path, 2);
        SCOPED_TRACE(size);
        EXPECT_EQ(mixed->Ascent(size), alone->Ascent(size));
        EXPECT_EQ(mixed->LineHeight(size), alone->LineHeight(size));
        // The third character is the last digit of the size: '6' for 16, '8' for 48 and '3' for
        // 23.
        for (char32_t cp : {U'确', U'A', static_cast<char32_t>(U'0' + size % 10)}) {
            const Font::Glyph& a = mixed->GetGlyph(cp, size);
            const Font::Glyph& b = alone->GetGlyph(cp, size);
            EXPECT_EQ(a.advance, b.advance);
            EXPECT_EQ(a.cellSize, b.cellSize);
        }
    }
    // The equalities would also hold if the size were ignored. 48 is three times 16, so twice the
    // ascent is a loose lower bound.
    EXPECT_GT(mixed->Ascent(48), 2.f * mixed->Ascent(16));
}

TEST_F(TextTest, EveryCharacterOwnsFourVerticesTagsIncluded) {
    struct Case {
        const char* text;
        size_t codepoints;
    };
    // Tag characters, spaces and line breaks count as well. The colour case has 17 + 1 + 8 + 1 =
    // 27 code points and so 108 vertices.
    const Case cases[] = {
        {"abc", 3},
        {"确 定", 3},
        {"<color=#FF0000FF>红</color>色", 17 + 1 + 8 + 1},
        {"a<quad name=UI/ImageText/jinbi size=60 width=1 />b", 1 + 48 + 1},
        {"line1\nline2", 11},
        {"<nottag>x", 9},
    };
    for (const Case& c : cases) {
        Text* t = MakeText(c.text, {800, 200});
        EXPECT_EQ(Gen(t).vertices.size(), 4 * c.codepoints) << c.text;
    }
}

TEST_F(TextTest, ColourTagsColourTheirCharactersOnly) {
    Text* t = MakeText("a<color=#00FF00>b</color>c");
    t->SetColor(Color(1, 1, 1, 0.5f));
    auto v = Gen(t).vertices;
    auto colorOf = [&](size_t ch) { return v[ch * 4].color; };
    EXPECT_EQ(colorOf(0), Color(1, 1, 1, 0.5f));
    // The opening tag has 15 characters and the closing one 8, so 'b' is character 16 and 'c' is
    // character 25.
    const size_t open = std::string("<color=#00FF00>").size(), close = std::string("</color>").size();
    // The tag names no alpha, so the 0.5 of the text's own colour stays.
    EXPECT_EQ(colorOf(1 + open), Color(0, 1, 0, 0.5f));
    EXPECT_EQ(colorOf(2 + open + close), Color(1, 1, 1, 0.5f));
    EXPECT_EQ(colorOf(1).a, 0.f) << "tag characters are empty quads";
    EXPECT_EQ(ParseRichTextColor("blue"), Color(0, 0, 1, 1));
    EXPECT_FALSE(ParseRichTextColor("#12345").has_value());
}

TEST_F(TextTest, QuadTagLaysOutAnEmptyPlaceholderOfItsSize) {
    // The tag is 31 characters long and fills places 1 to 31, which puts 'b' at character 32.
    Text* t = MakeText("a<quad name=x size=60 width=1 />b", {800, 200});
    auto v = Gen(t).vertices;
    // The placeholder sits on the tag's first character: 60 x 60, transparent.
    glm::vec2 size = v[4 * 1 + 2].position - v[4 * 1].position;
    EXPECT_NEAR(size.x, 60.f, 1e-3);
    EXPECT_NEAR(size.y, 60.f, 1e-3);
    EXPECT_EQ(v[4].color.a, 0.f);
    // 'b' starts after the placeholder.
    EXPECT_GE(v[4 * 32].position.x, v[4 * 1 + 1].position.x - 1e-3);
}

TEST_F(TextTest, AlignmentWrappingAndTruncation) {
    // Four characters take 120 of the 130 pixels, so ten of them make lines of 4, 4 and 2.
    Text* t = MakeText("中文中文中文中文中文", {130, 200}, 30);
    auto g = Gen(t);
    EXPECT_GE(g.lineCount, 3) << "ten 30-pixel characters wrap in 130 pixels";
    for (auto& vert : g.vertices) EXPECT_LE(vert.position.x, 65.f + 4.f);

    t->rectTransform()->sizeDelta = {130, 50};
    g = Gen(t);
    EXPECT_EQ(g.lineCount, 1) << "lines that do not fit are cut off";
    EXPECT_EQ(g.vertices.size(), 4u * 4u) << "four characters fit on the kept line";

    Text* right = MakeText("ab", {400, 100});
    right->alignment = TextAnchor::MiddleRight;
    auto r = Gen(right);
    // Vertex 5 is the second corner of 'b', and the right edge of the centred box is at 400 / 2 =
    // 200.
    EXPECT_NEAR(r.vertices[4 + 1].position.x, 200.f, 3.f) << "the last cell ends at the right edge";
}

TEST_F(TextTest, BestFitShrinksUntilTheTextFits) {
    // At size 40 seven characters fill 280 of the 300 pixels, so these 21 would need three lines,
    // about twice the height of 60.
    Text* t = MakeText("这是一段比较长的提示文字，需要缩小才放得下", {300, 60}, 40);
    t->resizeTextForBestFit = true;
    t->resizeTextMinSize = 10;
    t->resizeTextMaxSize = 40;
    auto g = Gen(t);
    EXPECT_LT(g.fontSizeUsed, 40);
    EXPECT_GE(g.fontSizeUsed, 10);
    EXPECT_LE(g.size.y, 60.5f);
    EXPECT_EQ(g.vertices.size(), 4u * 21u) << "nothing is cut off at the fitted size";
    // A short text goes back up to the maximum, so the size found for the long text must not
    // stick.
    t->SetText("短");
    EXPECT_EQ(Gen(t).fontSizeUsed, 40);
}

TEST_F(TextTest, TheMeshFollowsChangesOfTextRectangleAndColour) {
    Text* t = MakeText("一二", {400, 100});
    // Each call fills a new helper, so the vertices of earlier calls do not add up.
    auto mesh = [&] {
        VertexHelper vh;
        t->OnPopulateMesh(vh, t->rectTransform()->rect());
        return vh.vertices;
    };
    EXPECT_EQ(mesh().size(), 8u);
    t->SetText("一二三");
    EXPECT_EQ(mesh().size(), 12u);
    float x = mesh()[0].position.x;
    t->rectTransform()->sizeDelta = {600, 100};
    // The rectangle stays centred, so its left edge goes from -200 to -300.
    EXPECT_NEAR(mesh()[0].position.x, x - 100.f, 1e-3) << "left edge moved with the wider rectangle";
    t->SetColor(Color(1, 0, 0, 1));
    EXPECT_EQ(mesh()[0].color, Color(1, 0, 0, 1));
    t->alignment = TextAnchor::UpperRight;
    EXPECT_GT(mesh()[0].position.x, x);
}

TEST_F(TextTest, InvalidUtf8BecomesReplacementCharacters) {
    // E7 A1 begins a three-byte character that is cut short, and each of its bytes gets a
    // replacement of its own. The literal is split because 'b' is a hex digit and would otherwise
    // join the escape before it.
    std::u32string cps = DecodeUtf8(std::string("a\xE7\xA1") + "b\xFF");
    EXPECT_EQ(cps, std::u32string({U'a', 0xFFFD, 0xFFFD, U'b', 0xFFFD}));
    EXPECT_EQ(EncodeUtf8(DecodeUtf8("确定 ok")), "确定 ok");
}

}  // namespace
