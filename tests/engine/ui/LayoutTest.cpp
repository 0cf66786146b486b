/*
 * Checks the geometry of the UI by numbers: where anchors put a rectangle, how a canvas scales,
 * how much of an image a fill covers, and how grids and fitters size things. Screen positions are
 * in pixels with the origin at the bottom left and y pointing up, and the fixture's screen is 1280
 * x 720, where one canvas unit is one pixel. The tests set fields directly and then ask for
 * corners, meshes or an immediate rebuild, without running frames, so results must be worked out
 * from the current fields on request.
 */
#include <cmath>

#include "UiTestSupport.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"

using namespace engine;
using uitest::UiFixture;

namespace {

class RectLayoutTest : public UiFixture {};

struct AnchorCase {
    const char* what;
    glm::vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    // The lower left and upper right corners of the rectangle, compared with corners 0 and 2 of
    // GetScreenCorners.
    glm::vec2 expectMin, expectMax;  // pixels
};

// Parent: 400 x 200 centred on the 1280 x 720 screen, so its corners are (440, 260) and (840, 460).
TEST_F(RectLayoutTest, AnchorsPivotAndOffsetsPlaceTheRectangle) {
    // Where both anchors are one point, the pivot lands on it plus anchoredPosition: for "pivot
    // bottom-left" that is (640, 360) + (10, 20) = (650, 380), and adding the size gives (750,
    // 430). Where the anchors are apart, sizeDelta is added to the span between them: "stretched
    // with insets" is 400 - 20 = 380 wide and 200 - 40 = 160 high.
    const AnchorCase cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {590, 335}, {690, 385}},
        {"pivot bottom-left",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {10, 20},
         {100, 50},
         {650, 380},
         {750, 430}},
        {"stretched with insets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {450, 280}, {830, 440}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {60, 30}, {775, 425}, {835, 455}},
        {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 40}, {440, 260}, {840, 300}},
    };
    GameObject* parent = Box("Parent", {0, 0}, {400, 200});
    for (const AnchorCase& c : cases) {
        GameObject* child = Box(c.what, {0, 0}, {0, 0}, parent);
        auto* rt = child->GetComponent<RectTransform>();
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.anchoredPosition;
        rt->sizeDelta = c.sizeDelta;
        glm::vec2 corners[4];
        rt->GetScreenCorners(corners);
        EXPECT_NEAR(corners[0].x, c.expectMin.x, 1e-3) << c.what;
        EXPECT_NEAR(corners[0].y, c.expectMin.y, 1e-3) << c.what;
        EXPECT_NEAR(corners[2].x, c.expectMax.x, 1e-3) << c.what;
        EXPECT_NEAR(corners[2].y, c.expectMax.y, 1e-3) << c.what;
    }
}

TEST_F(RectLayoutTest, ScaleAndRotationOfTheTransformApplyAroundThePivot) {
    GameObject* box = Box("Box", {100, 0}, {100, 40});
    box->transform()->SetLocalScale({2, 2, 1});
    glm::vec2 c[4];
    box->GetComponent<RectTransform>()->GetScreenCorners(c);
    // The centre is at 640 + 100 = 740 and the doubled width is 200, so the left edge is 100 away
    // from it. The doubled height of 80 puts the top 40 above 360.
    EXPECT_NEAR(c[0].x, 640 + 100 - 100, 1e-3);
    EXPECT_NEAR(c[2].y, 360 + 40, 1e-3);
    // Scale goes back to 1 so that the rotation is measured alone.
    box->transform()->SetLocalScale({1, 1, 1});
    box->transform()->SetLocalEulerAngles({0, 0, 90});
    // After the turn corner 0 need not be the lower left one, so the extremes are taken over all
    // four corners.
    box->GetComponent<RectTransform>()->GetScreenCorners(c);
    // A quarter turn swaps the extents: 40 wide and 100 high around the same centre.
    float minX = std::min({c[0].x, c[1].x, c[2].x, c[3].x}),
          maxY = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
    EXPECT_NEAR(minX, 740 - 20, 1e-3);
    EXPECT_NEAR(maxY, 360 + 50, 1e-3);
}

