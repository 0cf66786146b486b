#include "app/services/Services.h"

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>

#include "app/services/AdStandInPanel.h"
#include "engine/core/BoundedJson.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

namespace {

// A function-local static is built on first use, so a Post during static initialisation of another
// file still finds a live queue.
std::vector<std::function<void()>>& Queue() {
    static std::vector<std::function<void()>> q;
    return q;
}

std::string NowText() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof(buf), "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// Four 32-bit draws, each padded to eight hex digits, give 32 characters: a draw of 0x1a2b becomes
// "00001a2b". The ninth byte of the buffer holds the terminator.
std::string RandomId() {
    std::random_device rd;
    std::ostringstream s;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof(part), "%08x", static_cast<unsigned>(rd()));
        s << part;
    }
    return s.str();
}

// A file that can't be opened and an empty file both give an empty string; Load skips the two
// alike.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

void ServiceQueue::Post(std::function<void()> fn) {
    TAMBLE_PATCH(void, "Tamble.ServiceQueue.Post", fn);
    Queue().push_back(std::move(fn));
}

void ServiceQueue::Drain() {
    TAMBLE_PATCH(void, "Tamble.ServiceQueue.Drain");
    std::vector<std::function<void()>> now;
    // The batch is taken out before it runs, so a callback may Post without disturbing the loop.
    // If A posts B, this drain runs A and the next one runs B.
    now.swap(Queue());
    for (auto& fn : now) engine::Engine::SafeCall("service answer", fn);
}

void ServiceQueue::Clear() {
    TAMBLE_PATCH(void, "Tamble.ServiceQueue.Clear");
    // Called from inside a running answer, this drops only what was posted since the drain began;
    // the batch already taken still runs to its end.
    Queue().clear();
}

void ServiceQueue::Attach() {
    TAMBLE_PATCH(void, "Tamble.ServiceQueue.Attach");
    engine::Engine::Instance().AddHook(engine::FramePhase::Network, "ServiceQueue", [] { Drain(); });
}

size_t ServiceQueue::pending() {
    TAMBLE_PATCH(size_t, "Tamble.ServiceQueue.pending");
    return Queue().size();
}

std::string LocalAnalytics::FilePath() {
    TAMBLE_PATCH(std::string, "Tamble.LocalAnalytics.FilePath");
    return engine::Paths::PersistentDir() + "/" + kFileName;
}

// The id is made once and saved at once, so later starts return the same one. Both arguments are
// ignored.
std::string LocalAnalytics::Start(const std::string&, const std::string&) {
    TAMBLE_PATCH(std::string, "Tamble.LocalAnalytics.Start", this);
    std::string id = engine::Prefs::GetString(kIdKey, "");
    if (id.empty()) {
        id = RandomId();
        engine::Prefs::SetString(kIdKey, id);
        engine::Prefs::Save();
    }
    return id;
}

// Appends one JSON object per line. The file is opened and closed within each call, so End has
// nothing to close and just writes a last line.
void LocalAnalytics::Record(const std::string& kind, const std::string& name,
                            const nlohmann::ordered_json& params) {
    TAMBLE_PATCH(void, "Tamble.LocalAnalytics.Record", this, kind, name, params);
    nlohmann::ordered_json line;
    line["kind"] = kind;
    line["name"] = name;
    line["time"] = NowText();
    if (!account_.empty()) line["account"] = account_;
    // Null params become an empty object, so a reader of the file finds the field in every line.
    line["params"] = params.is_null() ? nlohmann::ordered_json::object() : params;
    std::ofstream out(FilePath(), std::ios::app | std::ios::binary);
    if (!out) return;  // analytics never stops the game
    // Without the replace handler, dump throws on text that isn't valid UTF-8. The -1 indent keeps
    // the record on one line.
    out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

void LocalAnalytics::End() {
    TAMBLE_PATCH(void, "Tamble.LocalAnalytics.End", this);
    Record("session", "End", nullptr);
}

namespace {
bool s_handler = false;
// Filled when the handler is installed, since building a std::string inside the handler could
// allocate.
char s_crashPath[4096];

// The handler's own stack: a crash that is a stack overflow leaves none to run on.
alignas(16) char s_altStack[64 * 1024];

void OnCrashSignal(int sig) {
    // Only async-signal-safe calls from here on. The log's last lines first: they say what led here.
    engine::Log::FlushForCrash();
    // Truncating keeps only the latest crash. If the open fails, the signal is still raised again
    // below.
    const int fd = ::open(s_crashPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        void* frames[64];
        const int n = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, n, fd);
        ::close(fd);
    }
    ::raise(sig);  // the disposition was reset on entry: the process dies of its own signal
}

// Sanitizer builds keep the handler off whatever the flag says, because the sanitizers report
// these crashes themselves.
bool HandlerOff() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#else
    return !LocalCrashReport::handlerAllowed;
#endif
}
}  // namespace

