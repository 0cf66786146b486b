/*
 * Loads asset bundles and the assets and levels inside them, driven by version lists. Start-up
 * tries the server, persistent and packaged lists in that order, fixes the local list and then
 * calls back with failure bits. A bundle request queues the bundle and its dependencies, and
 * Update polls the running downloads, files each result as loaded or failed, refills the free
 * slots and only then advances the asset and level operations. StateOf joins the two sides by
 * telling whether a bundle and everything it depends on is in memory. Init must run first, since
 * requests wait while it is pending.
 */
#include "framework/assets/ABMgr.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "engine/assets/BundleName.h"
#include "engine/core/FileUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "framework/assets/WebRequestUtil.h"
#include "framework/core/Util.h"
#include "engine/core/Reach.h"

namespace framework {

namespace {

// Compared with the persistent version list in PersistentStep, which can run inside Init itself,
// so a different version has to be set before Init.
std::string g_AppVersion = "1.0.0";

// Every line of the asset manager is a warning: a refused or failed load.
void FrameworkLog(const std::string& text) {
    Util::LogWarning(text);
}

// Version files are read whole, so larger ones are refused before reading.
std::optional<std::string> ReadVersionFile(const std::string& path) {
    // The error code overload does not throw for a missing file, which therefore counts as
    // unreadable like one that is too large.
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec || size > BundleInfoMgr::kMaxFileBytes) return std::nullopt;
    return engine::FileUtil::ReadFile(path);
}

// The packaged folder may be given relative to the working folder (`--package-dir pkg`); bundle paths
// and file addresses are built from it, so it is made absolute once. Addresses stay as they are.
std::string AbsoluteFolder(const std::string& folder) {
    // With the working folder /game, "pkg" becomes "/game/pkg", while an empty folder or anything
    // containing "://" is returned as given.
    if (folder.empty() || folder.find("://") != std::string::npos) return folder;
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
    return ec ? folder : absolute.string();
}

// Refused entries are logged apart from parse errors, because callers report them whether or not
// the list as a whole was accepted.
void LogRefusals(const std::vector<std::string>& refused, const std::string& source) {
    for (const auto& r : refused) FrameworkLog("ABMgr: " + source + ": " + r);
}

}  // namespace

void ABMgr::SetApplicationVersion(std::string version) {
    g_AppVersion = std::move(version);
}
const std::string& ABMgr::ApplicationVersion() {
    return g_AppVersion;
}

// ---------------------------------------------------------------- start-up

void ABMgr::Init(const std::string& platformName, const std::string& streamingAssetsPath,
                 const std::string& persistentDataPath, std::function<void(int)> afterABMgrInit,
                 bool onlyUseLocalRes, const std::string& serverABUrl,
                 AssetBundleLoadType assetBundleLoadType, ResVerSavePath resVerSavePath,
                 int sameTimeLoadBundleCnt, int sameTimeLoadBundleCntBackground) {
    Instance()->DoInit(platformName, streamingAssetsPath, persistentDataPath, std::move(afterABMgrInit),
                       onlyUseLocalRes, serverABUrl, assetBundleLoadType, resVerSavePath,
                       sameTimeLoadBundleCnt, sameTimeLoadBundleCntBackground);
}

// Resets the start-up state and begins the chain of list steps. Failures do not stop the chain:
// each adds a bit to a code that ends up in the callback, and 0 means no step reported one. When
// only local resources are used the first steps run before this returns, so the callback may fire
// inside Init.
void ABMgr::DoInit(const std::string& platformName, const std::string& streamingAssetsPath,
                   const std::string& persistentDataPath, std::function<void(int)> afterABMgrInit,
                   bool onlyUseLocalRes, const std::string& serverABUrl, AssetBundleLoadType loadType,
                   ResVerSavePath resVerSavePath, int sameTimeLoadBundleCnt,
                   int sameTimeLoadBundleCntBackground) {
    // Answers that are still on their way carry the number they were started with. After a second
    // Init the counter is 2, so an answer holding 1 returns without touching the new state.
    ++m_InitGeneration;
    // While this is set, StateOf answers Waiting and AddOperation requests no bundles, since there
    // is no list yet to look them up in.
    m_InitPending = true;
    // 1. The download cache lives in the persistent folder, bounded to 500 MiB.
    m_Cache.reset();
    // Without a persistent folder m_Cache stays null, and the download operations are then given a
    // null cache.
    if (!persistentDataPath.empty()) {
        m_Cache = std::make_unique<engine::BundleCache>(
            std::filesystem::path(persistentDataPath) / "BundleCache", kDownloadCacheBytes);
    }
    // 2.
    m_SameTimeLoadCnt = std::max(1, sameTimeLoadBundleCnt);
    // A cap of 0 or less becomes 1, since with 0 the loop in AdvanceBackground would break before
    // its first download.
    m_SameTimeLoadCntBackground = std::max(1, sameTimeLoadBundleCntBackground);
    m_LoadType = loadType;
    m_ResVerSavePath = resVerSavePath;
    // The wish is kept apart from the effective flag. A missing server address turns on only the
    // effective one, so PersistentStep still reads the persistent list in that case.
    m_OnlyUseLocalResAsked = onlyUseLocalRes;
    m_OnlyUseLocalRes = onlyUseLocalRes;
    // 3. The engine reports no reachability of its own; a missing address is what turns the server off.
    if (!onlyUseLocalRes && serverABUrl.empty()) m_OnlyUseLocalRes = true;
    // 4.
    onBundleLoaded.Remove(this, "OnBundleLoadedHandler");
    // The handler was taken off just above, so that a repeated Init does not register it twice.
    onBundleLoaded.Add(this, "OnBundleLoadedHandler",
                       [this](const std::string& name, bool ok) { OnBundleLoadedHandler(name, ok); });
    // 5.
    m_PlatformName = platformName;
    m_PersistentPath = persistentDataPath;
    m_StreamingAssetsPath = AbsoluteFolder(streamingAssetsPath);
    // The closing slash matters, because bundle names and the version file name are appended to
    // both bases directly.
    m_ServerUrlBase = serverABUrl + "/" + platformName + "/";
    m_LocalUrlBase = m_StreamingAssetsPath + "/" + platformName + "/";
    m_ServerInfoMgr.reset();
    m_PackagedList.reset();
    // PackagedList reads its file on first use. Clearing the flag makes it read again from the
    // folders given to this Init.
    m_PackagedListRead = false;
    m_AfterInit = std::move(afterABMgrInit);
    // 6.
    if (m_OnlyUseLocalRes) {
        PersistentStep(0);
        return;
    }
    // The answer may arrive after the manager is gone or was initialised again, so the callback
    // holds a Ref and the generation and checks both before it touches anything.
    engine::Ref<ABMgr> self(this);
    int gen = m_InitGeneration;
    WebRequestUtil::Instance().Request(
        m_ServerUrlBase + BundleInfoMgr::m_VersionFileName, WebRequestUtil::ReqMethod::NORAML,
        [self, gen](int64_t, const std::string& text, const std::string& error) {
            ABMgr* mgr = self.get();
            if (!mgr || mgr->m_InitGeneration != gen) return;
            int code = 0;
            if (!error.empty()) {
                FrameworkLog("ABMgr: server version file: " + error);
                // A failed server request is not fatal. m_ServerInfoMgr stays empty, which makes
                // the update check, the level check and the background downloads do nothing, and
                // start-up goes on with the local lists.
                code |= kServerRequestFailed;
            } else {
                std::string why;
                std::vector<std::string> refused;
                auto list = BundleInfoMgr::FromJson(text, &why, &refused);
                LogRefusals(refused, "server version file");
                if (!list) {
                    FrameworkLog("ABMgr: server version file is not a version list: " + why);
                    code |= kServerListInvalid;
                } else {
                    mgr->m_ServerInfoMgr = std::move(*list);
                }
            }
            mgr->PersistentStep(code);
        },
        "", 5);
}

