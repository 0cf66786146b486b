/*
 * Drives the developer panel, a tabbed window whose pages control the panel's entry button, clear
 * caches, move save files to and from the save service, look up table rows and drop items in a
 * room. Awake finds the nodes by name and wires their taps, Start picks up the entry button, and
 * OnShow builds the tabs. OnTabClick sends hide and show through m_ShowOrHidePage, where each page
 * answers to its own index. Static events also reach the panel from outside, and OnDestroy takes
 * those handlers away again.
 */
#include "menus/UIGM.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <filesystem>
#include <string_view>
#include <type_traits>

#include "app/Debug2.h"
#include "app/Game.h"
#include "app/GameApp.h"
#include "app/PlatformUtil.h"
#include "app/ProtoUtil.h"
#include "app/ReflectionHelper.h"
#include "dungeon/Room.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/TextFormat.h"
#include "engine/script/PatchSlot.h"
#include "framework/assets/ABMgr.h"
#include "framework/core/Util.h"
#include "hero/Hero.h"
#include "hero/HeroData.h"
#include "tables/DungeonTableManagers.h"
#include "tables/ItemTableManager.h"
#include "tables/MonsterTableManager.h"
#include "tables/OtherTableManagers.h"
#include "tables/QNLocalize.h"
#include "ui/ClientUtil.h"
#include "ui/StartWindow.h"
#include "ui/TabMgr.h"
#include "ui/TemplateInTemplate.h"
#include "ui/UGUIEventListener.h"
#include "ui/UIGMEntry.h"

