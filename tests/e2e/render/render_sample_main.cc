// Opens the game window, shows a render sample scene and exits after --frames N, writing
// --screenshot FILE of the last frame. Stands in for the game executable until it boots scenes.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"
#include "engine/window/Window.h"
#include "tests/e2e/render/SampleScene.h"

int main(int argc, char** argv) {
    // --scene FILE is ours; everything else goes to the engine's command line.
    std::string scene = std::string(TAMBLE_SOURCE_DIR) + "/content/scenes/sample_render.json";
    std::vector<const char*> rest = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--scene" && i + 1 < argc) {
            scene = argv[++i];
        } else {
            rest.push_back(argv[i]);
        }
    }
    engine::CommandLine cl = engine::CommandLine::Parse(static_cast<int>(rest.size()), rest.data());
    if (!cl.ok) {
        std::fprintf(stderr, "%s\n%s", cl.error.c_str(), engine::CommandLine::Usage(argv[0]).c_str());
        return 2;
    }
    cl.options.logToFile = false;
    if (cl.options.frames < 0) cl.options.frames = 10;
    auto& eng = engine::Engine::Instance();
    engine::InstallWindow();
    if (!eng.Init(cl.options)) return 1;
    engine::RenderSystem::Instance().Install();
    engine::AudioSystem::Instance().Install(eng.headless());
    std::string error;
    if (!sample::LoadRenderScene(scene, &error)) {
        engine::Log::Error(error);
        eng.Shutdown();
        return 1;
    }
    eng.Run();
    engine::RenderSystem::Instance().Uninstall();
    engine::AudioSystem::Instance().Uninstall();
    eng.Shutdown();
    return 0;
}
