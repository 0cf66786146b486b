#pragma once

#include <cstdint>

#include "app/state/GameState.h"

namespace Tamble {

// Between two chapters: the chapter change screen, or the run-passed window after the last chapter.
class ChangeChapterState : public GameState<ChangeChapterState> {
public:
    // The exit portal used: 0 the main one.
    int32_t enterGateId = 0;
    void OnExit() override;

protected:
    void OnAllLoadEnd() override;
};

}  // namespace Tamble
