// Entry point of the game executable: command line, engine start, frames, clean exit.
#include <cstdio>
#include <string>

#include "app/EngineSetup.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

int main(int argc, char** argv) {
    // argc can be 0 and argv[0] null, so the usage text has a fallback name.
    const std::string program = argc > 0 && argv[0] ? argv[0] : "tamble";
    engine::CommandLine cl = engine::CommandLine::Parse(argc, argv);
    if (!cl.ok) {
        std::fprintf(stderr, "tamble: %s\n%s", cl.error.c_str(), engine::CommandLine::Usage(program).c_str());
        // Usage errors exit with 2 and print to stderr, apart from 1 for a failed start; help that
        // was asked for goes to stdout with 0.
        return 2;
    }
    if (cl.help) {
        std::fputs(engine::CommandLine::Usage(program).c_str(), stdout);
        return 0;
    }
    auto& eng = engine::Engine::Instance();
    if (!eng.Init(cl.options)) {
        std::fprintf(stderr, "tamble: the window could not be opened; try --headless\n");
        return 1;
    }
    Tamble::InstallEngineModules(cl.options);
    Tamble::CreateBootScene();
    std::int64_t ran = eng.Run(cl.options.frames);
    engine::Log::Info("Stopped after " + std::to_string(ran) + " frames");
    eng.Shutdown();
    // The log closes last, after the message above and whatever the engine's shutdown still
    // writes.
    engine::Log::Shutdown();
    return 0;
}
