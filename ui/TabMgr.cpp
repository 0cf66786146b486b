/*
 * Builds a row of toggle tabs inside a scroll view that TemplateInTemplate may deliver later.
 * Definitions from AddTabs wait in m_TDatas until OnScrollView has found the template and content;
 * FillTabs then turns them into clones recorded in m_Datas. Toggle changes go through
 * OnTabValueChanged to the screen's callback. Configuration and scroll position may also be set
 * early, as OnScrollView applies both once the view exists.
 */
#include "ui/TabMgr.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/core/Util.h"
#include "tables/QNLocalize.h"
#include "ui/StaticTextLocalize.h"
#include "ui/TemplateInTemplate.h"
#include "ui/UIUtil.h"

namespace Tamble {

void TabMgr::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.TabMgr.Visit", this, v);
    v.Visit("canScroll", m_Config.canScroll);
    v.Visit("padding", m_Config.padding);
    v.Visit("cellSize", m_Config.cellSize);
    v.Visit("spacing", m_Config.spacing);
    v.Visit("len", m_Config.len);
}

void TabMgr::Awake() {
    TAMBLE_PATCH(void, "Tamble.TabMgr.Awake", this);
    DoInit(false);
}

// Asks the placeholder on this object for its view. Unforced calls do nothing while a request is
// pending or after one has succeeded, so Awake and AddTabs can both call it in either order.
void TabMgr::DoInit(bool force) {
    TAMBLE_PATCH(void, "Tamble.TabMgr.DoInit", this, force);
    if (!force && (m_Initing || m_Inited)) return;
    m_Initing = true;
    // The answer may come much later, so the callback holds a checked reference instead of a bare
    // this.
    engine::Ref<TabMgr> self(this);
    TemplateInTemplate::GetChild(transform(), [self](engine::GameObject* view) {
        if (self) self->OnScrollView(view);
    });
}

void TabMgr::OnScrollView(engine::GameObject* view) {
    TAMBLE_PATCH(void, "Tamble.TabMgr.OnScrollView", this, view);
    if (!view) {
        // No nested scroll view: the bar stays unset and keeps its pending tabs.
        engine::Log::Error("TabMgr: no scroll view under " + gameObject()->name);
        // With both flags false, the next AddTabs or Awake may ask again.
        m_Initing = false;
        return;
    }
    engine::RectTransform::Ensure(view)->sizeDelta = {m_Config.len, kBarHeight};
    m_Scroll = view->GetComponent<engine::ScrollRect>();
    if (m_Scroll) m_Scroll->horizontal = m_Config.canScroll;
    engine::Transform* content = view->transform()->Find("Viewport/Content");
    if (content)
        if (auto* grid = content->gameObject()->GetComponent<engine::GridLayoutGroup>()) {
            // Fractions are cut off: a padding of (2.9, 0) becomes {2, 2, 0, 0}.
            const int px = static_cast<int>(m_Config.padding.x), py = static_cast<int>(m_Config.padding.y);
            grid->padding = {px, px, py, py};
            grid->cellSize = m_Config.cellSize;
            grid->spacing = m_Config.spacing;
        }
    if (engine::Transform* viewport = view->transform()->Find("Viewport")) {
        // Clipping is needed just for a scrolling bar; a fixed one has its viewport image and mask
        // switched off.
        if (auto* img = viewport->gameObject()->GetComponent<engine::Image>()) img->SetEnabled(m_Config.canScroll);
        if (auto* mask = viewport->gameObject()->GetComponent<engine::Mask>()) mask->SetEnabled(m_Config.canScroll);
    }
    m_Template = view->transform()->Find("TabTemplate");
    m_Content = content;
    // Must precede SetPro, which moves the view only when m_Inited is true.
    m_Inited = true;
    m_Initing = false;
    FillTabs();
    SetPro(m_Pro);
}

// Replaces the pending list, so a second call before the view arrives drops the first one's tabs.
// Once the bar is ready, new tabs are appended to the existing ones.
void TabMgr::AddTabs(TabList datas) {
    TAMBLE_PATCH(void, "Tamble.TabMgr.AddTabs", this, datas);
    m_TDatas = std::move(datas);
    if (m_Inited)
        FillTabs();
    else
        DoInit(false);
}

