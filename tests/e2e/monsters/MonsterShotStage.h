#pragma once

// What the monster-room picture runners share: the window, and the camera and light of the monster
// picture (where they stand is in MonsterShotScene.h, which the checks read too).
#include <cstdio>

#include "engine/audio/AudioSystem.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Lighting.h"
#include "engine/window/Window.h"
#include "tests/e2e/monsters/MonsterShotScene.h"

namespace monster_shot {

// Parses the command line and opens the engine in a window with sound; `frames` gets --frames, or
// `defaultFrames` without it. 0 when running, else the exit code.
inline int OpenWindow(int argc, char** argv, engine::CommandLine& cl, int& frames, int defaultFrames) {
    cl = engine::CommandLine::Parse(argc, const_cast<const char**>(argv));
    if (!cl.ok) {
        std::fprintf(stderr, "%s\n%s", cl.error.c_str(), engine::CommandLine::Usage(argv[0]).c_str());
        return 2;
    }
    cl.options.logToFile = false;
    frames = cl.options.frames > 0 ? static_cast<int>(cl.options.frames) : defaultFrames;
    cl.options.frames = -1;
    engine::InstallWindow();
    if (!engine::Engine::Instance().Init(cl.options)) return 1;
    engine::AudioSystem::Instance().Install(true);
    return 0;
}

// The room's camera where the picture is taken, a sun and the ambient light; false without a camera.
inline bool SetUpStage() {
    engine::GameObject* cam = engine::GameObject::Find("Main Camera");
    if (!cam) return false;
    cam->transform()->SetPosition(kCameraAt);
    cam->transform()->SetRotation(CameraRotation());
    auto* camera = cam->GetComponent<engine::Camera>();
    camera->fieldOfView = kFieldOfView;
    camera->backgroundColor = engine::Color(0.05f, 0.05f, 0.08f, 1.f);
    auto* sun = engine::GameObject::Create("Sun");
    sun->transform()->SetRotation(glm::quat(glm::radians(glm::vec3(50.f, 20.f, 0.f))));
    sun->AddComponent<engine::Light>()->intensity = 0.9f;
    engine::RenderSettings::ambientLight = engine::Color(0.45f, 0.45f, 0.45f, 1.f);
    return true;
}

}  // namespace monster_shot
