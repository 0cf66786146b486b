/*
 * Builds the talent tree from the tables at each opening and sells unlocks and levels for gold.
 * BuildTree makes a column per talent type, and each AttrNode builds its own view and then the
 * next node of its chain. The nodes add their levels to totals held by the window, and those
 * totals enter the price of every node. A click selects a node and fills the right panel;
 * OnClickBtn then buys through Unlock or LevUp, saves and redraws. OnShow has to zero the totals
 * before the tree is built, and OnHide discards the nodes and reports the spending.
 */
#include "menus/UITalent.h"

#include "app/CharLevelData.h"
#include "app/Game.h"
#include "app/services/SDKMgr.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "framework/core/Util.h"
#include "hero/HudLink.h"
#include "menus/MenuUtil.h"
#include "tables/OtherTableManagers.h"
#include "tables/QNLocalize.h"
#include "ui/ClientUtil.h"
#include "ui/QNSelectable.h"
#include "ui/StaticTextLocalize.h"
#include "ui/UGUIEventListener.h"

namespace Tamble {

namespace {

// Null when the table has no row for this node and level; callers have to test it.
const Table::ATTR_NODE_LEV* LevelRow(Table::AttrNodeType id, int32_t lev) {
    return AttrNodeLevTableManager::Instance().TryGetValue(AttrNodeLevTableManager::MakeKey(id, lev), false);
}

void SetShown(engine::GameObject* go, bool on) {
    if (go) go->SetActive(on);
}

}  // namespace

// ---- one node view ----

UITalent::AttrNode::AttrNode(UITalent& w, Table::AttrNodeType id, engine::GameObject* line, AttrNode* parent)
    : window(w), m_Parent(parent), m_Line(line) {
    TAMBLE_PATCH_CTOR("Tamble.AttrNode.AttrNode", this, id, line, parent);
    const auto& game = Game::current();
    AttrNodeData* owned = game ? game->GetAttrNodeDataById(id) : nullptr;
    if (owned) {
        isUnlock = true;
        // The record's own node: a purchase raises the level the record saves.
        for (const auto& n : game->attrNodeDataList)
            if (n.get() == owned) data = n;
        // Each owned node adds itself here while the tree is being built, so the total is complete
        // only after the last node. Building again without the reset in OnShow would count the
        // same levels twice.
        window.m_TotalLev += owned->lev;
        window.m_TotalUnlockNode += 1;
    } else {
        // A locked node gets a level-1 record of its own, so the panel can describe it before it
        // is bought. It stays out of the game until Unlock hands it over.
        data = std::make_shared<AttrNodeData>(int32_t(id), 1);
        data->RefreshLevTable();
    }
    nodeTbl = AttrNodeTableManager::Instance().TryGetValue(id, false);
    if (!nodeTbl)
        engine::Log::Error("UITalent: talent node " + std::to_string(int(id)) + " has no ATTR_NODE row");
    // The own view comes before the children: they are placed under the same line, so a chain runs
    // from parent to child.
    FindUI();
    BuildChildren();
    // This node is selected from the start, so the right panel is not empty when the window opens.
    if (id == Table::ATTR_NODE_TYPE_WEAPON_CNT) OnClickNode();
}

void UITalent::AttrNode::FindUI() {
    TAMBLE_PATCH(void, "Tamble.AttrNode.FindUI", this);
    if (!window.m_ItemTemplate || !m_Line) return;
    m_NodeGo = engine::Instantiate(window.m_ItemTemplate.get(), m_Line->transform());
    m_NodeGo->SetActive(true);
    m_NodeGo->name = nodeTbl ? nodeTbl->res_name() : std::string("Node");
    m_LinkLine = FindChildDeep(m_NodeGo.get(), "Line");
    m_Icon = FindChildComponent<engine::Image>(m_NodeGo.get(), "Icon");
    m_Selected = FindChildDeep(m_NodeGo.get(), "Checkmark");
    m_di1 = FindChildDeep(m_NodeGo.get(), "di1");
    m_di2 = FindChildDeep(m_NodeGo.get(), "di2");
    if (engine::GameObject* btn = FindChildDeep(m_NodeGo.get(), "Btn")) {
        UGUIEventListener* listener = UGUIEventListener::Get(btn);
        listener->onClick.Remove(this, "OnClickNode");
        listener->onClick.Add(this, "OnClickNode", [this](engine::GameObject*) { OnClickNode(); });
    }
    SetShown(m_LinkLine.get(), nodeTbl && nodeTbl->children() != 0);
    SetShown(m_Selected.get(), false);
    if (nodeTbl) {
        // The icon load is tied to a window that still exists and is visible, because the node's
        // view goes away when the window hides.
        engine::Ref<UITalent> self(&window);
        MenuUtil::LoadSpriteWhen(m_Icon.get(), kIconBundle, nodeTbl->res_name(),
                                 [self] { return self && self->IsVisible(); });
    }
    RefreshUI();
}

void UITalent::AttrNode::BuildChildren() {
    TAMBLE_PATCH(void, "Tamble.AttrNode.BuildChildren", this);
    // A child id of 0 ends the chain. Each constructor builds the next node in turn, so the table
    // must not lead back to an earlier node, or the recursion would not end.
    if (!nodeTbl || nodeTbl->children() == 0) return;
    m_Children =
        std::make_unique<AttrNode>(window, Table::AttrNodeType(nodeTbl->children()), m_Line.get(), this);
}

int32_t UITalent::AttrNode::GetCost() const {
    TAMBLE_PATCH(int32_t, "Tamble.AttrNode.GetCost", this);
    int32_t c = -1;
    if (isUnlock) {
        if (data && data->levTbl) c = data->levTbl->upgrade_cost();
    } else if (const Table::ATTR_NODE_LEV* first = LevelRow(Table::AttrNodeType(data->id), 1)) {
        c = first->unlock_cost();
    } else {
        // A content fault: without its level-1 row the node has no price, so it is not for sale.
        engine::Log::Error("UITalent: talent node " + std::to_string(data->id) + " has no level-1 row");
    }
    // A negative value means that the node has no price, and it is passed on without the surcharge
    // so that OnClickBtn can recognise it.
    if (c < 0) return c;
    // The surcharge counts the levels owned in other nodes. With 7 levels in total, a node at
    // level 3 pays for 4 and a locked one for all 7. Raising a node lifts the total and its own
    // level together, so its own surcharge stays the same while the others' grows.
    return c + kPricePerOwnedLevel * (window.m_TotalLev - (isUnlock ? data->lev : 0));
}

bool UITalent::AttrNode::FullLev() const {
    TAMBLE_PATCH(bool, "Tamble.AttrNode.FullLev", this);
    // The unlock test matters because a locked node already carries level 1: with a maximum of 1
    // it would otherwise count as full before being bought.
    return isUnlock && nodeTbl && data->lev >= nodeTbl->max_lev();
}

bool UITalent::AttrNode::CanUnlockOrLevup() const {
    TAMBLE_PATCH(bool, "Tamble.AttrNode.CanUnlockOrLevup", this);
    const auto& game = Game::current();
    return game && game->gold() >= GetCost() && (isUnlock || !m_Parent || m_Parent->isUnlock) && !FullLev();
}

bool UITalent::AttrNode::Unlock() {
    TAMBLE_PATCH(bool, "Tamble.AttrNode.Unlock", this);
    const auto& game = Game::current();
    if (isUnlock || !game) return false;
    if (m_Parent && !m_Parent->isUnlock) {
        MenuUtil::Toast("请先解锁<color=#00FF00FF>左侧</color>天赋");
        return false;
    }
    // Taken once, before the total rises, so the amount checked, the amount paid and the amount
    // recorded are the same.
    const int32_t p = GetCost();
    if (game->gold() < p) {
        MenuUtil::Toast("坦布币不足");
        return false;
    }
    game->set_gold(game->gold() - p);
    window.m_CostThisOpen += p;
    window.m_TotalUnlockNode += 1;
    game->talentCost += p;
    isUnlock = true;
    // A new node enters at level 1, so the total grows by one; from here on the other nodes cost
    // more.
    window.m_TotalLev += 1;
    RefreshUI();
    // The child's availability depends on this node's unlock, so its background has to change as
    // well.
    if (m_Children) m_Children->RefreshUI();
    game->UnlockAttrNode(data);
    return true;
}

bool UITalent::AttrNode::LevUp() {
    TAMBLE_PATCH(bool, "Tamble.AttrNode.LevUp", this);
    const auto& game = Game::current();
    if (!game || !nodeTbl || data->lev >= nodeTbl->max_lev()) return false;
    const int32_t p = GetCost();
    if (game->gold() < p) {
        MenuUtil::Toast("坦布币不足");
        return false;
    }
    game->set_gold(game->gold() - p);
    window.m_CostThisOpen += p;
    game->talentCost += p;
    data->lev += 1;
    window.m_TotalLev += 1;
    // levTbl has to follow the new level, since GetCost and RefreshRight read the price and the
    // description from it.
    data->RefreshLevTable();
    return true;
}

void UITalent::AttrNode::OnClickNode() {
    TAMBLE_PATCH(void, "Tamble.AttrNode.OnClickNode", this);
    SetShown(m_Selected.get(), true);
    window.SelectOneNode(this);
}

void UITalent::AttrNode::HideSelected() {
    TAMBLE_PATCH(void, "Tamble.AttrNode.HideSelected", this);
    SetShown(m_Selected.get(), false);
}

void UITalent::AttrNode::RefreshUI() {
    TAMBLE_PATCH(void, "Tamble.AttrNode.RefreshUI", this);
    // A first node has no parent and is available at once; a later one waits for the node before
    // it. An available but locked node keeps the faint icon.
    const bool available = isUnlock || !m_Parent || m_Parent->isUnlock;
    SetShown(m_di2.get(), available);
    SetShown(m_di1.get(), !available);
    if (m_Icon) m_Icon->SetColor({1.f, 1.f, 1.f, isUnlock ? 1.f : 0.2f});
}

std::string UITalent::AttrNode::Name2ShowStr(const std::string& nodeName) {
    TAMBLE_PATCH(std::string, "Tamble.AttrNode.Name2ShowStr", nodeName);
    // Characters, not bytes: the names are Chinese.
    std::vector<std::string> chars;
    for (size_t i = 0; i < nodeName.size();) {
        const unsigned char c = static_cast<unsigned char>(nodeName[i]);
        // The lead byte of a UTF-8 character gives its length: below 0x80 one byte, below 0xE0
        // two, below 0xF0 three, else four. A common Chinese character starting with 0xE7 is thus
        // taken as three bytes.
        const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        chars.push_back(nodeName.substr(i, n));
        i += n;
    }
    // Four characters are split two and two over two lines, the second indented further; any other
    // length stays on one line.
    if (chars.size() == 4) return "  " + chars[0] + chars[1] + "\n     " + chars[2] + chars[3];
    return "   " + nodeName;
}

// ---- the window ----

void UITalent::Awake() {
    TAMBLE_PATCH(void, "Tamble.UITalent.Awake", this);
    SingleWindow<UITalent>::Awake();
    engine::GameObject* root = gameObject();
    if (engine::GameObject* c = FindChildDeep(root, "m_Content")) {
        m_Content = c->transform();
        // Chains are laid out 110 units apart (the columns' height rule); the tree is shown at 0.6 to fit.
        m_Content->SetLocalScale({kTreeScale, kTreeScale, 1.f});
    }
    m_TypeTemplate = FindChildDeep(root, "TypeTemplate");
    m_LineTemplate = FindChildDeep(root, "LineTemplate");
    m_ItemTemplate = FindChildDeep(root, "ItemTemplate");
    // The templates stay hidden and serve only for copying, which is why BuildType and FindUI
    // switch each copy on.
    for (engine::GameObject* t : {m_TypeTemplate.get(), m_LineTemplate.get(), m_ItemTemplate.get()})
        SetShown(t, false);
    SelectItem = FindChildDeep(root, "SelectItem");
    SelectItemImg = FindChildComponent<engine::Image>(root, "SelectItemImg");
    ItemName = FindChildComponent<engine::Text>(root, "ItemName");
    Lev = FindChildComponent<engine::Text>(root, "Lev");
    ItemDesc = FindChildComponent<engine::Text>(root, "ItemDesc");
    TtemDescBG = FindChildDeep(root, "TtemDescBG");
    LevUp = FindChildDeep(root, "LevUp");
    LevUp_GoldCnt = FindChildComponent<engine::Text>(root, "LevUp_GoldCnt");
    LevUpBtn = FindChildDeep(root, "LevUpBtn");
    LevUpBtnTex = FindChildComponent<engine::Text>(root, "LevUpBtnTex");
    TambleCnt = FindChildComponent<engine::Text>(root, "TambleCnt");
    for (engine::GameObject* go : {LevUpBtn.get(), LevUp.get()}) {
        if (!go) continue;
        UGUIEventListener* listener = UGUIEventListener::Get(go);
        listener->onClick.Remove(this, "OnClickBtn");
        listener->onClick.Add(this, "OnClickBtn", [this](engine::GameObject* g) { OnClickBtn(g); });
    }
}

void UITalent::OnShow() {
    TAMBLE_PATCH(void, "Tamble.UITalent.OnShow", this);
    SingleWindowCore::OnShow();
    if (IDungeonHud* hud = HudLink::hud()) hud->SetCanControl(false);
    // All three start from zero at each opening: the nodes count the levels and unlocks again,
    // while the cost covers this opening only. The lasting sum is kept in the game's talentCost.
    m_TotalLev = m_TotalUnlockNode = m_CostThisOpen = 0;
    m_SelectNode = nullptr;
    for (engine::Text* t : {ItemName.get(), Lev.get(), ItemDesc.get()}) MenuUtil::SetText(t, "");
    for (engine::GameObject* go : {SelectItem.get(), TtemDescBG.get(), LevUp.get(), LevUpBtn.get()})
        SetShown(go, false);
    if (const auto& game = Game::current()) MenuUtil::SetText(TambleCnt.get(), std::to_string(game->gold()));
    canClick = true;
    BuildTree();
}

void UITalent::OnHide() {
    TAMBLE_PATCH(void, "Tamble.UITalent.OnHide", this);
    SingleWindowCore::OnHide();
    if (IDungeonHud* hud = HudLink::hud()) hud->SetCanControl(true);
    // Points into roots_ without owning the node, so it is cleared before the nodes are destroyed.
    m_SelectNode = nullptr;
    if (SelectItemImg) SelectItemImg->SetSprite(nullptr);
    if (m_Content)
        for (engine::Transform* child : m_Content->children()) engine::Destroy(child->gameObject());
    // The click listeners in the node views hold plain pointers to these nodes, so views and nodes
    // are discarded together.
    roots_.clear();
    SDKMgr::PostData post;
    post.talentCost = m_CostThisOpen;
    // Counts all unlocked nodes, those from earlier openings included, whereas talentCost above is
    // this opening's spending.
    post.talentCnt = m_TotalUnlockNode;
    if (SDKMgr* sdk = SDKMgr::Existing()) sdk->QNData_Event(SDKMgr::EventType::closeTalent, &post);
}

void UITalent::OnClickClose() {
    TAMBLE_PATCH(void, "Tamble.UITalent.OnClickClose", this);
    Game::Save(kCloseSaveTag, true);
    Hide();
}

void UITalent::BuildTree() {
    TAMBLE_PATCH(void, "Tamble.UITalent.BuildTree", this);
    if (m_Content) framework::Util::DestroyAllChildren(m_Content->gameObject(), true);
    m_SelectNode = nullptr;
    roots_.clear();
    contentHeight_ = 0.f;
    for (const auto& [id, row] : AttrTypeTableManager::Instance())
        if (row) BuildType(*row);
    // A node selected during its construction was priced with an incomplete total. This second
    // pass shows the price with all owned levels counted.
    RefreshRight();
}

void UITalent::BuildType(const Table::ATTR_TYPE& row) {
    TAMBLE_PATCH(void, "Tamble.UITalent.BuildType", this, row);
    if (!m_TypeTemplate || !m_Content) return;
    engine::GameObject* column = engine::Instantiate(m_TypeTemplate.get(), m_Content.get());
    column->SetActive(true);
    const int n = row.children_size();
    // Each child id of the row starts one chain on a line of its own: 3 chains give 3 * 110 + 31 =
    // 361.
    const float height = float(n * 110 + 31);
    if (auto* layout = column->GetComponent<engine::LayoutElement>()) {
        layout->minHeight = height;
        layout->preferredHeight = height;
    }
    // Columns stack down from the top of the content, each as high as its layout element says.
    if (auto* rect = engine::RectTransform::Of(column)) {
        rect->sizeDelta.y = height;
        // The position is that of the column's middle. A first column of 361 sits at -180.5; a
        // second one of 251 sits at -(361 + 125.5) = -486.5, and the content grows to 612.
        rect->anchoredPosition.y = -(contentHeight_ + height * 0.5f);
    }
    contentHeight_ += height;
    if (auto* content = engine::RectTransform::Of(m_Content->gameObject()))
        content->sizeDelta.y = contentHeight_;
    if (auto* name = FindChildComponent<engine::Text>(column, "TypeName")) {
        name->SetText(QNLocalizeEx::Localize(row.name()));
        TextLocalizeAdapter adapter(name);
        QNLocalizeEx::AdjustSize(&adapter, false, 18);
    }
    engine::GameObject* nodes = FindChildDeep(column, "Nodes");
    for (int i = 0; i < n; ++i) {
        if (!m_LineTemplate || !nodes) break;
        engine::GameObject* line = engine::Instantiate(m_LineTemplate.get(), nodes->transform());
        line->SetActive(true);
        roots_.push_back(
            std::make_unique<AttrNode>(*this, Table::AttrNodeType(row.children(i)), line, nullptr));
    }
}

UITalent::AttrNode* UITalent::FindNode(Table::AttrNodeType id) const {
    TAMBLE_PATCH(AttrNode*, "Tamble.UITalent.FindNode", this, id);
    // Walks each chain from its first node through the single child; the first match wins, and
    // null means that no node of the tree has this id.
    for (const auto& root : roots_)
        for (AttrNode* n = root.get(); n; n = n->m_Children.get())
            if (n->data && n->data->id == int32_t(id)) return n;
    return nullptr;
}

void UITalent::SelectOneNode(AttrNode* node) {
    TAMBLE_PATCH(void, "Tamble.UITalent.SelectOneNode", this, node);
    // A second click on the selected node ends here, so the checkmark OnClickNode has just set is
    // not taken away by HideSelected below.
    if (!node || node == m_SelectNode) return;
    if (m_SelectNode) m_SelectNode->HideSelected();
    m_SelectNode = node;
    if (node->nodeTbl) {
        MenuUtil::SetText(ItemName.get(), QNLocalizeEx::Localize(node->nodeTbl->name()));
        engine::Ref<UITalent> self(this);
        MenuUtil::LoadSpriteWhen(SelectItemImg.get(), kIconBundle, node->nodeTbl->res_name(),
                                 [self] { return self && self->IsVisible() && self->m_SelectNode; });
    }
    RefreshRight();
}

void UITalent::RefreshRight() {
    TAMBLE_PATCH(void, "Tamble.UITalent.RefreshRight", this);
    AttrNode* node = m_SelectNode;
    // Without a selection the panel stays as OnShow left it, empty and hidden.
    if (!node) return;
    SetShown(SelectItem.get(), true);
    SetShown(TtemDescBG.get(), true);
    if (const auto& game = Game::current()) MenuUtil::SetText(TambleCnt.get(), std::to_string(game->gold()));
    // For a locked node this is the row of level 1, so the player reads what the unlock would
    // give.
    const Table::ATTR_NODE_LEV* row = node->data ? node->data->levTbl : nullptr;
    MenuUtil::SetText(ItemDesc.get(),
                      row ? ClientUtil::ItemDescProcess(QNLocalizeEx::Localize(row->des()), 70) : "");
    if (node->isUnlock) {
        MenuUtil::SetText(Lev.get(), std::to_string(node->data->lev) + "/" +
                                         std::to_string(node->nodeTbl ? node->nodeTbl->max_lev() : 0));
        if (node->FullLev()) {
            MenuUtil::SetText(LevUpBtnTex.get(), QNLocalizeEx::Localize(std::string("满 级")));
            MenuUtil::SetText(LevUp_GoldCnt.get(), "0");
        } else {
            MenuUtil::SetText(LevUpBtnTex.get(), QNLocalizeEx::Localize(std::string("升 级")));
            MenuUtil::SetText(LevUp_GoldCnt.get(), std::to_string(node->GetCost()));
        }
    } else {
        MenuUtil::SetText(Lev.get(), QNLocalizeEx::Localize(std::string("未解锁")));
        MenuUtil::SetText(LevUpBtnTex.get(), QNLocalizeEx::Localize(std::string("解 锁")));
        MenuUtil::SetText(LevUp_GoldCnt.get(), std::to_string(node->GetCost()));
    }
    // A full node has nothing left to buy, so both buttons go; a locked one is never full and
    // keeps them.
    const bool more = !node->FullLev();
    SetShown(LevUp.get(), more);
    SetShown(LevUpBtn.get(), more);
}

void UITalent::OnClickBtn(engine::GameObject*) {
    TAMBLE_PATCH(void, "Tamble.UITalent.OnClickBtn", this);
    AttrNode* node = m_SelectNode;
    if (!node || !canClick) return;
    canClick = false;
    // Has to come before the purchase: Unlock and LevUp do not test the sign, and subtracting a
    // price of -1 would add gold. A node without a price closes the window instead.
    if (node->GetCost() < 0) {
        canClick = true;
        Hide();
        return;
    }
    if (node->isUnlock && node->FullLev()) {
        MenuUtil::Toast("已经满级了");
        canClick = true;
        return;
    }
    const bool bought = node->isUnlock ? node->LevUp() : node->Unlock();
    if (bought) {
        // Saved only after a purchase went through; a refusal for lack of gold or a locked parent
        // changes nothing. The panel is redrawn because the gold and the level have changed.
        Game::Save(kBuySaveTag, false);
        RefreshRight();
    }
    canClick = true;
}

}  // namespace Tamble
