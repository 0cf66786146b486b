#include "engine/core/Engine.h"
#include "engine/render/RenderSystem.h"

namespace Tamble {

void InstallRenderer(const engine::EngineOptions& options) {
    auto& render = engine::RenderSystem::Instance();
    render.Install();
    render.SetScreenSize(engine::Engine::Instance().drawableSize());
    // The screenshot is of the last frame of the run (the first when the run is open-ended).
    if (!options.screenshot.empty())
        render.RequestScreenshot(options.screenshot,
                                 options.frames > 0 ? static_cast<int>(options.frames) : 1);
}

}  // namespace Tamble
