#pragma once

// The toasts (and, when a list is given, the achievement reports) that the records send, recorded
// into the test's own lists instead of shown for as long as this lives; the revive dialog and the
// reports without a list go on to the windows installed before.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "hero/HeroWindows.h"

namespace testsupport {

class ShownTips final : public Tamble::IHeroWindows {
public:
    using Reports = std::vector<std::pair<int32_t, int32_t>>;
    explicit ShownTips(std::vector<std::string>& tips, Reports* achievements = nullptr)
        : tips_(&tips), achievements_(achievements) {}
    // The toasts with their wait times.
    explicit ShownTips(std::vector<std::pair<std::string, float>>& timed) : timed_(&timed) {}
    ShownTips(const ShownTips&) = delete;
    ShownTips& operator=(const ShownTips&) = delete;

    void ShowTip(const std::string& text, float waitTime) override {
        if (tips_) tips_->push_back(text);
        if (timed_) timed_->emplace_back(text, waitTime);
    }
    void AchievementChange(int32_t type, int32_t value, bool override_) override {
        if (achievements_)
            achievements_->emplace_back(type, value);
        else
            real_.AchievementChange(type, value, override_);
    }
    bool ShowRebornConfirm() override { return real_.ShowRebornConfirm(); }

private:
    std::vector<std::string>* tips_ = nullptr;
    std::vector<std::pair<std::string, float>>* timed_ = nullptr;
    Reports* achievements_ = nullptr;
    Tamble::IHeroWindows& real_ = Tamble::HeroWindows::Get();
    Tamble::HeroWindows::Scoped installed_{this};
};

}  // namespace testsupport