void LocalCrashReport::Init(const std::string&, bool) {
    TAMBLE_PATCH(void, "Tamble.LocalCrashReport.Init", this);
    engine::Log::Info("Crash reports are local: a crash writes " + std::string(kFileName) +
                      " into the persistent folder");
}

// The path, the unwinder and the stack are made ready before any signal is hooked, as the handler
// may run right after that. A second call does nothing.
void LocalCrashReport::EnableExceptionHandler() {
    TAMBLE_PATCH(void, "Tamble.LocalCrashReport.EnableExceptionHandler", this);
    if (s_handler || HandlerOff()) return;
    const std::string path = engine::Paths::PersistentDir() + "/" + kFileName;
    // The terminator needs a byte too: 4095 characters fit and 4096 do not. A longer path leaves
    // the handler uninstalled, and handlerInstalled keeps saying false.
    if (path.size() >= sizeof(s_crashPath)) return;
    std::memcpy(s_crashPath, path.c_str(), path.size() + 1);
    void* warm[1];
    ::backtrace(warm, 1);  // loads the unwinder now, not inside the handler
    stack_t altStack{};
    altStack.ss_sp = s_altStack;
    altStack.ss_size = sizeof(s_altStack);
    // An alternate stack belongs to the calling thread alone. Failure is only a warning; the
    // handlers are still installed and run on the normal stack.
    if (::sigaltstack(&altStack, nullptr) != 0)
        engine::Log::Warn("Crash reports: no stack of their own; a stack overflow will leave none");
    struct sigaction sa {};
    sa.sa_handler = OnCrashSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESETHAND restores the default action before the handler runs, so its own raise ends the
    // process instead of entering it again.
    sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
    for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS}) ::sigaction(sig, &sa, nullptr);
    s_handler = true;
}

void LocalCrashReport::SetAutoReportLevel(AutoReport level) {
    TAMBLE_PATCH(void, "Tamble.LocalCrashReport.SetAutoReportLevel", this, level);
    autoReport = level;
}

void LocalCrashReport::RegisterLogCallback(std::function<void(const std::string& line)> handler) {
    TAMBLE_PATCH(void, "Tamble.LocalCrashReport.RegisterLogCallback", this, handler);
    logCallback = std::move(handler);
}

bool LocalCrashReport::handlerInstalled() {
    TAMBLE_PATCH(bool, "Tamble.LocalCrashReport.handlerInstalled");
    return s_handler;
}

// The match is exact and case-sensitive; any other text, the empty one included, means the reward
// is given.
LocalAds::Outcome LocalAds::ParseOutcome(const std::string& text) {
    TAMBLE_PATCH(LocalAds::Outcome, "Tamble.LocalAds.ParseOutcome", text);
    if (text == "rewardFailed") return Outcome::RewardFailed;
    if (text == "showFailed") return Outcome::ShowFailed;
    if (text == "unavailable") return Outcome::Unavailable;
    return Outcome::RewardSuccess;
}

void LocalAds::SetAnswers(Answer showFailed, Answer rewardSuccess, Answer rewardFailed) {
    TAMBLE_PATCH(void, "Tamble.LocalAds.SetAnswers", this, showFailed, rewardSuccess, rewardFailed);
    showFailed_ = std::move(showFailed);
    rewardSuccess_ = std::move(rewardSuccess);
    rewardFailed_ = std::move(rewardFailed);
}

// Only Unavailable says no. With ShowFailed this still says yes and the failure comes from Show,
// as when an offered ad doesn't play.
bool LocalAds::CouldShow(const std::string&) {
    TAMBLE_PATCH(bool, "Tamble.LocalAds.CouldShow", this);
    return outcome != Outcome::Unavailable;
}

