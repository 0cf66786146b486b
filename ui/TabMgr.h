#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/FieldVisitor.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"

namespace engine {
class ScrollRect;
class Toggle;
}  // namespace engine

namespace Tamble {

struct TabMgrConfig {
    bool canScroll = false;
    glm::vec2 padding{2.f, 0.f};
    glm::vec2 cellSize{128.f, 66.f};
    glm::vec2 spacing{2.f, 0.f};
    float len = 100.f;  // width of the bar; its height is always 70
};

// A row of tabs copied from a template inside a nested scroll view; selecting one calls the screen back.
class TabMgr : public engine::MonoBehaviour {
public:
    struct TabData {
        int flag = 0;
        std::string text;
        std::string tabName;
        bool defaultSelected = false;
        std::function<void(int flag, bool state)> onTabClick;
    };
    struct TabInfo {
        engine::Ref<engine::Toggle> _toggle;
        engine::Ref<engine::GameObject> _selected;
        TabData data;
        const TabData& GetData() const {
            TAMBLE_PATCH(const TabData&, "Tamble.TabInfo.GetData", this);
            return data;
        }
    };
    using TabList = std::shared_ptr<std::vector<TabData>>;

    static constexpr float kBarHeight = 70.f;

    TabMgrConfig m_Config;
    engine::Ref<engine::Transform> m_Template;
    engine::Ref<engine::Transform> m_Content;
    std::vector<TabInfo> m_Datas;
    TabList m_TDatas;
    engine::Ref<engine::ScrollRect> m_Scroll;
    float m_Pro = 0.f;
    bool m_Inited = false;
    bool m_Initing = false;

    // Takes the list itself as the pending definitions; making the tabs empties it.
    void AddTabs(TabList datas);
    void Clear();
    void SelectTab(int flag);
    int SelectedTabFlag() const;
    void SetPro(float pro);
    void ChangeConfig(const TabMgrConfig& config);

    void Awake() override;
    void Visit(engine::FieldVisitor& v) override;

private:
    void DoInit(bool force);
    void OnScrollView(engine::GameObject* view);
    void FillTabs();
    static void OnTabValueChanged(const TabInfo& info, bool state);
};

}  // namespace Tamble
