#pragma once

#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Tamble {

// The engine analytics sink: events are kept in memory (the last ones, for the developer panel and
// tests) and handed to the installed sink, a local file of the service manager.
class Analytics {
public:
    // A parameter's value: a text or a number, sent as what it is.
    using Value = std::variant<std::string, long long, double>;
    using Params = std::vector<std::pair<std::string, Value>>;
    struct Event {
        std::string name;
        Params params;
    };
    static void CustomEvent(const std::string& name, Params params);
    static const std::vector<Event>& Recent();
    static void Clear();

    // "GameStart" and "GameStart.GraphicsAndBattery" with their device parameters.
    static void GameStartEvents();
    // "SaveFileLoadError".
    static void SaveFileLoadError();
    // The local date and time, as events carry it.
    static std::string NowText();
    // A value as text (a number in its shortest form).
    static std::string Text(const Value& value);

    // Where events go besides memory (the service manager installs its analytics service). Events
    // sent before a sink exists are handed to it when it is installed.
    using Sink = std::function<void(const Event&)>;
    static void SetSink(Sink sink);
};

}  // namespace Tamble
