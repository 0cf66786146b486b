/*
 * Runs the monster skills that roll a ball, drop bombs at death, kill the caster, summon others
 * and throw a bomb. Four of them act in OnDelayOver, while the bombs at death wait for the
 * caster's change to the Die state. Bombs come from the shared MonsterBombs slot and summoned
 * monsters from LoadMonster, and both answer through callbacks. Such a callback can arrive after
 * the skill is gone, so it holds a reference to the skill and tests it first. A skill whose caster
 * is missing when it acts mostly does nothing.
 */
#include "monsters/MonsterSkills.h"

#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>

#include "app/Game.h"
#include "engine/bt/BehaviorTree.h"
#include "engine/core/BoundedJson.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/Ballistic.h"
#include "framework/avatar/FXPlayer.h"
#include "framework/avatar/HitBox.h"
#include "framework/avatar/Model.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillInfo.h"
#include "framework/core/Util.h"
#include "framework/scene/Level.h"
#include "monsters/AvatarResource.h"
#include "monsters/Monster.h"
#include "monsters/MonsterBombs.h"
#include "monsters/MonsterSpawn.h"
#include "monsters/MovementTasks.h"
#include "tables/MonsterTableManager.h"

namespace Tamble {

namespace {

// Given as a hit box's duration, so the rolling box does not run out by itself; StopRolling ends
// it.
constexpr float kForever = std::numeric_limits<float>::max();

// Null for an empty reference as well as for an object without a player; callers then play
// nothing.
framework::FXPlayer* PlayerOf(const engine::GameObjectRef& ref) {
    return ref.object ? ref.object->GetComponent<framework::FXPlayer>() : nullptr;
}

// `from_chars` takes no leading plus, so one is skipped by hand. The whole text must be used up:
// "+5" gives 5, while "5x", "5 " and a lone "+" fail, as does a number too large for the type.
bool IsInt(const std::string& s, int& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    if (b != e && *b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e && b != e;
}

// Follows the same rules as IsInt, except that a minus sign fails as well, because `from_chars`
// accepts one only for signed types.
bool IsUInt(const std::string& s, uint32_t& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    if (b != e && *b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e && b != e;
}

// Lights a bomb through whoever owns the bombs; `onCreate` sees it.
void CreateBomb(glm::vec3 at, framework::AvatarBase* creator,
                std::function<void(engine::GameObject*)> onCreate) {
    MonsterBombs::Get().Light(at, creator, std::move(onCreate));
}

}  // namespace

// ---- rolling ball ----

void SkillRollingBall::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.SkillRollingBall.Visit", this, v);
    SkillDelay::Visit(v);
    // The curve as its document ({"keys": [[t, v]...]}).
    std::string curve;
    if (!v.reading()) {
        nlohmann::json keys = nlohmann::json::array();
        // Each key goes out as four numbers: time, value, in tangent and out tangent.
        for (const auto& k : speed.keys()) keys.push_back({k.time, k.value, k.inTangent, k.outTangent});
        curve = nlohmann::json{{"keys", keys}}.dump();
    }
    v.Visit("speed", curve);
    // An absent or empty text leaves `speed` as it was. Unreadable text costs only a warning, and
    // the fields below are still visited. The warning carries a reason only when FromJson supplies
    // one.
    if (v.reading() && !curve.empty()) {
        std::string error;
        const auto doc = engine::ParseJsonBounded(curve);
        if (doc.is_discarded() || !engine::AnimationCurve::FromJson(doc, speed, &error))
            engine::Log::Warn("SkillRollingBall: unreadable speed curve " + error);
    }
    v.Visit("fxRolling", fxRolling);
    v.Visit("fxBomb", fxBomb);
    v.Visit("radiusRolling", radiusRolling);
    v.Visit("radiusBomb", radiusBomb);
    v.Visit("bombDuration", bombDuration);
    v.Visit("maxDistance", maxDistance);
}

void SkillRollingBall::OnDelayOver() {
    TAMBLE_PATCH(void, "Tamble.SkillRollingBall.OnDelayOver", this);
    framework::AvatarBase* caster = skillInfo ? skillInfo->avatar() : nullptr;
    if (!caster) return;
    beginRolling = true;
    // The direction is taken once, so a caster that turns later does not turn the ball.
    dir = caster->lookAt();
    rollBox = skillInfo->AddHitBoxDynamic(radiusRolling, 0.f, kForever, false, nullptr, false, false);
    if (!rollBox) return;
    KeepStepping(rollBox.get());
    rollBox->transform()->SetPosition(caster->transform()->position());
    beginTime = engine::Time::time();
    if (framework::FXPlayer* fx = PlayerOf(fxRolling)) fx->Play(rollBox->gameObject());
    rollBox->onHit.Add(this, "RollBox_onHit", [this](engine::Collider* other) { RollBox_onHit(other); });
    // Read after the box has been moved to the caster, because LateUpdate measures `maxDistance`
    // from this point.
    rollingBeingPos = rollBox->transform()->position();
}

// Moves the ball along x only and checks how far it has come. The distance counts the same to
// either side, and a `maxDistance` of 0 means no limit.
void SkillRollingBall::LateUpdate() {
    TAMBLE_PATCH(void, "Tamble.SkillRollingBall.LateUpdate", this);
    if (!beginRolling || !rollBox) return;
    framework::AvatarBase* caster = skillInfo ? skillInfo->avatar() : nullptr;
    framework::PlayerStateManager* psm = caster ? caster->PsmNoAdd() : nullptr;
    if (caster && !(psm && psm->bulletTime())) {
        // The curve is read by the time since launch, and a hold does not shift `beginTime`.
        // Direction 1, speed 6 and a frame of 0.02 seconds move the ball by 0.12.
        const float v = speed.Evaluate(engine::Time::time() - beginTime);
        engine::Transform* t = rollBox->transform();
        t->SetPosition(t->position() + glm::vec3(dir * v * engine::Time::deltaTime(), 0.f, 0.f));
    }
    // Distance still stops it while bullet time holds it.
    if (maxDistance != 0.f && std::abs(rollBox->transform()->position().x - rollingBeingPos.x) > maxDistance)
        StopRolling();
}

void SkillRollingBall::RollBox_onHit(engine::Collider* other) {
    TAMBLE_PATCH(void, "Tamble.SkillRollingBall.RollBox_onHit", this, other);
    framework::AvatarBase* caster = skillInfo ? skillInfo->avatar() : nullptr;
    // The ball starts on top of its caster, so contact with the caster's own object must not set
    // it off.
    if (caster && other && other->gameObject() == caster->gameObject()) return;
    if (!rollBox || !skillInfo) return;
    // Comes first, because it takes this handler off and further contacts then cause no second
    // blast. It leaves `rollBox` set, which the position read below relies on.
    StopRolling();
    framework::HitBoxGroup* blast =
        skillInfo->AddHitBoxDynamic(radiusBomb, 0.f, bombDuration, false, nullptr, false, false);
    if (blast) {
        KeepStepping(blast);
        blast->transform()->SetPosition(rollBox->transform()->position());
    }
    if (framework::FXPlayer* fx = PlayerOf(fxBomb)) fx->Play(rollBox->gameObject());
}

// Ends the roll without a blast. A ball that reaches its distance limit therefore just stops,
// while a hit adds the blast in RollBox_onHit.
void SkillRollingBall::StopRolling() {
    TAMBLE_PATCH(void, "Tamble.SkillRollingBall.StopRolling", this);
    beginRolling = false;
    if (!rollBox) return;
    rollBox->onHit.Remove(this, "RollBox_onHit");
    rollBox->Stop();
    // Only the emission ends, so particles already in the air live out their time.
    framework::Util::StopFX(rollBox->gameObject(), engine::ParticleSystemStopBehavior::StopEmitting);
}

// ---- bombs on death ----

void SkillSpawn::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.SkillSpawn.Visit", this, v);
    v.Visit("skillLifeTime", skillLifeTime);
    v.Visit("count", count);
    v.Visit("intervalMax", intervalMax);
}

void SkillSpawn::Awake() {
    TAMBLE_PATCH(void, "Tamble.SkillSpawn.Awake", this);
    skillInfo = GetComponent<framework::SkillInfo>();
    if (!skillInfo) return;
    skillInfo->SetLifeTime(skillLifeTime);
    // Kept from the start, because OnDestroy and the later bombs need the caster after the skill
    // has left its parent.
    caster_ = skillInfo->avatar();
    if (framework::PlayerStateManager* psm = caster_ ? caster_->PsmNoAdd() : nullptr)
        psm->onChangeState.Add(
            this, "OnChangeState",
            [this](framework::PlayerStateManager* p, framework::PlayerState s) { OnChangeState(p, s); });
}

// Matters when the skill goes before its caster dies; after a death the handler is already off.
void SkillSpawn::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.SkillSpawn.OnDestroy", this);
    if (framework::PlayerStateManager* psm = caster_ ? caster_->PsmNoAdd() : nullptr)
        psm->onChangeState.Remove(this, "OnChangeState");
}