// Second start-up step. A list in the persistent folder that can be read and fits the application
// version becomes the local list and ends the chain here; in every other case the packaged step
// follows.
void ABMgr::PersistentStep(int code) {
    std::string path = m_PersistentPath + "/" + BundleInfoMgr::m_VersionFileName;
    // Having no persistent file is an ordinary case, so the code is passed on without a failure
    // bit.
    if (m_OnlyUseLocalResAsked || m_PersistentPath.empty() || !std::filesystem::exists(path)) {
        PackagedStep(code);
        return;
    }
    std::string why;
    std::optional<BundleInfoMgr> list;
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    // Same bound as in ReadVersionFile, but checked here so that the reason can go into the log
    // line below.
    if (ec || size > BundleInfoMgr::kMaxFileBytes) {
        why = ec ? ec.message() : "file larger than 16 MiB";
    } else if (auto text = engine::FileUtil::ReadFile(path)) {
        std::vector<std::string> refused;
        list = BundleInfoMgr::FromJson(*text, &why, &refused);
        LogRefusals(refused, "persistent version file");
    } else {
        why = "cannot read " + path;
    }
    if (!list) {
        FrameworkLog("解析本地包外版本文件失败：" + why);
        PackagedStep(code | kPersistentListInvalid);
        return;
    }
    // A list that does not fit the application version is passed over without a failure bit, and
    // the packaged list takes its place.
    if (!ResVersionMatchesApp(list->m_Version, g_AppVersion)) {
        PackagedStep(code);
        return;
    }
    m_LocalInfoMgr = std::move(*list);
    m_LocalInfoMgr.SetPersistentDataPath(m_PersistentPath);
    // Cleared before the callback runs, so that loads started from within it request their bundles
    // at once.
    m_InitPending = false;
    if (m_AfterInit) m_AfterInit(code);
}

// Last start-up step. With the Resources location the file is read directly and the callback fires
// before this returns; otherwise it is fetched and the callback comes with the answer. Both ways
// end in FinishInit, whether or not a list was found.
void ABMgr::PackagedStep(int code) {
    if (m_ResVerSavePath == ResVerSavePath::Resources) {
        std::string path = m_StreamingAssetsPath + "/Resources/" + BundleInfoMgr::m_VersionFileName;
        auto text = ReadVersionFile(path);
        if (!text) {
            code |= kPackagedListMissing;
        } else {
            std::string why;
            std::vector<std::string> refused;
            auto list = BundleInfoMgr::FromJson(*text, &why, &refused);
            LogRefusals(refused, "packaged version file");
            if (!list) {
                FrameworkLog("包内版本文件解析失败:" + why);
                code |= kPackagedListInvalid;
            } else {
                m_LocalInfoMgr = std::move(*list);
                FinishInit(code);
                return;
            }
        }
        // An empty list replaces whatever an earlier Init left. Bundle requests then fail as being
        // in no version list instead of using stale entries.
        m_LocalInfoMgr = BundleInfoMgr();
        FinishInit(code);
        return;
    }
    engine::Ref<ABMgr> self(this);
    int gen = m_InitGeneration;
    // The lambda is mutable because it adds its own failure bits to the captured copy of the code.
    WebRequestUtil::Instance().WWW(
        m_LocalUrlBase + BundleInfoMgr::m_VersionFileName,
        [self, gen, code](const std::string& text, const std::string& error) mutable {
            ABMgr* mgr = self.get();
            // A later Init replaced this chain.
            if (!mgr || mgr->m_InitGeneration != gen) return;
            bool loaded = false;
            if (!error.empty()) {
                FrameworkLog("ABMgr: packaged version file: " + error);
                code |= kPackagedListMissing;
            } else {
                std::string why;
                std::vector<std::string> refused;
                auto list = BundleInfoMgr::FromJson(text, &why, &refused);
                LogRefusals(refused, "packaged version file");
                if (!list) {
                    FrameworkLog("包内版本文件解析失败:" + why);
                    code |= kPackagedListInvalid;
                } else {
                    mgr->m_LocalInfoMgr = std::move(*list);
                    loaded = true;
                }
            }
            if (!loaded) mgr->m_LocalInfoMgr = BundleInfoMgr();
            mgr->FinishInit(code);
        });
}

