#pragma once

#include <string>

namespace engine {

// What the machine says of itself, read from the system's own files ("/proc", "/sys"). Anything that
// cannot be read keeps the value written beside it.
struct DeviceInfo {
    std::string processorType = "n/a";  // the first processor's model name
    int processorCount = 0;             // logical processors
    int systemMemoryMB = 0;
    float batteryLevel = -1.f;              // 0..1, -1 without a battery
    std::string batteryStatus = "Unknown";  // Charging, Discharging, Full, NotCharging or Unknown

    // `root` stands before every system path (empty: the real files).
    static DeviceInfo Read(const std::string& root = "");
};

// What the graphics driver says of itself; the defaults without a graphics context.
struct GraphicsInfo {
    std::string deviceName = "n/a";
    std::string deviceVendor = "n/a";
    std::string deviceVersion = "n/a";
    int memoryMB = 0;
    int shaderLevel = 0;  // the shading language version without its dot, 4.50 as 45, capped at 50
    int renderTargetCount = 1;
};

}  // namespace engine