void SkillSpawn::OnChangeState(framework::PlayerStateManager* /*psm*/, framework::PlayerState state) {
    TAMBLE_PATCH(void, "Tamble.SkillSpawn.OnChangeState", this, state);
    if (state != framework::PlayerState::Die) return;
    // Taken off at the first death, so a second change to Die starts no second round of bombs.
    if (skillInfo && caster_)
        if (framework::PlayerStateManager* psm = caster_->PsmNoAdd())
            psm->onChangeState.Remove(this, "OnChangeState");
    // Outlives its caster.
    transform()->SetParent(nullptr, true);
    if (skillInfo) skillInfo->BeginSkill();
    StartCoroutine(SpawnAll());
}

engine::Routine SkillSpawn::SpawnAll() {
    TAMBLE_PATCH_CO("Tamble.SkillSpawn.SpawnAll", this);
    // Despite its name, `intervalMax` is the exact gap, and it also follows the last bomb. A count
    // of 3 and a gap of 0.5 light bombs at about 0, 0.5 and 1.0 seconds, and the loop ends at 1.5.
    // A count of 0 or less lights none.
    for (int i = 0; i < count; ++i) {
        Spawn();
        engine::WaitForSeconds gap{intervalMax};
        co_await gap;
    }
    engine::NextFrame last;
    co_await last;
}

