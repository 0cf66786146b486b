/*
 * Copies the save file to a remote store and back, within a daily number of transfers kept in the
 * preferences. A click is checked first, then the uploading or downloading flag and a working mask
 * go up before the request leaves. SaveService and the iCloud calls of SDKMgr both end in
 * UploadSaveCallback or DownloadSaveCallback, which drop the flag and take one from the count only
 * on success. A download replaces the local file only while the player is still waiting for it.
 */
#include "menus/UISetting.h"

#include <vector>

#include "app/Game.h"
#include "app/GameApp.h"
#include "app/services/SDKMgr.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/RectTransform.h"
#include "menus/MenuUtil.h"
#include "menus/SaveService.h"
#include "tables/QNLocalize.h"
#include "ui/ClientUtil.h"
#include "ui/ConfirmTip.h"
#include "ui/LinkImageText.h"
#include "ui/StartWindow.h"
#include "ui/StaticTextLocalize.h"
#include "ui/Tip.h"
#include "ui/UGUIEventListener.h"
#include "ui/UIMask.h"

namespace Tamble {

namespace {

constexpr const char* kCountsUsedUp = "今日次数已用完，明日再试";
constexpr const char* kNoDevice = "获取设备信息失败，无法操作存档";
constexpr const char* kNoService = "存档服务暂不可用";
constexpr const char* kNoLocalSave = "本地还没有创建过存档";
constexpr const char* kUploading = "正在上传存档";
constexpr const char* kDownloading = "正在下载存档";

void Toast(const std::string& text) {
    MenuUtil::Toast(text);
}

// "<localised failure>：<reason>", or the failure alone without a reason.
std::string Failure(const char* what, const std::string& err) {
    // err is appended as given, so a reason that should be translated has to be localised by the
    // caller, as DownloadSaveCallback does for an invalid save.
    std::string text = QNLocalizeEx::Localize(std::string(what));
    if (!err.empty()) text += QNLocalizeEx::Localize(std::string("：")) + err;
    return text;
}

// For text that is already complete, such as what Failure returns; without a Tip instance the
// message is dropped.
void ToastText(const std::string& text) {
    if (Tip* tip = Tip::Instance()) tip->Show(text, 1.5f);
}

}  // namespace

std::string UISetting::DeviceId() {
    TAMBLE_PATCH(std::string, "Tamble.UISetting.DeviceId");
    SDKMgr* sdk = SDKMgr::Existing();
    return sdk ? sdk->QNData_DeviceId() : std::string();
}

void UISetting::Awake() {
    TAMBLE_PATCH(void, "Tamble.UISetting.Awake", this);
    SingleWindow<UISetting>::Awake();
    engine::GameObject* root = gameObject();
    if (!upload) upload = FindChildDeep(root, "Upload");
    if (!download) download = FindChildDeep(root, "Download");
    if (!desc) desc = FindChildComponent<LinkImageText>(root, "Desc");
    if (!mask) mask = FindChildDeep(root, "Mask");
    if (!uploadCntTex) uploadCntTex = FindChildComponent<engine::Text>(root, "UploadCnt");
    if (!downloadCntTex) downloadCntTex = FindChildComponent<engine::Text>(root, "DownloadCnt");
    if (!saveNode) {
        if (engine::GameObject* n = FindChildDeep(root, "SaveNode")) saveNode = n->transform();
    }
    if (upload)
        UGUIEventListener::Get(upload.get())
            ->onClick.Add(this, "OnClickUpload", [this](engine::GameObject* go) { OnClickUpload(go); });
    if (download)
        UGUIEventListener::Get(download.get())
            ->onClick.Add(this, "OnClickDownload", [this](engine::GameObject* go) { OnClickDownload(go); });
    if (mask)
        UGUIEventListener::Get(mask.get())->onClick.Add(this, "Hide", [this](engine::GameObject*) {
            Hide();
        });
    // A click outside the panel was the only way out; the panel has its own close button too.
    if (engine::GameObject* close = FindChildDeep(root, "CloseBtn"))
        UGUIEventListener::Get(close)->onClick.Add(this, "Hide", [this](engine::GameObject*) { Hide(); });
    // The three events are static and can outlive this window, so their handlers hold a Ref and
    // test it before the call. They are connected in Awake and not in OnShow because
    // onOpenSettings is itself what shows the window.
    engine::Ref<UISetting> self(this);
    // Removed first: a window made again at the same address must not keep the old one's handler.
    StartWindow::onOpenSettings.Remove(this, "UISetting.Show");
    StartWindow::onOpenSettings.Add(this, "UISetting.Show", [self] {
        if (self) self->Show();
    });
    // The native bridge answers through the platform manager; only a platform with a cloud store does.
    SDKMgr::onUploadSaveResult.Remove(this, "UISetting.Upload");
    SDKMgr::onUploadSaveResult.Add(this, "UISetting.Upload", [self](bool ok, const std::string& err) {
        if (self) self->UploadSaveCallback(ok, err);
    });
    SDKMgr::onDownloadSaveResult.Remove(this, "UISetting.Download");
    SDKMgr::onDownloadSaveResult.Add(this, "UISetting.Download",
                                     [self](const std::string& data, const std::string& err) {
                                         if (self) self->DownloadSaveCallback(data, err);
                                     });
}

void UISetting::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.UISetting.OnDestroy", this);
    StartWindow::onOpenSettings.RemoveOwner(this);
    SDKMgr::onUploadSaveResult.RemoveOwner(this);
    SDKMgr::onDownloadSaveResult.RemoveOwner(this);
}

