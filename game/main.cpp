// Entry point of the game executable: command line, engine start, frames, clean exit.
// Exit codes: 0 a run that did what was asked, 1 a run that failed (window, persistent folder,
// start-up, screenshot), 2 a command-line error.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/DevOptions.h"
#include "app/EngineSetup.h"
#include "app/GameApp.h"
#include "app/save/SaveFile.h"
#include "app/services/Services.h"
#include "dungeon/ChapterDump.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/render/RenderSystem.h"
#include "engine/window/Window.h"
#include "game/GameSetup.h"

// The developer window preview lives in the interface layer above this one; the entry point links it.
namespace Tamble {
void StartUiPreview(const std::string& windowName);
bool UiPreviewFailed();
}  // namespace Tamble

namespace {

volatile std::sig_atomic_t gStopSignal = 0;

void OnStopSignal(int sig) {
    gStopSignal = sig;
}

// SIGINT and SIGTERM end the run after the current frame with the normal shutdown; a second one
// kills at once (the handler resets itself), in case that shutdown hangs.
void InstallStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

const char* SignalName(int sig) {
    return sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "a signal";
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 0 && argv[0] ? argv[0] : "tamble";
    std::vector<const char*> args(argv, argv + argc);
    Tamble::DevOptions& dev = Tamble::DevOptions::Current();
    std::string devError;
    if (!dev.Extract(args, devError)) {
        std::fprintf(stderr, "tamble: %s\n%s", devError.c_str(), engine::CommandLine::Usage(program).c_str());
        return 2;
    }
    engine::CommandLine cl = engine::CommandLine::Parse(static_cast<int>(args.size()), args.data());
    if (cl.ok && dev.dumpChapter && !cl.options.dev) {
        cl.ok = false;
        cl.error = "--dump-chapter is a developer switch; it needs --dev";
    }
    // A chapter dump needs no window: it ends as soon as the tables are loaded.
    if (dev.dumpChapter) cl.options.headless = true;
    if (!cl.ok) {
        std::fprintf(stderr, "tamble: %s\n%s", cl.error.c_str(), engine::CommandLine::Usage(program).c_str());
        return 2;
    }
    if (cl.help) {
        std::fputs(engine::CommandLine::Usage(program).c_str(), stdout);
        return 0;
    }
    // Without a usable persistent folder nothing could be saved: stop before the game runs.
    if (!cl.options.dataDir.empty()) engine::Paths::SetPersistentDir(cl.options.dataDir);
    std::string folderError;
    if (!engine::Paths::PreparePersistentDir(folderError)) {
        std::fprintf(stderr, "tamble: the persistent folder %s cannot be used: %s\n",
                     engine::Paths::PersistentDir().c_str(), folderError.c_str());
        return 1;
    }
    // Only the game itself takes the crash signals; tests that link the library keep theirs.
    Tamble::LocalCrashReport::handlerAllowed = true;
    // An open-ended headless run (no display) keeps the frame rate of play instead of spinning.
    cl.options.paceHeadless = cl.options.headless && cl.options.frames < 0;

    engine::InstallWindow();
    auto& eng = engine::Engine::Instance();
    if (!eng.Init(cl.options)) {
        std::fprintf(stderr, "tamble: the window could not be opened; try --headless\n");
        engine::Log::Shutdown();
        return 1;
    }
    InstallStopSignals();
    const bool openEndedHeadless = cl.options.paceHeadless;
    eng.AddHook(engine::FramePhase::Input, "app.stop", [&eng, openEndedHeadless] {
        // Headless, nobody can read the start-up error, so the run ends there.
        if (gStopSignal != 0 || (openEndedHeadless && Tamble::GameApp::StartupStopped())) eng.Quit();
    });
    int dumpCode = 0;
    if (dev.dumpChapter) {
        eng.AddHook(engine::FramePhase::Input, "app.dumpChapter", [&eng, &dev, &dumpCode] {
            if (!Tamble::DumpTablesReady()) return;
            if (!Tamble::DumpChapterToFile(dev.dumpSeed, dev.dumpChapterIndex, dev.dumpFile)) dumpCode = 1;
            eng.Quit();
        });
    }
    Tamble::InstallGame(cl.options);
    if (!cl.uiPreview.empty()) {
        Tamble::StartUiPreview(cl.uiPreview);
    } else if (!Tamble::CreateBootScene()) {
        eng.Shutdown();
        engine::Log::Shutdown();
        return 1;
    }
    const std::int64_t ran = eng.Run(cl.options.frames);

    int code = 0;
    if (Tamble::GameApp::StartupStopped()) code = 1;  // its error line is already in the log
    if (!cl.uiPreview.empty() && Tamble::UiPreviewFailed()) code = 1;
    if (dumpCode != 0) code = dumpCode;
    using Shot = engine::RenderSystem::ScreenshotState;
    switch (engine::RenderSystem::Instance().screenshotState()) {
        case Shot::Failed:
            code = 1;  // the renderer logged why
            break;
        case Shot::Pending:
            engine::Log::Error("Screenshot not written to " + cl.options.screenshot +
                               ": the run ended before its frame");
            code = 1;
            break;
        case Shot::None:
        case Shot::Written:
            break;
    }
    std::string stopped = "Stopped after " + std::to_string(ran) + " frames";
    if (gStopSignal != 0) stopped += std::string(" on ") + SignalName(gStopSignal);
    engine::Log::Info(stopped);
    // The last saves reach the disk, and their failures the log, before the log closes.
    Tamble::save::FinishSaveWrites();
    eng.Shutdown();
    engine::Log::Shutdown();
    return code;
}
