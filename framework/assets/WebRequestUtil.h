#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Routine.h"
#include "framework/core/Singleton.h"

namespace framework {

// GET, POST and plain fetches on the engine's HTTP client; every request is a task of its own that
// calls its callback exactly once, in the frame in which it finishes, fails or times out.
class WebRequestUtil : public Singleton<WebRequestUtil> {
public:
    enum class ReqMethod { GET = 0, POST = 1, NORAML = 2 };
    using Callback = std::function<void(int64_t code, const std::string& text, const std::string& error)>;
    using WWWCallback = std::function<void(const std::string& text, const std::string& error)>;
    // Extra request headers (name, value); their values are never logged.
    using Headers = std::vector<std::pair<std::string, std::string>>;

    void Request(std::string url, ReqMethod method, Callback callback, std::string postData = {},
                 int timeout = 5, Headers headers = {});
    engine::Routine IE_Request(std::string url, ReqMethod method, Callback callback,
                               std::string postData = {}, int timeout = 5, Headers headers = {});

    // A plain fetch; `url` may also be a local file path.
    void WWW(std::string url, WWWCallback callback);
    engine::Routine IE_WWW(std::string url, WWWCallback callback);

    // Largest answer accepted (a longer one fails with an error).
    static constexpr int64_t kMaxAnswerBytes = 64ll << 20;

private:
    friend class Singleton<WebRequestUtil>;
    WebRequestUtil() = default;
};

}  // namespace framework
