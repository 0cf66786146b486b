/*
 * Checks a scrolling grid that keeps cells only for the lines near the viewport and reuses them as
 * the content moves. The fixture builds a scroll view, a hidden cell template and the grid in
 * code. Test cells record the value they were given and count assignments in a shared counter,
 * which Step() clears before each frame. Live() collects the cells in use and checks each one's
 * data and position on the way. DoInit has to come before RefreshDatas, which does nothing on a
 * grid that was not built.
 */
#include <map>
#include <set>

#include "UiGameSupport.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"
#include "ui/InfinitelyGridLayoutGroup.h"

using namespace Tamble;
using uigame::UiGameFixture;

namespace {

struct CellData : ILayoutItemData {
    int value = 0;
};

// Counts the assignments of every frame, so the per-frame budget can be checked.
struct Assignments {
    int thisFrame = 0;
    int total = 0;
};
// Shared by all test cells. SetUp clears it so that counts do not carry over from one test to the
// next.
Assignments g_work;

class TestCell : public LayoutItem {
public:
    int shownValue = -1;
    void TryRefreshUI(ILayoutItemData* data) override {
        // Null data shows as -1, which no item uses, because the values made by Data() start at
        // 1000.
        shownValue = data ? static_cast<CellData*>(data)->value : -1;
        ++g_work.thisFrame;
        ++g_work.total;
    }
};

class TestGrid : public InfinitelyGridLayoutGroup<TestCell, CellData> {};

class GridListTest : public UiGameFixture {
protected:
    void SetUp() override {
        UiGameFixture::SetUp();
        g_work = {};
        // A 460 x 330 scroll view in the middle of the screen; the content holds the grid.
        view = engine::GameObject::Create("Scroll View");
        view->transform()->SetParent(client->transform(), false);
        auto* viewRt = engine::RectTransform::Ensure(view);
        viewRt->sizeDelta = {460, 330};
        view->AddComponent<engine::Image>();
        view->AddComponent<engine::RectMask2D>();
        scroll = view->AddComponent<engine::ScrollRect>();
        scroll->horizontal = false;
        // Without inertia the content stops with the pointer, and clamping stops it exactly at its
        // ends. The drag test relies on both for its final position.
        scroll->inertia = false;
        scroll->movementType = engine::ScrollRect::MovementType::Clamped;
        cellTemplate = engine::GameObject::Create("CellTemplate");
        cellTemplate->transform()->SetParent(client->transform(), false);
        engine::RectTransform::Ensure(cellTemplate);
        // Cells take no pointer hits, so a press over them reaches the view's own image.
        cellTemplate->AddComponent<engine::Image>()->raycastTarget = false;
        cellTemplate->SetActive(false);
        content = engine::GameObject::Create("Content");
        content->transform()->SetParent(view->transform(), false);
        scroll->content = engine::RectTransform::Ensure(content);
        scroll->viewport = viewRt;
        grid = content->AddComponent<TestGrid>();
    }

    // Four columns of 100 with gaps of 10 give a line pitch of 110, and one buffer line is kept on
    // each side. A frameWorkCnt of 0 fills the window in a single frame, while 9 allows ten
    // assignments a frame.
    std::shared_ptr<LayoutConfig> Config(int frameWorkCnt) {
        auto c = std::make_shared<LayoutConfig>();
        c->cellTemplate = cellTemplate;
        c->dir = LayoutConfig::Vertical;
        c->dirCellWidth = 4;
        c->dirViewLen = 330;
        c->cellSize = {100, 100};
        c->spacing = {10, 10};
        c->bufHalfCnt = 1;
        c->frameWorkCnt = frameWorkCnt;
        return c;
    }
    static TestGrid::DataList Data(int n) {
        TestGrid::DataList d;
        for (int i = 0; i < n; ++i) {
            auto c = std::make_shared<CellData>();
            c->value = 1000 + i;
            d.push_back(c);
        }
        return d;
    }
    // Live cells by index; every live cell shows its own index's data at its own place.
    std::map<int, TestCell*> Live() {
        std::map<int, TestCell*> out;
        for (auto& cell : grid->itemList) {
            // Released cells stay in the list for reuse, so those not in use or without an index
            // are passed over.
            if (!cell || !cell->gridInUse || cell->gridIdx < 0) continue;
            EXPECT_TRUE(cell->gameObject()->activeSelf());
            EXPECT_EQ(out.count(cell->gridIdx), 0u) << "index " << cell->gridIdx << " shown twice";
            out[cell->gridIdx] = cell.get();
            EXPECT_EQ(cell->shownValue, 1000 + cell->gridIdx);
            EXPECT_EQ(glm::vec3(cell->transform()->localPosition()), grid->Idx2LocalPos(cell->gridIdx));
        }
        return out;
    }
    void Step() {
        // Cleared before the frame, so that afterwards the counter holds just that frame's work.
        g_work.thisFrame = 0;
        Frame();
    }

