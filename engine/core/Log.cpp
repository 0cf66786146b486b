#include "engine/core/Log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>

namespace engine {

namespace {
struct LogState {
    std::shared_ptr<spdlog::logger> logger;
    std::vector<Log::Capture*> captures;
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
    if (console) sinks.push_back(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    std::string fileError;
    if (!folder.empty()) {
        try {
            std::filesystem::create_directories(folder);
            std::string path = (std::filesystem::path(folder) / "tamble.log").string();
            sinks.push_back(std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, true));
        } catch (const std::exception& e) {
            fileError = e.what();
        }
    }
    s.logger = std::make_shared<spdlog::logger>("tamble", sinks.begin(), sinks.end());
    s.logger->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
    s.logger->set_level(spdlog::level::info);
    s.logger->flush_on(spdlog::level::warn);
    // Info lines reach the file within a second even when the process is killed.
    spdlog::drop("tamble");
    spdlog::register_logger(s.logger);
    spdlog::flush_every(std::chrono::seconds(1));
    if (!fileError.empty()) Warn("No log file: " + fileError);
}

void Log::Shutdown() {
    auto& s = L();
    if (s.logger) s.logger->flush();
    spdlog::drop("tamble");
    s.logger.reset();
}

void Log::Write(LogLevel level, std::string_view text) {
    for (Capture* c : L().captures) c->lines_.push_back({level, std::string(text)});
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
    L().captures.push_back(this);
}

Log::Capture::~Capture() {
    auto& c = L().captures;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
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

}  // namespace engine
