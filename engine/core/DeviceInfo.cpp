/*
 * Fills a DeviceInfo from small text files under /proc and /sys, below an optional root folder.
 * Files of "key: value" lines and files holding one value are read by separate helpers, and both
 * give an empty string for a file that cannot be opened, which leaves the default in place. The
 * processor count comes from the standard library, so the root does not affect it.
 */
#include "engine/core/DeviceInfo.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace engine {

namespace {

// The system's files are small; a line longer than this is not one of them.
constexpr std::size_t kMaxLine = 4096;

std::string Trim(std::string s) {
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    // base() points just past the last character that is not a space. For a blank string the erase
    // above has already removed everything, and nothing is left to do here.
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

// The value after "key:" on the first line that starts with key, or empty.
std::string Field(const std::string& path, const std::string& key) {
    std::ifstream in(path);
    std::string line;
    for (int lines = 0; lines < 10000 && std::getline(in, line); ++lines) {
        if (line.size() > kMaxLine || line.rfind(key, 0) != 0) continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        // Only blanks may stand between the key and the colon, so "MemTotal" does not match a line
        // starting "MemTotalExtra:".
        if (Trim(line.substr(key.size(), colon - key.size())).empty()) return Trim(line.substr(colon + 1));
    }
    return {};
}

std::string FirstLine(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line.size() > kMaxLine ? std::string() : Trim(line);
}

}  // namespace

DeviceInfo DeviceInfo::Read(const std::string& root) {
    DeviceInfo info;
    info.processorCount = static_cast<int>(std::thread::hardware_concurrency());
    if (std::string model = Field(root + "/proc/cpuinfo", "model name"); !model.empty())
        info.processorType = model;
    // "MemTotal:       16318412 kB"
    std::istringstream mem(Field(root + "/proc/meminfo", "MemTotal"));
    long long kb = 0;
    // Reading the number stops at the blank before the unit. The division rounds down: 16318412 kB
    // gives 15935 MB.
    if (mem >> kb && kb > 0) info.systemMemoryMB = static_cast<int>(kb / 1024);

    std::error_code ec;
    const std::filesystem::path supplies = root + "/sys/class/power_supply";
    // With the error code, a missing folder gives an end iterator instead of an exception, and the
    // battery fields keep their defaults.
    for (const auto& entry : std::filesystem::directory_iterator(supplies, ec)) {
        if (FirstLine(entry.path() / "type") != "Battery") continue;
        std::istringstream capacity(FirstLine(entry.path() / "capacity"));
        int percent = -1;
        // A battery without a readable charge is passed over; the first one that has a charge ends
        // the loop.
        if (!(capacity >> percent) || percent < 0) continue;
        info.batteryLevel = static_cast<float>(std::min(percent, 100)) / 100.f;
        const std::string status = FirstLine(entry.path() / "status");
        if (status == "Charging" || status == "Discharging" || status == "Full")
            info.batteryStatus = status;
        else if (status == "Not charging")
            info.batteryStatus = "NotCharging";
        break;
    }
    return info;
}

}  // namespace engine
