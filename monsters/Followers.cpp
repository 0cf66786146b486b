/*
 * Holds small behaviours for items, skills and animation events, independent of one another.
 * ItemFollow waits, chooses one creature and then steps towards it on the physics tick.
 * GazeToTarget looks up its foe and bone when the skill's delay ends, turns the bone a little per
 * frame and straightens it when the skill goes; the angle helpers split and rejoin rotations for
 * it. GuideSoundFxCtr forwards sound names to AvatarResource, and CollissionTest logs contacts.
 */
#include "monsters/Followers.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

#include "app/Game.h"
#include "dungeon/Room.h"
#include "engine/core/Engine.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/SkillInfo.h"
#include "framework/core/Util.h"
#include "hero/HeroData.h"
#include "monsters/AvatarResource.h"
#include "monsters/MonsterData.h"

namespace Tamble {

// ---- follower ----

void ItemFollow::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.ItemFollow.Visit", this, v);
    v.Visit("Radius", Radius);
    v.Visit("speedX", speedX);
    v.Visit("speedZ", speedZ);
    v.Visit("delTime", delTime);
}

// The hero is the first candidate, and a monster replaces him only when strictly nearer. With
// neither present both references become empty, so FixedUpdate chooses again on the next step.
void ItemFollow::Choose() {
    TAMBLE_PATCH(void, "Tamble.ItemFollow.Choose", this);
    const glm::vec3 here = transform()->position();
    framework::AvatarBase* best = nullptr;
    float bestDist = 0.f;
    if (HeroData* hero = Game::curHeroData(); hero && hero->avatar) {
        best = hero->avatar;
        bestDist = glm::distance(here, best->transform()->position());
    }
    Room* room = Game::current() ? Game::current()->curRoom() : nullptr;
    if (room) {
        const std::vector<MonsterData*> live = room->enemyDataList;
        for (MonsterData* md : live) {
            framework::AvatarBase* a = md ? md->LiveAvatar() : nullptr;
            if (!a) continue;
            const float d = glm::distance(here, a->transform()->position());
            if (!best || d < bestDist) {
                best = a;
                bestDist = d;
            }
        }
    }
    targeAvatar = best;
    target_ = best ? best->transform() : nullptr;
}

void ItemFollow::FixedUpdate() {
    TAMBLE_PATCH(void, "Tamble.ItemFollow.FixedUpdate", this);
    // Nothing here sets curDelTime back, so the wait happens once, before the first choice.
    if (curDelTime < delTime) {
        curDelTime += engine::Time::fixedDeltaTime();
        return;
    }
    // The same creature is followed until its object goes.
    if (!targeAvatar) {
        Choose();
        return;
    }
    if (!target_) target_ = targeAvatar->transform();
    const glm::vec3 own = transform()->position();
    const glm::vec3 to = target_->position();
    if (glm::distance(own, to) < Radius) return;
    // An axis already within Radius rests, and the step is per physics tick, not per second. With
    // Radius 1.5 and a target at (4, 0, 1) from here, x moves 0.05 and z stays. At (1.2, 0, 1.2)
    // the distance is about 1.7, yet neither axis moves.
    const float dx = std::abs(own.x - to.x) < Radius ? 0.f : (own.x > to.x ? -speedX : speedX);
    const float dz = std::abs(own.z - to.z) < Radius ? 0.f : (own.z > to.z ? -speedZ : speedZ);
    transform()->SetPosition(own + glm::vec3(dx, 0.f, dz));
}

// ---- gaze ----

namespace {
// Angles as the engine that drove this kept them: 0..360.
float Wrap360(float a) {
    a = std::fmod(a, 360.f);
    return a < 0.f ? a + 360.f : a;
}
// Maps 350 to -10, so that clamps and differences work around zero; 180 stays 180.
float Signed(float a) {
    a = Wrap360(a);
    return a > 180.f ? a - 360.f : a;
}

// A bone's angles with the yaw over the whole circle and the pitch within +-90 degrees: the rotation is
// roll about z, then pitch about x, then yaw about y. The engine's own Euler angles keep the yaw within
// +-90, so a target behind would read as a half-turn of pitch and roll.
glm::vec3 PitchYawRoll(const glm::quat& q) {
    // glm indexes by column, so m[2] is the turned z axis: (sin yaw cos pitch, -sin pitch, cos yaw
    // cos pitch).
    const glm::mat3 m = glm::mat3_cast(q);
    // Rounding can push the value just past 1, where asin would give NaN.
    const float pitch = std::asin(std::clamp(-m[2][1], -1.f, 1.f));
    const float yaw = std::atan2(m[2][0], m[2][2]);
    const float roll = std::atan2(m[0][1], m[1][1]);
    return glm::degrees(glm::vec3(pitch, yaw, roll));
}

// Undoes PitchYawRoll, so the factors must keep this order: the rightmost, roll, is applied first.
glm::quat FromPitchYawRoll(const glm::vec3& degrees) {
    const glm::vec3 r = glm::radians(degrees);
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}
}  // namespace

