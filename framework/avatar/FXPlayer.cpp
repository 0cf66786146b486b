/*
 * Plays a list of timed effects under a root object. Play sets the root, sizes the per-entry state
 * and makes the first Step; after that the frame loop from OnEnable calls Step, which spawns each
 * entry once when its beginTime is reached. Colour and scale are stored as well as applied, so
 * they reach both live effects and those spawned later.
 */
#include "framework/avatar/FXPlayer.h"

#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/BoundedJson.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/ParticleSystem.h"
#include "framework/avatar/AvatarResourceBase.h"
#include "framework/avatar/EffectTimers.h"
#include "framework/core/PublicComponentExt.h"
#include "framework/core/Util.h"

namespace framework {

namespace {
glm::vec3 Vec(const nlohmann::json& j, const char* key, glm::vec3 def) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_array() || it->size() != 3 || !(*it)[0].is_number()) return def;
    return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
}
nlohmann::json Arr(glm::vec3 v) {
    return nlohmann::json::array({v.x, v.y, v.z});
}
}  // namespace

void FXPlayer::Visit(engine::FieldVisitor& v) {
    std::vector<std::string> entries;
    // Written out first: a reading visitor without the field leaves the list as it is.
    for (auto& i : fxInfoList)
        entries.push_back(nlohmann::json{
            {"fxTemplate", i.fxTemplate},
            {"pos", Arr(i.pos)},
            {"rotation", Arr(i.rotation)},
            {"scale", Arr(i.scale)},
            {"beginTime", i.beginTime},
            {"lifeTime",
             i.lifeTime}}.dump());
    v.Visit("fxInfoList", entries);
    if (!v.reading()) return;
    fxInfoList.clear();
    for (auto& e : entries) {
        auto j = engine::ParseJsonBounded(e);
        if (!j.is_object()) {
            engine::Log::Warn("FXPlayer: unreadable entry " + engine::LogSafe(e));
            continue;
        }
        Info i;
        i.fxTemplate = j.value("fxTemplate", "");
        i.pos = Vec(j, "pos", i.pos);
        i.rotation = Vec(j, "rotation", i.rotation);
        i.scale = Vec(j, "scale", i.scale);
        i.beginTime = j.value("beginTime", 0.f);
        i.lifeTime = j.value("lifeTime", 0.f);
        fxInfoList.push_back(std::move(i));
    }
}

void FXPlayer::OnEnable() {
    ComponentLoop::StartFrameLoop(
        this, [this] { Step(); }, loop_);
}

void FXPlayer::Play(engine::GameObject* root) {
    // Without a root the effects hang on the player's own object.
    root_ = root ? root : gameObject();
    // live_ and started_ run parallel to fxInfoList and are indexed by entry. Playing again only
    // drops the references to earlier effects; it does not destroy them.
    live_.assign(fxInfoList.size(), nullptr);
    started_.assign(fxInfoList.size(), false);
    elapsed_ = 0.0;
    playing_ = true;
    Step();
}

void FXPlayer::Step() {
    if (!playing_) return;
    for (size_t i = 0; i < fxInfoList.size(); ++i)
        if (!started_[i] && elapsed_ + 1e-6 >= fxInfoList[i].beginTime) {
            started_[i] = true;
            Spawn(i);
        }
    // Advanced after the test, so entries with beginTime 0 spawn inside Play itself.
    elapsed_ += engine::Time::deltaTime();
}

void FXPlayer::Spawn(size_t index) {
    const Info& info = fxInfoList[index];
    auto it = AvatarResourceBase::fxTemplateDic.find(info.fxTemplate);
    if (it == AvatarResourceBase::fxTemplateDic.end() || !it->second) {
        engine::Log::Warn("FXPlayer: effect \"" + info.fxTemplate + "\" is not loaded");
        return;
    }
    engine::GameObject* go = engine::Instantiate(*it->second, root_ ? root_->transform() : nullptr);
    if (!go) return;
    go->transform()->SetLocalPosition(info.pos);
    go->transform()->SetLocalRotation(glm::quat(glm::radians(info.rotation)));
    // The entry's scale times the player's: 2 with a scale_ of 0.5 gives 1.
    go->transform()->SetLocalScale(info.scale * scale_);
    // A lifeTime of zero adds no timer, so the effect does not end by itself through this class.
    if (info.lifeTime > 0.f) go->AddComponent<DestroyTimer>()->time = info.lifeTime;
    if (color_) Util::SetColor(go, *color_);
    live_[index] = go;
}

void FXPlayer::SetFXColor(const std::optional<engine::Color>& color) {
    color_ = color;
    // An empty colour leaves live effects with the tint they have; it only stops later spawns from
    // being tinted.
    if (color_)
        for (auto& g : live_)
            if (g) Util::SetColor(g.get(), *color_);
    // A ring of linked players passes the colour round once.
    static int depth = 0;
    // The counter is static because the recursion runs across instances. It allows eight nested
    // passes beyond the first call, which ends a ring of links and also bounds a long chain.
    if (linked && linked.get() != this && depth < 8) {
        ++depth;
        linked->SetFXColor(color);
        --depth;
    }
}

void FXPlayer::SetScale(float scale) {
    scale_ = scale;
    // Set from the entry's own scale and not from the current one, so calls do not compound: 2
    // followed by 3 gives three times the entry's scale.
    for (size_t i = 0; i < live_.size(); ++i)
        if (live_[i]) live_[i]->transform()->SetLocalScale(fxInfoList[i].scale * scale);
}

void FXPlayer::Stop() {
    Util::StopFX(gameObject(), engine::ParticleSystemStopBehavior::StopEmitting);
}

std::vector<engine::GameObject*> FXPlayer::liveEffects() const {
    std::vector<engine::GameObject*> out;
    for (auto& g : live_)
        if (g && !g->IsDestroying()) out.push_back(g.get());
    return out;
}

}  // namespace framework