void SkillSpawn::Spawn() {
    TAMBLE_PATCH(void, "Tamble.SkillSpawn.Spawn", this);
    // The caster may be gone by a later bomb, so the creator passed here can be null.
    CreateBomb(transform()->position(), caster_.get(), nullptr);
}

// ---- suicide ----

void SkillSuicide::OnDelayOver() {
    TAMBLE_PATCH(void, "Tamble.SkillSuicide.OnDelayOver", this);
    if (!skillInfo) return;
    // Sets the death directly: `hp` is not lowered and OnDamage does not run, so no kill is
    // counted there.
    if (framework::AvatarBase* caster = skillInfo->avatar()) caster->SetDead(true);
}

// ---- summon ----

void SkillSummon::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.SkillSummon.Visit", this, v);
    SkillDelay::Visit(v);
    v.Visit("summonOffset", summonOffset);
    v.Visit("summonCount", summonCount);
}

// The first text is the count and the rest are monster ids: "2", "101", "102" summons two, drawn
// from 101 and 102. Fewer than two texts or an unreadable count change nothing, and an unreadable
// id is skipped. Ids are added to those already held, so a second call widens the choice while it
// replaces the count. An id given twice is drawn twice as often.
void SkillSummon::SetParam(std::vector<std::string> paramList) {
    TAMBLE_PATCH(void, "Tamble.SkillSummon.SetParam", this, paramList);
    int n = 0;
    if (paramList.size() < 2 || !IsInt(paramList[0], n)) return;
    summonCount = n;
    for (std::size_t i = 1; i < paramList.size(); ++i) {
        uint32_t id = 0;
        if (IsUInt(paramList[i], id)) summonTableIDList.push_back(id);
    }
}

void SkillSummon::OnDelayOver() {
    TAMBLE_PATCH(void, "Tamble.SkillSummon.OnDelayOver", this);
    Summon();
}

// Summon needs only the answer whether the level has spawn places at all. The monster's own place
// comes from FindPostOld and not from this list.
bool SkillSummon::CheckSpawnAreaList() {
    TAMBLE_PATCH(bool, "Tamble.SkillSummon.CheckSpawnAreaList", this);
    spawnPosList.clear();
    if (framework::Level::Instance) spawnPosList = framework::Level::Instance->spawnPosList;
    if (spawnPosList.empty()) {
        engine::Log::Error("spawnPosList.Count == 0");
        return false;
    }
    return true;
}