// Common end of the packaged step. The pending flag and the save path are set before the callback,
// which may start loads or an update straight away.
void ABMgr::FinishInit(int code) {
    m_InitPending = false;
    m_LocalInfoMgr.SetPersistentDataPath(m_PersistentPath);
    if (m_AfterInit) m_AfterInit(code);
}

BundleInfoMgr& ABMgr::BundleInfoMgrLocal() {
    return Instance()->m_LocalInfoMgr;
}
// Gives the effective setting, which is also true when Init was asked to use the server but got no
// address.
bool ABMgr::OnlyUseLoacalRes() {
    return Instance()->m_OnlyUseLocalRes;
}
ABMgr::AssetBundleLoadType ABMgr::CurAssetBundleLoadType() {
    return Instance()->m_LoadType;
}

// ---------------------------------------------------------------- resource update

void ABMgr::CheckResUpdate(ProgressHandler refreshPro, std::function<void(bool)> afterCheckResUpdate) {
    Instance()->DoCheckResUpdate(std::move(refreshPro), std::move(afterCheckResUpdate));
}

// Splits the server list into entries to keep and bundles to download, then installs the kept ones
// as the local list. The callback gets false both when there is no server list and when nothing
// needs downloading, and true only when every download ended with its bundle in memory.
void ABMgr::DoCheckResUpdate(ProgressHandler refreshPro, std::function<void(bool)> after) {
    if (m_OnlyUseLocalRes || !m_ServerInfoMgr) {
        if (after) after(false);
        return;
    }
    std::vector<BundleInfo> keep, download;
    const BundleInfoMgr& local = m_LocalInfoMgr;
    for (const BundleInfo& s : m_ServerInfoMgr->InfoList()) {
        const BundleInfo* l = local.Find(s.name);
        // With a local level of 1, a level 1 bundle whose hash differs is downloaded. A level 2
        // bundle is kept when the local hash is the same; when it differs or there is no local
        // entry it is left out of the new list, and CheckPackageLevOK can fetch it later.
        if (local.m_CurPackageLev >= s.packageLev) {
            if (!l || l->hash != s.hash) {
                download.push_back(s);
                // The new entry is recorded only once its download succeeded; until then the old
                // one (if any) stays, so a failed update is retried at the next start.
                if (l) keep.push_back(*l);
            } else {
                // The content is unchanged, but the server entry is taken so that its other
                // fields, such as level, size and dependencies, are up to date.
                keep.push_back(s);
            }
        } else if (l && l->hash == s.hash) {
            keep.push_back(s);
        }
    }
    // A server list that lacks bundles of the package (an empty or cut-off list) must not cost the
    // player those bundles at the next start: their local entries stay.
    std::string lacking;
    // A null packaged list skips the whole step.
    if (const BundleInfoMgr* pkg = PackagedList()) {
        std::set<std::string> kept;
        for (const BundleInfo& p : pkg->InfoList()) {
            if (m_ServerInfoMgr->Find(p.name) || !kept.insert(p.name).second) continue;
            // The local entry is kept rather than the packaged one, because it may already
            // describe a newer version of the bundle.
            if (const BundleInfo* l = local.Find(p.name)) {
                keep.push_back(*l);
                lacking += (lacking.empty() ? "" : ", ") + p.name;
            }
        }
    }
    if (!lacking.empty()) {
        FrameworkLog("ABMgr: the server version list is incomplete; kept the local entries of " + lacking);
    }
    m_LocalInfoMgr.SetInfoList(std::move(keep));
    // Cached dependency lists were copied from the entries just replaced, so they have to be
    // looked up again.
    m_DependencyCache.clear();
    if (download.empty()) {
        if (after) after(false);
        return;
    }
    m_RecordFailed.clear();
    // Filled before the routine starts, for two reasons: OnBundleLoadedHandler records only names
    // found here, and EntryOf needs these entries to resolve a dependency that is itself new in
    // this update.
    for (const auto& d : download) m_PendingRecord[d.name] = d;
    StartCoroutine(IE_LoadBundles(
        download, std::move(refreshPro),
        [this, after](bool ok) {
            // Saved also when some downloads failed. The list then holds the new entries of the
            // bundles that came and the old ones of those that did not.
            m_LocalInfoMgr.SaveData(true);
            if (after) after(ok);
        },
        true));
}

// Runs for the result of every requested bundle but acts only on names waiting to be recorded. A
// success replaces the local entry, a failure leaves it as it was, and in both cases the name
// stops waiting.
void ABMgr::OnBundleLoadedHandler(const std::string& name, bool ok) {
    auto it = m_PendingRecord.find(name);
    if (it == m_PendingRecord.end()) return;
    if (ok) {
        m_LocalInfoMgr.ChangeOrAddData(it->second, false);
        // The new version may depend on other bundles than the old one did.
        m_DependencyCache.erase(name);
    } else {
        m_RecordFailed.insert(name);
    }
    m_PendingRecord.erase(it);
}

void ABMgr::CheckPackageLevOK(int lev, ProgressHandler refreshPro, std::function<void(bool)> after) {
    Instance()->DoCheckPackageLevOK(lev, std::move(refreshPro), std::move(after));
}