    engine::GameObject* view = nullptr;
    engine::GameObject* content = nullptr;
    engine::GameObject* cellTemplate = nullptr;
    engine::ScrollRect* scroll = nullptr;
    TestGrid* grid = nullptr;
};

TEST_F(GridListTest, WindowArithmetic) {
    auto data = Data(100);
    grid->DoInit(Config(0), &data);
    EXPECT_EQ(grid->fiexdDirViewCount, 3);
    EXPECT_EQ(grid->DirLen(), 25);
    // 25 lines of 100 with 24 gaps of 10; 4 cells of 100 with 3 gaps of 10 across.
    EXPECT_EQ(grid->rectTran->sizeDelta, glm::vec2(430, 2740));
    // Half the width of 430 to the left, which centres the content.
    EXPECT_EQ(grid->rectTran->anchoredPosition.x, -215.f);

    struct Case {
        float y;
        int first;
    };
    // The first index is the number of lines scrolled past, less one buffer line, times four, and
    // not below 0. At 250 two lines of 110 have passed, which gives (2 - 1) x 4 = 4. At 110 the
    // single passed line is the buffer, so the result is still 0.
    for (const Case& c : std::vector<Case>{{0, 0}, {109, 0}, {110, 0}, {220, 4}, {250, 4}, {330, 8}, {2410, 80}}) {
        grid->rectTran->anchoredPosition.y = c.y;
        EXPECT_EQ(grid->CalFirstIdx(), c.first) << c.y;
    }
    grid->rectTran->anchoredPosition.y = 0;
    Step();
    EXPECT_EQ(Live().size(), 20u);  // 3 visible lines and one buffer line below
    EXPECT_EQ(Live().begin()->first, 0);
    EXPECT_EQ(Live().rbegin()->first, 19);

    grid->rectTran->anchoredPosition.y = 250;
    Step();
    auto live = Live();
    ASSERT_EQ(live.size(), 20u);
    EXPECT_EQ(live.begin()->first, 4);
    // Indices 4 to 23 are five lines: the three that fill the view and one buffer line on each
    // side.
    EXPECT_EQ(live.rbegin()->first, 23);
    EXPECT_EQ(g_work.thisFrame, 4) << "one line scrolled in: only its four cells are reassigned";
    // The line that scrolled out supplies the cells for the one that came in, so the list does not
    // grow past the window size.
    EXPECT_LE(grid->itemList.size(), 20u);

    EXPECT_EQ(grid->CurProgress(), 250.f / (2740.f - 330.f));
}

TEST_F(GridListTest, ScriptedDragKeepsTheLiveWindowWithinBudget) {
    auto data = Data(100);
    grid->DoInit(Config(9), &data);
    // Filling the first window takes two frames: at most 10 assignments a frame.
    Step();
    EXPECT_EQ(g_work.thisFrame, 10);
    Step();
    EXPECT_EQ(Live().size(), 20u);

    const glm::vec2 start = CenterOf(view);
    engine::ScriptedInput::MoveMouse(start);
    engine::ScriptedInput::PressMouse(0, start);
    // The press gets a frame of its own before the pointer moves, so the moves that follow are
    // seen as a drag.
    Step();
    glm::vec2 p = start;
    int maxLive = 0;
    // 70 moves of 40 add up to 2800, enough to run into the end of the list, so clamping is
    // covered as well.
    for (int f = 0; f < 70; ++f) {
        p.y += 40;  // dragging up scrolls the list toward its end
        engine::ScriptedInput::MoveMouse(p);
        Step();
        EXPECT_LE(g_work.thisFrame, 10) << "frame " << f;
        auto live = Live();
        maxLive = std::max(maxLive, static_cast<int>(live.size()));
        EXPECT_LE(grid->itemList.size(), 20u);
        for (auto& [idx, cell] : live) {
            EXPECT_GE(idx, grid->curFirstIdx);
            EXPECT_LE(idx, grid->curLastIdx);
        }
    }
    engine::ScriptedInput::ReleaseMouse(0, p);
    // The frames after the release let the budgeted work catch up, as a full window of 20 needs
    // two frames at ten a frame.
    Step();
    Step();
    Step();
    EXPECT_EQ(maxLive, 20);
    // Clamped at the end: 2740 - 330 = 2410, first index 4 x 21 - 4 = 80, the rest up to 99.
    EXPECT_EQ(grid->rectTran->anchoredPosition.y, 2410.f);
    auto live = Live();
    ASSERT_EQ(live.size(), 20u);
    EXPECT_EQ(live.begin()->first, 80);
    EXPECT_EQ(live.rbegin()->first, 99);
    EXPECT_FLOAT_EQ(grid->CurProgress(), 1.f);
}

TEST_F(GridListTest, NewDataAndChanges) {
    auto data = Data(100);
    auto config = Config(9);
    grid->DoInit(config, &data);
    Step();
    Step();
    ASSERT_EQ(Live().size(), 20u);

    // Same length, no change: cells stay and re-show their data.
    std::map<int, TestCell*> before = Live();
    for (auto& d : data) static_cast<CellData*>(d.get())->value += 0;
    g_work.thisFrame = 0;
    grid->RefreshDatas(&data, nullptr);
    // The maps compare cell pointers as well as indices, so each index must still be shown by the
    // very same cell.
    EXPECT_EQ(Live(), before);
    // All 20 cells are rewritten inside the call, twice what the budget would allow in a frame.
    EXPECT_EQ(g_work.thisFrame, 20);

    // Approximately the current progress and no spacing: nothing changes.
    ModifyConfig same;
    same.progress = 0.f;
    EXPECT_FALSE(same.HaveChange(grid->CurProgress(), config->spacing));

    // A different length reassigns every live cell at once, without the frame budget.
    auto shorter = Data(10);
    g_work.thisFrame = 0;
    grid->RefreshDatas(&shorter, nullptr);
    EXPECT_EQ(Live().size(), 10u);
    EXPECT_EQ(g_work.thisFrame, 10);
    // Ten items in rows of four need three lines: 3 x 100 + 2 x 10 = 320.
    EXPECT_EQ(grid->rectTran->sizeDelta.y, 320.f);  // 3 lines

    // Empty data: nothing live, every cell hidden, no length along the scroll.
    grid->RefreshDatas(nullptr, nullptr);
    EXPECT_TRUE(Live().empty());
    EXPECT_EQ(grid->rectTran->sizeDelta.y, 0.f);
    for (auto& cell : grid->itemList) EXPECT_FALSE(cell->gameObject()->activeSelf());

    // A spacing change moves the content from the stored progress and recomputes the window.
    auto again = Data(100);
    grid->RefreshDatas(&again, nullptr);
    ModifyConfig wider;
    wider.spacing = glm::vec2(10, 40);
    wider.progress = 1.f;
    grid->RefreshDatas(&again, &wider);
    // The pitch is now 140 and 330 / 140 is about 2.4, which rounds up to 3 lines.
    EXPECT_EQ(grid->fiexdDirViewCount, 3);  // 330 / 140
    // Progress 1 puts the content at its full length less the view: 2500 + 960 - 330 = 3130.
    EXPECT_EQ(grid->rectTran->anchoredPosition.y, 25 * 100.f + 24 * 40.f - 330.f);
    EXPECT_EQ(Live().rbegin()->first, 99);
}

// The early refresh must leave no trace: the count stays 0 and the later build works as usual with
// the same data.
TEST_F(GridListTest, RefreshBeforeTheBuildIsIgnored) {
    auto data = Data(5);
    grid->RefreshDatas(&data, nullptr);
    EXPECT_EQ(grid->TotalCount(), 0);
    grid->DoInit(Config(0), &data);
    EXPECT_TRUE(grid->ready);
    EXPECT_TRUE(grid->itemList.empty()) << "the build makes no cell; the next frame fills the grid";
    Step();
    EXPECT_EQ(Live().size(), 5u);
}

}  // namespace
