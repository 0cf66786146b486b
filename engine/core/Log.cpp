/*
 * Hands each log line to the live captures first and then to one spdlog logger, whose sinks are
 * the console and a buffered file, as Init was asked. A line written before Init or after Shutdown
 * makes a console-only logger on demand. The logger owns the file sink, while a global atomic
 * pointer lets the crash path reach its buffer without a lock. That pointer is therefore cleared
 * before the logger is replaced or dropped. Captures sit in a shared list guarded by its own
 * mutex.
 */
#include "engine/core/Log.h"

#include <fcntl.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace engine {

namespace {

// The log file. Lines gather in a buffer of this sink's own and reach the file when it fills, on a
// warning, every second and at shutdown; a crash handler writes what is left with write(2), the one
// way out that is safe inside a signal handler, so the lines before a crash are never lost.
class CrashSafeFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit CrashSafeFileSink(const std::string& path) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // Init catches this and carries on with whatever other sinks it has, so a file that can't
        // be opened doesn't stop start-up.
        if (fd_ < 0) throw std::runtime_error(path + ": " + std::strerror(errno));
    }
    ~CrashSafeFileSink() override {
        WriteOut();
        ::close(fd_);
    }
    // Writes the buffered lines without taking the sink's lock (for the crash handler).
    void WriteOut() {
        // The exchange takes the count and empties the buffer in one step, so a second call finds
        // 0 and doesn't write the same bytes again.
        const std::size_t n = used_.exchange(0);
        WriteAll(buffer_, n);
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        spdlog::memory_buf_t line;
        formatter_->format(msg, line);
        // Older lines go out first, so the file keeps their order: with 65000 bytes held, a
        // 600-byte line would make 65600, over the 65536 limit. A line longer than the whole
        // buffer then bypasses it.
        if (used_ + line.size() > sizeof(buffer_)) WriteOut();
        if (line.size() > sizeof(buffer_)) {
            WriteAll(line.data(), line.size());
            return;
        }
        const std::size_t at = used_.load();
        std::memcpy(buffer_ + at, line.data(), line.size());
        // Raised only after the copy, so a crash in between doesn't write out a half-copied line.
        used_.store(at + line.size());
    }
    void flush_() override { WriteOut(); }

private:
    void WriteAll(const char* data, std::size_t n) {
        while (n > 0) {
            // write may take only a part: if 60 of 100 bytes are taken, the loop goes on with the
            // last 40. An interrupted call is retried with the same bytes.
            const ssize_t w = ::write(fd_, data, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return;  // a full disk: the lines are lost, the game goes on
            data += w;
            n -= static_cast<std::size_t>(w);
        }
    }
    int fd_ = -1;
    char buffer_[64 * 1024];
    std::atomic<std::size_t> used_{0};
};

std::atomic<CrashSafeFileSink*> g_fileSink{nullptr};

struct LogState {
    std::shared_ptr<spdlog::logger> logger;
    std::vector<Log::Capture*> captures;
    std::mutex capturesMutex;  // background writers log too
};

LogState& L() {
    static LogState s;
    return s;
}

spdlog::logger& Logger() {
    auto& s = L();
    if (!s.logger) {
        auto console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        s.logger = std::make_shared<spdlog::logger>("tamble", console);
        s.logger->set_pattern("[%H:%M:%S.%e] [%l] %v");
        s.logger->set_level(spdlog::level::info);
    }
    return *s.logger;
}
}  // namespace

