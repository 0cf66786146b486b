/*
 * Records named events with typed parameters, keeps the latest in memory and passes each to a sink
 * if one is installed. Events sent before that also go to a second list, which SetSink replays in
 * order and empties. The two ready-made reports, for game start and for a failed save load, read
 * the device data and go through CustomEvent like other events. The lists and the sink are
 * process-wide statics without a lock.
 */
#include "app/Analytics.h"

#include <ctime>
#include <sstream>

#include "engine/core/DeviceInfo.h"
#include "engine/script/PatchSlot.h"
#include "engine/window/Window.h"

namespace Tamble {

namespace {
// A function-local static is built on first use, so events can be recorded during the start-up of
// other static objects.
std::vector<Analytics::Event>& Events() {
    static std::vector<Analytics::Event> events;
    return events;
}
// Limits both lists, but differently: the recent list drops its oldest event to make room, while
// the early list refuses new ones and so keeps the first 64 of the boot.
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
    // localtime_r fills the caller's own struct, where localtime would share one static buffer
    // between threads.
    localtime_r(&t, &tm);
    std::strftime(buf, sizeof(buf), "%Y/%m/%d %H:%M:%S", &tm);
    return buf;
}
}  // namespace

void Analytics::CustomEvent(const std::string& name, Params params) {
    TAMBLE_PATCH(void, "Tamble.Analytics.CustomEvent", name, params);
    auto& events = Events();
    // Makes room before adding, so the list never exceeds 64: the 65th event pushes out the first.
    if (events.size() >= kKept) events.erase(events.begin());
    // The parameters are moved into the stored event, so the code below must read them from
    // events.back().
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
    // Installing an empty sink leaves the early events waiting, and later events queue up again
    // until a real sink arrives.
    if (!TheSink()) return;
    std::vector<Event> early;
    // The waiting events are taken out before the replay, so a sink installed later does not get
    // them a second time.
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
    const engine::DeviceInfo device = engine::DeviceInfo::Read();
    const engine::GraphicsInfo graphics = engine::ReadGraphicsInfo();
    CustomEvent("GameStart", {{"Time", Now()},
                              {"deviceModel", "PC"},
                              {"deviceName", "desktop"},
                              {"deviceType", "Desktop"},
                              {"deviceUniqueIdentifier", "n/a"},
                              {"processorType", device.processorType},
                              {"processorCount", static_cast<long long>(device.processorCount)},
                              {"operatingSystem", "Linux"},
                              {"systemMemorySize", static_cast<long long>(device.systemMemoryMB)},
                              {"unsupportedIdentifier ", "n/a"}});
    CustomEvent("GameStart.GraphicsAndBattery",
                {{"graphicsDeviceName", graphics.deviceName},
                 {"graphicsDeviceVendor", graphics.deviceVendor},
                 {"graphicsDeviceVersion", graphics.deviceVersion},
                 {"graphicsMemorySize", static_cast<long long>(graphics.memoryMB)},
                 {"graphicsShaderLevel", static_cast<long long>(graphics.shaderLevel)},
                 {"supportedRenderTargetCount", static_cast<long long>(graphics.renderTargetCount)},
                 {"batteryLevel", static_cast<double>(device.batteryLevel)},
                 {"batteryStatus", device.batteryStatus}});
}

std::string Analytics::Text(const Value& value) {
    TAMBLE_PATCH(std::string, "Tamble.Analytics.Text", value);
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* n = std::get_if<long long>(&value)) return std::to_string(*n);
    // Only a double is left here. The stream's default format keeps six significant digits and
    // drops trailing zeros, so 0.50 gives "0.5" and 2.0 gives "2".
    std::ostringstream out;
    out << std::get<double>(value);
    return out.str();
}

void Analytics::SaveFileLoadError() {
    TAMBLE_PATCH(void, "Tamble.Analytics.SaveFileLoadError");
    const engine::DeviceInfo device = engine::DeviceInfo::Read();
    CustomEvent("SaveFileLoadError", {{"Time", Now()},
                                      {"deviceModel", "PC"},
                                      {"deviceName", "desktop"},
                                      {"deviceType", "Desktop"},
                                      {"deviceUniqueIdentifier", "n/a"},
                                      {"batteryLevel", static_cast<double>(device.batteryLevel)},
                                      {"batteryStatus", device.batteryStatus},
                                      {"operatingSystem", "Linux"},
                                      {"systemMemorySize", static_cast<long long>(device.systemMemoryMB)}});
}

}  // namespace Tamble
