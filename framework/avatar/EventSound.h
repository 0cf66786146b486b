#pragma once

#include <string>
#include <vector>

#include "engine/core/MonoBehaviour.h"

namespace framework {

// The sound timeline of a skill object. Entries are written in templates as JSON objects
// {"soundName", "delayTime", "random"} inside the string list "soundInfoList".
class EventSound : public engine::MonoBehaviour {
public:
    struct Info {
        std::string soundName;
        float delayTime = 0.f;
        bool random = false;
    };
    std::vector<Info> soundInfoList;
    std::vector<std::string> hurtSoundList;
    float beginTime = 0.f;

    // Starts the timeline again from now (the skill calls it when it begins).
    void Begin();
    void Pause();
    void Restore();
    bool paused() const { return paused_; }
    // Names played so far in this run of the timeline, in order.
    const std::vector<std::string>& played() const { return played_; }

    void OnEnable() override;
    void Start() override { Begin(); }
    void Visit(engine::FieldVisitor& visitor) override;

private:
    void Step();
    void ChooseEntries();
    std::vector<bool> done_;
    std::vector<std::string> played_;
    bool paused_ = false;
    float pausedAt_ = 0.f;
    engine::RoutineHandle loop_;
};

}  // namespace framework
