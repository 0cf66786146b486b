#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/BundleCache.h"
#include "engine/core/Event.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "framework/assets/ABLoadOperation.h"
#include "framework/assets/AssetBundle.h"
#include "framework/assets/BundleInfoMgr.h"
#include "framework/core/SingletonMono.h"

namespace framework {

struct ReadyLoadBundle {
    std::string bundleName;
    bool tryUnload = false;
    BundleInfo info;  // the entry whose hash the download must match
};

// The asset-bundle manager: start-up against the version files, the resource update, and every
// bundle, asset and level load. All public operations are static and forward to Instance().
class ABMgr : public SingletonMono<ABMgr> {
public:
    enum class AssetBundleLoadType {
        WebRequest = 0,
        WebRequest_LoadFromFile = 1,
        LoadFromCacheOrDownload = 2,
        LoadFromCacheOrDownload_LoadFromFile = 3,
        LoadFromFileAsync = 4,
    };
    enum class ResVerSavePath { StreamingAssets = 0, Resources = 1 };

    using ProgressHandler = std::function<void(float fraction, int64_t bytesDone, int64_t bytesTotal)>;

    // Error bits of Init.
    static constexpr int kServerRequestFailed = 1;
    static constexpr int kServerListInvalid = 2;
    static constexpr int kPersistentListInvalid = 4;
    static constexpr int kPackagedListMissing = 8;
    static constexpr int kPackagedListInvalid = 16;
    static constexpr int64_t kDownloadCacheBytes = 524288000;

    // The application version the persistent version file must belong to.
    static void SetApplicationVersion(std::string version);
    static const std::string& ApplicationVersion();

    // ---- start-up and resource update ----
    static void Init(const std::string& platformName, const std::string& streamingAssetsPath,
                     const std::string& persistentDataPath, std::function<void(int)> afterABMgrInit,
                     bool onlyUseLocalRes, const std::string& serverABUrl,
                     AssetBundleLoadType assetBundleLoadType, ResVerSavePath resVerSavePath,
                     int sameTimeLoadBundleCnt, int sameTimeLoadBundleCntBackground);
    static void CheckResUpdate(ProgressHandler refreshPro, std::function<void(bool)> afterCheckResUpdate);
    static void CheckPackageLevOK(int lev, ProgressHandler refreshPro,
                                  std::function<void(bool)> afterCheckPackageLevOK);
    static void StartOrStopBackgroundDownload(bool start);
    static BundleInfoMgr& BundleInfoMgrLocal();
    static bool OnlyUseLoacalRes();
    static AssetBundleLoadType CurAssetBundleLoadType();

    // ---- loads ----
    template <class T>
    using AssetCallback = std::function<void(std::shared_ptr<T>)>;

    // A cached asset answers inside the call, an uncached one in a later frame. A failed load calls
    // back (with null) only when `nullCallback`.
    template <class T>
    static void LoadAssetAsync(const std::string& assetBundleName, const std::string& assetName,
                               AssetCallback<T> callback, bool nullCallback = false);
    template <class T>
    static engine::Routine LoadAssetAsync_IE(std::string assetBundleName, std::string assetName,
                                             AssetCallback<T> callback, bool nullCallback = false);
    static std::shared_ptr<ABLoadOperation> LoadLevelAsync(const std::string& assetBundleName,
                                                           const std::string& levelName, bool isAdditive);
    static void LoadLevelAsync(const std::string& assetBundleName, const std::string& levelName,
                               bool isAdditive, std::function<void(bool)> callback);
    static void LoadBundles(const std::vector<std::string>& bundles, ProgressHandler refreshPro,
                            std::function<void(bool)> callback, bool tryUnload);
    static void UnloadAssetBundles(std::vector<std::string> remainBundleNames, bool remainAssets,
                                   ProgressHandler refreshPro, std::function<void()> callback);
    static engine::Routine IE_UnloadAssetBundles(std::vector<std::string> remainBundleNames,
                                                 bool remainAssets, ProgressHandler refreshPro,
                                                 std::function<void()> callback);
    static void UnloadAssetBundle(const std::string& assetBundleName, bool withAssets);
    static void UnloadAsset(const std::string& assetBundleName, const std::string& assetName);
    static std::shared_ptr<AssetBundle> GetLoadedAssetBundle(const std::string& assetBundleName,
                                                             std::string& error);

