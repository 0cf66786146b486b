#pragma once

#include "framework/core/InterfaceSlot.h"

namespace Tamble {

// The switch to the home state that going home ends with.
class IHomeSwitch {
public:
    virtual ~IHomeSwitch() = default;
    virtual void ToHomeState() = 0;
};

// Without a state machine: nothing switches.
class NullHomeSwitch : public IHomeSwitch {
public:
    void ToHomeState() override;
};

// The state machine's switch to the home state.
class StateMachineHomeSwitch : public IHomeSwitch {
public:
    void ToHomeState() override;
};

using HomeSwitch = framework::InterfaceSlot<IHomeSwitch, NullHomeSwitch>;

}  // namespace Tamble