void Log::Init(const std::string& folder, bool console) {
    auto& s = L();
    std::vector<spdlog::sink_ptr> sinks;
    g_fileSink.store(nullptr);  // the previous file goes with the previous logger
    if (console) sinks.push_back(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    std::string fileError;
    if (!folder.empty()) {
        try {
            std::filesystem::create_directories(folder);
            std::string path = (std::filesystem::path(folder) / "tamble.log").string();
            auto file = std::make_shared<CrashSafeFileSink>(path);
            g_fileSink.store(file.get());
            sinks.push_back(std::move(file));
        } catch (const std::exception& e) {
            // Held back until the new logger is in place, so that the warning goes through it.
            fileError = e.what();
        }
    }
    s.logger = std::make_shared<spdlog::logger>("tamble", sinks.begin(), sinks.end());
    s.logger->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
    s.logger->set_level(spdlog::level::info);
    s.logger->flush_on(spdlog::level::warn);
    // Info lines reach the file within a second even when the process is killed.
    spdlog::drop("tamble");
    // flush_every reaches registered loggers only, and registering a name twice throws, hence the
    // drop just before.
    spdlog::register_logger(s.logger);
    spdlog::flush_every(std::chrono::seconds(1));
    if (!fileError.empty()) Warn("No log file: " + fileError);
}

void Log::FlushForCrash() {
    if (CrashSafeFileSink* sink = g_fileSink.load()) sink->WriteOut();
}

void Log::Shutdown() {
    g_fileSink.store(nullptr);
    auto& s = L();
    // The logger still owns the sink, so this flush writes the buffered lines although the crash
    // pointer is already cleared.
    if (s.logger) s.logger->flush();
    spdlog::drop("tamble");
    s.logger.reset();
}

void Log::Write(LogLevel level, std::string_view text) {
    {
        std::lock_guard lock(L().capturesMutex);
        // Captures take the line before any level filter, so they also see Debug lines that the
        // logger, set to info, drops.
        for (Capture* c : L().captures) c->lines_.push_back({level, std::string(text)});
    }
    auto& log = Logger();
    switch (level) {
        case LogLevel::Info:
            log.info("{}", text);
            break;
        case LogLevel::Warn:
            log.warn("{}", text);
            break;
        case LogLevel::Error:
            log.error("{}", text);
            break;
        case LogLevel::Debug:
            log.debug("{}", text);
            break;
    }
}

void Log::Info(std::string_view text) {
    Write(LogLevel::Info, text);
}
void Log::Warn(std::string_view text) {
    Write(LogLevel::Warn, text);
}
void Log::Error(std::string_view text) {
    Write(LogLevel::Error, text);
}
void Log::Debug(std::string_view text) {
    Write(LogLevel::Debug, text);
}

Log::Capture::Capture() {
    std::lock_guard lock(L().capturesMutex);
    L().captures.push_back(this);
}

Log::Capture::~Capture() {
    std::lock_guard lock(L().capturesMutex);
    auto& c = L().captures;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

void Log::Capture::Clear() {
    // Locked because Write may be appending to these lines from another thread.
    std::lock_guard lock(L().capturesMutex);
    lines_.clear();
}

bool Log::Capture::Contains(std::string_view part) const {
    for (auto& l : lines_)
        if (l.text.find(part) != std::string::npos) return true;
    return false;
}

bool Log::Capture::Contains(LogLevel level, std::string_view part) const {
    for (auto& l : lines_)
        if (l.level == level && l.text.find(part) != std::string::npos) return true;
    return false;
}

int Log::Capture::Count(LogLevel level) const {
    return static_cast<int>(
        std::count_if(lines_.begin(), lines_.end(), [&](auto& l) { return l.level == level; }));
}

// The limit counts input bytes before escaping, so the result can be longer than maxChars. A
// 500-byte text with the default limit gives its first 300 bytes, escaped, then "... (500 bytes)".
std::string LogSafe(std::string_view text, std::size_t maxChars) {
    std::string out;
    const std::size_t shown = text.size() > maxChars ? maxChars : text.size();
    out.reserve(shown + 32);
    for (std::size_t i = 0; i < shown; ++i) {
        // Unsigned, because where char is signed, bytes from 0x80 up (as in UTF-8 text) would be
        // negative and fall under the 0x20 test; here they pass through unchanged.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (shown < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

}  // namespace engine
