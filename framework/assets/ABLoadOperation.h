#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/assets/Asset.h"
#include "framework/assets/AssetBundle.h"

namespace engine {
class BundleCache;
}

namespace framework {

// An asset or level load (or a bundle download) that a routine can wait on: `co_await op` resumes
// once per frame until IsDone. Progress reaches 1 also on failure, and m_ErrorInfo (empty while
// there is no error) then holds the reason.
class ABLoadOperation {
public:
    virtual ~ABLoadOperation() = default;

    // Wait protocol.
    bool keepWaiting() const { return !IsDone(); }

    // Called by the manager once per frame while the operation is in its lists; true while it goes on.
    virtual bool Update() = 0;
    virtual bool IsDone() const = 0;
    virtual float Progress() const = 0;

    std::string m_ErrorInfo;
    bool HasError() const { return !m_ErrorInfo.empty(); }
};

// ---- bundle downloads ----

struct BundleFetch;

// How much a bundle fetch may read and for how long. Packaged files keep the defaults; a server
// download gets its listed size and a deadline that grows with it (ABMgr::LimitsFor).
struct FetchLimits {
    int64_t maxBytes = 524288000;
    int timeoutSeconds = 0;  // 0 = none beyond the stall rule
};

class ABDownloadOperation_Base : public ABLoadOperation {
public:
    ABDownloadOperation_Base(std::string assetBundleName, std::string url);
    const std::string& assetBundleName() const { return m_AssetBundleName; }
    const std::string& url() const { return m_Url; }

    bool Update() override;
    bool IsDone() const override { return m_Done; }
    float Progress() const override;
    virtual bool DownloadIsDone() const = 0;
    virtual void FinishDownload() = 0;
    // Bytes received so far (the whole size once done).
    virtual double BytesDone() const;

    std::shared_ptr<AssetBundle> m_AssetBundle;
    int64_t m_ExpectedBytes = 0;

protected:
    // Opens fetched bytes; bytes fetched from a server must match `hash`.
    bool OpenBytes(std::string bytes, const std::string& hash, bool checkHash);
    std::shared_ptr<BundleFetch> m_Fetch;
    std::string m_AssetBundleName;
    std::string m_Url;
    bool m_Done = false;
};

// Load modes WebRequest and WebRequest_LoadFromFile.
class ABDownloadOperation_WebRequest : public ABDownloadOperation_Base {
public:
    ABDownloadOperation_WebRequest(std::string assetBundleName, std::string url, std::string hash,
                                   std::string loadFromFileUrl, FetchLimits limits = {});
    bool DownloadIsDone() const override;
    void FinishDownload() override;

    std::string loadFromFileUrl;

private:
    std::string m_Hash;
};

// Load modes LoadFromCacheOrDownload and LoadFromCacheOrDownload_LoadFromFile: a bundle already in the
// download cache with that hash is not fetched again; a verified download goes into the cache.
class ABDownloadOperation_LoadFromCacheOrDownload : public ABDownloadOperation_Base {
public:
    ABDownloadOperation_LoadFromCacheOrDownload(std::string assetBundleName, std::string url,
                                                std::string hash, std::string loadFromFileUrl,
                                                engine::BundleCache* cache, FetchLimits limits = {});
    bool DownloadIsDone() const override;
    void FinishDownload() override;
    double BytesDone() const override;

    std::string loadFromFileUrl;

private:
    std::string m_Hash;
    engine::BundleCache* m_Cache;
    bool m_FromCache = false;
    std::string m_CachedBytes;
};

// Load mode LoadFromFileAsync: the bundle file by path, no download and no hash.
class ABDownloadOperation_LoadFromFileAsync : public ABDownloadOperation_Base {
public:
    ABDownloadOperation_LoadFromFileAsync(std::string assetBundleName, std::string url);
    bool DownloadIsDone() const override;
    void FinishDownload() override;
};

// ---- asset and level loads ----

// The request of a load: done once its bundle was resolved and the asset or scene was read.
struct ABRequest {
    bool done = false;
    float progress = 0.f;
    std::shared_ptr<engine::Asset> asset;
};

class ABLoadResOperation : public ABLoadOperation {
public:
    explicit ABLoadResOperation(std::string assetBundleName)
        : m_AssetBundleName(std::move(assetBundleName)) {}
    bool Update() override;
    bool IsDone() const override;
    float Progress() const override;
    virtual std::shared_ptr<ABRequest> GetRequest() const { return m_Request; }
    // The bundle holds the asset, but its content was refused.
    bool contentRefused() const { return m_ContentRefused; }

    std::string m_AssetBundleName;
    std::shared_ptr<AssetBundle> m_LoadedAssetBundle;

protected:
    // Starts the request once the bundle and its dependencies are in memory.
    virtual void StartRequest() = 0;
    // After a failed load: when the bundle lists the asset its content was refused, and a
    // downloaded copy of the bundle is dropped from the cache.
    void DropRefusedDownload(bool assetIsListed);
    std::shared_ptr<ABRequest> m_Request;
    bool m_Failed = false;
    bool m_ContentRefused = false;
};

class ABLoadAssetOperation : public ABLoadResOperation {
public:
    using TypeCheck = std::function<bool(const engine::Asset&)>;
    ABLoadAssetOperation(std::string assetBundleName, std::string assetName, TypeCheck type,
                         std::string typeName = {});

    const std::string& AssetKey() const { return m_AssetKey; }
    // The asset once the request is done and when it is a T, else null.
    template <class T>
    std::shared_ptr<T> GetAsset() const {
        auto r = GetRequest();
        if (!r || !r->done) return nullptr;
        return std::dynamic_pointer_cast<T>(r->asset);
    }

    std::string m_AssetName;
    TypeCheck m_Type;
    std::string m_TypeName;

protected:
    void StartRequest() override;

private:
    std::string m_AssetKey;
};

class ABLoadLevelOperation : public ABLoadResOperation {
public:
    ABLoadLevelOperation(std::string assetBundleName, std::string levelName, bool isAdditive)
        : ABLoadResOperation(std::move(assetBundleName)),
          m_LevelName(std::move(levelName)),
          m_IsAdditive(isAdditive) {}

    std::string m_LevelName;
    bool m_IsAdditive;

protected:
    void StartRequest() override;
};

}  // namespace framework
