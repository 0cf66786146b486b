#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "menus/SaveService.h"
#include "table.pb.h"
#include "ui/DropCtrItem.h"
#include "ui/SingleWindow.h"

namespace google::protobuf {
class Message;
}

namespace Tamble {

class TabMgr;

// The hidden test panel of a --dev run: the entry button switch, cache, resource version and save
// deletion, the save upload, the test resource address, a table row lookup and the error log (page 0);
// save import, the drop tool and function buttons (page 1); test switches (page 2).
class UIGM : public SingleWindow<UIGM> {
public:
    using UploadInfo = SaveUploadInfo;
    // (page flag, shown): one handler per page.
    using ShowOrHidePage = engine::Event<int, bool>;
    // A table's rows as (key as text, row), in the manager's order.
    using TableRows = std::vector<std::pair<std::string, const google::protobuf::Message*>>;

    static constexpr const char* KEY_SHOW_ENTER_BTN = "UIGM_SHOW_ENTER_BTN";
    static constexpr int PAGE0_ID = 0;
    static constexpr int PAGE1_ID = 1;
    static constexpr int PAGE2_ID = 2;
    static constexpr const char* PAGE0_TEST_UPDATE_KEY_URL = "TEST_RES_UPDATE_URL";
    static constexpr const char* PAGE0_TEST_UPDATE_KEY_CNT = "TEST_RES_UPDATE_CNT";
    // The log page keeps only this many bytes, the newest ones.
    static constexpr size_t kLogLimitBytes = 32 * 1024;

    int m_LastShowTabIdx = -1;
    ShowOrHidePage m_ShowOrHidePage;
    engine::Ref<TabMgr> m_TabMgr;
    int m_Page0_UploadSave_UsedCnt = 0;
    engine::Ref<DropCtrLayout> m_Page1_Layout;
    std::shared_ptr<LayoutConfig> m_Page1_Config;
    float m_Page1_LastPro = 0.f;
    const Table::ITEM* m_Page1_SelectTbl = nullptr;
    std::string m_Page1_LastDropCtrTip;
    int m_Page1_UniqueId = 0;
    std::string m_LogText;

    // Controls, found by name at creation.
    engine::Ref<engine::GameObject> m_EnterBtn;
    engine::Ref<engine::Image> m_EnterBtnImage;
    engine::Ref<engine::Text> m_Tip;
    std::array<engine::Ref<engine::GameObject>, 3> m_Pages;
    engine::Ref<engine::Text> m_Page0_EnterBtnCtrText, m_Page0_EnterBtnColorText;
    engine::Ref<engine::GameObject> m_Page0_UploadSave, m_Page0_UploadBtn, m_Page0_SaveUploadBtn;
    engine::Ref<engine::Text> m_Page0_UploadTip;
    engine::Ref<engine::InputField> m_Page0_UploadName;
    engine::Ref<engine::GameObject> m_Page0_TestUpdate;
    engine::Ref<engine::Text> m_Page0_TestUpdateTip;
    engine::Ref<engine::InputField> m_Page0_TestUrl, m_Page0_TestCnt, m_Page0_TblName, m_Page0_TblKey;
    engine::Ref<engine::GameObject> m_Page0_Log;
    engine::Ref<engine::Text> m_Page0_LogText;
    engine::Ref<engine::GameObject> m_Page1_Funcs, m_Page1_FuncTemplate;
    engine::Ref<engine::GameObject> m_Page1_DownloadSave, m_Page1_DownloadBtn;
    engine::Ref<engine::Text> m_Page1_DownloadTip;
    engine::Ref<engine::InputField> m_Page1_DownloadID, m_Page1_DeviceID;
    engine::Ref<engine::GameObject> m_Page1_DropCtr, m_Page1_DropCellTemplate;
    engine::Ref<engine::InputField> m_Page1_DropId, m_Page1_DropNum;
    engine::Ref<engine::Text> m_Page1_ItemName, m_Page1_ItemDesc, m_Page1_DropTip;
    std::vector<engine::Ref<engine::Toggle>> m_Page2_Toggles;
    std::vector<engine::Ref<engine::InputField>> m_Page2_Inputs;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnShow() override;
    void OnHide() override;

    int ShowPageCnt();
    void OnTabClick(int flag, bool state);
    void ChangeTip(const std::string& tip);
    void Page0_Log_AddLog(const std::string& msg);
    void Page1_DropCtr_RefreshSelectInfo(const Table::ITEM* itbl);

    // Page 0.
    void Page0_Show();
    void Page0_OnClickEnterBtnCtr();
    void Page0_OnClickEnterBtnColor();
    void Page0_OnClickCleanResCache();
    void Page0_OnClickResetResVer();
    void Page0_OnClickDeleteSave();
    void Page0_UploadSave_Show();
    void Page0_UploadSave_Hide();
    void Page0_UploadSave_DoUpload(bool saveFirst);
    void Page0_TestUpdate_Show();
    void Page0_TestUpdate_Hide();
    void Page0_TestUpdate_OnClickBtn();
    void Page0_TestUpdate_OnClickFindTbl();
    const google::protobuf::Message* Page0_TestUpdate_FindTable(const std::string& tblName,
                                                                const std::string& key, std::string& err);
    void Page0_Log_Show();
    void Page0_Log_Hide();
    void Page0_Log_Clean();

    // Page 1.
    void Page1_Show();
    int Page1_FuncCnt();
    std::string Page1_GetFuncName(int i);
    void Page1_DoFunc(int i);
    void Page1_DownloadSave_Show();
    void Page1_DownloadSave_Hide();
    void Page1_DownloadSave_OnClickDownload();
    void Page1_DropCtr_Show();
    void Page1_DropCtr_Hide();
    void Page1_DropCtr_OnClickDrop();
    void Page1_DropCtr_DoDrop(uint32_t id, int num, const std::string& tipName);
    void Page1_DropCtr_ChangeTip(const std::string& tip);
    // The drop tool's rows: the item table in its order, without fragments and without active,
    // passive, trinket and card rows that have no effect.
    static std::vector<const Table::ITEM*> Page1_DropCtr_Rows();

    // Page 2.
    void Page2_OnHide();
    void Page2_Save();

    // Makes the table managers reachable by name for the lookup (once per process).
    static void RegisterTableManagers();
};

}  // namespace Tamble