TEST_F(RectLayoutTest, ScreenCanvasScalesFromTheReferenceResolution) {
    struct Case {
        glm::ivec2 screen;
        float match;
        float scale;
    };
    // The width ratio is screen.x / 1280 and the height ratio screen.y / 720. Match 0 takes the
    // width, 1 the height, and 0.5 their geometric mean: 2560 x 720 has ratios 2 and 1, hence the
    // square root of 2. When both ratios agree, as 1.5 does for 1920 x 1080, the match makes no
    // difference.
    const Case cases[] = {
        {{1280, 720}, 0.5f, 1.f}, {{1920, 1080}, 0.5f, 1.5f},          {{2560, 720}, 0.f, 2.f},
        {{2560, 720}, 1.f, 1.f},  {{2560, 720}, 0.5f, std::sqrt(2.f)},
    };
    GameObject* full = Box("Full", {0, 0}, {0, 0});
    full->GetComponent<RectTransform>()->Stretch();
    for (const Case& c : cases) {
        RenderSystem::Instance().SetScreenSize(c.screen);
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4);
        // A stretched child always covers the whole screen, whatever the scale.
        glm::vec2 corners[4];
        full->GetComponent<RectTransform>()->GetScreenCorners(corners);
        EXPECT_NEAR(corners[0].x, 0, 1e-2);
        EXPECT_NEAR(corners[2].x, c.screen.x, 1e-2);
        EXPECT_NEAR(corners[2].y, c.screen.y, 1e-2);
    }
}

// Area covered by the mesh of a graphic (quads split into two triangles).
float MeshArea(Graphic* g) {
    // Asks the graphic for its mesh directly, so nothing has to be drawn. An empty mesh has area
    // 0.
    VertexHelper vh;
    g->OnPopulateMesh(vh, g->rectTransform()->rect());
    // Half the absolute cross product of two sides, so the direction of the corners does not
    // matter. For (0, 0), (100, 0), (100, 60) it is 6000 / 2 = 3000.
    auto tri = [](glm::vec2 a, glm::vec2 b, glm::vec2 c) {
        return std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    };
    float area = 0.f;
    // Relies on each group of four vertices being one quad in order around its edge. Writing i + 3
    // < size avoids subtracting from an unsigned size, which would wrap round for an empty mesh.
    for (size_t i = 0; i + 3 < vh.vertices.size(); i += 4) {
        auto& v = vh.vertices;
        area += tri(v[i].position, v[i + 1].position, v[i + 2].position) +
                tri(v[i].position, v[i + 2].position, v[i + 3].position);
    }
    return area;
}

TEST_F(RectLayoutTest, FilledImagesCoverTheirFillAmount) {
    GameObject* go = Box("Fill", {0, 0}, {100, 60});
    auto* img = go->AddComponent<Image>();
    img->type = Image::Type::Filled;
    for (auto method :
         {Image::FillMethod::Horizontal, Image::FillMethod::Vertical, Image::FillMethod::Radial360}) {
        img->fillMethod = method;
        // The origin changes which part is filled, not how much, so both values share one
        // expectation.
        for (int origin = 0; origin < 2; ++origin)
            for (float amount : {0.f, 0.1f, 0.25f, 0.6f, 0.99f, 1.f}) {
                img->fillOrigin = origin;
                img->fillAmount = amount;
                // The full box is 100 x 60 = 6000, so 0.25 expects 1500. For the radial method
                // only 0, 0.25 and 1 are checked; floats hold these exactly, so the remainder
                // below is exactly zero for them.
                float expected = 6000.f * amount;
                // Radial fills sweep angles, not areas; on this rectangle the quarters still hold a
                // quarter each, so those are checked exactly.
                if (method == Image::FillMethod::Radial360 && std::fmod(amount, 0.25f) != 0.f) continue;
                EXPECT_NEAR(MeshArea(img), expected, 0.5f) << int(method) << " " << origin << " " << amount;
            }
    }
}