    // ---- used by the operations ----
    enum class BundleState { Waiting, Ready, Failed };
    // Ready once the bundle and every bundle it depends on are in memory; Failed when one of them
    // cannot load (the reason goes to `error`).
    BundleState StateOf(const std::string& bundleName, std::string* error);

    // ---- state (public for the boot, the tests and the developer panel) ----
    AssetBundleLoadType m_LoadType = AssetBundleLoadType::LoadFromCacheOrDownload;
    ResVerSavePath m_ResVerSavePath = ResVerSavePath::StreamingAssets;
    int m_SameTimeLoadCnt = 10;
    int m_SameTimeLoadCntBackground = 5;
    std::string m_PlatformName;
    std::string m_ServerUrlBase;
    std::string m_LocalUrlBase;
    std::string m_PersistentPath;
    BundleInfoMgr m_LocalInfoMgr;
    std::optional<BundleInfoMgr> m_ServerInfoMgr;
    bool m_OnlyUseLocalResAsked = false;
    bool m_OnlyUseLocalRes = false;
    engine::Event<const std::string&, bool> onBundleLoaded;
    // An asset or level load that failed: bundle, asset or level name, reason. The framework's own log
    // lines go nowhere in the game, so the game listens here to say what is missing.
    engine::Event<const std::string&, const std::string&, const std::string&> onLoadFailed;
    // A server download may take baseSeconds plus one second per bytesPerSecond of its listed size; a
    // server trickling bytes cannot hold the start for longer.
    struct DownloadDeadline {
        int baseSeconds = 20;
        int64_t bytesPerSecond = 16384;
    };
    DownloadDeadline m_DownloadDeadline;

    std::map<std::string, std::shared_ptr<engine::Asset>> m_AssetCache;
    std::map<std::string, std::shared_ptr<AssetBundle>> m_LoadedBundles;
    std::vector<ReadyLoadBundle> m_ReadyLoadList;
    std::vector<std::shared_ptr<ABDownloadOperation_Base>> m_DownloadOperations;
    std::vector<std::shared_ptr<ABLoadOperation>> m_LoadOperations;
    std::map<std::string, std::vector<std::string>> m_DependencyCache;

    // Most downloads that ran at the same time so far (for tests and diagnostics).
    int peakConcurrentDownloads() const { return m_PeakDownloads; }
    engine::BundleCache* downloadCache() { return m_Cache.get(); }
    // A downloaded bundle whose content was refused: its version-list entry goes back to the packaged
    // copy's (and is saved), so the next start loads that copy instead of asking the server for the
    // refused one. False when there is no packaged copy or the entry already is its.
    bool FallBackToPackaged(const std::string& bundleName);
    // Empties the download cache: the manager's own, else the one in the persistent folder.
    static void CleanCache();

    void Update() override;

private:
    // Start-up steps.
    void DoInit(const std::string& platformName, const std::string& streamingAssetsPath,
                const std::string& persistentDataPath, std::function<void(int)> afterABMgrInit,
                bool onlyUseLocalRes, const std::string& serverABUrl, AssetBundleLoadType loadType,
                ResVerSavePath resVerSavePath, int sameTimeLoadBundleCnt,
                int sameTimeLoadBundleCntBackground);
    void PersistentStep(int code);
    void PackagedStep(int code);
    void FinishInit(int code);
    void OnBundleLoadedHandler(const std::string& name, bool ok);
    void DoCheckResUpdate(ProgressHandler refreshPro, std::function<void(bool)> after);
    void DoCheckPackageLevOK(int lev, ProgressHandler refreshPro, std::function<void(bool)> after);

    // Bundle queue.
    engine::Routine IE_LoadBundles(std::vector<BundleInfo> infos, ProgressHandler refreshPro,
                                   std::function<void(bool)> callback, bool tryUnload);
    void RequestBundle(const std::string& name, const BundleInfo* info, bool tryUnload);
    void RequestBundleRec(const std::string& name, const BundleInfo* info, bool tryUnload,
                          std::vector<std::string>& chain);
    void StartQueuedDownloads();
    const std::vector<std::string>& DependenciesOf(const std::string& name);
    const BundleInfo* EntryOf(const std::string& name);
    std::shared_ptr<ABDownloadOperation_Base> MakeDownload(const BundleInfo& info);
    // A server download reads at most the listed size, within the deadline that size allows.
    FetchLimits LimitsFor(const BundleInfo& info) const;
    bool IsQueuedOrLoading(const std::string& name) const;
    void AdvanceBackground();
    void ReleaseBundle(const std::string& name, bool withAssets);
    std::set<std::string> WithDependencies(const std::vector<std::string>& names);
    const BundleInfoMgr* PackagedList();

