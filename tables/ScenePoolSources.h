#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/InterfaceSlot.h"

namespace Tamble {

// What the scene pools ask of the level list and of the chapter being built, both above the tables.
class IScenePoolSources {
public:
    virtual ~IScenePoolSources() = default;
    // The level scene names that the level list gives for a bundle; empty without a list, and then no
    // normal-room rows are generated.
    virtual std::vector<std::string> LevelNames(const std::string& bundleName) = 0;
    // One inclusive draw (min, max) of the layout stream of the chapter being built; false when there
    // is none, and then the draw uses the engine's unseeded random.
    virtual bool LayoutDraw(int32_t min, int32_t max, int32_t& out) = 0;
};

// No level list and no chapter stream.
class NullScenePoolSources : public IScenePoolSources {
public:
    std::vector<std::string> LevelNames(const std::string& bundleName) override;
    bool LayoutDraw(int32_t min, int32_t max, int32_t& out) override;
};

using ScenePoolSources = framework::InterfaceSlot<IScenePoolSources, NullScenePoolSources>;

}  // namespace Tamble
