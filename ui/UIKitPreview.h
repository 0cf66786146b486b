#pragma once

#include <string>

#include "engine/core/Ref.h"
#include "ui/InfinitelyGridLayoutGroup.h"
#include "ui/SingleWindow.h"

namespace engine {
class Text;
}

namespace Tamble {

class LinkImageText;
class TabMgr;

// The sample window of the developer preview: a text with inline icons and a link, a tab bar placed
// through a nested template and a recycling grid, so all of them can be looked at in one screenshot.
class UIKitPreview : public SingleWindow<UIKitPreview> {
public:
    void OnShow() override;

private:
    engine::Ref<engine::Text> m_Status;
};

struct PreviewCellData : ILayoutItemData {
    int index = 0;
};

// A grid cell that shows its index.
class PreviewCell : public LayoutItem {
public:
    void TryRefreshUI(ILayoutItemData* data) override;
};

class PreviewGridLayout : public InfinitelyGridLayoutGroup<PreviewCell, PreviewCellData> {};

// Developer facility (`--dev --ui-preview NAME`): the packaged window layout NAME over an empty scene.
void StartUiPreview(const std::string& windowName);
// True once the preview could not show its window (the process then exits non-zero).
bool UiPreviewFailed();

}  // namespace Tamble
