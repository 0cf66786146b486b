#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Tamble {

// The engine analytics sink. There is no outside service here: events are kept in memory (the last
// ones, for the developer panel and tests) and go nowhere else.
class Analytics {
public:
    using Params = std::vector<std::pair<std::string, std::string>>;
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
};

}  // namespace Tamble
