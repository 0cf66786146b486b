#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/ui/InputField.h"
#include "ui/SingleWindow.h"

namespace Tamble {

// A development window for fixed chapter layouts: the 8 by 6 room grid as cells with a room type and a
// scene id, loaded from a MAP row and written to the log as the row's two "|"-separated lists.
class EditorMap : public SingleWindow<EditorMap> {
public:
    struct SceneValues {
        std::string sceneName;
        int sceneType = 0;
    };

    int MaxX = 8;
    int MaxY = 6;
    engine::Ref<engine::GameObject> cellTemplate;
    engine::Ref<engine::GameObject> parent;
    engine::Ref<engine::Dropdown> dropdown;
    engine::Ref<engine::InputField> MapInput;
    std::vector<SceneValues> sceneValues = {
        {"无效", 0}, {"普通房间", 1}, {"宝物", 2},     {"商店", 3},   {"Boss", 4},       {"普通挑战", 5},
        {"赌博", 6}, {"隐藏", 7},     {"Boss挑战", 8}, {"献祭房", 9}, {"初始房间", 100},
    };
    std::vector<engine::Ref<engine::Dropdown>> dropdowns;
    std::vector<engine::Ref<engine::InputField>> inputFields;

    void Awake() override;
    void OnShow() override;
    void init();
    void OnClickScence(engine::Dropdown* changed);
    void OnClickRefresh(const std::string& str);
    void OnClickOutPut(const std::string& str);
    void Log();
    void OnClickMapInput(const std::string& str);
    // The two lines Log writes: the room types, then the scene ids.
    std::pair<std::string, std::string> LayoutLines() const;

private:
    bool m_Built = false;
};

}  // namespace Tamble