// Fetches what is missing to reach a package level. The callback gets false at once when there is
// no server list, when the level is already reached or when nothing has to be fetched.
void ABMgr::DoCheckPackageLevOK(int lev, ProgressHandler refreshPro, std::function<void(bool)> after) {
    if (m_OnlyUseLocalRes || !m_ServerInfoMgr || m_LocalInfoMgr.m_CurPackageLev >= lev) {
        if (after) after(false);
        return;
    }
    std::vector<BundleInfo> list;
    for (const BundleInfo& s : m_ServerInfoMgr->InfoList()) {
        const BundleInfo* l = m_LocalInfoMgr.Find(s.name);
        // Going from level 1 to 3 takes the bundles of all levels up to 3 that are absent or
        // differ, so an outdated level 1 bundle is fetched too.
        if (s.packageLev <= lev && (!l || l->hash != s.hash)) list.push_back(s);
    }
    if (list.empty()) {
        if (after) after(false);
        return;
    }
    // No further background downloads are started beside this one, though those already running go
    // on to their end.
    StartOrStopBackgroundDownload(false);
    for (const auto& d : list) m_PendingRecord[d.name] = d;
    StartCoroutine(IE_LoadBundles(
        list, std::move(refreshPro),
        [this, lev, after](bool ok) {
            // The level counts as reached only when all of its bundles came.
            if (ok) m_LocalInfoMgr.ChangePackageLev(lev, false);
            // Saved after a failure as well, so that the bundles that did arrive need not be
            // fetched again for the next attempt.
            m_LocalInfoMgr.SaveData(true);
            if (after) after(ok);
        },
        false));
}

void ABMgr::StartOrStopBackgroundDownload(bool start) {
    Instance()->m_Background = start;
}

// Background downloads have their own list and cap, so they take no slots from requested bundles.
// Their results do not enter m_LoadedBundles and raise no onBundleLoaded.
void ABMgr::AdvanceBackground() {
    // Done before the flag is tested, so stopping the background work does not leave running
    // downloads hanging.
    for (auto& op : m_BackgroundOperations) op->Update();
    std::erase_if(m_BackgroundOperations, [](const auto& op) { return op->IsDone(); });
    if (!m_Background || !m_ServerInfoMgr || m_OnlyUseLocalRes) return;
    // Bundles above the local level go into the download cache only; CheckPackageLevOK records them.
    for (const BundleInfo& s : m_ServerInfoMgr->InfoList()) {
        if (static_cast<int>(m_BackgroundOperations.size()) >= m_SameTimeLoadCntBackground) break;
        // A bundle is marked as tried when its download starts, which keeps a failing one from
        // being started again every frame.
        if (s.packageLev <= m_LocalInfoMgr.m_CurPackageLev || m_BackgroundTried.count(s.name)) continue;
        if (m_Cache && m_Cache->Contains(s.name, s.hash)) continue;
        m_BackgroundTried.insert(s.name);
        m_BackgroundOperations.push_back(std::make_shared<ABDownloadOperation_LoadFromCacheOrDownload>(
            s.name, m_ServerUrlBase + s.name, s.hash, "", m_Cache.get(), LimitsFor(s)));
    }
}

// Puts the packaged entry back in place of an updated one. It returns false when either entry is
// missing or the hashes are already equal, so a caller that retries after true gets false the
// second time and cannot loop.
bool ABMgr::FallBackToPackaged(const std::string& bundleName) {
    const BundleInfo* local = m_LocalInfoMgr.Find(bundleName);
    const BundleInfoMgr* pkg = PackagedList();
    const BundleInfo* packaged = pkg ? pkg->Find(bundleName) : nullptr;
    if (!local || !packaged || local->hash == packaged->hash) return false;
    // With the packaged hash listed again, MakeDownload finds the packaged file current and takes
    // it instead of the server's.
    m_LocalInfoMgr.ChangeOrAddData(*packaged, true);
    m_DependencyCache.erase(bundleName);
    return true;
}

// ---------------------------------------------------------------- bundle queue

const BundleInfoMgr* ABMgr::PackagedList() {
    if (!m_PackagedListRead) {
        // Set before the read, so a missing or broken file is remembered as absent and not looked
        // for again at each bundle.
        m_PackagedListRead = true;
        std::string path = m_ResVerSavePath == ResVerSavePath::Resources
                               ? m_StreamingAssetsPath + "/Resources/" + BundleInfoMgr::m_VersionFileName
                               : m_LocalUrlBase + BundleInfoMgr::m_VersionFileName;
        if (auto text = ReadVersionFile(path)) m_PackagedList = BundleInfoMgr::FromJson(*text, nullptr);
    }
    // The pointer leads into m_PackagedList and holds only until the next Init resets it.
    return m_PackagedList ? &*m_PackagedList : nullptr;
}

// The local list goes first. The pending entries cover bundles that are new in a running update
// and not recorded yet, which would otherwise be refused as being in no version list.
const BundleInfo* ABMgr::EntryOf(const std::string& name) {
    if (const BundleInfo* i = m_LocalInfoMgr.Find(name)) return i;
    auto p = m_PendingRecord.find(name);
    return p != m_PendingRecord.end() ? &p->second : nullptr;
}

// Gives the direct dependencies only; callers walk further themselves. An unknown name gets the
// shared empty list and is not cached, so an entry added later is still found.
const std::vector<std::string>& ABMgr::DependenciesOf(const std::string& name) {
    auto it = m_DependencyCache.find(name);
    if (it != m_DependencyCache.end()) return it->second;
    static const std::vector<std::string> kNone;
    const BundleInfo* info = EntryOf(name);
    if (!info) return kNone;
    return m_DependencyCache[name] = info->dependencies;
}

// Covers the queue and the running downloads. Background downloads do not count, since they never
// put a bundle in memory.
bool ABMgr::IsQueuedOrLoading(const std::string& name) const {
    for (const auto& r : m_ReadyLoadList) {
        if (r.bundleName == name) return true;
    }
    for (const auto& d : m_DownloadOperations) {
        if (d->assetBundleName() == name) return true;
    }
    return false;
}