void UISetting::OnShow() {
    TAMBLE_PATCH(void, "Tamble.UISetting.OnShow", this);
    SingleWindowCore::OnShow();
    // Both flags start clear at each opening, so a transfer begun during an earlier showing no
    // longer blocks a new one.
    uploading = false;
    downloading = false;
    if (desc) desc->SetText(GetContactInfo());
    // InitData may grant a new day's counts, so it comes before RefreshData, which would otherwise
    // draw the old numbers.
    InitData();
    RefreshData();
    if (UIMask* m = UIMask::Instance()) m->HideMask();
}

void UISetting::OnHide() {
    TAMBLE_PATCH(void, "Tamble.UISetting.OnHide", this);
    SingleWindowCore::OnHide();
    SaveData();
}

std::string UISetting::GetContactInfo() {
    TAMBLE_PATCH(std::string, "Tamble.UISetting.GetContactInfo", this);
    GameApp* app = SDKMgr::App();
    QNLocalize* loc = QNLocalize::Instance();
    // Without a QNLocalize instance the Chinese text is used; without an app the heading stands
    // alone.
    const bool chinese = !loc || loc->m_Language == QNLocalize::zh_CN;
    if (chinese)
        return QNLocalizeEx::Localize(std::string("官方QQ群\n")) + (app ? app->settings.contactGroup : "");
    return QNLocalizeEx::Localize(std::string("客服邮箱\n")) + (app ? app->settings.contactEmail : "");
}

void UISetting::InitData() {
    TAMBLE_PATCH(void, "Tamble.UISetting.InitData", this);
    // The counts are granted again on each new local date and kept in the preferences, so that a
    // restart does not renew them.
    todayDate = engine::Prefs::GetString(UISETTING_DATE, "");
    // On a first run no date is stored, which differs from today's, so these zero defaults are
    // replaced by kDailyCount below.
    uploadCnt = engine::Prefs::GetInt(UISETTING_UPLOAD_CNT, 0);
    downloadCnt = engine::Prefs::GetInt(UISETTING_DOWNLOAD_CNT, 0);
    const std::string today = MenuUtil::Today();
    // Any date other than the stored one counts as a new day. With 1 upload left yesterday, today
    // starts at 3 again; the rest is not added on top.
    if (todayDate != today) {
        todayDate = today;
        uploadCnt = kDailyCount;
        downloadCnt = kDailyCount;
        SaveData();
    }
    if (saveNode) saveNode->gameObject()->SetActive(true);
}

void UISetting::RefreshData() {
    TAMBLE_PATCH(void, "Tamble.UISetting.RefreshData", this);
    if (uploadCntTex) {
        TextLocalizeAdapter adapter(uploadCntTex.get());
        QNLocalizeEx::LocalizeFormat(&adapter, "今日剩余次数：{0}", uploadCnt);
    }
    if (downloadCntTex) {
        TextLocalizeAdapter adapter(downloadCntTex.get());
        QNLocalizeEx::LocalizeFormat(&adapter, "今日剩余次数：{0}", downloadCnt);
    }
}

void UISetting::SaveData() {
    TAMBLE_PATCH(void, "Tamble.UISetting.SaveData", this);
    // The date and both counts are written together, because InitData keeps the counts only if the
    // date stored beside them is today's.
    engine::Prefs::SetString(UISETTING_DATE, todayDate);
    engine::Prefs::SetInt(UISETTING_UPLOAD_CNT, uploadCnt);
    engine::Prefs::SetInt(UISETTING_DOWNLOAD_CNT, downloadCnt);
    engine::Prefs::Save();
}