namespace Tamble {

namespace {

// True only when the whole text is one number in range. Empty text, a leading blank or a plus sign
// fails. On failure out may already have changed: "12a" stores 12 and then returns false because p
// stops before e, so callers that go on after a failure must set out again.
bool ParseInt(const std::string& text, int& out) {
    const char* b = text.data();
    const char* e = b + text.size();
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e && p != b;
}

// Same rule as ParseInt, but a minus sign fails too, since from_chars accepts one only for signed
// types.
bool ParseUInt(const std::string& text, uint32_t& out) {
    const char* b = text.data();
    const char* e = b + text.size();
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e && p != b;
}

// A field missing from the layout reads the same as one left blank.
std::string InputText(const engine::Ref<engine::InputField>& input) {
    return input ? input->text() : std::string();
}

// This helper and SetActive skip a missing node, so the page code can run on a layout that lacks
// some of its parts.
void SetText(const engine::Ref<engine::Text>& text, const std::string& value) {
    if (text) text->SetText(value);
}

void SetActive(const engine::Ref<engine::GameObject>& go, bool active) {
    if (go) go->SetActive(active);
}

// A tap on `go` calls `action` (the panel owns the handler).
template <class F>
void OnTap(engine::GameObject* go, UIGM* owner, const char* key, F action) {
    // A null node is skipped, so callers can pass the result of FindChildDeep without testing it.
    // The handler drops the clicked object, because each action already knows what it works on.
    if (!go) return;
    UGUIEventListener::Get(go)->onClick.Add(owner, key, [action](engine::GameObject*) { action(); });
}

// Cuts text to its last `limit` bytes, starting at a whole character.
void KeepTail(std::string& text, size_t limit) {
    if (text.size() <= limit) return;
    // In UTF-8 a byte of the form 10xxxxxx continues a character, so the cut moves forward past
    // such bytes. With a limit of 4 and a text of two 3-byte characters, start begins at 2, moves
    // to 3, and one whole character of 3 bytes remains. The result may therefore be shorter than
    // limit.
    size_t start = text.size() - limit;
    while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
    text.erase(0, start);
}

// Gives a table key the text form that a developer types to find it: enum keys go through
// EnumText, strings stay as they are, and other keys are written as decimal numbers.
template <class K>
std::string KeyText(const K& key) {
    if constexpr (std::is_enum_v<K>)
        return EnumText<K>(static_cast<int32_t>(key));
    else if constexpr (std::is_same_v<K, std::string> || std::is_same_v<K, std::string_view>)
        return std::string(key);
    else
        return std::to_string(key);
}

// Describes manager class M to ReflectionHelper with two members. "Instance" yields the manager,
// and "GetEnumerator" takes that value and yields its rows as pairs of key text and row pointer.
// Page0_TestUpdate_FindTable reads the two in that order.
template <class M>
void RegisterManager(const char* name) {
    ReflectedType type{name, {}, {}};
    ReflectedMember instance;
    instance.name = "Instance";
    instance.kind = ReflectedMember::Kind::Property;
    instance.isStatic = true;
    instance.type = name;
    // The cast to const M* fixes the type stored in the std::any. The any_cast in GetEnumerator
    // asks for exactly that type and would throw for a plain M*.
    instance.get = [](const std::any&) { return std::any(static_cast<const M*>(&M::Instance())); };
    ReflectedMember rows;
    rows.name = "GetEnumerator";
    rows.kind = ReflectedMember::Kind::Operation;
    rows.type = "IEnumerator";
    rows.get = [](const std::any& self) {
        const M* manager = std::any_cast<const M*>(self);
        UIGM::TableRows out;
        // Only the row pointers go into the list; the rows stay in the manager's dictionary, so a
        // row found this way outlives the list.
        for (const auto& [key, row] : manager->GetDictionary()) out.emplace_back(KeyText(key), row);
        return std::any(std::move(out));
    };
    type.members = {instance, rows};
    ReflectionHelper::RegisterType(std::move(type));
}

}  // namespace

void UIGM::RegisterTableManagers() {
    TAMBLE_PATCH(void, "Tamble.UIGM.RegisterTableManagers");
    // The flag belongs to the process, not to the panel, so a second panel or a repeated Awake
    // does not register the types again.
    static bool done = false;
    if (done) return;
    done = true;
// #M turns the class name into the registered name, and the lookup adds "TableManager" to what is
// typed. Typing Item therefore finds ItemTableManager, and a class whose name lacks that ending
// could not be reached.
#define TAMBLE_GM_TABLE(M) RegisterManager<M>(#M)
    TAMBLE_GM_TABLE(ItemTableManager);
    TAMBLE_GM_TABLE(ItemPoolTableManager);
    TAMBLE_GM_TABLE(ConsumablePoolTableManager);
    TAMBLE_GM_TABLE(ItemGroupTableManager);
    TAMBLE_GM_TABLE(ItemProbabilityTableManager);
    TAMBLE_GM_TABLE(MachineBombTableManager);
    TAMBLE_GM_TABLE(MonsterTableManager);
    TAMBLE_GM_TABLE(MonsterGroupTableManager);
    TAMBLE_GM_TABLE(BuffTableManager);
    TAMBLE_GM_TABLE(HeroTableManager);
    TAMBLE_GM_TABLE(HeroUnlockTableManager);
    TAMBLE_GM_TABLE(SkillTableManager);
    TAMBLE_GM_TABLE(StoryTableManager);
    TAMBLE_GM_TABLE(GuiderTableManager);
    TAMBLE_GM_TABLE(HotWaxWeightTableManager);
    TAMBLE_GM_TABLE(BossRoomCreateMonsterTableManager);
    TAMBLE_GM_TABLE(AchievementTableManager);
    TAMBLE_GM_TABLE(AchievementAwardTableManager);
    TAMBLE_GM_TABLE(AttrTypeTableManager);
    TAMBLE_GM_TABLE(AttrNodeTableManager);
    TAMBLE_GM_TABLE(AttrNodeLevTableManager);
    TAMBLE_GM_TABLE(LocalizeWordTableManager);
    TAMBLE_GM_TABLE(SceneTableManager);
    TAMBLE_GM_TABLE(SeedTableManager);
    TAMBLE_GM_TABLE(MapTableManager);
    TAMBLE_GM_TABLE(SceneIconTableManager);
#undef TAMBLE_GM_TABLE
}

// Finds every node by name and wires it once. Sub-panels are looked up inside their page and their
// parts inside the sub-panel, because names such as Close and Tip occur in several of them. Nodes
// that are not found are left empty, and the helpers used later pass over them.
void UIGM::Awake() {
    TAMBLE_PATCH(void, "Tamble.UIGM.Awake", this);
    SingleWindow<UIGM>::Awake();
    RegisterTableManagers();
    engine::Transform* t = transform();
    auto at = [t](const char* path) -> engine::GameObject* {
        engine::Transform* found = t->Find(path);
        return found ? found->gameObject() : nullptr;
    };
    if (engine::GameObject* tip = at("Window/Tip")) m_Tip = tip->GetComponent<engine::Text>();
    if (engine::GameObject* tabs = at("Window/Tabs")) m_TabMgr = tabs->GetComponent<TabMgr>();
    OnTap(at("Window/Close"), this, "UIGM.Close", [this] { Hide(); });

    for (int i = 0; i < 3; ++i) {
        engine::GameObject* page = at(("Window/Page" + std::to_string(i)).c_str());
        m_Pages[static_cast<size_t>(i)] = page;
        if (page) page->SetActive(false);
        // Removing the key before adding it keeps a repeated Awake from leaving two handlers for
        // the same page.
        m_ShowOrHidePage.Remove(this, "Page" + std::to_string(i));
        m_ShowOrHidePage.Add(this, "Page" + std::to_string(i), [this, i](int flag, bool state) {
            // Every page handler receives every call, so each one answers only to its own index.
            // Invoke(1, true) thus shows page 1 and leaves pages 0 and 2 alone.
            if (flag != i) return;
            SetActive(m_Pages[static_cast<size_t>(i)], state);
            if (!state) return;
            // Pages 0 and 1 bring their contents up to date each time they are shown; page 2 is
            // only switched on.
            if (i == PAGE0_ID) Page0_Show();
            if (i == PAGE1_ID) Page1_Show();
        });
    }

    // Page 0.
    if (engine::GameObject* p0 = m_Pages[0].get()) {
        engine::GameObject* ctr = FindChildDeep(p0, "EnterBtnCtr");
        engine::GameObject* color = FindChildDeep(p0, "EnterBtnColor");
        if (ctr) m_Page0_EnterBtnCtrText = FindChildComponent<engine::Text>(ctr, "Text");
        if (color) m_Page0_EnterBtnColorText = FindChildComponent<engine::Text>(color, "Text");
        OnTap(ctr, this, "UIGM.EnterBtnCtr", [this] { Page0_OnClickEnterBtnCtr(); });
        OnTap(color, this, "UIGM.EnterBtnColor", [this] { Page0_OnClickEnterBtnColor(); });
        OnTap(FindChildDeep(p0, "CleanResCache"), this, "UIGM.CleanResCache",
              [this] { Page0_OnClickCleanResCache(); });
        OnTap(FindChildDeep(p0, "ResetResVer"), this, "UIGM.ResetResVer",
              [this] { Page0_OnClickResetResVer(); });
        OnTap(FindChildDeep(p0, "DeleteSave"), this, "UIGM.DeleteSave",
              [this] { Page0_OnClickDeleteSave(); });
        OnTap(FindChildDeep(p0, "UploadSaveEnter"), this, "UIGM.UploadSaveEnter",
              [this] { Page0_UploadSave_Show(); });
        OnTap(FindChildDeep(p0, "TestUpdateEnter"), this, "UIGM.TestUpdateEnter",
              [this] { Page0_TestUpdate_Show(); });
        OnTap(FindChildDeep(p0, "LogCtr"), this, "UIGM.LogCtr", [this] { Page0_Log_Show(); });

        // The assignment inside the condition is intended: it stores the sub-panel and enters the
        // block only if one was found.
        if ((m_Page0_UploadSave = FindChildDeep(p0, "UploadSave"))) {
            engine::GameObject* s = m_Page0_UploadSave.get();
            m_Page0_UploadBtn = FindChildDeep(s, "Upload");
            m_Page0_SaveUploadBtn = FindChildDeep(s, "SaveUpload");
            m_Page0_UploadTip = FindChildComponent<engine::Text>(s, "Tip");
            m_Page0_UploadName = FindChildComponent<engine::InputField>(s, "InputName");
            OnTap(m_Page0_UploadBtn.get(), this, "UIGM.Upload", [this] { Page0_UploadSave_DoUpload(false); });
            OnTap(m_Page0_SaveUploadBtn.get(), this, "UIGM.SaveUpload",
                  [this] { Page0_UploadSave_DoUpload(true); });
            OnTap(FindChildDeep(s, "Close"), this, "UIGM.UploadSave.Close",
                  [this] { Page0_UploadSave_Hide(); });
            // The sub-panel starts hidden, and its enter button on the page opens it.
            s->SetActive(false);
        }
        if ((m_Page0_TestUpdate = FindChildDeep(p0, "TestUpdate"))) {
            engine::GameObject* s = m_Page0_TestUpdate.get();
            m_Page0_TestUpdateTip = FindChildComponent<engine::Text>(s, "Tip");
            m_Page0_TestUrl = FindChildComponent<engine::InputField>(s, "InputName");
            m_Page0_TestCnt = FindChildComponent<engine::InputField>(s, "InputCnt");
            m_Page0_TblName = FindChildComponent<engine::InputField>(s, "InputTblName");
            m_Page0_TblKey = FindChildComponent<engine::InputField>(s, "InputTblKey");
            OnTap(FindChildDeep(s, "Btn"), this, "UIGM.TestUpdate.Btn",
                  [this] { Page0_TestUpdate_OnClickBtn(); });
            OnTap(FindChildDeep(s, "FindTbl"), this, "UIGM.TestUpdate.FindTbl",
                  [this] { Page0_TestUpdate_OnClickFindTbl(); });
            OnTap(FindChildDeep(s, "Close"), this, "UIGM.TestUpdate.Close",
                  [this] { Page0_TestUpdate_Hide(); });
            s->SetActive(false);
        }
        if ((m_Page0_Log = FindChildDeep(p0, "Log"))) {
            engine::GameObject* s = m_Page0_Log.get();
            // The text is reached by its exact path below the scroll view, so moving it in the
            // layout leaves m_Page0_LogText empty. The log is still collected in m_LogText then,
            // only not drawn.
            if (engine::GameObject* view = FindChildDeep(s, "ScrollView"))
                if (engine::Transform* text = view->transform()->Find("Viewport/Text"))
                    m_Page0_LogText = text->gameObject()->GetComponent<engine::Text>();
            OnTap(FindChildDeep(s, "Close"), this, "UIGM.Log.Close", [this] { Page0_Log_Hide(); });
            OnTap(FindChildDeep(s, "CleanLog"), this, "UIGM.Log.Clean", [this] { Page0_Log_Clean(); });
            s->SetActive(false);
        }
    }

    // Page 1.
    if (engine::GameObject* p1 = m_Pages[1].get()) {
        m_Page1_Funcs = FindChildDeep(p1, "Funcs");
        m_Page1_FuncTemplate = FindChildDeep(p1, "FuncTemplate");
        // The template itself stays hidden; Page1_Show makes clones of it and sets those active.
        if (m_Page1_FuncTemplate) m_Page1_FuncTemplate->SetActive(false);
        OnTap(FindChildDeep(p1, "DownloadSaveEnter"), this, "UIGM.DownloadSaveEnter",
              [this] { Page1_DownloadSave_Show(); });
        OnTap(FindChildDeep(p1, "DropCtrEnter"), this, "UIGM.DropCtrEnter", [this] { Page1_DropCtr_Show(); });
        if ((m_Page1_DownloadSave = FindChildDeep(p1, "DownloadSave"))) {
            engine::GameObject* s = m_Page1_DownloadSave.get();
            m_Page1_DownloadBtn = FindChildDeep(s, "DownloadBtn");
            m_Page1_DownloadTip = FindChildComponent<engine::Text>(s, "Tip");
            m_Page1_DownloadID = FindChildComponent<engine::InputField>(s, "DownloadID");
            m_Page1_DeviceID = FindChildComponent<engine::InputField>(s, "DeviceID");
            OnTap(m_Page1_DownloadBtn.get(), this, "UIGM.DownloadBtn",
                  [this] { Page1_DownloadSave_OnClickDownload(); });
            OnTap(FindChildDeep(s, "Close"), this, "UIGM.DownloadSave.Close",
                  [this] { Page1_DownloadSave_Hide(); });
            s->SetActive(false);
        }
        if ((m_Page1_DropCtr = FindChildDeep(p1, "DropCtr"))) {
            engine::GameObject* s = m_Page1_DropCtr.get();
            m_Page1_DropId = FindChildComponent<engine::InputField>(s, "DropId");
            m_Page1_DropNum = FindChildComponent<engine::InputField>(s, "DropNum");
            m_Page1_DropTip = FindChildComponent<engine::Text>(s, "Tip");
            m_Page1_DropCellTemplate = FindChildDeep(s, "CellTemplate");
            if (m_Page1_DropCellTemplate) m_Page1_DropCellTemplate->SetActive(false);
            if (engine::GameObject* middleGo = FindChildDeep(s, "Middle")) {
                engine::Transform* middle = middleGo->transform();
                if (engine::Transform* c = middle->Find("ScrollView/Viewport/Content"))
                    m_Page1_Layout = c->gameObject()->GetComponent<DropCtrLayout>();
                if (engine::Transform* n = middle->Find("ItemName"))
                    m_Page1_ItemName = n->gameObject()->GetComponent<engine::Text>();
                if (engine::Transform* d = middle->Find("ItemDesc"))
                    m_Page1_ItemDesc = d->gameObject()->GetComponent<engine::Text>();
            }
            // Only the configuration is prepared here. The layout is initialised on the first
            // Page1_DropCtr_Show, when there are rows to give it.
            if (m_Page1_Layout) {
                m_Page1_Config = std::make_shared<LayoutConfig>(m_Page1_Layout->transform());
                m_Page1_Config->cellTemplate = m_Page1_DropCellTemplate.get();
                m_Page1_Config->frameWorkCnt = 9;
                m_Page1_Config->bufHalfCnt = 1;
            }
            OnTap(FindChildDeep(s, "DropBtn"), this, "UIGM.DropBtn", [this] { Page1_DropCtr_OnClickDrop(); });
            OnTap(FindChildDeep(s, "Close"), this, "UIGM.DropCtr.Close", [this] { Page1_DropCtr_Hide(); });
            s->SetActive(false);
        }
        // onSelectRow is static and shared by all list cells, so it can fire without regard to
        // this panel. The handler holds a Ref and tests it before use.
        engine::Ref<UIGM> self(this);
        DropCtrItem::onSelectRow.Remove(this, "UIGM.SelectRow");
        DropCtrItem::onSelectRow.Add(this, "UIGM.SelectRow", [self](const Table::ITEM* row) {
            if (self) self->Page1_DropCtr_RefreshSelectInfo(row);
        });
    }

    // Page 2: found, read by nothing.
    if (engine::GameObject* p2 = m_Pages[2].get()) {
        for (const char* name : {"UseCtr", "CanTest", "ShowMap", "KillAll", "Transfer"})
            m_Page2_Toggles.emplace_back(FindChildComponent<engine::Toggle>(p2, name));
        for (const char* name : {"SeedCtr", "TestScene", "TestMonster"})
            m_Page2_Inputs.emplace_back(FindChildComponent<engine::InputField>(p2, name));
    }

    // The log page collects every error line of the process, shown or not.
    engine::Ref<UIGM> self(this);
    // The old handler goes away in any case, but a new one is added only in dev mode.
    // Page0_Log_AddLog tests the same option again for direct calls.
    Debug2::onErrorLine.Remove(this, "UIGM.Log");
    if (engine::Engine::Instance().options().dev)
        Debug2::onErrorLine.Add(this, "UIGM.Log", [self](const std::string& msg) {
            if (self) self->Page0_Log_AddLog(msg);
        });
    engine::Ref<UIGM> opener(this);
    StartWindow::onOpenDeveloperPanel.Remove(this, "UIGM.Show");
    StartWindow::onOpenDeveloperPanel.Add(this, "UIGM.Show", [opener] {
        if (opener) opener->Show();
    });
}

void UIGM::Start() {
    TAMBLE_PATCH(void, "Tamble.UIGM.Start", this);
    // The entry lies outside every window and is made after the panel.
    if (engine::GameObject* entry = engine::GameObject::Find("UIGMEntry")) {
        m_EnterBtn = FindChildDeep(entry, "EnterBtn");
        if (m_EnterBtn) m_EnterBtnImage = m_EnterBtn->GetComponent<engine::Image>();
    }
    // Sets the entry button's first state from UIGMEntry::ShouldShow; later changes come from
    // Page0_OnClickEnterBtnCtr.
    if (m_EnterBtn) m_EnterBtn->SetActive(UIGMEntry::ShouldShow());
    // A second try for the tab bar, in case the component was not there yet during Awake.
    if (!m_TabMgr) {
        if (engine::Transform* tabs = transform()->Find("Window/Tabs"))
            m_TabMgr = tabs->gameObject()->GetComponent<TabMgr>();
    }
}

// These three events are static and live on after the panel, so its handlers have to be taken out
// here. RemoveOwner drops them by owner, whatever key they were added under.
void UIGM::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.UIGM.OnDestroy", this);
    Debug2::onErrorLine.RemoveOwner(this);
    DropCtrItem::onSelectRow.RemoveOwner(this);
    StartWindow::onOpenDeveloperPanel.RemoveOwner(this);
}

