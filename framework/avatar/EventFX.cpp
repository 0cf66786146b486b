/*
 * Runs a list of timed effects against two clocks, seconds and fixed steps. Begin resets both,
 * draws among the random entries and makes the first Step; each later Step spawns what has come
 * due and then moves the clocks on. Spawn triggers the entry's shake and hit pause, instantiates
 * its template under a parent or at a world position and keeps a reference in live_, which Pause,
 * Restore and DestroyAllFX walk. done_ is sized in Begin and indexed by entry, so fxInfoList must
 * not grow while the timeline runs.
 */
#include "framework/avatar/EventFX.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/BoundedJson.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/AvatarResourceBase.h"
#include "framework/avatar/CombatHooks.h"
#include "framework/avatar/EffectTimers.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillInfo.h"
#include "framework/core/Util.h"

namespace framework {

namespace {
// Falls back to def unless the key holds an array of exactly three elements. An element that is
// not a number makes get throw, which Visit catches, dropping the whole entry.
glm::vec3 Vec(const nlohmann::json& j, const char* key, glm::vec3 def) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_array() || it->size() != 3) return def;
    return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
}
nlohmann::json Arr(glm::vec3 v) {
    return nlohmann::json::array({v.x, v.y, v.z});
}
}  // namespace

void EventFX::Visit(engine::FieldVisitor& v) {
    std::vector<std::string> entries;
    // Written out first: a reading visitor without the field leaves the list as it is.
    for (auto& i : fxInfoList)
        entries.push_back(nlohmann::json{{"fxName", i.fxName},
                                         {"boneName", i.boneName},
                                         {"hitBoxName", i.hitBoxName},
                                         {"pos", Arr(i.pos)},
                                         {"rotation", Arr(i.rotation)},
                                         {"scale", Arr(i.scale)},
                                         {"bindType", static_cast<int>(i.bindType)},
                                         {"delayTime", i.delayTime},
                                         {"delayFrameCount", i.delayFrameCount},
                                         {"lifeTime", i.lifeTime},
                                         {"lifeFrameCount", i.lifeFrameCount},
                                         {"random", i.random},
                                         {"cameraShakeType", static_cast<int>(i.cameraShakeType)},
                                         {"hitPause", i.hitPause},
                                         {"instantiateOffset", Arr(i.instantiateOffset)}}
                              .dump());
    v.Visit("fxInfoList", entries);
    if (v.reading()) {
        fxInfoList.clear();
        for (auto& e : entries) {
            auto j = engine::ParseJsonBounded(e);
            if (!j.is_object()) {
                engine::Log::Warn("EventFX: unreadable entry " + engine::LogSafe(e));
                continue;
            }
            // value() uses its default only for a missing key and throws when the key holds the
            // wrong type. The entry is appended as the last statement, so a failure never leaves a
            // half-read one in the list.
            try {
                Info i;
                i.fxName = j.value("fxName", "");
                i.boneName = j.value("boneName", "");
                i.hitBoxName = j.value("hitBoxName", "");
                i.pos = Vec(j, "pos", i.pos);
                i.rotation = Vec(j, "rotation", i.rotation);
                i.scale = Vec(j, "scale", i.scale);
                // Clamped so that the cast yields a declared enumerator: 9 becomes 5 (HitBox) and
                // -1 becomes 0 (None).
                i.bindType = static_cast<FXBindType>(std::clamp(j.value("bindType", 0), 0, 5));
                i.delayTime = j.value("delayTime", 0.f);
                i.delayFrameCount = j.value("delayFrameCount", 0u);
                i.lifeTime = j.value("lifeTime", 0.f);
                i.lifeFrameCount = j.value("lifeFrameCount", 0u);
                i.random = j.value("random", false);
                i.cameraShakeType =
                    static_cast<CameraShakeType>(std::clamp(j.value("cameraShakeType", 0), 0, 4));
                i.hitPause = j.value("hitPause", false);
                i.instantiateOffset = Vec(j, "instantiateOffset", i.instantiateOffset);
                fxInfoList.push_back(std::move(i));
            } catch (const nlohmann::json::exception&) {
                engine::Log::Warn("EventFX: unreadable entry " + engine::LogSafe(e));
            }
        }
    }
    v.Visit("hurtFxList", hurtFxList);
}

void EventFX::Begin() {
    // Effects of an earlier run go first. This also clears running_, so it has to come before
    // running_ is set below.
    DestroyAllFX();
    beginTime = engine::Time::time();
    elapsed_ = 0.0;
    steps_ = 0;
    done_.assign(fxInfoList.size(), false);
    // The entries marked random are alternatives: one of them plays in each run of the timeline.
    std::vector<size_t> alternatives;
    for (size_t i = 0; i < fxInfoList.size(); ++i)
        if (fxInfoList[i].random) alternatives.push_back(i);
    if (!alternatives.empty()) {
        const size_t pick = alternatives[engine::Random::Range(0, static_cast<int>(alternatives.size()))];
        // Losing alternatives count as already done, so Step passes over them. With random entries
        // 1, 3 and 4 and a pick of 3, entries 1 and 4 stay silent until the next Begin draws
        // again.
        for (size_t i : alternatives) done_[i] = i != pick;
    }
    running_ = true;
    paused_ = false;
    Step();  // entries without delay show with the skill's first frame
}

