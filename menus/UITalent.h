#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "table.pb.h"
#include "ui/SingleWindow.h"

namespace Tamble {

class AttrNodeData;

// The talent tree: one column per branch, chains of nodes bought and levelled with gold.
class UITalent : public SingleWindow<UITalent> {
public:
    static constexpr const char* kIconBundle = "ui/talent";
    static constexpr const char* kCloseSaveTag = "UITalent.OnClose";
    // Each purchase is written at once (the close button's save alone loses them on a crash).
    static constexpr const char* kBuySaveTag = "UITalent.Buy";
    static constexpr int32_t kPricePerOwnedLevel = 10;
    static constexpr float kTreeScale = 0.6f;

    // One node view, owned by the window for one opening; a chain owns its following node.
    class AttrNode {
    public:
        AttrNode(UITalent& window, Table::AttrNodeType id, engine::GameObject* line, AttrNode* parent);
        void FindUI();
        void BuildChildren();
        int32_t GetCost() const;
        bool FullLev() const;
        bool Unlock();
        bool LevUp();
        void OnClickNode();
        void HideSelected();
        void RefreshUI();
        bool CanUnlockOrLevup() const;
        static std::string Name2ShowStr(const std::string& nodeName);

        UITalent& window;
        std::shared_ptr<AttrNodeData> data;
        const Table::ATTR_NODE* nodeTbl = nullptr;
        AttrNode* m_Parent = nullptr;
        std::unique_ptr<AttrNode> m_Children;
        bool isUnlock = false;
        engine::Ref<engine::GameObject> m_Line, m_NodeGo, m_LinkLine, m_Selected, m_di1, m_di2;
        engine::Ref<engine::Image> m_Icon;
    };

    engine::Ref<engine::Transform> m_Content;
    engine::Ref<engine::GameObject> m_TypeTemplate, m_LineTemplate, m_ItemTemplate;
    engine::Ref<engine::GameObject> SelectItem, TtemDescBG, LevUp, LevUpBtn;
    engine::Ref<engine::Image> SelectItemImg;
    engine::Ref<engine::Text> ItemName, Lev, ItemDesc, LevUp_GoldCnt, LevUpBtnTex, TambleCnt;
    int32_t m_TotalLev = 0;
    int32_t m_TotalUnlockNode = 0;
    int32_t m_CostThisOpen = 0;
    AttrNode* m_SelectNode = nullptr;
    bool canClick = true;

    void Awake() override;
    void OnShow() override;
    void OnHide() override;
    void OnClickClose();
    void BuildTree();
    void BuildType(const Table::ATTR_TYPE& row);
    void SelectOneNode(AttrNode* node);
    void RefreshRight();
    void OnClickBtn(engine::GameObject* go);
    // The node views of this opening, roots in build order.
    const std::vector<std::unique_ptr<AttrNode>>& roots() const {
        TAMBLE_PATCH(const std::vector<std::unique_ptr<AttrNode>>&, "Tamble.UITalent.roots", this);
        return roots_;
    }
    AttrNode* FindNode(Table::AttrNodeType id) const;

protected:
    WinAniType AniType() const override {
        TAMBLE_PATCH(WinAniType, "Tamble.UITalent.AniType", this);
        return WinAniType::ScaleBig2Small;
    }

private:
    std::vector<std::unique_ptr<AttrNode>> roots_;
    float contentHeight_ = 0.f;
};

}  // namespace Tamble
