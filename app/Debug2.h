#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Event.h"

namespace engine {
class Object;
}

namespace Tamble {

// The game's logger: three levels with a prefix, errors also copied to the developer panel's log page,
// and one-line reports to a development log server.
class Debug2 {
public:
    static void Log(const std::string& message, const engine::Object* context = nullptr);
    static void LogWarning(const std::string& message, const engine::Object* context = nullptr);
    static void LogError(const std::string& message, const engine::Object* context = nullptr);

    // The next running number of a log-server line: the local date and time in whole seconds since 1970
    // for the first line of the process, then one more each time.
    static std::int64_t LogIdx();
    // GET <logServerUrl>/ZentrikTools/Log/log.php?log=..&app_id=Tamble&tag=..&type=1&idx=.. with a 5 s
    // time-out; the answer is ignored. Nothing is sent while no server address is set.
    static void LogServer(const std::string& msg, const std::string& tag, bool print2Console);
    // The request address LogServer sends for one line (values percent-encoded).
    static std::string LogServerUrl(const std::string& msg, const std::string& tag, std::int64_t idx);

    static inline std::int64_t logIdx = 0;
    // The development log server's base address (a setting; no default).
    static inline std::string logServerUrl;
    // Each error line, for the developer panel's log page (which adds itself only with --dev).
    static inline engine::Event<const std::string&> onErrorLine;
};

}  // namespace Tamble