// Asks for a bundle with everything it depends on. An entry passed as info is used instead of the
// listed one, which an update needs because its new entries are recorded only after the download.
void ABMgr::RequestBundle(const std::string& name, const BundleInfo* info, bool tryUnload) {
    std::vector<std::string> chain;
    RequestBundleRec(name, info, tryUnload, chain);
    // Started within the request while there is room: a request made after this frame's update (a
    // routine, an end-of-frame step) would otherwise lose a whole frame before its download begins.
    StartQueuedDownloads();
}

void ABMgr::StartQueuedDownloads() {
    // In request order, while fewer than the cap are running.
    while (!m_ReadyLoadList.empty() && static_cast<int>(m_DownloadOperations.size()) < m_SameTimeLoadCnt) {
        // Copied before the erase, which would leave a reference dangling. With a cap of 4 and 2
        // downloads running, the loop takes the first two queued bundles and leaves the rest.
        ReadyLoadBundle next = m_ReadyLoadList.front();
        m_ReadyLoadList.erase(m_ReadyLoadList.begin());
        m_DownloadOperations.push_back(MakeDownload(next.info));
    }
    // Remembers the highest number of downloads that ran at the same time.
    m_PeakDownloads = std::max(m_PeakDownloads, static_cast<int>(m_DownloadOperations.size()));
}

// Walks the dependencies depth first and queues a bundle ahead of those it needs. The chain holds
// the names on the path from the requested bundle down to this one.
void ABMgr::RequestBundleRec(const std::string& name, const BundleInfo* info, bool tryUnload,
                             std::vector<std::string>& chain) {
    // When A needs B and B needs A, the second visit to A finds it in the chain. "A -> B -> A" is
    // logged and the walk turns back instead of recursing without end.
    if (std::find(chain.begin(), chain.end(), name) != chain.end()) {
        std::string path;
        for (const auto& c : chain) path += c + " -> ";
        FrameworkLog("ABMgr: dependency cycle " + path + name + "; not followed");
        return;
    }
    auto loaded = m_LoadedBundles.find(name);
    bool inMemory = loaded != m_LoadedBundles.end() && loaded->second->alive();
    // A bundle that is in memory or on its way is not queued twice, but its dependencies are still
    // visited, since one of them may have been released on its own.
    if (!inMemory && !IsQueuedOrLoading(name)) {
        // Checked before MakeDownload joins the name to a folder path or a server address.
        std::string problem = engine::BundleNameProblem(name);
        const BundleInfo* entry = info ? info : EntryOf(name);
        if (!problem.empty()) {
            FrameworkLog("ABMgr: refused bundle name \"" + name + "\": " + problem);
            // Stored like a failed download, so that StateOf reports the reason instead of waiting
            // for a bundle that was never queued.
            m_FailedBundles[name] = "refused bundle name \"" + name + "\": " + problem;
            onBundleLoaded.Invoke(name, false);
            return;
        }
        if (!entry) {
            FrameworkLog("ABMgr: bundle " + name + " is in no version list");
            m_FailedBundles[name] = "bundle " + name + " is in no version list";
            onBundleLoaded.Invoke(name, false);
            return;
        }
        // A new attempt clears the old failure; StateOf would otherwise answer Failed while the
        // download is running.
        m_FailedBundles.erase(name);
        m_ReadyLoadList.push_back({name, tryUnload, *entry});
    }
    chain.push_back(name);
    // A copy, because the recursion can add to the dependency cache and run onBundleLoaded
    // handlers while the loop is still going over the list.
    const std::vector<std::string> deps = info ? info->dependencies : DependenciesOf(name);
    for (const auto& d : deps) RequestBundleRec(d, nullptr, tryUnload, chain);
    // Taken off again, so that a shared dependency is not mistaken for a cycle: when A needs B and
    // C and both need D, D is visited twice without a warning.
    chain.pop_back();
}

// Decides where a bundle comes from and which operation fetches it. The packaged path is the
// default, and the server is considered only when it is in use and the load mode is not
// LoadFromFileAsync.
std::shared_ptr<ABDownloadOperation_Base> ABMgr::MakeDownload(const BundleInfo& info) {
    std::string localPath = m_LocalUrlBase + info.name;
    std::string url = localPath;
    if (!m_OnlyUseLocalRes && m_LoadType != AssetBundleLoadType::LoadFromFileAsync) {
        // A bundle whose packaged copy is the listed version comes from the package; any other from
        // the server (or the download cache).
        const BundleInfoMgr* pkg = PackagedList();
        const BundleInfo* p = pkg ? pkg->Find(info.name) : nullptr;
        // The list alone is not enough: the packaged file must exist as well, or the server is
        // used even though the hashes agree.
        bool packagedIsCurrent = p && p->hash == info.hash && std::filesystem::exists(localPath);
        if (!packagedIsCurrent) url = m_ServerUrlBase + info.name;
    }
    // Packaged files keep the cache's bound: the listed size of an updated bundle need not be that of
    // its packaged copy.
    FetchLimits limits = url != localPath ? LimitsFor(info) : FetchLimits{};
    std::shared_ptr<ABDownloadOperation_Base> op;
    // The two modes ending in LoadFromFile also hand over the packaged path, but only when the
    // source is the server; in the other cases that path is empty.
    switch (m_LoadType) {
        case AssetBundleLoadType::WebRequest:
        case AssetBundleLoadType::WebRequest_LoadFromFile:
            op = std::make_shared<ABDownloadOperation_WebRequest>(
                info.name, url, info.hash,
                m_LoadType == AssetBundleLoadType::WebRequest_LoadFromFile && url != localPath ? localPath
                                                                                               : "",
                limits);
            break;
        case AssetBundleLoadType::LoadFromCacheOrDownload:
        case AssetBundleLoadType::LoadFromCacheOrDownload_LoadFromFile:
            op = std::make_shared<ABDownloadOperation_LoadFromCacheOrDownload>(
                info.name, url, info.hash,
                m_LoadType == AssetBundleLoadType::LoadFromCacheOrDownload_LoadFromFile && url != localPath
                    ? localPath
                    : "",
                m_Cache.get(), limits);
            break;
        case AssetBundleLoadType::LoadFromFileAsync:
            op = std::make_shared<ABDownloadOperation_LoadFromFileAsync>(info.name, localPath);
            break;
    }
    op->m_ExpectedBytes = info.size;
    return op;
}

