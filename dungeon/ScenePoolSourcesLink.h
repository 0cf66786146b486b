#pragma once

#include "tables/ScenePoolSources.h"

namespace Tamble {

// The scene pools' level list (`LevelDataMgr`) and layout draw (the stream of `ChapterRandom::current`).
class ScenePoolSourcesLink : public IScenePoolSources {
public:
    std::vector<std::string> LevelNames(const std::string& bundleName) override;
    bool LayoutDraw(int32_t min, int32_t max, int32_t& out) override;
};

}  // namespace Tamble
