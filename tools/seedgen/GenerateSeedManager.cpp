/*
 * Gathers log text in one static buffer and appends it to a file on request. The two log methods
 * only extend the buffer; startLog starts a coroutine that waits, writes the whole buffer and
 * empties it, so text logged during the wait still lands in the same line.
 */
#include "tools/seedgen/GenerateSeedManager.h"

#include <fstream>
#include <system_error>

#include "framework/core/Util.h"

namespace framework {

std::string GenerateSeedManager::sLog;

void GenerateSeedManager::log(int ret) {
    sLog += std::to_string(ret) + "|";
}

void GenerateSeedManager::Log(const std::string& s) {
    sLog += s + " ";
}

void GenerateSeedManager::Start() {
    file = std::filesystem::path(path);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        // Append mode creates the file but wouldn't cut one that appeared since the check.
        std::ofstream create(file, std::ios::out | std::ios::app);
        if (!create) framework::Util::Log("GenerateSeedManager: cannot create " + file.string());
    }
}

void GenerateSeedManager::startLog() {
    StartCoroutine(WriteLog());
}

engine::Routine GenerateSeedManager::WriteLog() {
    co_await engine::WaitForSeconds{2.f};
    {
        std::ofstream out(std::filesystem::path(path), std::ios::out | std::ios::app);
        if (out) {
            out << sLog << '\n';
            out.flush();
        } else {
            framework::Util::Log("GenerateSeedManager: cannot append to " + path);
        }
    }
    sLog.clear();
    sOut.clear();
}

}  // namespace framework