void UIGM::OnShow() {
    TAMBLE_PATCH(void, "Tamble.UIGM.OnShow", this);
    SingleWindowCore::OnShow();
    if (m_TabMgr) {
        // The panel is made with the first scene, before the bundles can be read: the tab bar's nested
        // layout is asked for again once the panel is shown (the bar waits for it either way).
        if (auto* nested = m_TabMgr->gameObject()->GetComponent<TemplateInTemplate>();
            nested && !nested->generatedObject)
            nested->Awake();
        // The tabs are built anew on each show, so the old ones have to go first or they would
        // pile up.
        m_TabMgr->Clear();
        auto tabs = std::make_shared<std::vector<TabMgr::TabData>>();
        engine::Ref<UIGM> self(this);
        // The third field of the tab data names the tab and the fourth is true for the first tab
        // alone. The callbacks hold a Ref, since the tab bar keeps them beyond this call.
        for (int i = 0; i < ShowPageCnt(); ++i)
            tabs->push_back({i, "页签" + std::to_string(i), "Tab" + std::to_string(i), i == 0,
                             [self](int flag, bool state) {
                                 if (self) self->OnTabClick(flag, state);
                             }});
        m_TabMgr->AddTabs(tabs);
    }
    // Opens the page that was shown last. A negative index, meaning that no page has been shown
    // yet, becomes 0. Going through OnTabClick also refreshes the page, even when it is the same
    // one as before.
    OnTabClick(std::max(m_LastShowTabIdx, 0), true);
}

