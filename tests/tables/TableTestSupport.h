#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tables/TblPlatform.h"

namespace tabletest {

// Asset bytes of a table: three leading bytes, then the array message.
template <class Msg>
std::string AssetBytes(const Msg& array) {
    return std::string("\xEF\xBB\xBF", 3) + array.SerializeAsString();
}

// Replaces the platform services for one test: log lines are recorded, asset
// requests wait until the test delivers them, and the loading task is stepped by
// the test, one call per frame.
class FakePlatform {
public:
    struct Request {
        std::string bundle;
        std::string asset;
        std::function<void(const std::string*)> done;
    };

    FakePlatform() : saved_(Tamble::TblPlatform::Get()) {
        auto& p = Tamble::TblPlatform::Get();
        p.logError = [this](const std::string& line) { errors.push_back(line); };
        p.logWarning = [this](const std::string& line) { warnings.push_back(line); };
        p.loadBytesAsset = [this](const std::string& bundle, const std::string& asset,
                                  std::function<void(const std::string*)> done) {
            auto it = immediate.find(asset);
            if (it != immediate.end()) {
                done(&it->second);
                return;
            }
            pending.push_back({bundle, asset, std::move(done)});
        };
        p.startTask = [this](std::function<bool()> step) {
            task = std::move(step);
            running = task();  // a task runs its first step when it starts
        };
        p.randomRange = [this](int lo, int hi) {
            if (!draws.empty()) {
                int v = draws.front();
                draws.pop_front();
                return v;
            }
            return hi > lo ? lo : lo;
        };
        p.loadPackagedText = [this](const std::string& path) -> std::optional<std::string> {
            auto it = packaged.find(path);
            if (it == packaged.end()) return std::nullopt;
            return it->second;
        };
    }
    ~FakePlatform() { Tamble::TblPlatform::Get() = saved_; }

    // Resumes the task at the end of a frame.
    void EndOfFrame() {
        if (running) running = task();
    }
    // Answers the oldest pending request with bytes, or with no asset.
    void DeliverNext(const std::string* bytes) {
        ASSERT_FALSE(pending.empty());
        Request r = std::move(pending.front());
        pending.pop_front();
        r.done(bytes);
    }
    bool HasErrorContaining(const std::string& part) const {
        for (const auto& e : errors)
            if (e.find(part) != std::string::npos) return true;
        return false;
    }

    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    std::deque<Request> pending;
    std::map<std::string, std::string> immediate;  // assets answered inside the request
    std::map<std::string, std::string> packaged;
    std::deque<int> draws;
    std::function<bool()> task;
    bool running = false;

private:
    Tamble::TblPlatform saved_;
};

}  // namespace tabletest
