#pragma once

#include "dungeon/DungeonDialogs.h"

namespace Tamble {

// The dungeon's questions through the confirmation dialog and the story window. The game's start-up
// installs it.
class DungeonDialogsLink final : public IDungeonDialogs {
public:
    void Confirm(const std::string& desc, std::function<void()> onOk) override;
    void Confirm(const std::string& desc, std::function<void()> onOk,
                 std::function<void()> onCancel) override;
    void Alert(const std::string& desc) override;
    void HideConfirm() override;
    std::string ConfirmShowing() override;
    void ShowStory(const std::string& key, std::function<void()> onEnd) override;
};

}  // namespace Tamble
