#pragma once

#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class Renderer;
}

namespace framework {

// Fades the renderers under its object in over `time` seconds (their alpha from 0 to 1).
class FadeIn : public engine::MonoBehaviour {
public:
    bool destoryOnEnd = false;
    float time = 0.5f;

    void OnEnable() override;
    void Visit(engine::FieldVisitor& visitor) override;

private:
    void Step();
    std::vector<engine::Ref<engine::Renderer>> renderers_;
    float elapsed_ = 0.f;
    engine::RoutineHandle loop_;
};

// Fades the renderers under its object out over `time` seconds; with `destroyOnEnd` the object
// `destroyOnEndGO` (its own when none is set) is destroyed at the end.
class FadeOut : public engine::MonoBehaviour {
public:
    bool destroyOnEnd = false;
    engine::Ref<engine::GameObject> destroyOnEndGO;
    float time = 0.5f;

    void OnEnable() override;
    void Visit(engine::FieldVisitor& visitor) override;
    float progress() const { return time > 0.f ? elapsed_ / time : 1.f; }

private:
    void Step();
    std::vector<engine::Ref<engine::Renderer>> renderers_;
    float elapsed_ = 0.f;
    bool done_ = false;
    engine::RoutineHandle loop_;
};

}  // namespace framework
