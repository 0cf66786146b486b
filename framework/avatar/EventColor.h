#pragma once

#include "engine/core/Color.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"

namespace framework {

class PlayerStateManager;

// A timed tint of a creature: after `delayTime` seconds its model shows `color` at `power` for
// `lastTime` seconds, then the component removes itself. Entries on a skill object (without `psm`)
// only describe the tint; the creature copies them when the skill begins.
class EventColor : public engine::MonoBehaviour {
public:
    float delayTime = 0.f;
    float lastTime = 0.f;
    float power = 1.f;
    engine::Color color = engine::Color::white();
    engine::Ref<PlayerStateManager> psm;

    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;
    void Visit(engine::FieldVisitor& visitor) override;
    engine::Color shownColor() const;

private:
    void Step();
    void Clear();
    double timer_ = 0.0;
    bool shown_ = false;
    engine::RoutineHandle loop_;
};

}  // namespace framework