void TabMgr::FillTabs() {
    TAMBLE_PATCH(void, "Tamble.TabMgr.FillTabs", this);
    // Leaving here keeps the pending definitions, since the list is emptied at the end of a full
    // pass.
    if (!m_TDatas || m_TDatas->empty() || !m_Template || !m_Content) return;
    engine::ToggleGroup* group = m_Content->gameObject()->GetComponent<engine::ToggleGroup>();
    for (const TabData& def : *m_TDatas) {
        framework::Util::CloneGoData clone;
        clone.original = m_Template->gameObject();
        clone.parant = m_Content.get();
        clone.active = true;
        engine::GameObject* go = framework::Util::CloneGo(clone);
        if (!go) continue;
        TabInfo info;
        info.data = def;
        if (!def.tabName.empty()) go->name = def.tabName;
        auto* toggle = go->GetComponent<engine::Toggle>();
        if (!toggle) {
            m_Datas.push_back(std::move(info));
            continue;
        }
        info._toggle = toggle;
        // The tabs act as one group: a copy that lost its group joins the content's.
        if (!toggle->group() && group) toggle->SetGroup(group);
        toggle->SetIsOn(def.defaultSelected);
        // The preselected tab starts locked, matching what OnTabValueChanged does on later
        // changes.
        toggle->SetInteractable(!def.defaultSelected);
        if (engine::Transform* sel = go->transform()->Find("select")) {
            info._selected = sel->gameObject();
            sel->gameObject()->SetActive(def.defaultSelected);
        }
        // The label exists once per look, selected and not selected, and both need the same text.
        for (const char* path : {"notSelect/Label", "select/Label"})
            if (engine::Transform* t = go->transform()->Find(path))
                if (auto* label = t->gameObject()->GetComponent<engine::Text>()) {
                    label->SetText(def.text);
                    TextLocalizeAdapter adapter(label);
                    QNLocalizeEx::AdjustSize(&adapter, true);
                }
        // The listener owns its copy, because a reference into m_Datas would break when the vector
        // grows or is cleared.
        TabInfo copy = info;
        toggle->onValueChanged.Add(this, "TabMgr.OnTabValueChanged",
                                   [copy](bool state) { OnTabValueChanged(copy, state); });
        m_Datas.push_back(std::move(info));
    }
    // Empties the caller's shared list too. Without this, a ChangeConfig that runs OnScrollView
    // again would make the same tabs twice.
    m_TDatas->clear();
}

// Also runs for a tab being switched off, so onTabClick must look at its state argument. The
// screen's callback comes before the visuals are updated, and the click sound is kept for
// switching on.
void TabMgr::OnTabValueChanged(const TabInfo& info, bool state) {
    TAMBLE_PATCH(void, "Tamble.TabMgr.OnTabValueChanged", info, state);
    if (info.data.onTabClick) info.data.onTabClick(info.data.flag, state);
    if (info._selected) info._selected->SetActive(state);
    // The selected tab cannot be clicked again.
    if (info._toggle) info._toggle->SetInteractable(!state);
    if (state) UIUtil::PlayClick();
}

// Removes the tabs already made; definitions still pending in m_TDatas are left alone.
void TabMgr::Clear() {
    TAMBLE_PATCH(void, "Tamble.TabMgr.Clear", this);
    for (TabInfo& t : m_Datas)
        if (t._toggle) engine::Destroy(t._toggle->gameObject());
    m_Datas.clear();
}

// With duplicate flags the first tab wins; an unknown flag changes nothing.
void TabMgr::SelectTab(int flag) {
    TAMBLE_PATCH(void, "Tamble.TabMgr.SelectTab", this, flag);
    for (TabInfo& t : m_Datas)
        if (t.data.flag == flag) {
            if (t._toggle) t._toggle->SetIsOn(true);
            return;
        }
}

// Returns -1 when no tab is on, so a tab should not use -1 as its flag.
int TabMgr::SelectedTabFlag() const {
    TAMBLE_PATCH(int, "Tamble.TabMgr.SelectedTabFlag", this);
    for (const TabInfo& t : m_Datas)
        if (t._toggle && t._toggle->isOn()) return t.data.flag;
    return -1;
}

void TabMgr::SetPro(float pro) {
    TAMBLE_PATCH(void, "Tamble.TabMgr.SetPro", this, pro);
    // Remembered even without a view, so that OnScrollView can apply it later.
    m_Pro = pro;
    // The toolkit's scroll view has no scrollbar widget: a horizontal bar moves its normalised position.
    if (m_Inited && m_Scroll && m_Scroll->horizontal)
        m_Scroll->SetNormalizedPosition({pro, m_Scroll->normalizedPosition().y});
}

void TabMgr::ChangeConfig(const TabMgrConfig& config) {
    TAMBLE_PATCH(void, "Tamble.TabMgr.ChangeConfig", this, config);
    m_Config = config;
    // Forced, so a finished bar takes the new sizes. Tabs already made stay, as their definitions
    // have left the pending list.
    DoInit(true);
}

}  // namespace Tamble
