#pragma once

// The dungeon's confirmation questions recorded instead of shown, into the test's own list, for as long
// as this lives; hides are counted, and everything else goes on to the dialogs installed before.
#include <functional>
#include <string>
#include <vector>

#include "dungeon/DungeonDialogs.h"

namespace testsupport {

class AskedDialogs final : public Tamble::IDungeonDialogs {
public:
    // `pendingOk` gets the last question's OK.
    AskedDialogs(std::vector<std::string>& asked, std::function<void()>& pendingOk)
        : asked_(asked), pendingOk_(pendingOk) {}
    AskedDialogs(const AskedDialogs&) = delete;
    AskedDialogs& operator=(const AskedDialogs&) = delete;

    int hidden = 0;

    void Confirm(const std::string& desc, std::function<void()> onOk) override {
        asked_.push_back(desc);
        pendingOk_ = std::move(onOk);
    }
    void Confirm(const std::string& desc, std::function<void()> onOk,
                 std::function<void()> onCancel) override {
        real_.Confirm(desc, std::move(onOk), std::move(onCancel));
    }
    void Alert(const std::string& desc) override { real_.Alert(desc); }
    void HideConfirm() override { ++hidden; }
    std::string ConfirmShowing() override { return real_.ConfirmShowing(); }
    void ShowStory(const std::string& key, std::function<void()> onEnd) override {
        real_.ShowStory(key, std::move(onEnd));
    }

private:
    std::vector<std::string>& asked_;
    std::function<void()>& pendingOk_;
    Tamble::IDungeonDialogs& real_ = Tamble::DungeonDialogs::Get();
    Tamble::DungeonDialogs::Scoped installed_{this};
};

}  // namespace testsupport
