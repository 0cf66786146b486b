/*
 * Runs HTTP requests and file reads through one libcurl multi handle, on whichever thread calls
 * Pump. Send builds a Transfer, which owns the memory curl points into, and keeps it in transfers_
 * while OnWrite collects the body. When a transfer ends, Pump has Finish turn curl's result into a
 * response, frees the handles and then runs the callback. A request that could not get a handle
 * waits in immediate_ and is answered by the next Pump.
 */
#include "engine/http/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <filesystem>

#include "engine/core/Engine.h"

namespace engine {

struct HttpClient::Transfer {
    Id id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    HttpRequest request;
    Callback callback;
    HttpResponse response;
    bool tooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

namespace {

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// Enforces maxBytes on what actually arrives, which also covers answers that announce no size.
// Returning less than n makes curl fail with a plain write error, so tooLarge records the real
// reason for Finish.
size_t OnWrite(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<HttpClient::Transfer*>(user);
    size_t n = size * count;
    if (static_cast<int64_t>(t->response.body.size() + n) > t->request.maxBytes) {
        t->tooLarge = true;
        return 0;  // aborts the transfer
    }
    t->response.body.append(data, n);
    return n;
}

std::string PercentEncodePath(const std::string& path) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps c >> 4 within 0 to 15 for bytes above 127. A space, 0x20, becomes
    // "%20".
    for (unsigned char c : path) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

bool HasScheme(const std::string& url) {
    auto p = url.find("://");
    return p != std::string::npos && p > 0 && url.find('/') > p;
}

}  // namespace

HttpClient::HttpClient() {
    static CurlGlobal global;
    multi_ = curl_multi_init();
}

HttpClient::~HttpClient() {
    for (auto& [id, t] : transfers_) {
        // A handle has to leave the multi handle before it is cleaned up, and the multi handle
        // goes last.
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
        curl_easy_cleanup(t->easy);
        curl_slist_free_all(t->headers);
    }
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

HttpClient& HttpClient::Instance() {
    static HttpClient client;
    return client;
}

HttpClient::Id HttpClient::Send(HttpRequest request, Callback callback) {
    Id id = nextId_++;
    // Lives on the heap because curl keeps raw pointers to it; moving the unique_ptr into
    // transfers_ leaves its address unchanged.
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->request = std::move(request);
    t->callback = std::move(callback);
    if (!HasScheme(t->request.url)) {
        // A relative path would read its first folder as the host of the file:// address.
        std::error_code ec;
        std::filesystem::path absolute = std::filesystem::absolute(t->request.url, ec);
        if (!ec) t->request.url = absolute.string();
        t->request.url = "file://" + PercentEncodePath(t->request.url);
    }

    CURL* e = curl_easy_init();
    if (!e) {
        HttpResponse r;
        r.error = "cannot create a transfer";
        // Queued rather than called here, so a callback never runs inside Send.
        immediate_.emplace_back(std::move(t->callback), std::move(r));
        return id;
    }
    t->easy = e;
    curl_easy_setopt(e, CURLOPT_URL, t->request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // Narrower than the list above: a redirect from a server cannot lead to a local file.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // Read per request, so a changed bundle affects only requests sent afterwards.
    if (!caBundle_.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, caBundle_.c_str());
    // Keeps curl from using signals for time-outs, which would affect the whole process.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    if (t->request.timeoutSeconds > 0)
        curl_easy_setopt(e, CURLOPT_TIMEOUT, static_cast<long>(t->request.timeoutSeconds));
    if (t->request.stallSeconds > 0) {
        // Under 1 byte per second for stallSeconds counts as a stall. The connect limit covers the
        // phase before data can flow.
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(t->request.stallSeconds));
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, static_cast<long>(t->request.stallSeconds));
    }
    // Lets curl refuse early when the server announces a larger size; OnWrite handles the rest.
    if (t->request.maxBytes > 0)
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->request.maxBytes));
    if (t->request.method == HttpRequest::Method::Post) {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // The explicit size lets the body contain zero bytes. Curl does not copy the body, so it
        // must stay unchanged in the Transfer until the end.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->request.body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->request.body.data());
    }
    for (const auto& [k, v] : t->request.headers)
        t->headers = curl_slist_append(t->headers, (k + ": " + v).c_str());
    // Curl uses this list without copying it, so it is freed only after the easy handle is cleaned
    // up.
    if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    curl_multi_add_handle(static_cast<CURLM*>(multi_), e);
    transfers_.emplace(id, std::move(t));
    return id;
}

double HttpClient::Received(Id id) const {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return 0;
    curl_off_t n = 0;
    curl_easy_getinfo(it->second->easy, CURLINFO_SIZE_DOWNLOAD_T, &n);
    return static_cast<double>(n);
}

// Must run before the easy handle is cleaned up, because it still queries it. An error status from
// 400 up keeps its body, so the caller can read the server's explanation; a failed transfer loses
// its partial body, though downloaded still holds its size.
void HttpClient::Finish(Transfer& t, int curlCode) {
    HttpResponse& r = t.response;
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    r.code = status;
    r.downloaded = static_cast<double>(r.body.size());
    bool isFile = t.request.url.rfind("file://", 0) == 0;
    if (curlCode != CURLE_OK) {
        // Checked first, since an abort by OnWrite arrives as a general write error.
        if (t.tooLarge || curlCode == CURLE_FILESIZE_EXCEEDED) {
            r.error = "answer larger than " + std::to_string(t.request.maxBytes) + " bytes";
        } else if (curlCode == CURLE_OPERATION_TIMEDOUT) {
            r.error = t.request.timeoutSeconds > 0
                          ? "timed out after " + std::to_string(t.request.timeoutSeconds) + " s"
                          : "no data for " + std::to_string(t.request.stallSeconds) + " s";
        } else {
            r.error = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(static_cast<CURLcode>(curlCode));
        }
        r.body.clear();
    } else if (isFile) {
        // A file read has no HTTP status, so success is reported as 200.
        r.code = 200;
    } else if (r.code >= 400) {
        r.error = "HTTP/" + std::to_string(r.code);
    }
}

void HttpClient::Pump(int waitMs) {
    auto* multi = static_cast<CURLM*>(multi_);
    std::vector<std::pair<Callback, HttpResponse>> done;
    // Swapping empties immediate_, so a callback that calls Send adds to a fresh list and not to
    // the one being walked below.
    done.swap(immediate_);
    if (!transfers_.empty()) {
        int running = 0;
        curl_multi_perform(multi, &running);
        if (waitMs > 0 && running > 0) {
            // Returns early once a socket has activity, and the second perform picks up what
            // arrived.
            curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
            curl_multi_perform(multi, &running);
        }
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* raw = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
            // The result is copied out now because msg is no longer valid once its handle is
            // removed.
            int code = msg->data.result;
            curl_multi_remove_handle(multi, msg->easy_handle);
            auto it = transfers_.find(raw->id);
            Finish(*raw, code);
            curl_easy_cleanup(raw->easy);
            curl_slist_free_all(raw->headers);
            done.emplace_back(std::move(raw->callback), std::move(raw->response));
            // Destroys the Transfer behind raw, so callback and response have to be moved out
            // before this.
            transfers_.erase(it);
        }
    }
    // Callbacks run after the bookkeeping, so one may start new requests safely.
    // One failing callback must not cost the others theirs.
    for (auto& [cb, response] : done) {
        if (cb) Engine::SafeCall("HTTP callback", [&] { cb(response); });
    }
}

}  // namespace engine