void UIGM::OnHide() {
    TAMBLE_PATCH(void, "Tamble.UIGM.OnHide", this);
    SingleWindowCore::OnHide();
    Page2_OnHide();
}

int UIGM::ShowPageCnt() {
    TAMBLE_PATCH(int, "Tamble.UIGM.ShowPageCnt", this);
    // Page 1 gets a tab too: without one its drop tool cannot be reached by a tap. Page 2's switches
    // are read by nothing and stay without one.
    return 2;
}

// Only the tab being switched on matters, because the old page is hidden from here. Going from 0
// to 1 sends (0, false), stores 1 and sends (1, true). For a click on the current tab the page is
// hidden and shown again, which reruns its Show method. A negative m_LastShowTabIdx matches no
// page, so the first hide does nothing.
void UIGM::OnTabClick(int flag, bool state) {
    TAMBLE_PATCH(void, "Tamble.UIGM.OnTabClick", this, flag, state);
    if (!state) return;
    m_ShowOrHidePage.Invoke(m_LastShowTabIdx, false);
    // The index has to change after the hide and not before it, or the old page would stay
    // visible.
    m_LastShowTabIdx = flag;
    m_ShowOrHidePage.Invoke(flag, true);
}

void UIGM::ChangeTip(const std::string& tip) {
    TAMBLE_PATCH(void, "Tamble.UIGM.ChangeTip", this, tip);
    SetText(m_Tip, tip);
}

void UIGM::Page0_Log_AddLog(const std::string& msg) {
    TAMBLE_PATCH(void, "Tamble.UIGM.Page0_Log_AddLog", this, msg);
    if (!engine::Engine::Instance().options().dev) return;
    // Lines are collected even while the log sub-panel is closed; Page0_Log_Show draws the same
    // string when it opens.
    m_LogText += "\n" + msg;
    // A long session's errors would grow the page without end.
    KeepTail(m_LogText, kLogLimitBytes);
    SetText(m_Page0_LogText, m_LogText);
}

// ---- page 0 ----

