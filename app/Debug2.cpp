/*
 * Writes prefixed lines to the engine log and reports single lines to a development server by GET
 * request. The three log levels add the context object's path or name, and errors also raise an
 * event. Server lines take a running number from LogIdx, and their text is percent-encoded into
 * the address.
 */
#include "app/Debug2.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/script/PatchSlot.h"
#include "framework/assets/ABMgr.h"
#include "framework/assets/WebRequestUtil.h"

namespace Tamble {

namespace {
// A game object, or a component attached to one, is shown by its path; other objects fall back to
// their name.
std::string WithContext(const std::string& text, const engine::Object* context) {
    if (!context) return text;
    if (auto* go = dynamic_cast<const engine::GameObject*>(context)) return text + " [" + go->path() + "]";
    if (auto* c = dynamic_cast<const engine::Component*>(context); c && c->gameObject())
        return text + " [" + c->gameObject()->path() + "]";
    return text + " [" + context->name + "]";
}

// Query-value encoding: unreserved characters stay, every other byte becomes %XX.
std::string Escape(const std::string& s) {
    std::string out;
    // Read as unsigned char so that bytes above 127 format as two hex digits: a space becomes %20
    // and a UTF-8 "é" becomes %C3%A9.
    for (unsigned char ch : s) {
        if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' ||
            ch == '_' || ch == '.' || ch == '~')
            out += static_cast<char>(ch);
        else
            out += fmt::format("%{:02X}", ch);
    }
    return out;
}
}  // namespace

void Debug2::Log(const std::string& message, const engine::Object* context) {
    TAMBLE_PATCH(void, "Tamble.Debug2.Log", message, context);
    engine::Log::Info(WithContext("LOG:" + message, context));
}

void Debug2::LogWarning(const std::string& message, const engine::Object* context) {
    TAMBLE_PATCH(void, "Tamble.Debug2.LogWarning", message, context);
    engine::Log::Warn(WithContext("WAR:" + message, context));
}

void Debug2::LogError(const std::string& message, const engine::Object* context) {
    TAMBLE_PATCH(void, "Tamble.Debug2.LogError", message, context);
    engine::Log::Error(WithContext("ERR:" + message, context));
    // Listeners get the bare message, without the ERR: prefix or the context.
    onErrorLine.Invoke(message);
}

std::int64_t Debug2::LogIdx() {
    TAMBLE_PATCH(std::int64_t, "Tamble.Debug2.LogIdx");
    // Zero means not yet started. The first call returns the clock's seconds, say 1000, and the
    // next ones 1001 and 1002, however much time has passed.
    if (logIdx == 0) {
        logIdx = engine::Time::Now().SecondsSinceEpoch();
        return logIdx;
    }
    return ++logIdx;
}

std::string Debug2::LogServerUrl(const std::string& msg, const std::string& tag, std::int64_t idx) {
    TAMBLE_PATCH(std::string, "Tamble.Debug2.LogServerUrl", msg, tag, idx);
    // An empty tag becomes "Handheld", and the application version follows in brackets.
    std::string label =
        fmt::format("{0}({1})", tag.empty() ? "Handheld" : tag, framework::ABMgr::ApplicationVersion());
    return logServerUrl + "/ZentrikTools/Log/log.php?log=" + Escape(msg) + "&app_id=" + Escape("Tamble") +
           "&tag=" + Escape(label) + "&type=1&idx=" + std::to_string(idx);
}

void Debug2::LogServer(const std::string& msg, const std::string& tag, bool print2Console) {
    TAMBLE_PATCH(void, "Tamble.Debug2.LogServer", msg, tag, print2Console);
    (void)print2Console;  // has no effect
    // Built before the address check, so a running number is used up even when nothing is sent.
    std::string url = LogServerUrl(msg, tag, LogIdx());
    if (logServerUrl.empty()) return;
    framework::WebRequestUtil::Instance().Request(
        url, framework::WebRequestUtil::ReqMethod::GET,
        [](std::int64_t, const std::string&, const std::string&) {}, "", 5);
}

}  // namespace Tamble
