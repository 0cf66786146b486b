#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"

namespace framework {

// A list of timed effects played on a root object. Entries are written in templates as JSON objects
// {"fxTemplate" (a name of AvatarResourceBase::fxTemplateDic), "pos", "rotation", "scale", "beginTime",
// "lifeTime"} inside the string list "fxInfoList".
class FXPlayer : public engine::MonoBehaviour {
public:
    enum class FXBindType : int32_t { None = 0, HitBox = 1 };
    struct Info {
        std::string fxTemplate;
        glm::vec3 pos{0.f}, rotation{0.f}, scale{1.f};
        float beginTime = 0.f;
        float lifeTime = 0.f;
    };
    std::vector<Info> fxInfoList;
    engine::Ref<FXPlayer> linked;  // receives the same colour

    void Play(engine::GameObject* root);
    // Stores the colour (also none), tints the live effects with it when it holds one and passes it on.
    void SetFXColor(const std::optional<engine::Color>& color);
    void SetScale(float scale);
    void Stop();
    std::vector<engine::GameObject*> liveEffects() const;
    const std::optional<engine::Color>& fxColor() const { return color_; }

    void OnEnable() override;
    void Visit(engine::FieldVisitor& visitor) override;

private:
    void Step();
    void Spawn(size_t index);
    engine::Ref<engine::GameObject> root_;
    std::vector<engine::Ref<engine::GameObject>> live_;  // by entry
    std::vector<bool> started_;
    std::optional<engine::Color> color_;
    float scale_ = 1.f;
    double elapsed_ = 0.0;
    bool playing_ = false;
    engine::RoutineHandle loop_;
};

}  // namespace framework
