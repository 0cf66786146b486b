/*
 * Turns the callback-style HTTP client into routines that can be awaited. Request and WWW start
 * IE_Request and IE_WWW as tasks; each routine fills in a request, passes it to Send and waits on
 * the Pending record it gets back. The client's completion handler fills that record, and the
 * routine then reports to the caller's callback.
 */
#include "framework/assets/WebRequestUtil.h"

#include <memory>

#include "engine/http/HttpClient.h"
#include "engine/http/HttpPump.h"
#include "framework/core/CoroutineManager.h"

namespace framework {

namespace {

struct Pending {
    bool done = false;
    engine::HttpResponse response;
    bool keepWaiting() const { return !done; }
};

std::shared_ptr<Pending> Send(engine::HttpRequest request) {
    engine::AttachHttpToEngine();
    // Owned by both the completion handler and the waiting routine, so it lives until the later of
    // the two lets go.
    auto pending = std::make_shared<Pending>();
    engine::HttpClient::Instance().Send(std::move(request), [pending](const engine::HttpResponse& r) {
        // Stored before the flag is raised, because the waiting side looks at `done` alone.
        pending->response = r;
        pending->done = true;
    });
    return pending;
}

// A task of the task runner, started at once, with no finish callback and nothing to replace.
void RunTask(engine::Routine routine) {
    std::make_shared<CoroutineManager::CorTask>(std::move(routine));
}

}  // namespace

void WebRequestUtil::Request(std::string url, ReqMethod method, Callback callback, std::string postData,
                             int timeout, Headers headers) {
    RunTask(IE_Request(std::move(url), method, std::move(callback), std::move(postData), timeout,
                       std::move(headers)));
}

// Parameters are taken by value because the coroutine frame must own them: it goes on after the
// caller's arguments are gone.
engine::Routine WebRequestUtil::IE_Request(std::string url, ReqMethod method, Callback callback,
                                           std::string postData, int timeout, Headers headers) {
    engine::HttpRequest request;
    request.url = std::move(url);
    // Anything but POST goes out as GET, and its `postData` is dropped.
    request.method =
        method == ReqMethod::POST ? engine::HttpRequest::Method::Post : engine::HttpRequest::Method::Get;
    if (method == ReqMethod::POST) {
        request.body = std::move(postData);
        request.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
    }
    for (auto& h : headers) request.headers.push_back(std::move(h));
    request.timeoutSeconds = timeout;
    request.maxBytes = kMaxAnswerBytes;
    auto pending = Send(std::move(request));
    // Waits on the named shared state (co_await takes the name; see docs/engine.md).
    co_await pending;
    // Failures arrive here too, through the error text; an empty callback is allowed.
    if (callback) callback(pending->response.code, pending->response.body, pending->response.error);
}

void WebRequestUtil::WWW(std::string url, WWWCallback callback) {
    RunTask(IE_WWW(std::move(url), std::move(callback)));
}

engine::Routine WebRequestUtil::IE_WWW(std::string url, WWWCallback callback) {
    engine::HttpRequest request;
    request.url = std::move(url);
    // Even a plain fetch gives up eventually, so the boot can never wait forever on it.
    request.timeoutSeconds = 30;
    request.maxBytes = kMaxAnswerBytes;
    auto pending = Send(std::move(request));
    co_await pending;
    if (callback) callback(pending->response.body, pending->response.error);
}

}  // namespace framework
