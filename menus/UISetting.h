#pragma once

#include <string>

#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Text.h"
#include "ui/SingleWindow.h"

namespace Tamble {

class LinkImageText;

// The settings window of the title: the contact text and the cloud copy of the save file, uploaded to
// and downloaded from the save service within a remaining count per day.
class UISetting : public SingleWindow<UISetting> {
public:
    static constexpr const char* UISETTING_DATE = "UISETTING_DATE";
    static constexpr const char* UISETTING_UPLOAD_CNT = "UISETTING_UPLOAD_CNT";
    static constexpr const char* UISETTING_DOWNLOAD_CNT = "UISETTING_DOWNLOAD_CNT";
    // Uploads and downloads granted on each new local date.
    static constexpr int kDailyCount = 3;

    engine::Ref<engine::GameObject> upload;
    engine::Ref<engine::GameObject> download;
    engine::Ref<LinkImageText> desc;
    engine::Ref<engine::GameObject> mask;
    engine::Ref<engine::Text> uploadCntTex;
    engine::Ref<engine::Text> downloadCntTex;
    engine::Ref<engine::Transform> saveNode;
    int uploadCnt = 0;
    int downloadCnt = 0;
    std::string todayDate;
    bool uploading = false;
    bool downloading = false;
    // When the wait shown for the running download began: an answer that arrives after that wait
    // ended (the player went on) replaces nothing.
    float downloadWaitStart = -1.f;

    void Awake() override;
    void OnDestroy() override;
    void OnShow() override;
    void OnHide() override;

    std::string GetContactInfo();
    void InitData();
    void RefreshData();
    void SaveData();

    void OnClickUpload(engine::GameObject* go);
    // The day's count, this device's id and the service address, each checked with its toast.
    bool ServiceReady(int32_t countLeft, std::string& device);
    void DoUpdateSaveNoniOS();
    void UploadSaveCallback(bool success, const std::string& err);
    void OnClickDownload(engine::GameObject* go);
    void ConfirmDoDownload();
    void DoDownloadSaveNoniOS();
    void DownloadSaveCallback(const std::string& data, const std::string& err);
    void DoUploadSaveiOS();
    void DoDownloadSaveiOS();
    void ShowWorkingMask();
    // When the working mask now showing began, or -1 when none shows.
    float WorkingMaskStart();

    // The device id the save service knows this device by; empty before the analytics service started.
    static std::string DeviceId();

protected:
    WinAniType AniType() const override {
        TAMBLE_PATCH(WinAniType, "Tamble.UISetting.AniType", this);
        return WinAniType::ScaleSmall2Big;
    }
};

}  // namespace Tamble
