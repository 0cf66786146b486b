#include "app/Analytics.h"

#include "engine/script/PatchSlot.h"

#include <ctime>
#include <thread>

namespace Tamble {

namespace {
std::vector<Analytics::Event>& Events() {
    static std::vector<Analytics::Event> events;
    return events;
}
constexpr size_t kKept = 64;

Analytics::Sink& TheSink() {
    static Analytics::Sink sink;
    return sink;
}
// Events of the boot that came before the sink.
std::vector<Analytics::Event>& Early() {
    static std::vector<Analytics::Event> early;
    return early;
}

std::string Now() {
    std::time_t t = std::time(nullptr);
    char buf[32];
    std::tm tm{};
    localtime_r(&t, &tm);
    std::strftime(buf, sizeof(buf), "%Y/%m/%d %H:%M:%S", &tm);
    return buf;
}
}  // namespace

void Analytics::CustomEvent(const std::string& name, Params params) {
    TAMBLE_PATCH(void, "Tamble.Analytics.CustomEvent", name, params);
    auto& events = Events();
    if (events.size() >= kKept) events.erase(events.begin());
    events.push_back({name, std::move(params)});
    if (TheSink()) {
        TheSink()(events.back());
    } else if (Early().size() < kKept) {
        Early().push_back(events.back());
    }
}

void Analytics::SetSink(Sink sink) {
    TAMBLE_PATCH(void, "Tamble.Analytics.SetSink", sink);
    TheSink() = std::move(sink);
    if (!TheSink()) return;
    std::vector<Event> early;
    early.swap(Early());
    for (const Event& e : early) TheSink()(e);
}

std::string Analytics::NowText() {
    TAMBLE_PATCH(std::string, "Tamble.Analytics.NowText");
    return Now();
}

const std::vector<Analytics::Event>& Analytics::Recent() {
    TAMBLE_PATCH(const std::vector<Analytics::Event>&, "Tamble.Analytics.Recent");
    return Events();
}

void Analytics::Clear() {
    TAMBLE_PATCH(void, "Tamble.Analytics.Clear");
    Events().clear();
    Early().clear();
}

void Analytics::GameStartEvents() {
    TAMBLE_PATCH(void, "Tamble.Analytics.GameStartEvents");
    const std::string cores = std::to_string(std::thread::hardware_concurrency());
    CustomEvent("GameStart", {{"Time", Now()},
                              {"deviceModel", "PC"},
                              {"deviceName", "desktop"},
                              {"deviceType", "Desktop"},
                              {"deviceUniqueIdentifier", "n/a"},
                              {"processorType", "n/a"},
                              {"processorCount", cores},
                              {"operatingSystem", "Linux"},
                              {"systemMemorySize", "0"},
                              {"unsupportedIdentifier ", "n/a"}});
    CustomEvent("GameStart.GraphicsAndBattery", {{"graphicsDeviceName", "n/a"},
                                                 {"graphicsDeviceVendor", "n/a"},
                                                 {"graphicsDeviceVersion", "n/a"},
                                                 {"graphicsMemorySize", "0"},
                                                 {"graphicsShaderLevel", "0"},
                                                 {"supportedRenderTargetCount", "1"},
                                                 {"batteryLevel", "-1"},
                                                 {"batteryStatus", "Unknown"}});
}

void Analytics::SaveFileLoadError() {
    TAMBLE_PATCH(void, "Tamble.Analytics.SaveFileLoadError");
    CustomEvent("SaveFileLoadError", {{"Time", Now()},
                                      {"deviceModel", "PC"},
                                      {"deviceName", "desktop"},
                                      {"deviceType", "Desktop"},
                                      {"deviceUniqueIdentifier", "n/a"},
                                      {"batteryLevel", "-1"},
                                      {"batteryStatus", "Unknown"},
                                      {"operatingSystem", "Linux"},
                                      {"systemMemorySize", "0"}});
}

}  // namespace Tamble