void UIGM::Page0_Show() {
    TAMBLE_PATCH(void, "Tamble.UIGM.Page0_Show", this);
    // Both captions name what the next tap will do, not the present state: an opaque entry button
    // offers to become transparent. The exact comparison with 1 works because
    // Page0_OnClickEnterBtnColor writes only 0 or 1. A missing image counts as not opaque.
    const bool opaque = m_EnterBtnImage && m_EnterBtnImage->color().a == 1.f;
    SetText(m_Page0_EnterBtnColorText, opaque ? "透明入口" : "不透入口");
    SetText(m_Page0_EnterBtnCtrText,
            engine::Prefs::GetInt(KEY_SHOW_ENTER_BTN, 0) == 1 ? "隐藏入口" : "显示入口");
}

void UIGM::Page0_OnClickEnterBtnCtr() {
    TAMBLE_PATCH(void, "Tamble.UIGM.Page0_OnClickEnterBtnCtr", this);
    // a is the setting before the tap, and 1 - a flips it between 0 and 1. The lines below
    // therefore read a == 0 as "now shown" and offer to hide the button.
    const int a = engine::Prefs::GetInt(KEY_SHOW_ENTER_BTN, 0);
    engine::Prefs::SetInt(KEY_SHOW_ENTER_BTN, 1 - a);
    // Saved at once, so the choice does not wait for some later save of the preferences.
    engine::Prefs::Save();
    SetActive(m_EnterBtn, a == 0);
    SetText(m_Page0_EnterBtnCtrText, a == 0 ? "隐藏入口" : "显示入口");
}

void UIGM::Page0_OnClickEnterBtnColor() {
    TAMBLE_PATCH(void, "Tamble.UIGM.Page0_OnClickEnterBtnColor", this);
    if (!m_EnterBtnImage) return;
    engine::Color c = m_EnterBtnImage->color();
    // Only the alpha changes. The button object stays active, so being transparent is a state
    // apart from being hidden by Page0_OnClickEnterBtnCtr.
    const bool wasOpaque = c.a == 1.f;
    c.a = wasOpaque ? 0.f : 1.f;
    m_EnterBtnImage->SetColor(c);
    SetText(m_Page0_EnterBtnColorText, wasOpaque ? "不透入口" : "透明入口");
}

void UIGM::Page0_OnClickCleanResCache() {
    TAMBLE_PATCH(void, "Tamble.UIGM.Page0_OnClickCleanResCache", this);
    framework::ABMgr::CleanCache();
    ChangeTip("【清理资源缓存】完成，需要重启");
}

void UIGM::Page0_OnClickResetResVer() {
    TAMBLE_PATCH(void, "Tamble.UIGM.Page0_OnClickResetResVer", this);
    // The error_code overload keeps remove from throwing, and a file that is already gone is no
    // error for it. The tip asks for a restart, as it does after the cache is cleaned.
    std::error_code ec;
    std::filesystem::remove(PlatformUtil::GetPersistentDataPath() + "/ResVer.json", ec);
    ChangeTip("【重置资源版本】完成，需要重启");
}

void UIGM::Page0_OnClickDeleteSave() {
    TAMBLE_PATCH(void, "Tamble.UIGM.Page0_OnClickDeleteSave", this);
    if (Game::ExistsSaveFile()) Game::DeleteSaveFile();
    // The record in memory would write the file back at its next save point.
    if (const auto& game = Game::current()) game->saveDropped = true;
    // On the title screen no run is in progress, so the record can be dropped entirely. Anywhere
    // else the run still uses it, so it stays and only carries the saveDropped mark.
    StartWindow* title = StartWindow::Instance();
    if (title && title->IsVisible()) Game::SetCurrent(nullptr);
    ChangeTip("【删除存档】完成");
}

// Puts the sub-panel back to its starting state. Page0_UploadSave_DoUpload hides both buttons and
// its answer does not bring them back, so reopening the sub-panel is what allows another upload.
void UIGM::Page0_UploadSave_Show() {
    TAMBLE_PATCH(void, "Tamble.UIGM.Page0_UploadSave_Show", this);
    SetActive(m_Page0_UploadSave, true);
    SetActive(m_Page0_UploadBtn, true);
    SetActive(m_Page0_SaveUploadBtn, true);
    SetText(m_Page0_UploadTip, "");
}

void UIGM::Page0_UploadSave_Hide() {
    TAMBLE_PATCH(void, "Tamble.UIGM.Page0_UploadSave_Hide", this);
    SetActive(m_Page0_UploadSave, false);
}

// Uploads the save file, after saving the running game first if saveFirst is set. The buttons are
// hidden before anything else, so a second tap cannot start another upload while one is under way.
// The result arrives later in the callback and shows up as the tip text.
void UIGM::Page0_UploadSave_DoUpload(bool saveFirst) {
    TAMBLE_PATCH(void, "Tamble.UIGM.Page0_UploadSave_DoUpload", this, saveFirst);
    SetText(m_Page0_UploadTip, "上传中...");
    SetActive(m_Page0_UploadBtn, false);
    SetActive(m_Page0_SaveUploadBtn, false);
    // A count of 5 still passes and a count of 6 is refused. Only attempts that reach the sending
    // step raise the count, so a missing address or save file costs nothing.
    if (m_Page0_UploadSave_UsedCnt > 5) {
        SetText(m_Page0_UploadTip, "上传次数过多，冷却中");
        return;
    }
    if (SaveService::BaseUrl().empty()) {
        SetText(m_Page0_UploadTip, "地址为空，不允许上传");
        return;
    }
    // Has to come before ReadSaveFile, which waits for pending writes and so picks up the state
    // saved here.
    if (saveFirst) Game::Save("UIDebug.OnClickUploadBtn", true);
    std::optional<std::string> bytes = SaveService::ReadSaveFile();
    if (!bytes) {
        // Nothing to send: say so and give the buttons back.
        SetText(m_Page0_UploadTip, "本地没有存档，无法上传");
        SetActive(m_Page0_UploadBtn, true);
        SetActive(m_Page0_SaveUploadBtn, true);
        return;
    }
    m_Page0_UploadSave_UsedCnt += 1;
    UploadInfo info;
    // An empty name is sent as the word NULL, so the tag always has content. Base64 keeps a label
    // in any script within plain ASCII for the JSON body.
    const std::string label = InputText(m_Page0_UploadName);
    info.tag = ClientUtil::Base64Encode(label.empty() ? "NULL" : label);
    info.msg = ClientUtil::SaveBytes2String(std::vector<uint8_t>(bytes->begin(), bytes->end()));
    // The answer can come after the panel is gone, so the callback holds a Ref and returns if it
    // is empty.
    engine::Ref<UIGM> self(this);
    SaveService::Upload(info, [self](const std::string& error) {
        if (!self) return;
        SetText(self->m_Page0_UploadTip, error.empty() ? "上传存档成功" : "上传存档失败:" + error);
    });
}