void SkillSummon::Summon() {
    TAMBLE_PATCH(void, "Tamble.SkillSummon.Summon", this);
    if (!CheckSpawnAreaList() || !skillInfo || !skillInfo->avatar() || summonTableIDList.empty() ||
        summonCount <= 0)
        return;
    // Every draw before any load: the loads answer in later frames, the draws must not wait for them.
    std::vector<uint32_t> ids;
    // Each draw is independent, so the same id can come up more than once.
    for (int i = 0; i < summonCount; ++i)
        ids.push_back(summonTableIDList[static_cast<std::size_t>(
            engine::Random::Range(0, static_cast<int>(summonTableIDList.size())))]);
    Room* room = Game::current() ? Game::current()->curRoom() : nullptr;
    // A load may finish after this skill is gone. The reference then tests false, and the callback
    // returns false instead of touching the skill.
    engine::Ref<SkillSummon> self(this);
    for (uint32_t id : ids) {
        // An id without a table row is dropped only after its draw. That leaves one monster fewer
        // but the same number of draws.
        if (!MonsterTableManager::Instance().TryGetValue(id)) continue;
        LoadMonster(id, transform()->position(), room, nullptr,
                    [self, id](Monster* m, Room*&) { return self && self->OnMonsterLoadSuccess(m, id); });
    }
}

bool SkillSummon::OnMonsterLoadSuccess(Monster* monster, uint32_t /*id*/) {
    TAMBLE_PATCH(bool, "Tamble.SkillSummon.OnMonsterLoadSuccess", this, monster);
    framework::AvatarBase* caster = skillInfo ? skillInfo->avatar() : nullptr;
    if (!monster || !caster) return false;
    PlaceAvatar(monster, transform()->position());
    PlaceAvatar(monster, FindPostOld());
    // Done before the return, so the monster already bears its caster's tag when the room sets it
    // up.
    ResetTag(monster->gameObject());
    // Joins the summoner's wake-up group. A caster that is not a Monster has no group to pass on.
    if (auto* summoner = dynamic_cast<Monster*>(caster)) monster->SetGroupIndex(summoner->groupIndex());
    return true;  // the room sets it up next
}

glm::vec3 SkillSummon::FindPostOld() const {
    TAMBLE_PATCH(glm::vec3, "Tamble.SkillSummon.FindPostOld", this);
    const glm::vec3 here = transform()->position();
    glm::vec3 offset = summonOffset;
    framework::AvatarBase* caster = skillInfo ? skillInfo->avatar() : nullptr;
    // `summonOffset` is meant for a caster looking right, so its x is mirrored otherwise: an
    // offset of 2 becomes -2.
    if (caster && caster->lookAt() <= 0.f) offset.x = -offset.x;
    const glm::vec3 point = here + offset;
    // The lookup gives an area index, while the path query wants a bit mask: index 0 becomes mask
    // 1. A negative index means the area is unknown, and the skill's own position is used.
    const int walkable = engine::NavMesh::GetAreaFromName("Walkable");
    engine::NavMeshPath path;
    // Only a complete path back to the skill counts: a partial one may end across a wall.
    if (walkable >= 0 && engine::NavMesh::CalculatePath(point, here, 1 << walkable, path) &&
        path.status == engine::NavMeshPathStatus::PathComplete)
        return point;
    return here;
}

void SkillSummon::ResetTag(engine::GameObject* go) {
    TAMBLE_PATCH(void, "Tamble.SkillSummon.ResetTag", this, go);
    framework::AvatarBase* caster = skillInfo ? skillInfo->avatar() : nullptr;
    auto* monster = go ? go->GetComponent<Monster>() : nullptr;
    if (!caster || !monster) return;
    monster->creater = caster;
    go->tag = caster->gameObject()->tag;
    auto* tree = go->GetComponent<engine::bt::BehaviorTree>();
    engine::bt::VariablePtr var = tree ? tree->GetVariable("TargetTag") : nullptr;
    // A tree without a text variable of this name is left as it is, and an ally then gets no foot
    // effect either.
    if (!var || !std::holds_alternative<std::string>(var->value)) return;
    // The tag tested here was just copied from the caster, so the summoned monster aims at the
    // side opposite its summoner's.
    if (go->CompareTag("TagFriend")) {
        tree->SetVariableValue("TargetTag", engine::bt::VariableValue(std::string("TagEnemy")));
        // The mark of an ally.
        if (framework::Model* model = monster->CurModel())
            AvatarResource::PlayFX("FX_Foot_Blue", model->transform(), glm::vec3(0.f), false, 0.f);
    } else {
        tree->SetVariableValue("TargetTag", engine::bt::VariableValue(std::string("TagFriend")));
    }
}