// The time limit is the base plus the transfer time rounded up. For 2500 bytes at 1000 bytes per
// second with a base of 10, (2500 + 999) / 1000 gives 3 and the limit is 13 seconds. A size of 0
// leaves just the base.
FetchLimits ABMgr::LimitsFor(const BundleInfo& info) const {
    FetchLimits limits;
    // Listed sizes are bounded when the list is read, so these sums stay small.
    limits.maxBytes = std::clamp<int64_t>(info.size, 0, BundleInfoMgr::kMaxBundleBytes);
    // At least 1, because the next line divides by it.
    int64_t rate = std::max<int64_t>(1, m_DownloadDeadline.bytesPerSecond);
    int64_t seconds = std::max(1, m_DownloadDeadline.baseSeconds) + (limits.maxBytes + rate - 1) / rate;
    limits.timeoutSeconds = static_cast<int>(std::min<int64_t>(seconds, std::numeric_limits<int>::max()));
    return limits;
}

// Walks the bundle and all its dependencies. Failed is returned at the first failure found, Ready
// only when every bundle is in memory, and Waiting otherwise. The call is not a pure query, since
// it requests bundles that went missing.
ABMgr::BundleState ABMgr::StateOf(const std::string& bundleName, std::string* error) {
    if (m_InitPending) return BundleState::Waiting;
    std::set<std::string> seen;
    std::vector<std::string> todo{bundleName};
    BundleState result = BundleState::Ready;
    while (!todo.empty()) {
        std::string n = todo.back();
        todo.pop_back();
        if (!seen.insert(n).second) continue;  // also stops at dependency cycles
        auto f = m_FailedBundles.find(n);
        if (f != m_FailedBundles.end()) {
            if (error)
                *error =
                    n == bundleName ? f->second : "dependency " + n + " of " + bundleName + ": " + f->second;
            return BundleState::Failed;
        }
        auto l = m_LoadedBundles.find(n);
        if (l == m_LoadedBundles.end() || !l->second->alive()) {
            if (!IsQueuedOrLoading(n)) {
                // Asked for but neither loaded nor on its way (released meanwhile): ask again.
                RequestBundle(n, nullptr, false);
                // A request can fail on the spot, for a bad name or a missing entry, and is then
                // reported now instead of after another frame.
                if (m_FailedBundles.count(n)) {
                    if (error) *error = m_FailedBundles[n];
                    return BundleState::Failed;
                }
            }
            // The walk goes on after a bundle that is not there yet, so that missing dependencies
            // are requested in the same call and a failed one still turns the result into Failed.
            result = BundleState::Waiting;
        }
        for (const auto& d : DependenciesOf(n)) todo.push_back(d);
    }
    return result;
}

void ABMgr::Update() {
    // Downloads, then the operations in the order they were made, so requests to one bundle end in order.
    auto downloads = m_DownloadOperations;
    // Goes over a copy, because onBundleLoaded handlers may request bundles and so change the
    // member list. The copy also keeps the operation alive after the erase below, which the
    // reference to its name relies on.
    for (const auto& d : downloads) {
        d->Update();
        if (!d->IsDone()) continue;
        // Removed before the result is announced, so that a handler asking for the same bundle
        // again does not find it still loading.
        std::erase(m_DownloadOperations, d);
        const std::string& name = d->assetBundleName();
        // The opened bundle is the sign of success; without one the error text becomes the stored
        // failure.
        if (d->m_AssetBundle) {
            m_LoadedBundles[name] = d->m_AssetBundle;
            onBundleLoaded.Invoke(name, true);
        } else {
            FrameworkLog("ABMgr: " + d->m_ErrorInfo);
            engine::Reach::Note("assetFailed", name);
            m_FailedBundles[name] = d->m_ErrorInfo;
            onBundleLoaded.Invoke(name, false);
        }
    }
    // Queued bundles wait only for room, which the finished ones have just left.
    StartQueuedDownloads();
    auto ops = m_LoadOperations;
    // Also a copy: operations added by a callback during this loop get their first update in the
    // next frame.
    for (const auto& op : ops) {
        if (!op->Update()) {
            if (!op->m_ErrorInfo.empty()) {
                // Content of a bundle that was refused is an error of the package or the server; any
                // other failed load is the caller's to judge.
                auto* res = dynamic_cast<ABLoadResOperation*>(op.get());
                // This case leaves the loop early, so onLoadFailed is not raised for refused
                // content.
                if (res && res->contentRefused()) {
                    Util::LogError("ABMgr: " + op->m_ErrorInfo);
                    std::erase(m_LoadOperations, op);
                    continue;
                }
                engine::Reach::Note("assetFailed", op->m_ErrorInfo);
                // The game says a failed load once itself (onLoadFailed); without a game the line goes
                // to the engine log.
                if (Util::util)
                    Util::Log("ABMgr: " + op->m_ErrorInfo);
                else
                    engine::Log::Warn("ABMgr: " + op->m_ErrorInfo);
                if (auto* a = dynamic_cast<ABLoadAssetOperation*>(op.get()))
                    onLoadFailed.Invoke(a->m_AssetBundleName, a->m_AssetName, op->m_ErrorInfo);
                else if (auto* l = dynamic_cast<ABLoadLevelOperation*>(op.get()))
                    onLoadFailed.Invoke(l->m_AssetBundleName, l->m_LevelName, op->m_ErrorInfo);
            }
            std::erase(m_LoadOperations, op);
        }
    }
    AdvanceBackground();
}