void UIGM::Page0_TestUpdate_Show() {
    TAMBLE_PATCH(void, "Tamble.UIGM.Page0_TestUpdate_Show", this);
    SetActive(m_Page0_TestUpdate, true);
    // The fields are filled from the stored settings, so pressing the button without an edit
    // writes the same values back.
    if (m_Page0_TestUrl) m_Page0_TestUrl->SetText(engine::Prefs::GetString(PAGE0_TEST_UPDATE_KEY_URL, ""));
    if (m_Page0_TestCnt)
        m_Page0_TestCnt->SetText(std::to_string(engine::Prefs::GetInt(PAGE0_TEST_UPDATE_KEY_CNT, 0)));
    SetText(m_Page0_TestUpdateTip, "设置后重启生效");
}

void UIGM::Page0_TestUpdate_Hide() {
    TAMBLE_PATCH(void, "Tamble.UIGM.Page0_TestUpdate_Hide", this);
    SetActive(m_Page0_TestUpdate, false);
}

void UIGM::Page0_TestUpdate_OnClickBtn() {
    TAMBLE_PATCH(void, "Tamble.UIGM.Page0_TestUpdate_OnClickBtn", this);
    // An empty address is accepted and stored, which clears the earlier one.
    const std::string url = InputText(m_Page0_TestUrl);
    // The resource loader takes only web addresses; anything else would be refused at the next start.
    if (!url.empty() && !GameApp::IsWebAddress(url)) {
        SetText(m_Page0_TestUpdateTip, "地址须以http://或https://开头");
        return;
    }
    int count = 0;
    // Setting count back to 0 is needed because a failed parse may leave a part behind: "12a"
    // would otherwise store 12.
    if (!ParseInt(InputText(m_Page0_TestCnt), count)) count = 0;
    engine::Prefs::SetString(PAGE0_TEST_UPDATE_KEY_URL, url);
    engine::Prefs::SetInt(PAGE0_TEST_UPDATE_KEY_CNT, count);
    engine::Prefs::Save();
    SetText(m_Page0_TestUpdateTip, "设置成功");
}

void UIGM::Page0_TestUpdate_OnClickFindTbl() {
    TAMBLE_PATCH(void, "Tamble.UIGM.Page0_TestUpdate_OnClickFindTbl", this);
    const std::string name = InputText(m_Page0_TblName);
    const std::string key = InputText(m_Page0_TblKey);
    if (name.empty() || key.empty()) {
        SetText(m_Page0_TestUpdateTip, "输入无效");
        return;
    }
    std::string err;
    // The row or the reason goes to the debug log, since a full row can be too long for the tip
    // line; the tip only points there.
    const google::protobuf::Message* row = Page0_TestUpdate_FindTable(name, key, err);
    Debug2::Log(engine::Format("表[{0}]中找[{1}]", {engine::FormatArg(name), engine::FormatArg(key)}));
    Debug2::Log(row && err.empty() ? ProtoUtil::HandleProtoMsg(row) : err);
    SetText(m_Page0_TestUpdateTip, "详情见日志");
}

// Finds one row by table name and key text. For Item and 101 it looks up ItemTableManager, reads
// its Instance, lists the rows through GetEnumerator and returns the one whose key text is 101.
// Without a match it returns null with the reason in err. The row belongs to the manager, so the
// caller must not delete it.
const google::protobuf::Message* UIGM::Page0_TestUpdate_FindTable(const std::string& tblName,
                                                                  const std::string& key, std::string& err) {
    TAMBLE_PATCH(const google::protobuf::Message*, "Tamble.UIGM.Page0_TestUpdate_FindTable", this, tblName,
                 key, err);
    // The reflection getters may throw, for instance from any_cast; the message then ends up in
    // err instead of leaving the tap handler.
    try {
        const std::string typeName = tblName + "TableManager";
        if (!ReflectionHelper::FindType(typeName)) {
            err = "表格不存在";
            return nullptr;
        }
        std::any instance = ReflectionHelper::GetStaticMemberValue(typeName, "Instance");
        if (!instance.has_value()) {
            err = "表格异常";
            return nullptr;
        }
        ReflectedObject object{typeName, instance};
        std::any rows = ReflectionHelper::GetNonStaticMemberValue(&object, "GetEnumerator");
        // The pointer form of any_cast gives null on a wrong or empty value, so this case gets its
        // own message and does not throw.
        const TableRows* list = std::any_cast<TableRows>(&rows);
        if (!list) {
            err = "表格异常";
            return nullptr;
        }
        // Keys are compared as text, so the typed key must match the written form exactly: 007
        // does not find key 7.
        for (const auto& [k, row] : *list)
            if (k == key) return row;
        err = "数据不存在";
    } catch (const std::exception& e) {
        err = e.what();
    }
    return nullptr;
}

void UIGM::Page0_Log_Show() {
    TAMBLE_PATCH(void, "Tamble.UIGM.Page0_Log_Show", this);
    SetActive(m_Page0_Log, true);
    SetText(m_Page0_LogText, m_LogText);
}

void UIGM::Page0_Log_Hide() {
    TAMBLE_PATCH(void, "Tamble.UIGM.Page0_Log_Hide", this);
    SetActive(m_Page0_Log, false);
}

void UIGM::Page0_Log_Clean() {
    TAMBLE_PATCH(void, "Tamble.UIGM.Page0_Log_Clean", this);
    // The stored text has to be cleared along with the display, or the next error line would bring
    // the old ones back.
    m_LogText.clear();
    SetText(m_Page0_LogText, m_LogText);
}

// ---- page 1 ----