    bool CheckNames(const std::string& bundleName, const std::string& assetName, const char* what) const;
    std::shared_ptr<engine::Asset> CachedAsset(const std::string& assetBundleName,
                                               const std::string& assetName) const;
    // Queues the operation and has its bundle (with dependencies) loaded when it is not in memory yet.
    void AddOperation(std::shared_ptr<ABLoadOperation> op);
    template <class T>
    engine::Routine HandOver(std::shared_ptr<ABLoadAssetOperation> op, AssetCallback<T> callback,
                             bool nullCallback);

    std::function<void(int)> m_AfterInit;
    std::unique_ptr<engine::BundleCache> m_Cache;
    // Between Init and the end of its version-list steps: loads wait instead of failing.
    bool m_InitPending = false;
    std::map<std::string, std::string> m_FailedBundles;
    std::map<std::string, BundleInfo> m_PendingRecord;  // update downloads not yet recorded
    std::set<std::string> m_RecordFailed;
    std::optional<BundleInfoMgr> m_PackagedList;
    bool m_PackagedListRead = false;
    bool m_Background = false;
    std::set<std::string> m_BackgroundTried;
    std::vector<std::shared_ptr<ABDownloadOperation_Base>> m_BackgroundOperations;
    int m_PeakDownloads = 0;
    int m_InitGeneration = 0;  // an Init answers only its own chain's steps
    std::string m_StreamingAssetsPath;
};

// ---- templates ----

template <class T>
bool IsAssetOf(const engine::Asset& a) {
    // Asking for any asset: every asset is one (a cast of a reference to its own type is never null).
    if constexpr (std::is_base_of_v<T, engine::Asset>) {
        return true;
    } else {
        return dynamic_cast<const T*>(&a) != nullptr;
    }
}

template <class T>
void ABMgr::LoadAssetAsync(const std::string& assetBundleName, const std::string& assetName,
                           AssetCallback<T> callback, bool nullCallback) {
    ABMgr* mgr = Instance();
    if (!mgr->CheckNames(assetBundleName, assetName, "asset")) {
        if (callback && nullCallback) callback(nullptr);
        return;
    }
    if (auto cached = std::dynamic_pointer_cast<T>(mgr->CachedAsset(assetBundleName, assetName))) {
        if (callback) callback(cached);
        return;
    }
    auto op = std::make_shared<ABLoadAssetOperation>(assetBundleName, assetName, &IsAssetOf<T>);
    mgr->AddOperation(op);
    mgr->StartCoroutine(mgr->HandOver<T>(op, std::move(callback), nullCallback));
}

template <class T>
engine::Routine ABMgr::LoadAssetAsync_IE(std::string assetBundleName, std::string assetName,
                                         AssetCallback<T> callback, bool nullCallback) {
    ABMgr* mgr = Instance();
    if (!mgr->CheckNames(assetBundleName, assetName, "asset")) {
        if (callback && nullCallback) callback(nullptr);
        co_return;
    }
    if (auto cached = std::dynamic_pointer_cast<T>(mgr->CachedAsset(assetBundleName, assetName))) {
        if (callback) callback(cached);
        co_return;
    }
    auto op = std::make_shared<ABLoadAssetOperation>(assetBundleName, assetName, &IsAssetOf<T>);
    mgr->AddOperation(op);
    co_await op;
    auto asset = op->template GetAsset<T>();
    if (asset) {
        if (ABMgr* m = Instance()) m->m_AssetCache[op->AssetKey()] = asset;
        if (callback) callback(asset);
    } else if (callback && nullCallback) {
        callback(nullptr);
    }
}

template <class T>
engine::Routine ABMgr::HandOver(std::shared_ptr<ABLoadAssetOperation> op, AssetCallback<T> callback,
                                bool nullCallback) {
    co_await op;
    auto asset = op->template GetAsset<T>();
    if (asset) {
        m_AssetCache[op->AssetKey()] = asset;
        if (callback) callback(asset);
    } else if (callback && nullCallback) {
        callback(nullptr);
    }
}

}  // namespace framework
