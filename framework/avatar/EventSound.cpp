/*
 * Starts each sound of a list once its delay has passed since beginTime on the game clock.
 * OnEnable starts a frame loop that calls Step, which hands due names to AvatarResourceBase, logs
 * them in played_ and marks them in done_. Begin restarts the run with fresh marks and a new
 * random draw.
 */
#include "framework/avatar/EventSound.h"

#include <nlohmann/json.hpp>

#include "engine/core/BoundedJson.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "framework/avatar/AvatarResourceBase.h"
#include "framework/core/PublicComponentExt.h"

namespace framework {

void EventSound::Visit(engine::FieldVisitor& v) {
    std::vector<std::string> entries;
    // Written out first: a reading visitor without the field leaves the list as it is.
    for (auto& i : soundInfoList)
        entries.push_back(
            nlohmann::json{{"soundName", i.soundName}, {"delayTime", i.delayTime}, {"random", i.random}}
                .dump());
    v.Visit("soundInfoList", entries);
    if (v.reading()) {
        soundInfoList.clear();
        for (auto& e : entries) {
            auto j = engine::ParseJsonBounded(e);
            if (!j.is_object()) {
                engine::Log::Warn("EventSound: unreadable entry " + engine::LogSafe(e));
                continue;
            }
            soundInfoList.push_back(
                {j.value("soundName", ""), j.value("delayTime", 0.f), j.value("random", false)});
        }
    }
    v.Visit("hurtSoundList", hurtSoundList);
}

void EventSound::OnEnable() {
    ComponentLoop::StartFrameLoop(
        this, [this] { Step(); }, loop_);
}

void EventSound::Begin() {
    beginTime = engine::Time::time();
    ChooseEntries();
    played_.clear();
    paused_ = false;
}

void EventSound::ChooseEntries() {
    done_.assign(soundInfoList.size(), false);
    // The entries marked random are alternatives: one of them plays in each run of the timeline.
    std::vector<size_t> alternatives;
    for (size_t i = 0; i < soundInfoList.size(); ++i)
        if (soundInfoList[i].random) alternatives.push_back(i);
    if (alternatives.empty()) return;
    const size_t pick = alternatives[engine::Random::Range(0, static_cast<int>(alternatives.size()))];
    for (size_t i : alternatives) done_[i] = i != pick;
}

void EventSound::Pause() {
    // A second Pause must not move pausedAt_, or Restore would shift beginTime by too little.
    if (paused_) return;
    paused_ = true;
    pausedAt_ = engine::Time::time();
}

void EventSound::Restore() {
    if (!paused_) return;
    paused_ = false;
    // Paused from 12 to 15 with beginTime 10, the start moves to 13, so a sound with delay 4 plays
    // at 17 instead of 14.
    beginTime += engine::Time::time() - pausedAt_;  // the timeline does not advance while paused
}

void EventSound::Step() {
    if (paused_) return;
    // The list can change length after Begin, for example through a reading Visit; the marks are
    // rebuilt so that indexing done_ stays in range.
    if (done_.size() != soundInfoList.size()) ChooseEntries();
    const float now = engine::Time::time();
    for (size_t i = 0; i < soundInfoList.size(); ++i) {
        if (done_[i] || now + 1e-6f < beginTime + soundInfoList[i].delayTime) continue;
        done_[i] = true;
        played_.push_back(soundInfoList[i].soundName);
        AvatarResourceBase::SoundEffectBegin(soundInfoList[i].soundName);
    }
}

}  // namespace framework