void UIGM::Page1_Show() {
    TAMBLE_PATCH(void, "Tamble.UIGM.Page1_Show", this);
    if (!m_Page1_Funcs) return;
    // The page is shown many times, so the buttons from the last time are removed before new ones
    // are made.
    framework::Util::DestroyAllChildren(m_Page1_Funcs.get(), true);
    for (int i = 0; i < Page1_FuncCnt(); ++i) {
        framework::Util::CloneGoData data;
        data.original = m_Page1_FuncTemplate.get();
        data.parant = m_Page1_Funcs->transform();
        data.name = Page1_GetFuncName(i);
        data.active = true;
        engine::GameObject* button = framework::Util::CloneGo(data);
        if (!button) continue;
        if (auto* label = FindChildComponent<engine::Text>(button, "Text"))
            label->SetText(Page1_GetFuncName(i));
        // The index is captured by value, so each button keeps its own number after the loop ends.
        // The same index gives the label through Page1_GetFuncName and the action through
        // Page1_DoFunc.
        OnTap(button, this, ("UIGM.Func" + std::to_string(i)).c_str(), [this, i] { Page1_DoFunc(i); });
    }
}

int UIGM::Page1_FuncCnt() {
    TAMBLE_PATCH(int, "Tamble.UIGM.Page1_FuncCnt", this);
    return 0;
}

std::string UIGM::Page1_GetFuncName(int i) {
    TAMBLE_PATCH(std::string, "Tamble.UIGM.Page1_GetFuncName", this, i);
    return "Func" + std::to_string(i);
}

void UIGM::Page1_DoFunc(int i) {
    TAMBLE_PATCH(void, "Tamble.UIGM.Page1_DoFunc", this, i);
    ChangeTip(engine::Format("【{0}】执行成功", {engine::FormatArg(Page1_GetFuncName(i))}));
}

void UIGM::Page1_DownloadSave_Show() {
    TAMBLE_PATCH(void, "Tamble.UIGM.Page1_DownloadSave_Show", this);
    SetActive(m_Page1_DownloadSave, true);
    // The download button is hidden when a download starts, and reopening the sub-panel brings it
    // back.
    SetActive(m_Page1_DownloadBtn, true);
    SetText(m_Page1_DownloadTip, "");
}

void UIGM::Page1_DownloadSave_Hide() {
    TAMBLE_PATCH(void, "Tamble.UIGM.Page1_DownloadSave_Hide", this);
    SetActive(m_Page1_DownloadSave, false);
}

void UIGM::Page1_DownloadSave_OnClickDownload() {
    TAMBLE_PATCH(void, "Tamble.UIGM.Page1_DownloadSave_OnClickDownload", this);
    // Import is limited to the title screen because a run in progress keeps its record in memory
    // and would write it over the imported file at its next save point.
    StartWindow* title = StartWindow::Instance();
    if (!title || !title->IsVisible()) {
        SetText(m_Page1_DownloadTip, "只有在游戏开始页面才允许导入存档");
        return;
    }
    const std::string saveId = InputText(m_Page1_DownloadID);
    const std::string deviceId = InputText(m_Page1_DeviceID);
    if (saveId.empty() && deviceId.empty()) {
        SetText(m_Page1_DownloadTip, "请输入存档ID或者设备ID");
        return;
    }
    if (SaveService::BaseUrl().empty()) {
        SetText(m_Page1_DownloadTip, "地址为空，不允许导入");
        return;
    }
    SetActive(m_Page1_DownloadBtn, false);
    SetText(m_Page1_DownloadTip, "存档导入中...");
    engine::Ref<UIGM> self(this);
    // Handles the answer of either download. Status 200 with text leads to the check and the
    // replacement, status 200 with empty text means that no save was found, and anything else is a
    // failure. Blank answers arrive here as empty text, because the service code trims them.
    auto answer = [self, saveId](int64_t code, const std::string& text, const std::string& error) {
        if (!self) return;
        if (code == 200 && error.empty() && !text.empty()) {
            std::string why;
            std::optional<std::string> bytes = SaveService::CheckDownloadedSave(text, why);
            // The order matters: ReplaceSaveFile runs only on bytes that passed the check. Both
            // calls report into the same why, so the tip shows the reason from whichever one
            // refused.
            if (!bytes || !SaveService::ReplaceSaveFile(*bytes, why)) {
                engine::Log::Warn("Imported save refused: " + why);
                SetText(self->m_Page1_DownloadTip, "导入存档失败：" + why);
                return;
            }
            SetText(self->m_Page1_DownloadTip, "导入存档成功");
        } else if (code == 200 && error.empty()) {
            SetText(self->m_Page1_DownloadTip, "没有找到存档：" + saveId);
        } else {
            SetText(self->m_Page1_DownloadTip, "导入存档失败：" + error);
        }
    };
    // The save id wins when both fields are filled; the device id is used only if the save id is
    // empty.
    if (!saveId.empty())
        SaveService::DownloadById(saveId, answer);
    else
        SaveService::DownloadByDevice(deviceId, answer);
}

// Collects the table rows offered in the drop list, in the order of the manager's dictionary. The
// pointers refer to rows inside the manager and are not owned by the list.
std::vector<const Table::ITEM*> UIGM::Page1_DropCtr_Rows() {
    TAMBLE_PATCH(std::vector<const Table::ITEM*>, "Tamble.UIGM.Page1_DropCtr_Rows");
    std::vector<const Table::ITEM*> rows;
    for (const auto& [id, row] : ItemTableManager::Instance().GetDictionary()) {
        const int type = row->item_type();
        // Leaves out every type from ITEM_TYPE_ACTIVE_SLICE up to and including 1007.
        if (type >= Table::ITEM_TYPE_ACTIVE_SLICE && type <= 1007) continue;
        // Types from ACTIVE to CARD are listed only if they name an effect function; types outside
        // that range are kept without one.
        if (type >= Table::ITEM_TYPE_ACTIVE && type <= Table::ITEM_TYPE_CARD && row->effect_func().empty())
            continue;
        rows.push_back(row);
    }
    return rows;
}

