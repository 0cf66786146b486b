#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Debug lines stay out of the log file unless the logger is set to show them.
enum class LogLevel { Info, Warn, Error, Debug };

struct LogLine {
    LogLevel level;
    std::string text;
};

// The engine log: spdlog to the console and "tamble.log" in the persistent folder.
class Log {
public:
    // Opens the log file in `folder` (console only when empty or not writable).
    static void Init(const std::string& folder, bool console = true);
    static void Shutdown();
    // Writes the file's buffered lines at once, with async-signal-safe calls only (crash handlers).
    static void FlushForCrash();
    static void Info(std::string_view text);
    static void Warn(std::string_view text);
    static void Error(std::string_view text);
    static void Debug(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    // Collects every line written while it lives, from any thread (captures nest).
    class Capture {
    public:
        Capture();
        ~Capture();
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;
        const std::vector<LogLine>& lines() const { return lines_; }
        bool Contains(std::string_view part) const;
        bool Contains(LogLevel level, std::string_view part) const;
        int Count(LogLevel level) const;
        void Clear();

    private:
        friend class Log;
        std::vector<LogLine> lines_;
    };
};

// Outside text for one log line: control characters (a newline could forge a line of its own)
// escaped as \n, \r, \t or \xNN, and cut to `maxChars` with a note of the full size.
std::string LogSafe(std::string_view text, std::size_t maxChars = 300);

}  // namespace engine
