/*
 * Fetches asset bundles and loads assets or level scenes out of them as operations that are polled
 * through Update, which returns true while there is work left. Download operations start their
 * request when constructed, wait for the HTTP callback to fill a shared result, and then open the
 * bytes as a bundle, with a local file as second source in two of the classes. Load operations
 * wait until ABMgr reports their bundle as ready, then run StartRequest once. Errors are kept as
 * text in m_ErrorInfo, so callers look there and at the result, not just at the done state.
 */
#include "framework/assets/ABLoadOperation.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/assets/BundleCache.h"
#include "engine/assets/Hash.h"
#include "engine/core/FileUtil.h"
#include "engine/core/Scene.h"
#include "engine/http/HttpClient.h"
#include "engine/http/HttpPump.h"
#include "engine/nav/NavBake.h"
#include "framework/assets/ABMgr.h"
#include "framework/core/Util.h"

namespace framework {

// Shared by the operation and the HTTP callback, so a reply that arrives after the operation is
// gone still has somewhere to go.
struct BundleFetch {
    engine::HttpClient::Id id = 0;
    bool done = false;
    engine::HttpResponse response;
};

namespace {

// The answer decides whether a bundle's hash is checked after the transfer and whether it is
// stored in the cache.
bool IsRemote(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

std::string Lower(std::string s) {
    // The unsigned char parameter matters: passing a negative char to tolower is undefined.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::optional<std::string> ReadBounded(const std::string& path) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    // The size is tested before reading, so an oversized file never reaches memory. A missing file
    // takes the same way out.
    if (ec || size > static_cast<uintmax_t>(engine::BundleCache::kDefaultMaximumBytes)) return std::nullopt;
    return engine::FileUtil::ReadFile(path);
}

std::shared_ptr<BundleFetch> StartFetch(const std::string& url, const FetchLimits& limits = {}) {
    // The client has to be attached to the engine before the request is sent.
    engine::AttachHttpToEngine();
    auto fetch = std::make_shared<BundleFetch>();
    engine::HttpRequest request;
    request.url = url;
    request.timeoutSeconds = limits.timeoutSeconds;
    // A negative limit is raised to 0 before it reaches the request.
    request.maxBytes = std::max<int64_t>(limits.maxBytes, 0);
    fetch->id =
        engine::HttpClient::Instance().Send(std::move(request), [fetch](const engine::HttpResponse& r) {
            fetch->response = r;
            fetch->done = true;
        });
    return fetch;
}

}  // namespace

// ---- downloads ----

ABDownloadOperation_Base::ABDownloadOperation_Base(std::string assetBundleName, std::string url)
    : m_AssetBundleName(std::move(assetBundleName)), m_Url(std::move(url)) {}

bool ABDownloadOperation_Base::Update() {
    // The done flag makes FinishDownload run once, however often Update is called afterwards.
    if (!m_Done && DownloadIsDone()) {
        FinishDownload();
        m_Done = true;
        // Guarantees that a finished operation has either a bundle or an error text, even if the
        // subclass reported nothing.
        if (!m_AssetBundle && m_ErrorInfo.empty())
            m_ErrorInfo = "bundle " + m_AssetBundleName + " did not load";
    }
    return !m_Done;
}

float ABDownloadOperation_Base::Progress() const {
    if (m_Done) return 1.f;
    if (m_ExpectedBytes <= 0) return 0.f;
    // With 200 bytes expected, 50 received give 0.25. The cap covers a transfer larger than the
    // expected size; with no expected size the result stays 0 until the end.
    return static_cast<float>(std::min(1.0, BytesDone() / static_cast<double>(m_ExpectedBytes)));
}

double ABDownloadOperation_Base::BytesDone() const {
    // A finished download reports the expected size and not the received one, so a total summed
    // over several bundles ends at the sum that was expected.
    if (m_Done) return static_cast<double>(m_ExpectedBytes);
    if (!m_Fetch) return 0;
    if (m_Fetch->done) return m_Fetch->response.downloaded;
    return engine::HttpClient::Instance().Received(m_Fetch->id);
}

bool ABDownloadOperation_Base::OpenBytes(std::string bytes, const std::string& hash, bool checkHash) {
    // The hash is taken over the raw bytes before the archive is opened, so content that does not
    // match is never parsed. The listed hash is lowered first, which makes its letter case
    // irrelevant.
    if (checkHash) {
        std::string actual = engine::BundleHash(bytes);
        if (actual != Lower(hash)) {
            m_ErrorInfo = "bundle " + m_AssetBundleName + " from " + m_Url + " has hash " + actual +
                          ", listed " + hash + "; discarded";
            return false;
        }
    }
    std::string err;
    auto archive = engine::BundleArchive::Open(std::move(bytes), &err);
    if (!archive) {
        m_ErrorInfo = "bundle " + m_AssetBundleName + ": " + err;
        return false;
    }
    m_AssetBundle = std::make_shared<AssetBundle>(m_AssetBundleName, std::move(archive));
    // Clears the error of an earlier attempt, so a bundle opened from the fallback file does not
    // look failed.
    m_ErrorInfo.clear();
    return true;
}

ABDownloadOperation_WebRequest::ABDownloadOperation_WebRequest(std::string assetBundleName, std::string url,
                                                               std::string hash, std::string loadFromFileUrl_,
                                                               FetchLimits limits)
    : ABDownloadOperation_Base(std::move(assetBundleName), std::move(url)),
      loadFromFileUrl(std::move(loadFromFileUrl_)),
      m_Hash(std::move(hash)) {
    m_Fetch = StartFetch(m_Url, limits);
}

bool ABDownloadOperation_WebRequest::DownloadIsDone() const {
    return !m_Fetch || m_Fetch->done;
}

void ABDownloadOperation_WebRequest::FinishDownload() {
    const auto& r = m_Fetch->response;
    if (r.error.empty()) {
        // Only bytes from a remote url are compared with the listed hash. A refused or broken
        // archive does not return here and goes on to the local file.
        if (OpenBytes(r.body, m_Hash, IsRemote(m_Url))) return;
    } else {
        m_ErrorInfo = "bundle " + m_AssetBundleName + " from " + m_Url + ": " + r.error;
    }
    if (!loadFromFileUrl.empty()) {
        // If the file cannot be read, the error from the download stays in place. If it is read
        // but does not open, the newer error replaces it.
        if (auto bytes = ReadBounded(loadFromFileUrl)) OpenBytes(std::move(*bytes), m_Hash, false);
    }
}

ABDownloadOperation_LoadFromCacheOrDownload::ABDownloadOperation_LoadFromCacheOrDownload(
    std::string assetBundleName, std::string url, std::string hash, std::string loadFromFileUrl_,
    engine::BundleCache* cache, FetchLimits limits)
    : ABDownloadOperation_Base(std::move(assetBundleName), std::move(url)),
      loadFromFileUrl(std::move(loadFromFileUrl_)),
      m_Hash(Lower(std::move(hash))),
      m_Cache(cache) {
    // The cache answers by name and hash whatever the root: a bundle brought up to date earlier is
    // used also while the server is out of reach.
    if (m_Cache) {
        // A hit skips the request altogether; the bytes are kept until the next Update opens them,
        // so cached and downloaded bundles finish along the same path.
        if (auto bytes = m_Cache->Get(m_AssetBundleName, m_Hash)) {
            m_FromCache = true;
            m_CachedBytes = std::move(*bytes);
            return;
        }
    }
    m_Fetch = StartFetch(m_Url, limits);
}

bool ABDownloadOperation_LoadFromCacheOrDownload::DownloadIsDone() const {
    // A cache hit is ready at once, as there is no fetch to wait for.
    return m_FromCache || !m_Fetch || m_Fetch->done;
}

double ABDownloadOperation_LoadFromCacheOrDownload::BytesDone() const {
    if (m_FromCache) return static_cast<double>(m_CachedBytes.size());
    return ABDownloadOperation_Base::BytesDone();
}

void ABDownloadOperation_LoadFromCacheOrDownload::FinishDownload() {
    if (m_FromCache) {
        // No second hash check, since the cache was already asked for this very name and hash.
        OpenBytes(std::move(m_CachedBytes), m_Hash, false);
        return;
    }
    const auto& r = m_Fetch->response;
    bool remote = IsRemote(m_Url);
    if (r.error.empty()) {
        std::string bytes = r.body;
        if (OpenBytes(r.body, m_Hash, remote)) {
            // Stored only after the hash matched and the archive opened, so a damaged download
            // does not settle in the cache. Bundles from a local root are not copied into it.
            if (remote && m_Cache) {
                std::string err;
                // The result is not looked at: the bundle is already open, and failing to store it
                // does not fail this load.
                m_Cache->Put(m_AssetBundleName, m_Hash, bytes, &err);
            }
            return;
        }
    } else {
        m_ErrorInfo = "bundle " + m_AssetBundleName + " from " + m_Url + ": " + r.error;
    }
    if (!loadFromFileUrl.empty()) {
        if (auto bytes = ReadBounded(loadFromFileUrl)) OpenBytes(std::move(*bytes), m_Hash, false);
    }
}

ABDownloadOperation_LoadFromFileAsync::ABDownloadOperation_LoadFromFileAsync(std::string assetBundleName,
                                                                             std::string url)
    : ABDownloadOperation_Base(std::move(assetBundleName), std::move(url)) {
    // Uses the default limits, and the same HTTP path as the other downloads.
    m_Fetch = StartFetch(m_Url);
}

bool ABDownloadOperation_LoadFromFileAsync::DownloadIsDone() const {
    return !m_Fetch || m_Fetch->done;
}

void ABDownloadOperation_LoadFromFileAsync::FinishDownload() {
    const auto& r = m_Fetch->response;
    if (!r.error.empty()) {
        m_ErrorInfo = "bundle " + m_AssetBundleName + " at " + m_Url + ": " + r.error;
        return;
    }
    // This operation is given no hash, so the archive opening correctly is the only test.
    OpenBytes(r.body, {}, false);
}

// ---- asset and level loads ----

bool ABLoadResOperation::Update() {
    if (IsDone()) return false;
    if (!m_LoadedAssetBundle) {
        ABMgr* mgr = ABMgr::Instance();
        std::string err;
        ABMgr::BundleState state = mgr->StateOf(m_AssetBundleName, &err);
        if (state == ABMgr::BundleState::Failed) {
            // ABMgr's own text is preferred, with a general one as fallback so that the error is
            // not empty.
            m_ErrorInfo = err.empty() ? "bundle " + m_AssetBundleName + " cannot load" : err;
            m_Failed = true;
            return false;
        }
        // Dependable only if the caller keeps polling: nothing here waits or gets called back when
        // the bundle is ready.
        if (state == ABMgr::BundleState::Waiting) return true;
        m_LoadedAssetBundle = ABMgr::GetLoadedAssetBundle(m_AssetBundleName, err);
        if (!m_LoadedAssetBundle) {
            m_ErrorInfo = err;
            m_Failed = true;
            return false;
        }
        // Reached once, because m_LoadedAssetBundle is set by now and the block is skipped on
        // later calls. The two StartRequest versions below complete within the call, so Update
        // then returns false straight away.
        StartRequest();
    }
    return !IsDone();
}

void ABLoadResOperation::DropRefusedDownload(bool assetIsListed) {
    // A bundle that holds the asset but whose content was refused would be met again on every
    // start: a downloaded copy leaves the cache and the version list names the packaged copy again,
    // so the next start plays that one (and asks a server that is back for its copy anew).
    if (!assetIsListed) return;
    m_ContentRefused = true;
    ABMgr* mgr = ABMgr::Instance();
    engine::BundleCache* cache = mgr ? mgr->downloadCache() : nullptr;
    // Both steps run as separate statements, so success with the cache does not keep the version
    // list from falling back as well.
    const bool dropped = cache && cache->Remove(m_AssetBundleName);
    const bool fellBack = mgr && mgr->FallBackToPackaged(m_AssetBundleName);
    if (dropped || fellBack)
        Util::LogWarning("ABMgr: downloaded bundle " + m_AssetBundleName +
                         (dropped ? " dropped from the cache" : " no longer listed") +
                         ": its content was refused" + (fellBack ? "; the packaged copy is used from the next start" : ""));
}

bool ABLoadResOperation::IsDone() const {
    // True for failures and for requests that ended without an asset, so being done does not mean
    // success.
    return m_Failed || (m_Request && m_Request->done);
}

float ABLoadResOperation::Progress() const {
    if (IsDone()) return 1.f;
    return m_Request ? m_Request->progress : 0.f;
}

ABLoadAssetOperation::ABLoadAssetOperation(std::string assetBundleName, std::string assetName, TypeCheck type,
                                           std::string typeName)
    : ABLoadResOperation(std::move(assetBundleName)),
      m_AssetName(std::move(assetName)),
      m_Type(std::move(type)),
      m_TypeName(std::move(typeName)) {
    m_AssetKey = m_AssetBundleName + "." + m_AssetName;
}

void ABLoadAssetOperation::StartRequest() {
    m_Request = std::make_shared<ABRequest>();
    std::string err;
    auto asset = m_LoadedAssetBundle->LoadAsset(m_AssetName, &err);
    if (!asset) {
        m_ErrorInfo = err;
        // Contains separates the two kinds of failure: a name the bundle does not hold is the
        // caller's mistake and leaves the download alone, while a listed asset that will not load
        // counts against the bundle.
        DropRefusedDownload(m_LoadedAssetBundle->Contains(m_AssetName));
    } else if (m_Type && !m_Type(*asset)) {
        // A wrong type is reported and the asset released, but the bundle is kept, as its content
        // did load.
        m_ErrorInfo = "asset " + m_AssetKey + " is a " + std::string(engine::AssetTypeName(asset->type())) +
                      ", not the type asked for";
        asset.reset();
    }
    // May be null after an error; the request is marked done all the same, so that the caller
    // stops waiting.
    m_Request->asset = std::move(asset);
    m_Request->progress = 1.f;
    m_Request->done = true;
}

void ABLoadLevelOperation::StartRequest() {
    m_Request = std::make_shared<ABRequest>();
    // Marked done up front, because each of the early returns below would otherwise leave the
    // operation pending.
    m_Request->done = true;
    m_Request->progress = 1.f;
    std::string err;
    auto level =
        std::dynamic_pointer_cast<engine::LevelSceneAsset>(m_LoadedAssetBundle->LoadAsset(m_LevelName, &err));
    if (!level) {
        // The cast yields null both for a failed load and for an asset of another type. An empty
        // error text means the second case.
        m_ErrorInfo =
            err.empty() ? "asset " + m_LevelName + " of bundle " + m_AssetBundleName + " is not a level scene"
                        : err;
        DropRefusedDownload(m_LoadedAssetBundle->Contains(m_LevelName));
        return;
    }
    // The old scenes are unloaded only after the level asset has been read, so a refused level
    // leaves the current scenes standing.
    if (!m_IsAdditive) {
        std::vector<std::string> others;
        for (int i = 0; i < engine::SceneManager::sceneCount(); ++i) {
            engine::Scene* s = engine::SceneManager::GetSceneAt(i);
            // Names are collected first because unloading while walking by index would shift the
            // list and skip scenes. The boot scene stays.
            if (s && !s->isBoot()) others.push_back(s->name());
        }
        for (const auto& n : others) engine::SceneManager::UnloadScene(n);
    }
    nlohmann::json scene = nlohmann::json::object();
    // The asset calls its top objects "roots" while the scene loader is handed them as "objects".
    // A level without roots becomes an empty scene.
    scene["objects"] = level->json().value("roots", nlohmann::json::array());
    if (!engine::SceneManager::LoadSceneFromJson(m_LevelName, scene)) {
        m_ErrorInfo = "level " + m_LevelName + " of bundle " + m_AssetBundleName + " did not load";
        return;
    }
    const std::string navName = engine::NavMeshAssetName(m_LevelName);
    // The navigation mesh is optional and comes after the scene has loaded. If it fails to load,
    // the error is recorded but the level stays.
    if (m_LoadedAssetBundle->Contains(navName)) {
        auto nav =
            std::dynamic_pointer_cast<engine::NavMeshAsset>(m_LoadedAssetBundle->LoadAsset(navName, &err));
        if (nav) {
            // The span only views the asset's bytes, so nav has to stay alive until the call below
            // returns.
            std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(nav->bytes().data()),
                                                nav->bytes().size());
            if (!engine::LoadLevelNavMesh(m_LevelName, bytes, &err)) m_ErrorInfo = err;
        }
    }
}

}  // namespace framework
