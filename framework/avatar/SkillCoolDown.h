#pragma once

#include "engine/core/Event.h"
#include "engine/core/MonoBehaviour.h"

namespace framework {

// A skill's cool-down: once started it runs until the fixed steps since then add up to `CdTotal`.
class SkillCoolDown : public engine::MonoBehaviour {
public:
    float CdTotal = 0.f;
    engine::Event<> onCDBegin;

    void Begin();
    bool running() const { return running_; }
    float elapsed() const { return elapsed_; }
    float remaining() const { return running_ ? CdTotal - elapsed_ : 0.f; }

    void OnEnable() override;
    void Visit(engine::FieldVisitor& visitor) override;

private:
    engine::Routine Tick();
    bool running_ = false;
    float elapsed_ = 0.f;
    double beganAt_ = -1.0;
    engine::RoutineHandle tick_;
};

}  // namespace framework