// ---- throw ----

void SkillThrow::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.SkillThrow.Visit", this, v);
    SkillDelay::Visit(v);
    v.Visit("gravity", gravity);
    v.Visit("timeToTarget", timeToTarget);
    v.Visit("shootOffset", shootOffset);
    v.Visit("bombFXTemplate", bombFXTemplate);
    v.Visit("fxRadius", fxRadius);
    v.Visit("bindBoneName", bindBoneName);
}

void SkillThrow::OnSkillBegin() {
    TAMBLE_PATCH(void, "Tamble.SkillThrow.OnSkillBegin", this);
    framework::AvatarBase* caster = skillInfo ? skillInfo->avatar() : nullptr;
    if (!caster) return;
    if (engine::GameObject* tpl = bombFXTemplate.object.get()) {
        // When the named bone is not found, the effect is bound to the caster's own object.
        engine::GameObject* bone = framework::Util::Find(caster->gameObject(), bindBoneName, true, false);
        engine::GameObject* fx = engine::Instantiate(tpl, nullptr);
        if (fx) {
            fx->SetActive(true);
            framework::Util::BindTo(fx->transform(), (bone ? bone : caster->gameObject())->transform());
            bombFXGO = fx;
        }
    }
    const bool friendly = caster->gameObject()->CompareTag("TagFriend");
    target = engine::GameObject::FindWithTag(friendly ? "TagEnemy" : "TagFriend");
    if (target) {
        // The landing point is fixed when the skill begins, so a target that moves during the
        // delay can escape the bomb. The height is dropped: a target at (4, 1.5, 2) gives (4, 0,
        // 2).
        const glm::vec3 p = target->transform()->position();
        targetPos = glm::vec3(p.x, 0.f, p.z);
    }
}

void SkillThrow::OnDelayOver() {
    TAMBLE_PATCH(void, "Tamble.SkillThrow.OnDelayOver", this);
    framework::AvatarBase* caster = skillInfo ? skillInfo->avatar() : nullptr;
    // No foe: nothing is thrown, the hand effect stays until the skill goes.
    if (!target || !caster) return;
    skillInfo->bulletSkillCancelable = false;
    // `shootOffset` is in the caster's own space, so the starting point turns and scales with the
    // caster.
    const glm::vec3 start = caster->transform()->TransformPoint(shootOffset);
    // The effect in the hand gives way to the real bomb at the moment of the throw.
    if (bombFXGO) engine::Destroy(bombFXGO.get());
    framework::Ballistic::ShootFXInfo info;
    info.fxRadius = fxRadius;
    info.gravity = gravity;
    engine::Ref<SkillThrow> self(this);
    info.onland = [self] {
        if (self) self->OnLand();
    };
    const glm::vec3 to = targetPos;
    const float flight = timeToTarget;
    // Start, landing point and flight time are captured as copies, so the bomb still flies when
    // the skill is gone by the time it is made. Only the change of drag is left out then.
    CreateBomb(start, caster, [self, info, start, to, flight](engine::GameObject* bomb) {
        if (!bomb) return;
        engine::Rigidbody* body = bomb->GetComponent<engine::Rigidbody>();
        if (self) {
            self->bombRigidbody = body;
            if (body) {
                self->orgionDrag = body->drag;
                // Drag would slow the bomb on its way, so it is off during the flight and OnLand
                // puts the stored value back.
                body->drag = 0.f;
            }
        }
        framework::Ballistic::Shoot(bomb, start, to, flight, info);
    });
}

void SkillThrow::OnLand() {
    TAMBLE_PATCH(void, "Tamble.SkillThrow.OnLand", this);
    // The bomb's body may be gone by the time this runs, hence the check.
    if (bombRigidbody) bombRigidbody->drag = orgionDrag;
}

void SkillThrow::OnSkillDestroy() {
    TAMBLE_PATCH(void, "Tamble.SkillThrow.OnSkillDestroy", this);
    // Clears the hand effect when the skill ends before a throw or without a target.
    if (bombFXGO) engine::Destroy(bombFXGO.get());
}

}  // namespace Tamble