TEST_F(RectLayoutTest, RadialFillGrowsClockwiseFromItsOrigin) {
    GameObject* go = Box("Dial", {0, 0}, {100, 100});
    auto* img = go->AddComponent<Image>();
    img->type = Image::Type::Filled;
    img->fillMethod = Image::FillMethod::Radial360;
    img->fillOrigin = 2;  // top
    img->fillAmount = 0.125f;
    VertexHelper vh;
    img->OnPopulateMesh(vh, img->rectTransform()->rect());
    // From the top going clockwise the first eighth lies in the upper right quarter only.
    for (auto& v : vh.vertices) {
        // The rectangle is centred on its pivot, so x and y of at least 0 mean the upper right
        // quarter. The small margin allows for rounding in the sweep.
        EXPECT_GE(v.position.x, -1e-3);
        EXPECT_GE(v.position.y, -1e-3);
    }
    // An eighth turn ends on the square's diagonal and cuts off a triangle with two sides of 50:
    // 50 * 50 / 2 = 1250, which is 10000 / 8. On a box that is not square this would not hold.
    EXPECT_NEAR(MeshArea(img), 10000.f / 8.f, 0.5f);
}

TEST_F(RectLayoutTest, GridPlacesCellsRowByRowAndFitterSizesToIt) {
    GameObject* grid = Box("Grid", {0, 0}, {250, 10});
    auto* g = grid->AddComponent<GridLayoutGroup>();
    g->cellSize = {50, 40};
    g->spacing = {10, 5};
    g->padding = {5, 5, 5, 5};
    auto* fit = grid->AddComponent<ContentSizeFitter>();
    // Only the height is fitted. The width stays 250 and decides how many cells go in a row: four
    // need 4 * 50 + 3 * 10 = 230 of the 240 inside the padding, and five would need 290.
    fit->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    std::vector<RectTransform*> cells;
    for (int i = 0; i < 9; ++i)
        cells.push_back(Box("Cell" + std::to_string(i), {0, 0}, {1, 1}, grid)->GetComponent<RectTransform>());
    Box("Hidden", {0, 0}, {1, 1}, grid)->SetActive(false);
    // Runs layout now, so the sizes can be read without a frame.
    LayoutRebuilder::ForceRebuildLayoutImmediate(grid->GetComponent<RectTransform>());
    // 250 wide with padding 5 fits four 50-wide cells with 10 between them: 3 rows for 9 cells.
    EXPECT_FLOAT_EQ(grid->GetComponent<RectTransform>()->rect().height, 5 + 3 * 40 + 2 * 5 + 5);
    // Read after the rebuild, since the fitter has changed the height from 10 to 140 and with it
    // the top edge used below.
    engine::Rect gridRect = grid->GetComponent<RectTransform>()->rect();
    // Gives a cell's upper left corner measured from the grid's upper left corner, so y is
    // negative going down. The grid's pivot sits at the screen centre, (640, 360). Cell 4 starts
    // the second row at x = 5 and y = -(5 + 40 + 5) = -50.
    auto cellMin = [&](int i) {
        glm::vec2 c[4];
        cells[i]->GetScreenCorners(c);
        return c[1] -
               (glm::vec2(640, 360) + glm::vec2(gridRect.xMin(), gridRect.yMax()));  // from the top-left
    };
    EXPECT_NEAR(cellMin(0).x, 5, 1e-3);
    EXPECT_NEAR(cellMin(0).y, -5, 1e-3);
    EXPECT_NEAR(cellMin(3).x, 5 + 3 * 60, 1e-3);
    EXPECT_NEAR(cellMin(4).x, 5, 1e-3);
    EXPECT_NEAR(cellMin(4).y, -(5 + 45), 1e-3);
    // The grid replaces the 1 x 1 size the cells were created with.
    EXPECT_EQ(cells[8]->sizeDelta, glm::vec2(50, 40));
}

TEST_F(RectLayoutTest, TextFitterTakesThePreferredSizeOfItsText) {
    GameObject* go = Box("Label", {0, 0}, {10, 10});
    auto* t = go->AddComponent<Text>();
    t->fontSize = 30;
    t->SetText("确定 OK");
    auto* fit = go->AddComponent<ContentSizeFitter>();
    fit->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
    fit->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    LayoutRebuilder::ForceRebuildLayoutImmediate(go->GetComponent<RectTransform>());
    engine::Rect r = go->GetComponent<RectTransform>()->rect();
    // The label starts at 10 x 10, so both limits can only be met if the fitter has enlarged it.
    // The range for the width is wide because the exact value depends on the font.
    EXPECT_GT(r.width, 60.f);
    EXPECT_LT(r.width, 160.f);
    EXPECT_GT(r.height, 30.f);
    // One line: laid out in the fitted rectangle nothing wraps.
    EXPECT_EQ(t->Generate(t->text(), r).lineCount, 1);
}

}  // namespace
