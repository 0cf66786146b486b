#pragma once

#include <functional>
#include <string>

#include "framework/core/InterfaceSlot.h"

namespace Tamble {

// The dialogs that doors, portals, chests, goods, machines, pets and the boss room ask through: the
// confirmation dialog (OK and cancel captions "[KO]" and "[LECNAC]", questions localised already) and the
// story window. They live in ui/, above the callers.
class IDungeonDialogs {
public:
    virtual ~IDungeonDialogs() = default;
    virtual void Confirm(const std::string& desc, std::function<void()> onOk) = 0;
    // With a cancel action.
    virtual void Confirm(const std::string& desc, std::function<void()> onOk,
                         std::function<void()> onCancel) = 0;
    // Only the OK button.
    virtual void Alert(const std::string& desc) = 0;
    virtual void HideConfirm() = 0;
    // The question the dialog shows now, empty while it is hidden.
    virtual std::string ConfirmShowing() = 0;
    // UIStory::ShowStory(key, onEnd): an unknown key calls onEnd at once.
    virtual void ShowStory(const std::string& key, std::function<void()> onEnd) = 0;
};

// Without windows: nothing is asked (so no answer comes), and a story ends at once.
class NullDungeonDialogs : public IDungeonDialogs {
public:
    void Confirm(const std::string& desc, std::function<void()> onOk) override;
    void Confirm(const std::string& desc, std::function<void()> onOk,
                 std::function<void()> onCancel) override;
    void Alert(const std::string& desc) override;
    void HideConfirm() override;
    std::string ConfirmShowing() override;
    void ShowStory(const std::string& key, std::function<void()> onEnd) override;
};

using DungeonDialogs = framework::InterfaceSlot<IDungeonDialogs, NullDungeonDialogs>;

}  // namespace Tamble