void UIGM::Page1_DropCtr_Show() {
    TAMBLE_PATCH(void, "Tamble.UIGM.Page1_DropCtr_Show", this);
    SetActive(m_Page1_DropCtr, true);
    // The cells' selection and m_Page1_SelectTbl have to be cleared together, or a drop could use
    // a row that no longer looks selected.
    DropCtrItem::ClearSelection();
    m_Page1_SelectTbl = nullptr;
    SetText(m_Page1_ItemName, "");
    SetText(m_Page1_ItemDesc, "");
    SetText(m_Page1_DropTip, "");
    if (!m_Page1_Layout || !m_Page1_Config) return;
    DropCtrLayout::DataList data;
    for (const Table::ITEM* row : Page1_DropCtr_Rows()) {
        auto d = std::make_shared<DropCtrItem::ItemData>();
        d->itbl = row;
        data.push_back(std::move(d));
    }
    // DoInit runs only once. Later shows hand over fresh data and return to the scroll position
    // that Page1_DropCtr_Hide stored.
    if (!m_Page1_Layout->Inited()) {
        m_Page1_Layout->DoInit(m_Page1_Config, &data);
    } else {
        ModifyConfig modify;
        modify.progress = m_Page1_LastPro;
        m_Page1_Layout->RefreshDatas(&data, &modify);
    }
}

void UIGM::Page1_DropCtr_Hide() {
    TAMBLE_PATCH(void, "Tamble.UIGM.Page1_DropCtr_Hide", this);
    // Read before the sub-panel is switched off, and only from an initialised layout, so that the
    // next show can restore it.
    if (m_Page1_Layout && m_Page1_Layout->Inited()) m_Page1_LastPro = m_Page1_Layout->CurProgress();
    SetActive(m_Page1_DropCtr, false);
}

void UIGM::Page1_DropCtr_RefreshSelectInfo(const Table::ITEM* itbl) {
    TAMBLE_PATCH(void, "Tamble.UIGM.Page1_DropCtr_RefreshSelectInfo", this, itbl);
    // A null row leaves the present selection and its texts as they are.
    if (!itbl) return;
    m_Page1_SelectTbl = itbl;
    SetText(m_Page1_ItemName, "(" + std::to_string(itbl->id()) + ")" + QNLocalizeEx::Localize(itbl->name()) +
                                  " " +
                                  ClientUtil::ItemTypeName(static_cast<Table::ItemType>(itbl->item_type())));
    SetText(m_Page1_ItemDesc, ClientUtil::ItemDescProcess(itbl));
}

// Works out what to drop and how many. A typed id goes before the selected row; a blank field or 0
// falls back to the selection. With 101 and 5 typed, five of item 101 are dropped even if another
// row is selected. An id or number that cannot be parsed ends the tap with nothing dropped.
void UIGM::Page1_DropCtr_OnClickDrop() {
    TAMBLE_PATCH(void, "Tamble.UIGM.Page1_DropCtr_OnClickDrop", this);
    const auto& game = Game::current();
    // A drop needs a room to hold the items and a hero whose position they fall at.
    if (!game || !game->curRoom() || !Hero::instance) {
        Page1_DropCtr_ChangeTip("房间里才能掉落");
        return;
    }
    const std::string idText = InputText(m_Page1_DropId);
    uint32_t id = 0;
    if (!idText.empty() && !ParseUInt(idText, id)) return;
    bool fromSelection = false;
    if (id == 0) {
        if (!m_Page1_SelectTbl) {
            Page1_DropCtr_ChangeTip("未选中道具，也未填写Id");
            return;
        }
        id = m_Page1_SelectTbl->id();
        fromSelection = true;
    }
    const std::string numText = InputText(m_Page1_DropNum);
    int num = 0;
    if (!numText.empty() && !ParseInt(numText, num)) return;
    // A blank, zero or negative amount becomes 1.
    if (num <= 0) num = 1;
    const std::string name = fromSelection ? m_Page1_SelectTbl->name() : std::to_string(id);
    Page1_DropCtr_DoDrop(id, num, name);
}

void UIGM::Page1_DropCtr_DoDrop(uint32_t id, int num, const std::string& tipName) {
    TAMBLE_PATCH(void, "Tamble.UIGM.Page1_DropCtr_DoDrop", this, id, num, tipName);
    const auto& game = Game::current();
    HeroData* hero = Game::curHeroData();
    // For these four ids an amount above 10 is added straight to the matching counter, so no items
    // have to be created. Id 101 with 50 raises the coins by 50 at once, while 101 with 10 drops
    // ten items in the room.
    if (num > 10 && (id == 101 || id == 102 || id == 104 || id == 140)) {
        if (id == 101 && hero) hero->ChangeCoin(ActionType::None, num);
        if (id == 102 && hero) hero->ChangeGreenCrystal(ActionType::None, num);
        if (id == 104 && hero) hero->ChangeBomb(ActionType::None, num);
        if (id == 140 && game) game->set_gold(game->gold() + num);
    } else {
        // Other ids are capped at 10 objects. A request for 50 becomes 10, and the tip below
        // reports 10 because num itself is changed.
        num = std::min(num, 10);
        Room* room = game ? game->curRoom() : nullptr;
        if (room && Hero::instance) {
            // The position is read once, so all items of one request start from the same point.
            const glm::vec3 at = Hero::instance->transform()->position();
            for (int i = 0; i < num; ++i) room->DropItem(id, at, false);
        }
    }
    Page1_DropCtr_ChangeTip(
        engine::Format("掉落{0}个【{1}】成功", {engine::FormatArg(num), engine::FormatArg(tipName)}));
}

// Makes sure that repeating an action visibly changes the tip. With m_Page1_UniqueId at 4, the
// same tip three times in a row shows as "X", "4:X" and "X", and a fourth gives "5:X".
void UIGM::Page1_DropCtr_ChangeTip(const std::string& tip) {
    TAMBLE_PATCH(void, "Tamble.UIGM.Page1_DropCtr_ChangeTip", this, tip);
    std::string shown = tip;
    if (!tip.empty() && tip == m_Page1_LastDropCtrTip) {
        shown = engine::Format("{0}:{1}", {engine::FormatArg(m_Page1_UniqueId), engine::FormatArg(tip)});
        m_Page1_UniqueId += 1;
    }
    // The shown text is stored, not the plain tip. That is why the numbered form appears only
    // every second time: after "4:X" a plain "X" already differs from what is on screen.
    m_Page1_LastDropCtrTip = shown;
    SetText(m_Page1_DropTip, shown);
}

// ---- page 2 ----

void UIGM::Page2_OnHide() {
    TAMBLE_PATCH(void, "Tamble.UIGM.Page2_OnHide", this);
    Page2_Save();
}

void UIGM::Page2_Save() {
    TAMBLE_PATCH(void, "Tamble.UIGM.Page2_Save", this);
}

}  // namespace Tamble