void LocalAds::Answer_(Outcome o) {
    TAMBLE_PATCH(void, "Tamble.LocalAds.Answer_", this, o);
    // Whatever is not one of the two reward outcomes goes to the show-failed answer.
    const Answer& a = o == Outcome::RewardSuccess  ? rewardSuccess_
                      : o == Outcome::RewardFailed ? rewardFailed_
                                                   : showFailed_;
    if (a) a();
}

void LocalAds::Show(const std::string&) {
    TAMBLE_PATCH(void, "Tamble.LocalAds.Show", this);
    // The outcome is fixed at the call, so changing it while the panel is open doesn't alter this
    // answer. Unavailable becomes ShowFailed so that a caller who skipped CouldShow still gets an
    // answer.
    const Outcome o = outcome == Outcome::Unavailable ? Outcome::ShowFailed : outcome;
    // The queue or the panel may outlive this object; the weak token is tested before the object
    // is touched, and the answer is dropped once it has expired.
    std::weak_ptr<int> alive = alive_;
    auto answer = [this, alive](Outcome which) {
        if (!alive.expired()) Answer_(which);
    };
    if (o == Outcome::ShowFailed || !showPanel) {
        ServiceQueue::Post([answer, o] { answer(o); });
        return;
    }
    // The panel answers in a later frame; if it is torn down first, the caller hears show-failed in
    // the frame after (never inside a destroy).
    AdStandInPanel::Open(
        seconds, [answer, o] { answer(o); },
        [answer] { ServiceQueue::Post([answer] { answer(Outcome::ShowFailed); }); });
}

void LocalRemoteSettings::Load() {
    TAMBLE_PATCH(void, "Tamble.LocalRemoteSettings.Load", this);
    values = nlohmann::json::object();
    // The persistent file comes last and replaces the packaged object whole, with no merging by
    // key. Packaged {a:1, b:2} and persistent {a:3} leave {a:3}, so b falls back to the caller's
    // default. A file that isn't an object leaves the earlier values in place.
    for (const std::string& dir : {engine::Paths::PackageDir(), engine::Paths::PersistentDir()}) {
        const std::string text = ReadFile(dir + "/" + kFileName);
        if (text.empty()) continue;
        nlohmann::json j = engine::ParseJsonBounded(text);
        if (j.is_object())
            values = std::move(j);
        else
            engine::Log::Warn(std::string("Remote settings ") + dir + "/" + kFileName + " ignored: not a JSON object");
    }
}

void LocalRemoteSettings::Subscribe(std::function<void()> onUpdated) {
    TAMBLE_PATCH(void, "Tamble.LocalRemoteSettings.Subscribe", this, onUpdated);
    // One update, in the frame after the start, like a service answering its first fetch.
    ServiceQueue::Post([this, fn = std::move(onUpdated)] {
        // Loading comes before the callback, so the getters it calls already see the new values.
        Load();
        if (fn) fn();
    });
}

float LocalRemoteSettings::GetFloat(const std::string& key, float def) {
    TAMBLE_PATCH(float, "Tamble.LocalRemoteSettings.GetFloat", this, key, def);
    auto it = values.find(key);
    // Integers count as numbers here: 1 reads as 1.0, while the string "0.02" gives the default.
    return it != values.end() && it->is_number() ? it->get<float>() : def;
}

int LocalRemoteSettings::GetInt(const std::string& key, int def) {
    TAMBLE_PATCH(int, "Tamble.LocalRemoteSettings.GetInt", this, key, def);
    auto it = values.find(key);
    // Stricter than GetFloat: 2.7 is not cut to 2, and even 2.0 gives the default, because it is
    // parsed as a floating-point value.
    return it != values.end() && it->is_number_integer() ? it->get<int>() : def;
}

bool LocalRemoteSettings::GetBool(const std::string& key, bool def) {
    TAMBLE_PATCH(bool, "Tamble.LocalRemoteSettings.GetBool", this, key, def);
    auto it = values.find(key);
    // Only true and false count; 1 or "true" gives the default.
    return it != values.end() && it->is_boolean() ? it->get<bool>() : def;
}

std::string LocalRemoteSettings::GetString(const std::string& key, const std::string& def) {
    TAMBLE_PATCH(std::string, "Tamble.LocalRemoteSettings.GetString", this, key, def);
    auto it = values.find(key);
    // No conversion either: a stored 5 gives the default, not "5".
    return it != values.end() && it->is_string() ? it->get<std::string>() : def;
}

}  // namespace Tamble
