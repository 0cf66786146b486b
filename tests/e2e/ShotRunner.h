#pragma once

// What the screenshot runners share: the game started in its window from the built package on the
// runner's data folder, frames counted, pictures written, and the screen places of what a picture
// shows printed for the check to read.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Paths.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/window/Window.h"
#include "tests/support/GameBoot.h"
#include "ui/StartWindow.h"

namespace shotrun {

using gameboot::AtTitle;
using gameboot::Frames;
using gameboot::Idle;
using gameboot::InDungeon;

// A minute at most: in a window the clock is real time, and a runner must end whatever happens.
constexpr double kWallSeconds = 60;

// Frames until `done`, for at most `limit` frames and a minute.
template <class F>
bool RunUntil(F done, int limit) {
    return gameboot::RunUntil(done, limit, kWallSeconds) > 0;
}

struct Runner {
    engine::CommandLine cl;
    std::string shot;  // the --screenshot file

    // The shot's file with `suffix` before its extension, for the runner's further pictures.
    std::string Named(const std::string& suffix) const {
        const size_t slash = shot.rfind('/'), dot = shot.rfind('.');
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return shot + suffix;
        return shot.substr(0, dot) + suffix + shot.substr(dot);
    }
};

// Parses the command line and starts the engine with the game's modules and its first scene. The runner
// writes its pictures itself, so the engine is given none to write. 2 when --screenshot is missing, 1 when
// the engine or the first scene does not start, else 0.
inline int Start(int argc, char** argv, Runner& r,
                 const char* usage = "--data-dir DIR --screenshot FILE.png") {
    r.cl = engine::CommandLine::Parse(argc, const_cast<const char**>(argv));
    if (!r.cl.ok || r.cl.options.screenshot.empty()) {
        std::fprintf(stderr, "usage: %s %s\n", argv[0], usage);
        return 2;
    }
    r.shot = r.cl.options.screenshot;
    r.cl.options.screenshot.clear();
    r.cl.options.logToFile = false;
    if (r.cl.options.packageDir.empty())
        r.cl.options.packageDir = std::string(TAMBLE_BINARY_DIR) + "/package";
    if (!r.cl.options.dataDir.empty()) engine::Paths::SetPersistentDir(r.cl.options.dataDir);
    engine::InstallWindow();
    return gameboot::Boot(r.cl.options) ? 0 : 1;
}

inline bool BootToTitle() {
    if (RunUntil(AtTitle, 600)) return true;
    std::fprintf(stderr, "the title was not reached\n");
    return false;
}

// A new player's first run from the title; `beforeLoad` may change the floor before its first room loads.
inline bool StartFirstRun(const std::function<void()>& beforeLoad = nullptr) {
    if (gameboot::StartFirstRun(600, beforeLoad, kWallSeconds) > 0) return true;
    std::fprintf(stderr, "the first room did not load\n");
    return false;
}

// Asks for the next frame in `file`: the picture is read back inside that frame's drawing, before the
// buffers swap.
inline void RequestShot(const std::string& file) {
    auto& render = engine::RenderSystem::Instance();
    render.RequestScreenshot(file, render.framesRendered() + 1);
}
// Frames (a few at most) until the asked picture is written.
inline bool ShotWritten() {
    auto& render = engine::RenderSystem::Instance();
    for (int i = 0; i < 4 && render.screenshotState() != engine::RenderSystem::ScreenshotState::Written; ++i)
        Frames(1);
    return render.screenshotState() == engine::RenderSystem::ScreenshotState::Written;
}
inline bool Shoot(const std::string& file) {
    RequestShot(file);
    return ShotWritten();
}

// "name x0 y0 x1 y1": the object's screen rectangle in pixels, origin bottom left. Nothing for no object.
inline void PrintRect(const std::string& name, engine::GameObject* go) {
    if (!go) return;
    glm::vec2 c[4];
    engine::RectTransform::Of(go)->GetScreenCorners(c);
    std::printf("%s %.0f %.0f %.0f %.0f\n", name.c_str(), c[0].x, c[0].y, c[2].x, c[2].y);
}

// "name x y": where a world point shows through the main camera.
inline void PrintPoint(const std::string& name, const glm::vec3& world) {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    const glm::vec3 s = cam->WorldToScreenPoint(world);
    std::printf("%s %.1f %.1f\n", name.c_str(), s.x, s.y);
}

// "name x0 y0 x1 y1": a square of `half` pixels each way around where a world point shows.
inline void PrintWorldBox(const std::string& name, const glm::vec3& world, float half) {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    const glm::vec3 s = cam->WorldToScreenPoint(world);
    std::printf("%s %.1f %.1f %.1f %.1f\n", name.c_str(), s.x - half, s.y - half, s.x + half, s.y + half);
}

}  // namespace shotrun