void EventFX::Step() {
    if (!running_ || paused_) return;
    for (size_t i = 0; i < fxInfoList.size(); ++i) {
        const Info& info = fxInfoList[i];
        if (done_[i]) continue;
        // A frame delay above zero replaces the delay in seconds. The first Step, made by Begin,
        // sees steps_ 0, so delayFrameCount 3 comes due on the fourth Step. The small tolerance
        // keeps rounding in the summed time from costing an extra step.
        const bool due =
            info.delayFrameCount > 0 ? steps_ >= info.delayFrameCount : elapsed_ + 1e-6 >= info.delayTime;
        if (!due) continue;
        // Marked before the spawn, so an entry whose effect is not loaded warns once per run and
        // not on every step.
        done_[i] = true;
        Spawn(info);
    }
    // The clocks move after the loop, so the Step made by Begin tests the entries at time zero.
    elapsed_ += engine::Time::fixedDeltaTime();
    ++steps_;
}

void EventFX::Spawn(const Info& info) {
    // An avatar set directly wins over the skill's. It may still be null, and the cases below
    // allow for that.
    AvatarBase* av = avatar ? avatar.get() : (skillInfo ? skillInfo->avatar() : nullptr);
    // The entry's camera shake and hit pause come with its time, whether or not its effect is loaded.
    if (info.cameraShakeType != CameraShakeType::None) CombatHooks::Shake(static_cast<int>(info.cameraShakeType));
    if (info.hitPause && skillInfo && av)
        if (PlayerStateManager* psm = av->PsmNoAdd()) psm->HitPause(skillInfo->hurtPauseTime);
    auto it = AvatarResourceBase::fxTemplateDic.find(info.fxName);
    if (it == AvatarResourceBase::fxTemplateDic.end() || !it->second) {
        engine::Log::Warn("EventFX: effect \"" + info.fxName + "\" is not loaded");
        return;
    }
    engine::Transform* parent = nullptr;
    glm::vec3 worldAt(0.f);
    bool follow = true;
    switch (info.bindType) {
        case FXBindType::Player:
            parent = av ? av->transform() : nullptr;
            break;
        case FXBindType::PlayerBone: {
            engine::GameObject* bone =
                av ? Util::Find(av->gameObject(), info.boneName, true, false) : nullptr;
            // A bone that is not found falls back to the avatar's root, so the effect still shows.
            parent = bone ? bone->transform() : (av ? av->transform() : nullptr);
            break;
        }
        case FXBindType::Camera:
            parent = engine::Camera::main() ? engine::Camera::main()->transform() : nullptr;
            break;
        case FXBindType::HitBox: {
            // Searched under this component's own object, not under the avatar; without a match
            // the effect hangs on this object.
            engine::GameObject* box = Util::Find(gameObject(), info.hitBoxName, true, true);
            parent = box ? box->transform() : transform();
            break;
        }
        case FXBindType::PlayerDoNotFollow:
            // The position is read once at the spawn, so the effect stays there when the avatar
            // moves on.
            follow = false;
            worldAt = av ? av->transform()->position() : transform()->position();
            break;
        case FXBindType::None:
            follow = false;
            worldAt = transform()->position();
            break;
    }
    engine::GameObject* go = engine::Instantiate(*it->second, follow ? parent : nullptr);
    if (!go) return;
    auto* t = go->transform();
    const glm::quat rot(glm::radians(info.rotation));
    // An entry meant to follow can lack a parent, when there is no avatar or no main camera. It
    // then takes the else branch with worldAt still zero, and its position counts from the world
    // origin.
    if (follow && parent) {
        t->SetLocalPosition(info.pos + info.instantiateOffset);
        t->SetLocalRotation(rot);
    } else {
        t->SetPosition(worldAt + info.pos + info.instantiateOffset);
        t->SetRotation(rot);
    }
    t->SetLocalScale(info.scale);
    // With both limits at zero no timer is added, and this class removes the effect only in
    // DestroyAllFX.
    if (info.lifeTime > 0.f || info.lifeFrameCount > 0) {
        auto* timer = go->AddComponent<DestroyTimer>();
        timer->time = info.lifeTime;
        timer->frameCount = info.lifeFrameCount;
    }
    live_.emplace_back(go);
}

void EventFX::Pause() {
    // Holds both sides of the timeline: Step returns early, so neither clock advances, and the
    // timers of effects already out are paused with it. References to effects that have ended stay
    // in live_, hence the null check.
    paused_ = true;
    for (auto& g : live_)
        if (g)
            for (auto* timer : g->GetComponentsInChildren<DestroyTimer>(true)) timer->Pause();
}

void EventFX::Restore() {
    paused_ = false;
    for (auto& g : live_)
        if (g)
            for (auto* timer : g->GetComponentsInChildren<DestroyTimer>(true)) timer->Restore();
}

void EventFX::DestroyAllFX() {
    for (auto& g : live_)
        if (g) engine::Destroy(g.get());
    live_.clear();
    // Ends the run as well: entries that were not due yet will not spawn until Begin is called
    // again.
    running_ = false;
}

std::vector<engine::GameObject*> EventFX::liveEffects() const {
    std::vector<engine::GameObject*> out;
    // An object marked for destruction can still be reached through its reference, so it is left
    // out by its own state.
    for (auto& g : live_)
        if (g && !g->IsDestroying()) out.push_back(g.get());
    return out;
}

}  // namespace framework
