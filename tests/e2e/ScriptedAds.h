#pragma once

// An advertisement service whose next show ends as the test says, in the next frame, and that counts
// what the game reports to it.
#include <string>
#include <utility>

#include "app/services/Services.h"

namespace e2e {

struct ScriptedAds : Tamble::IAdsService {
    enum class End { Reward, Interrupted, Failed };
    End end = End::Reward;
    bool available = true;
    int shows = 0, shown = 0, rejected = 0;
    Answer showFailed, rewardSuccess, rewardFailed;
    void Init(const std::string&) override {}
    void SetAnswers(Answer f, Answer s, Answer r) override {
        showFailed = std::move(f);
        rewardSuccess = std::move(s);
        rewardFailed = std::move(r);
    }
    void Preload() override {}
    bool CouldShow(const std::string&) override { return available; }
    void Show(const std::string&) override {
        ++shows;
        const Answer& answer = end == End::Reward        ? rewardSuccess
                               : end == End::Interrupted ? rewardFailed
                                                         : showFailed;
        if (answer) Tamble::ServiceQueue::Post(answer);
    }
    void ReportShown(const std::string&) override { ++shown; }
    void ReportRejected(const std::string&) override { ++rejected; }
};

}  // namespace e2e