void UISetting::OnClickUpload(engine::GameObject*) {
    TAMBLE_PATCH(void, "Tamble.UISetting.OnClickUpload", this);
    if (!Game::ExistsSaveFile()) {
        Toast(kNoLocalSave);
        return;
    }
    if (uploading) {
        Toast(kUploading);
        return;
    }
    DoUpdateSaveNoniOS();
}

bool UISetting::ServiceReady(int32_t countLeft, std::string& device) {
    TAMBLE_PATCH(bool, "Tamble.UISetting.ServiceReady", this, countLeft, device);
    // The count is tested first, and device is filled only once it has passed; the id is fit for
    // use only when the result is true.
    if (countLeft <= 0) {
        Toast(kCountsUsedUp);
        return false;
    }
    device = DeviceId();
    if (device.empty()) {
        Toast(kNoDevice);
        return false;
    }
    if (SaveService::BaseUrl().empty()) {
        Toast(kNoService);
        return false;
    }
    return true;
}

void UISetting::DoUpdateSaveNoniOS() {
    TAMBLE_PATCH(void, "Tamble.UISetting.DoUpdateSaveNoniOS", this);
    std::string device;
    if (!ServiceReady(uploadCnt, device)) return;
    // The file existed at the click but the read can still fail; at this point no flag or mask has
    // to be undone.
    std::optional<std::string> bytes = SaveService::ReadSaveFile();
    if (!bytes) {
        Toast(kNoLocalSave);
        return;
    }
    SaveUploadInfo info;
    info.tag = ClientUtil::Base64Encode("Player");
    info.device = device;
    info.msg = ClientUtil::SaveBytes2String(std::vector<uint8_t>(bytes->begin(), bytes->end()));
    // Raised before Upload is called: if the answer came within the call itself, a flag raised
    // afterwards would stay up and block later uploads.
    uploading = true;
    ShowWorkingMask();
    engine::Ref<UISetting> self(this);
    SaveService::Upload(info, [self](const std::string& error) {
        if (self) self->UploadSaveCallback(error.empty(), error);
    });
}

void UISetting::UploadSaveCallback(bool success, const std::string& err) {
    TAMBLE_PATCH(void, "Tamble.UISetting.UploadSaveCallback", this, success, err);
    uploading = false;
    if (UIMask* m = UIMask::Instance()) m->HideMask();
    if (success) {
        Toast("上传存档成功");
        // Only a success costs anything: 3 becomes 2 here, while a failure leaves 3. The count is
        // stored at once, so a restart does not give the upload back.
        uploadCnt -= 1;
        RefreshData();
        SaveData();
    } else {
        ToastText(Failure("上传存档失败", err));
    }
}

void UISetting::OnClickDownload(engine::GameObject*) {
    TAMBLE_PATCH(void, "Tamble.UISetting.OnClickDownload", this);
    ConfirmTip* confirm = ConfirmTip::Instance();
    if (!confirm) return;
    engine::Ref<UISetting> self(this);
    confirm->Show(
        [self] {
            if (self) self->ConfirmDoDownload();
        },
        QNLocalizeEx::Localize(std::string("若服务端有存档，将覆盖本地存档，是否继续？")), false, false,
        nullptr, "[KO]", "[LECNAC]");
}

void UISetting::ConfirmDoDownload() {
    TAMBLE_PATCH(void, "Tamble.UISetting.ConfirmDoDownload", this);
    // Tested after the confirmation and not at the click, because what matters is the state when
    // the player agrees.
    if (downloading) {
        Toast(kDownloading);
        return;
    }
    DoDownloadSaveNoniOS();
}

void UISetting::DoDownloadSaveNoniOS() {
    TAMBLE_PATCH(void, "Tamble.UISetting.DoDownloadSaveNoniOS", this);
    std::string device;
    if (!ServiceReady(downloadCnt, device)) return;
    downloading = true;
    ShowWorkingMask();
    // Has to follow ShowWorkingMask: the start time read here marks this wait, and
    // DownloadSaveCallback compares it with the mask it finds.
    downloadWaitStart = WorkingMaskStart();
    engine::Ref<UISetting> self(this);
    SaveService::DownloadByDevice(device,
                                  [self](int64_t code, const std::string& text, const std::string& error) {
                                      if (!self) return;
                                      // A code other than 200 without an error text becomes empty
                                      // data with an empty err, which the callback reports as no
                                      // save found; 404 with no error is such a case. With an
                                      // error text it is reported as a failure with that reason.
                                      if (code != 200 || !error.empty())
                                          self->DownloadSaveCallback({}, error);
                                      else
                                          self->DownloadSaveCallback(text, {});
                                  });
}