void GazeToTarget::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.GazeToTarget.Visit", this, v);
    SkillDelay::Visit(v);
    v.Visit("GazeName", GazeName);
    v.Visit("delAngle_X", delAngle_X);
    v.Visit("delAngle_Y", delAngle_Y);
}

void GazeToTarget::OnDelayOver() {
    TAMBLE_PATCH(void, "Tamble.GazeToTarget.OnDelayOver", this);
    const bool friendly = gameObject()->CompareTag("TagFriend");
    target = engine::GameObject::FindWithTag(friendly ? "TagEnemy" : "TagFriend");
    framework::AvatarBase* caster = skillInfo ? skillInfo->avatar() : nullptr;
    engine::GameObject* bone =
        caster ? framework::Util::Find(caster->gameObject(), GazeName, true, false) : nullptr;
    Root = bone ? bone->transform() : nullptr;
    // Set even if a lookup failed; Update then does nothing, and the search is not repeated.
    start = true;
}

void GazeToTarget::Update() {
    TAMBLE_PATCH(void, "Tamble.GazeToTarget.Update", this);
    if (!start || !Root || !target) return;
    const glm::vec3 before = PitchYawRoll(Root->localRotation());
    const float a = Signed(before.x), b = Signed(before.y);
    const float c = std::max(0.f, Wrap360(before.z));
    // LookAt serves to compute the wanted angles; the limited step below overwrites the rotation
    // in the same call.
    Root->LookAt(target->transform()->position());
    const glm::vec3 after = PitchYawRoll(Root->localRotation());
    const float x = std::clamp(Signed(after.x), -20.f, 17.f);
    const float y = std::clamp(Signed(after.y), -100.f, 46.f);
    const float stepX = std::clamp(x - a, -delAngle_X, delAngle_X);
    // From yaw 0 with the target at 60, y is held at 46 and one frame turns 0.5 degrees at the
    // default limit. The difference is not wrapped, so the bone swings back through 0 instead of
    // across the half-turn behind.
    const float stepY = std::clamp(y - b, -delAngle_Y, delAngle_Y);
    Root->SetLocalRotation(FromPitchYawRoll(glm::vec3(a + stepX, b + stepY, c)));
}

void GazeToTarget::OnSkillDestroy() {
    TAMBLE_PATCH(void, "Tamble.GazeToTarget.OnSkillDestroy", this);
    // Goes to zero angles, not to the pose the bone had before the gaze.
    if (Root) Root->SetLocalEulerAngles(glm::vec3(0.f));
}

// ---- sounds named in one text ----

void GuideSoundFxCtr::PlaySoundFx(std::string soundNames) {
    TAMBLE_PATCH(void, "Tamble.GuideSoundFxCtr.PlaySoundFx", this, soundNames);
    if (soundNames.empty()) return;
    std::size_t from = 0;
    for (;;) {
        // "a||b|" plays a and b: empty parts are skipped, and after a final bar substr starts at
        // the end and gives an empty string.
        const std::size_t bar = soundNames.find('|', from);
        const std::string part =
            soundNames.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
        if (!part.empty()) AvatarResource::LoadSound(part, true);
        if (bar == std::string::npos) break;
        from = bar + 1;
    }
}

// ---- collision log ----

void CollissionTest::OnCollisionStay(const engine::Collision& collision) {
    TAMBLE_PATCH(void, "Tamble.CollissionTest.OnCollisionStay", this, collision);
    // Every physics step would fill the player's log: developer runs only, at debug level.
    if (!engine::Engine::Instance().options().dev) return;
    for (const engine::ContactPoint& c : collision.contacts) {
        const std::string own = c.thisCollider ? c.thisCollider->gameObject()->name : std::string();
        const std::string other = c.otherCollider ? c.otherCollider->gameObject()->name : std::string();
        engine::Log::Debug(own + " hit " + other);
    }
}

}  // namespace Tamble
