// The service manager in the booted game: the built package, a temporary data folder, frames counted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/services/SDKMgr.h"
#include "engine/core/DeviceInfo.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "tests/support/GameBoot.h"

namespace {

using namespace Tamble;
namespace fs = std::filesystem;

// Each test boots its own headless game from the built package. The data folder is named after the
// process id, so test processes running side by side do not write into each other's files. SetUp
// records in `booted` how far it got, and TearDown undoes just that much.
class ServicesBootTest : public ::testing::Test {
protected:
    void SetUp() override {
        package = gameboot::BuiltPackage();
        // A skip returns from SetUp at once but TearDown still runs, so `booted` stays false and
        // there is no game to tear down.
        if (!gameboot::PackageBuilt(package)) GTEST_SKIP() << "package not built";
        data = fs::temp_directory_path() / ("tamble_services_" + std::to_string(::getpid()));
        gameboot::FreshDataFolder(data, false);
        // Set before the boot is attempted, so that a boot that fails halfway is still torn down.
        booted = true;
        ASSERT_TRUE(gameboot::Boot(gameboot::HeadlessOptions(data, package)));
    }
    void TearDown() override {
        if (booted) gameboot::TearDown();
        SDKMgr::ResetServices();
        fs::remove_all(data);
    }
    static void Frames(int n) { gameboot::Frames(n); }
    // Reads the analytics file as one JSON object per line. The ordered type keeps the keys as
    // they were written, which the key order check depends on. A missing file gives an empty list,
    // and a malformed line throws.
    std::vector<nlohmann::ordered_json> Lines() {
        std::vector<nlohmann::ordered_json> out;
        std::ifstream in(data / LocalAnalytics::kFileName);
        for (std::string line; std::getline(in, line);) out.push_back(nlohmann::ordered_json::parse(line));
        return out;
    }
    fs::path package, data;
    bool booted = false;
};

TEST_F(ServicesBootTest, TheBootWritesItsStartEventsLocallyAndTheServicesAnswerLater) {
    Frames(3);
    const auto lines = Lines();
    const nlohmann::ordered_json* start = nullptr;
    // There is no break, so the last match wins. The pointer refers into `lines`, which must stay
    // alive and unchanged while it is used.
    for (const auto& l : lines)
        if (l["name"] == "GameStart") start = &l;
    ASSERT_NE(start, nullptr) << "no GameStart in the analytics file";
    std::vector<std::string> keys;
    for (auto& [k, v] : (*start)["params"].items()) keys.push_back(k);
    // The vectors are compared element by element, so order counts as well as spelling, including
    // the trailing space in the last key.
    const std::vector<std::string> expected = {"Time",          "deviceModel",    "deviceName",
                                               "deviceType",    "deviceUniqueIdentifier", "processorType",
                                               "processorCount", "operatingSystem", "systemMemorySize",
                                               "unsupportedIdentifier "};
    EXPECT_EQ(keys, expected);
    // The machine's own figures, numbers as numbers.
    const auto& p = (*start)["params"];
    // Asserted first because get<int>() throws on a string value.
    ASSERT_TRUE(p["processorCount"].is_number_integer());
    EXPECT_GT(p["processorCount"].get<int>(), 0);
    ASSERT_TRUE(p["systemMemorySize"].is_number_integer());
    EXPECT_GT(p["systemMemorySize"].get<int>(), 0);
    ASSERT_TRUE(p["processorType"].is_string());
    EXPECT_EQ(p["processorType"], engine::DeviceInfo::Read().processorType);
    const nlohmann::ordered_json* graphics = nullptr;
    for (const auto& l : lines)
        if (l["name"] == "GameStart.GraphicsAndBattery") graphics = &l;
    ASSERT_NE(graphics, nullptr);
    const auto& g = (*graphics)["params"];
    for (const char* number : {"graphicsMemorySize", "graphicsShaderLevel", "supportedRenderTargetCount"})
        EXPECT_TRUE(g[number].is_number_integer()) << number;
    EXPECT_TRUE(g["batteryLevel"].is_number_float());

    SDKMgr* mgr = SDKMgr::Instance();
    ASSERT_NE(mgr, nullptr);
    EXPECT_EQ(mgr->QNData_DeviceId().size(), 32u) << "an app-scoped id, no hardware id";
    EXPECT_FLOAT_EQ(mgr->RemoteSettings_BreakableDropConsumableRate, 0.02f);
    // Without a bridge the safe area is the whole screen and nothing is adapted.
    EXPECT_FALSE(mgr->QNSDK_NeedMatchScreen());
    // The packaged stand-in pays a rewarded video in a later frame, never inside the call.
    int paid = 0;
    // The callback holds `paid` by reference and runs in a later frame, so the counter has to
    // outlive the frames below. Comparing with exactly 1 also catches a second payment within
    // them.
    mgr->AD_ShowAd(SDKMgr::ADSceneType::AdGetGold, [&] { ++paid; }, nullptr, nullptr);
    EXPECT_EQ(paid, 0);
    Frames(2);
    EXPECT_EQ(paid, 1);
}

}  // namespace
