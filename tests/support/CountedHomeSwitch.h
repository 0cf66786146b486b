// The switch to the home state, only counted: a fixture built in code cannot load the home scene.
#pragma once

#include "dungeon/HomeSwitch.h"

namespace testsupport {

class CountedHomeSwitch : public Tamble::NullHomeSwitch {
public:
    explicit CountedHomeSwitch(int* count) : count_(count), scoped_(this) {}
    void ToHomeState() override { ++*count_; }

private:
    int* count_;
    Tamble::HomeSwitch::Scoped scoped_;
};

}  // namespace testsupport
