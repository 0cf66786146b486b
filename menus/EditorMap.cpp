/*
 * Builds a grid of cells from one template and keeps their dropdowns and input fields in two lists
 * that share one cell index. Awake finds the widgets and hooks the buttons, and the first show
 * calls init, which fills the lists that loading and output work on. Loading copies a MAP row's
 * room types and scene ids into the cells by index. Output goes the other way, turning the widgets
 * back into two text lines for the log. The widgets themselves hold the edited layout, so
 * rebuilding the grid drops the edits.
 */
#include "menus/EditorMap.h"

#include <charconv>
#include <cstdint>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/RectTransform.h"
#include "framework/core/UIUtil.h"
#include "framework/core/Util.h"
#include "tables/DungeonTableManagers.h"
#include "ui/UGUIEventListener.h"

namespace Tamble {

namespace {

// Succeeds only when the whole text is one number in T's range. "12a" stops at the "a" and fails,
// though out already holds 12, so a caller must not use out after false. Leading spaces fail, as
// does a minus sign for an unsigned T, because from_chars accepts neither.
template <class T>
bool ParseWhole(const std::string& text, T& out) {
    const char* b = text.data();
    const char* e = b + text.size();
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e && p != b;
}

}  // namespace

void EditorMap::Awake() {
    TAMBLE_PATCH(void, "Tamble.EditorMap.Awake", this);
    SingleWindow<EditorMap>::Awake();
    engine::GameObject* root = gameObject();
    // A reference that is already set wins over the lookup by name.
    if (!cellTemplate) cellTemplate = FindChildDeep(root, "CellTemplate");
    // The template stays hidden and serves for copying, which is why init activates the copies it
    // makes.
    if (cellTemplate) cellTemplate->SetActive(false);
    if (!parent) parent = FindChildDeep(root, "Gird");
    if (!MapInput) MapInput = FindChildComponent<engine::InputField>(root, "MapInput");
    if (engine::GameObject* refresh = FindChildDeep(root, "Refresh"))
        UGUIEventListener::Get(refresh)->onClick.Add(this, "OnClickRefresh",
                                                     [this](engine::GameObject*) { OnClickRefresh({}); });
    if (engine::GameObject* output = FindChildDeep(root, "OutPut"))
        UGUIEventListener::Get(output)->onClick.Add(this, "OnClickOutPut",
                                                    [this](engine::GameObject*) { OnClickOutPut({}); });
    if (engine::GameObject* load = FindChildDeep(root, "Load"))
        UGUIEventListener::Get(load)->onClick.Add(this, "OnClickMapInput", [this](engine::GameObject*) {
            OnClickMapInput(MapInput ? MapInput->text() : std::string());
        });
    if (MapInput)
        MapInput->onEndEdit.Add(this, "OnClickMapInput",
                                [this](const std::string& s) { OnClickMapInput(s); });
}

void EditorMap::OnShow() {
    TAMBLE_PATCH(void, "Tamble.EditorMap.OnShow", this);
    SingleWindowCore::OnShow();
    // The grid is built when the window first becomes active; later showings keep the edits.
    if (m_Built) return;
    // Set even if init returns early for want of a parent or template; after that the refresh
    // button is what runs init again.
    m_Built = true;
    init();
}

void EditorMap::init() {
    TAMBLE_PATCH(void, "Tamble.EditorMap.init", this);
    // Cleared before the guard, so a failed build leaves empty lists and a load stops at index 0
    // instead of reaching old cells.
    inputFields.clear();
    dropdowns.clear();
    if (!parent || !cellTemplate) return;
    framework::Util::DestroyAllChildren(parent.get(), true);
    // The options follow the order of sceneValues, so a dropdown's value is an index into that
    // table, not a room type. LayoutLines and OnClickMapInput both depend on this.
    std::vector<std::string> names;
    for (const SceneValues& v : sceneValues) names.push_back(v.sceneName);
    for (int y = 0; y < MaxY; ++y) {
        for (int x = 0; x < MaxX; ++x) {
            engine::GameObject* cell = engine::Instantiate(cellTemplate.get(), parent->transform());
            if (!cell) continue;
            // Cells are numbered row by row: with MaxX 8, x = 3 and y = 2 give 2 * 8 + 3 = 19. The
            // MAP lists are read with the same index.
            cell->name = std::to_string(y * MaxX + x);
            cell->SetActive(true);
            engine::GameObject* ddGo = FindChildDeep(cell, "Dropdown");
            engine::GameObject* inGo = FindChildDeep(cell, "InputField");
            engine::Dropdown* dd = ddGo ? ddGo->GetComponent<engine::Dropdown>() : nullptr;
            engine::InputField* in = inGo ? inGo->GetComponent<engine::InputField>() : nullptr;
            if (dd) {
                // A copy's references are its own children, found by name.
                if (!dd->captionText) dd->captionText = FindChildComponent<engine::Text>(ddGo, "Label");
                if (!dd->templateRect)
                    if (engine::GameObject* list = FindChildDeep(ddGo, "Template"))
                        dd->templateRect = engine::RectTransform::Of(list);
                // Read before the options are replaced, so the template's selection can be put
                // back afterwards without raising onValueChanged.
                const int selected = dd->value();
                dd->ClearOptions();
                dd->AddOptions(names);
                dd->SetValueWithoutNotify(selected);
                if (dd->captionText) dd->captionText->SetText(sceneValues.front().sceneName);
                dd->onValueChanged.Add(
                    this, "OnClickScence",
                    [this, ref = engine::Ref<engine::Dropdown>(dd)](int) { OnClickScence(ref.get()); });
                dropdown = dd;
            }
            if (in && !in->textComponent) in->textComponent = FindChildComponent<engine::Text>(inGo, "Text");
            if (in && !in->placeholder)
                in->placeholder = FindChildComponent<engine::Graphic>(inGo, "Placeholder");
            // Pushed even when null, so both lists keep the same index for a cell that lacks one
            // of the widgets.
            dropdowns.emplace_back(dd);
            inputFields.emplace_back(in);
        }
    }
}

// Nothing needs storing on a change, since LayoutLines reads the dropdowns when the output is
// written.
void EditorMap::OnClickScence(engine::Dropdown*) {
    TAMBLE_PATCH(void, "Tamble.EditorMap.OnClickScence", this);
}

void EditorMap::OnClickRefresh(const std::string&) {
    TAMBLE_PATCH(void, "Tamble.EditorMap.OnClickRefresh", this);
    init();
}

void EditorMap::OnClickOutPut(const std::string&) {
    TAMBLE_PATCH(void, "Tamble.EditorMap.OnClickOutPut", this);
    Log();
}

// Translates dropdown positions into room types: position 1 gives 1, but position 10 gives 100. A
// missing dropdown counts as position 0, and a position outside the table gives type 0.
std::pair<std::string, std::string> EditorMap::LayoutLines() const {
    TAMBLE_PATCH((std::pair<std::string, std::string>), "Tamble.EditorMap.LayoutLines", this);
    std::vector<int32_t> types, ids;
    for (const auto& dd : dropdowns) {
        const int i = dd ? dd->value() : 0;
        const bool known = i >= 0 && i < static_cast<int>(sceneValues.size());
        types.push_back(known ? sceneValues[static_cast<size_t>(i)].sceneType : 0);
    }
    for (const auto& in : inputFields) {
        int32_t v = 0;
        // Reset to 0 because a failed parse may have left the leading digits in v.
        if (!in || !ParseWhole(in->text(), v)) v = 0;
        ids.push_back(v);
    }
    return {framework::UIUtil::TArray2String(types, '|'), framework::UIUtil::TArray2String(ids, '|')};
}

void EditorMap::Log() {
    TAMBLE_PATCH(void, "Tamble.EditorMap.Log", this);
    const auto [types, ids] = LayoutLines();
    engine::Log::Error(types);
    engine::Log::Error(ids);
}

// The argument is ignored and the id is read from MapInput, so the Load button and the end of
// editing take the same path. An id without a row leaves the grid as it was.
void EditorMap::OnClickMapInput(const std::string&) {
    TAMBLE_PATCH(void, "Tamble.EditorMap.OnClickMapInput", this);
    uint32_t id = 0;
    if (!MapInput || !ParseWhole(MapInput->text(), id)) {
        engine::Log::Error("id 非法");
        return;
    }
    const Table::MAP* row = MapTableManager::Instance().TryGetValue(static_cast<int64_t>(id));
    if (!row) return;
    const int cells = MaxX * MaxY;
    // The two lists load independently; an empty one leaves its widgets unchanged.
    if (row->mapinfo_size() > 0) {
        for (int i = 0; i < cells; ++i) {
            // A short list ends the load at its first missing entry.
            if (i >= row->mapinfo_size() || i >= static_cast<int>(dropdowns.size())) break;
            // A type that is not in the table selects the last entry. Type 100 is found at
            // position 10.
            int selected = static_cast<int>(sceneValues.size()) - 1;
            for (size_t k = 0; k < sceneValues.size(); ++k)
                if (sceneValues[k].sceneType == row->mapinfo(i)) {
                    selected = static_cast<int>(k);
                    break;
                }
            if (dropdowns[static_cast<size_t>(i)])
                dropdowns[static_cast<size_t>(i)]->SetValueWithoutNotify(selected);
        }
    }
    if (row->scene_id_list_size() > 0) {
        for (int i = 0; i < cells; ++i) {
            if (i >= row->scene_id_list_size() || i >= static_cast<int>(inputFields.size())) break;
            if (inputFields[static_cast<size_t>(i)])
                inputFields[static_cast<size_t>(i)]->SetText(std::to_string(row->scene_id_list(i)));
        }
    }
}

}  // namespace Tamble
