#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct HttpRequest {
    enum class Method { Get, Post };
    std::string url;  // http://, https:// or file://; a plain path is read as a file
    Method method = Method::Get;
    std::string body;  // sent for Post
    std::vector<std::pair<std::string, std::string>> headers;
    int timeoutSeconds = 5;  // whole request, 0 = none
    // Gives up when no byte arrives for this long (also while connecting), so a stalled transfer
    // without a whole-request limit still ends. 0 = never.
    int stallSeconds = 30;
    int64_t maxBytes = 64ll << 20;  // a longer answer fails instead of filling memory
};

struct HttpResponse {
    int64_t code = 0;  // HTTP status; 200 for a file read; 0 when no answer came
    std::string body;
    std::string error;  // empty on success; set for transport errors, time-outs and status >= 400
    double downloaded = 0;
};

// libcurl multi client. Nothing runs in the background: Pump advances every transfer and
// runs the callbacks of finished ones, on the calling (main) thread. Every request calls
// back exactly once.
class HttpClient {
public:
    using Callback = std::function<void(const HttpResponse&)>;
    using Id = uint64_t;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The process-wide client.
    static HttpClient& Instance();

    Id Send(HttpRequest request, Callback callback);
    // Bytes received so far by a running request (0 when unknown or done).
    double Received(Id id) const;
    // Runs transfers without blocking (waitMs > 0 lets it sleep on the sockets that long) and
    // calls back for the finished ones.
    void Pump(int waitMs = 0);
    size_t pending() const { return transfers_.size(); }

    // Where Pump looks for certificates; empty means the system default.
    void SetCaBundle(std::string path) { caBundle_ = std::move(path); }

    struct Transfer;  // internal

private:
    void Finish(Transfer& t, int curlCode);

    void* multi_ = nullptr;
    Id nextId_ = 1;
    std::string caBundle_;
    std::map<Id, std::unique_ptr<Transfer>> transfers_;
    std::vector<std::pair<Callback, HttpResponse>> immediate_;
};

}  // namespace engine