// Requests the bundles, reports progress once a frame and calls back when each has loaded or
// failed. The parameters are taken by value because the routine goes on after its caller has
// returned.
engine::Routine ABMgr::IE_LoadBundles(std::vector<BundleInfo> infos, ProgressHandler refreshPro,
                                      std::function<void(bool)> callback, bool tryUnload) {
    // Bundles that were in memory beforehand may be in use elsewhere, so only those not listed
    // here can be released at the end.
    std::set<std::string> before;
    for (const auto& [n, b] : m_LoadedBundles) {
        if (b->alive()) before.insert(n);
    }
    for (const auto& info : infos) RequestBundle(info.name, &info, tryUnload);
    int64_t total = 0;
    for (const auto& i : infos) total += std::max<int64_t>(0, i.size);
    float shown = 0.f;
    // A failed bundle counts as finished, or the wait would never end; one that was requested
    // again after its failure does not.
    auto finished = [&](const std::string& n) {
        auto l = m_LoadedBundles.find(n);
        return (l != m_LoadedBundles.end() && l->second->alive()) ||
               (m_FailedBundles.count(n) && !IsQueuedOrLoading(n));
    };
    while (true) {
        int64_t done = 0;
        size_t count = 0;
        for (const auto& i : infos) {
            int64_t size = std::max<int64_t>(0, i.size);
            if (finished(i.name)) {
                done += size;
                ++count;
                continue;
            }
            // Released meanwhile (an unload ran while this waited): ask for it again instead of
            // waiting for a load that will never come.
            if (!IsQueuedOrLoading(i.name)) RequestBundle(i.name, &i, tryUnload);
            for (const auto& d : m_DownloadOperations) {
                if (d->assetBundleName() == i.name)
                    done += std::min<int64_t>(size, static_cast<int64_t>(d->BytesDone()));
            }
        }
        // An empty list is finished at once: progress is reported as 1 and the callback gets true
        // without waiting a frame.
        bool all = count == infos.size();
        // With sizes 300 and 100, the first finished and 50 bytes of the second received, this is
        // 350 / 400 = 0.875. When all sizes are 0 the bundles are counted instead, so 1 of 4 gives
        // 0.25. Until all are finished the value shown stops at 0.999.
        float fraction = all ? 1.f
                         : total > 0
                             ? static_cast<float>(static_cast<double>(done) / static_cast<double>(total))
                             : static_cast<float>(count) / static_cast<float>(infos.size());
        // Never show less than before.
        shown = std::max(shown, std::min(fraction, all ? 1.f : 0.999f));
        // Only the fraction is kept from falling. The byte count is passed as it is and can drop
        // when a finished bundle was released meanwhile.
        if (refreshPro) refreshPro(shown, done, total);
        if (all) break;
        co_await engine::NextFrame{};
    }
    // Judged before the release below, which would make the freshly loaded bundles look missing.
    bool ok = true;
    for (const auto& i : infos) {
        auto l = m_LoadedBundles.find(i.name);
        if (l == m_LoadedBundles.end() || !l->second->alive()) ok = false;
    }
    if (tryUnload) {
        // Bundles fetched only to bring the package up to date are not kept in memory.
        for (const auto& i : infos) {
            if (before.count(i.name)) continue;
            bool waited = false;
            // A bundle named by a load that is still in the list stays in memory for that load.
            for (const auto& op : m_LoadOperations) {
                if (auto* res = dynamic_cast<ABLoadResOperation*>(op.get());
                    res && res->m_AssetBundleName == i.name) {
                    waited = true;
                }
            }
            if (!waited) ReleaseBundle(i.name, false);
        }
    }
    if (callback) callback(ok);
}

void ABMgr::LoadBundles(const std::vector<std::string>& bundles, ProgressHandler refreshPro,
                        std::function<void(bool)> callback, bool tryUnload) {
    ABMgr* mgr = Instance();
    mgr->StartCoroutine(mgr->IE_LoadBundles(mgr->m_LocalInfoMgr.Names2Infos(bundles), std::move(refreshPro),
                                            std::move(callback), tryUnload));
}

// ---------------------------------------------------------------- assets and levels

bool ABMgr::CheckNames(const std::string& bundleName, const std::string& assetName, const char* what) const {
    // Reports the first problem only. Callers that get false return null and create no operation.
    std::string problem = engine::BundleNameProblem(bundleName);
    if (problem.empty() && assetName.empty()) problem = "empty " + std::string(what) + " name";
    if (!problem.empty()) {
        FrameworkLog("ABMgr: refused " + std::string(what) + " load \"" + bundleName + "\" / \"" + assetName +
                     "\": " + problem);
        return false;
    }
    return true;
}

void ABMgr::AddOperation(std::shared_ptr<ABLoadOperation> op) {
    // Until the version list is read no bundle can be found: the operation asks once it is.
    if (auto* res = dynamic_cast<ABLoadResOperation*>(op.get()); res && !m_InitPending)
        RequestBundle(res->m_AssetBundleName, nullptr, false);
    // Listed even when its bundle was refused at once, so the operation still ends through Update
    // like the others.
    m_LoadOperations.push_back(std::move(op));
}

// Returns null for an asset that was not cached or has been destroyed since, so a miss means the
// asset has to be loaded.
std::shared_ptr<engine::Asset> ABMgr::CachedAsset(const std::string& assetBundleName,
                                                  const std::string& assetName) const {
    auto it = m_AssetCache.find(assetBundleName + "." + assetName);
    if (it == m_AssetCache.end() || !engine::IsAlive(it->second)) return nullptr;
    // "a" + "b.c" and "a.b" + "c" share a key; the asset's own name tells them apart.
    if (it->second->name() != assetName) return nullptr;
    return it->second;
}