void UISetting::DownloadSaveCallback(const std::string& data, const std::string& err) {
    TAMBLE_PATCH(void, "Tamble.UISetting.DownloadSaveCallback", this, data, err);
    downloading = false;
    UIMask* m = UIMask::Instance();
    // The start time identifies the wait. If no mask is working, or the one showing began at
    // another time, the answer is dropped. The mark is reset right after, so one wait accepts one
    // answer at most.
    const bool waited = m && m->m_Working && m->m_StartTime == downloadWaitStart;
    downloadWaitStart = -1.f;
    if (!waited || Game::current()) {
        // The player no longer waits for it, and may be playing: the save under the live record stays.
        engine::Log::Warn("Downloaded save ignored: the answer came after the wait had ended");
        return;
    }
    // waited implies that m is not null. The path above leaves the mask alone, since it may belong
    // to another wait.
    m->HideMask();
    if (data.empty() || !err.empty()) {
        if (err.empty())
            Toast("没有找到存档");
        else
            ToastText(Failure("下载存档失败", err));
        return;
    }
    // The answer is outside input: only a whole save file replaces the local one.
    std::string why;
    std::optional<std::string> bytes = SaveService::CheckDownloadedSave(data, why);
    if (!bytes) {
        engine::Log::Warn("Downloaded save refused: " + why);
        ToastText(Failure("下载存档失败", QNLocalizeEx::Localize(std::string("存档数据无效"))));
        return;
    }
    // The count is not touched until the file has been written, so an invalid save or a failed
    // write costs no download.
    if (!SaveService::ReplaceSaveFile(*bytes, why)) {
        engine::Log::Error("Downloaded save not written: " + why);
        ToastText(Failure("下载存档失败", QNLocalizeEx::Localize(std::string("存档写入失败"))));
        return;
    }
    Toast("下载存档成功");
    downloadCnt -= 1;
    RefreshData();
    SaveData();
}

// Needs a usable iCloud instead of a device id and a service address. The answer comes through
// onUploadSaveResult, which Awake connected to UploadSaveCallback.
void UISetting::DoUploadSaveiOS() {
    TAMBLE_PATCH(void, "Tamble.UISetting.DoUploadSaveiOS", this);
    SDKMgr* sdk = SDKMgr::Existing();
    if (!sdk || !sdk->QNSDK_IsiCloudUseful()) {
        Toast("存档功能需要启用并登录设备的iCloud");
        return;
    }
    std::optional<std::string> bytes = SaveService::ReadSaveFile();
    if (!bytes) {
        Toast(kNoLocalSave);
        return;
    }
    uploading = true;
    ShowWorkingMask();
    sdk->QNSDK_UploadSave(ClientUtil::SaveBytes2String(std::vector<uint8_t>(bytes->begin(), bytes->end())));
}

void UISetting::DoDownloadSaveiOS() {
    TAMBLE_PATCH(void, "Tamble.UISetting.DoDownloadSaveiOS", this);
    SDKMgr* sdk = SDKMgr::Existing();
    if (!sdk || !sdk->QNSDK_IsiCloudUseful()) {
        Toast("存档功能需要启用并登录设备的iCloud");
        return;
    }
    downloading = true;
    ShowWorkingMask();
    // The same mark as in DoDownloadSaveNoniOS, taken before the request because the answer is
    // measured against it too.
    downloadWaitStart = WorkingMaskStart();
    sdk->QNSDK_DownloadSave();
}

float UISetting::WorkingMaskStart() {
    TAMBLE_PATCH(float, "Tamble.UISetting.WorkingMaskStart", this);
    UIMask* m = UIMask::Instance();
    return m && m->m_Working ? m->m_StartTime : -1.f;
}

void UISetting::ShowWorkingMask() {
    TAMBLE_PATCH(void, "Tamble.UISetting.ShowWorkingMask", this);
    if (!IsVisible()) return;
    UIMask* m = UIMask::Instance();
    if (!m) return;
    engine::Ref<UISetting> self(this);
    // The flags are read when the callback runs, not when the mask is raised, so it names the
    // transfer still running and stays silent once both are down. The upload is named if both are
    // running.
    m->ShowMask(3.f, "", 3, [self] {
        if (!self) return;
        if (self->uploading)
            Toast(kUploading);
        else if (self->downloading)
            Toast(kDownloading);
    });
}

}  // namespace Tamble