// Null is returned only for refused names. Later failures show in the operation's m_ErrorInfo and
// through onLoadFailed.
std::shared_ptr<ABLoadOperation> ABMgr::LoadLevelAsync(const std::string& assetBundleName,
                                                       const std::string& levelName, bool isAdditive) {
    ABMgr* mgr = Instance();
    if (!mgr->CheckNames(assetBundleName, levelName, "level")) return nullptr;
    auto op = std::make_shared<ABLoadLevelOperation>(assetBundleName, levelName, isAdditive);
    mgr->AddOperation(op);
    return op;
}

// For refused names the callback gets false before this returns; otherwise it comes once the
// operation is done.
void ABMgr::LoadLevelAsync(const std::string& assetBundleName, const std::string& levelName, bool isAdditive,
                           std::function<void(bool)> callback) {
    auto op = LoadLevelAsync(assetBundleName, levelName, isAdditive);
    if (!op) {
        if (callback) callback(false);
        return;
    }
    ABMgr* mgr = Instance();
    // The lambda captures nothing and takes its values as parameters. Parameters are stored with
    // the routine, whereas captures would belong to the temporary lambda object, which is gone
    // when this statement ends.
    mgr->StartCoroutine(
        [](std::shared_ptr<ABLoadOperation> op, std::function<void(bool)> cb) -> engine::Routine {
            co_await op;
            if (cb) cb(op->m_ErrorInfo.empty());
        }(op, std::move(callback)));
}

// The error text is written only when null is returned; on success it keeps what the caller had in
// it.
std::shared_ptr<AssetBundle> ABMgr::GetLoadedAssetBundle(const std::string& assetBundleName,
                                                         std::string& error) {
    ABMgr* mgr = Instance();
    auto it = mgr->m_LoadedBundles.find(assetBundleName);
    if (it == mgr->m_LoadedBundles.end() || !it->second->alive()) {
        auto f = mgr->m_FailedBundles.find(assetBundleName);
        error = f != mgr->m_FailedBundles.end() ? f->second : "bundle " + assetBundleName + " is not loaded";
        return nullptr;
    }
    return it->second;
}

// ---------------------------------------------------------------- unloading

void ABMgr::ReleaseBundle(const std::string& name, bool withAssets) {
    // Releasing a bundle that is not loaded does nothing, and a queued or running download is not
    // cancelled.
    auto it = m_LoadedBundles.find(name);
    if (it == m_LoadedBundles.end()) return;
    it->second->Unload(withAssets);
    m_LoadedBundles.erase(it);
    // Only destroyed assets leave the cache. When the bundle goes without its assets, the cached
    // ones stay and CachedAsset can still return them.
    if (withAssets) std::erase_if(m_AssetCache, [](const auto& kv) { return !engine::IsAlive(kv.second); });
}

// The result includes the given names. When A needs B and B needs C, asking for A gives A, B and
// C, and a name already in the set is not expanded again, which ends cycles.
std::set<std::string> ABMgr::WithDependencies(const std::vector<std::string>& names) {
    std::set<std::string> out;
    std::vector<std::string> todo(names.begin(), names.end());
    while (!todo.empty()) {
        std::string n = todo.back();
        todo.pop_back();
        if (!out.insert(n).second) continue;
        for (const auto& d : DependenciesOf(n)) todo.push_back(d);
    }
    return out;
}

// Bundles that depend on this one are not considered. If one of them is still needed, StateOf
// requests the released bundle again.
void ABMgr::UnloadAssetBundle(const std::string& assetBundleName, bool withAssets) {
    Instance()->ReleaseBundle(assetBundleName, withAssets);
}

// Gives up just the cache's own reference; the asset lives on while others hold it.
void ABMgr::UnloadAsset(const std::string& assetBundleName, const std::string& assetName) {
    Instance()->m_AssetCache.erase(assetBundleName + "." + assetName);
}

void ABMgr::UnloadAssetBundles(std::vector<std::string> remainBundleNames, bool remainAssets,
                               ProgressHandler refreshPro, std::function<void()> callback) {
    ABMgr* mgr = Instance();
    mgr->StartCoroutine(IE_UnloadAssetBundles(std::move(remainBundleNames), remainAssets,
                                              std::move(refreshPro), std::move(callback)));
}

// Releases every loaded bundle outside the kept set. Nothing in here waits, so once it runs all
// releases, the progress calls and the callback happen in one go.
engine::Routine ABMgr::IE_UnloadAssetBundles(std::vector<std::string> remainBundleNames, bool remainAssets,
                                             ProgressHandler refreshPro, std::function<void()> callback) {
    ABMgr* mgr = Instance();
    // A kept bundle keeps the bundles it depends on.
    std::set<std::string> keep = mgr->WithDependencies(remainBundleNames);
    // The names are collected first, because ReleaseBundle erases from the map this loop goes
    // over.
    std::vector<std::string> release;
    for (const auto& [name, bundle] : mgr->m_LoadedBundles) {
        if (!keep.count(name)) release.push_back(name);
    }
    int64_t total = static_cast<int64_t>(release.size());
    for (size_t i = 0; i < release.size(); ++i) {
        mgr->ReleaseBundle(release[i], !remainAssets);
        if (refreshPro)
            refreshPro(static_cast<float>(i + 1) / static_cast<float>(total), static_cast<int64_t>(i + 1),
                       total);
    }
    // Brings a progress display to its end even when there was nothing to release; the division
    // above would have no valid total in that case.
    if (release.empty() && refreshPro) refreshPro(1.f, 0, 0);
    if (callback) callback();
    co_return;
}

void ABMgr::CleanCache() {
    ABMgr* mgr = Instance();
    if (mgr && mgr->m_Cache) {
        mgr->m_Cache->Clear();
        return;
    }
    // Without a manager or a cache of its own, the folder under the engine's persistent path is
    // opened just long enough to clear it, so this works before Init as well.
    engine::BundleCache cache(std::filesystem::path(engine::Paths::PersistentDir()) / "BundleCache");
    cache.Clear();
}

}  // namespace framework
