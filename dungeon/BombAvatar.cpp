/*
 * Runs a bomb from loading to removal. Create loads the template and places the bomb, Awake sets
 * it up and announces it through onAwake, and Start lights the fuse, which ends in BombNow. The
 * blast adds a hit box, sound and effect, fires onBombLater, and leaves CleanUp to remove the
 * objects a second later. A state change can end the bomb first through OnCleanLastState.
 * m_Exploded is shared by both endings so that only one of them runs. InstallRoomHooks must have
 * run before a bomb wakes for it to get its record and a place in the room's list.
 */
#include "dungeon/BombAvatar.h"

#include <algorithm>
#include <cmath>

#include "app/Game.h"
#include "app/state/GameStateManager.h"
#include "dungeon/SceneEntityManager.h"
#include "engine/assets/Asset.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "framework/assets/ABMgr.h"
#include "framework/avatar/AvatarResourceBase.h"
#include "framework/avatar/HitBox.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/Shadow.h"
#include "framework/avatar/SkillInfo.h"
#include "framework/core/Util.h"
#include "framework/gameplay/avatar/BombData.h"
#include "framework/scene/Camera_Editor.h"
#include "hero/Hero.h"
#include "hero/HeroData.h"
#include "items/ItemEffectLinks.h"
#include "monsters/MonsterSpawn.h"

namespace Tamble {

// The frame count starts again with the engine, so the last sound's frame must too.
TAMBLE_REGISTER_RESET("dungeon.bombs", [] { BombAvatar::m_LastPlayBombAudioFrame = 0; });

// The bomb is handed over through onCreate because the template arrives by callback. The creator
// is held by a Ref from the start, since it may be destroyed before the load ends.
void BombAvatar::Create(glm::vec3 pos, framework::AvatarBase* creator,
                        std::function<void(BombAvatar*)> onCreate) {
    TAMBLE_PATCH(void, "Tamble.BombAvatar.Create", pos, creator, onCreate);
    engine::Ref<framework::AvatarBase> who(creator);
    const bool hadCreator = creator != nullptr;
    // As a creature: its model's controller comes with it, so it rests and flinches from its first frame.
    LoadCreatureTemplate(
        "scene_item", "Bomb", [pos, who, hadCreator, onCreate](std::shared_ptr<engine::TemplateAsset> a) {
            if (!a) return;
            engine::GameObject* go = engine::Instantiate(engine::Template(a->json()), nullptr);
            auto* bomb = go ? go->GetComponent<BombAvatar>() : nullptr;
            if (!bomb) {
                // A template without a BombAvatar would leave a stray object in the scene, so it
                // is destroyed and onCreate is not called.
                if (go) engine::Destroy(go);
                return;
            }
            go->transform()->SetPosition(pos);
            if (hadCreator) bomb->creatorRef = who;
            if (onCreate) onCreate(bomb);
        });
}

// Base fields go first, then each field under a fixed name. Changing a quoted name changes the key
// the visitor sees, even if the member keeps its own name.
void BombAvatar::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.BombAvatar.Visit", this, v);
    AvatarBase::Visit(v);
    v.Visit("bombDelay", bombDelay);
    v.Visit("explosionFx", explosionFx);
    v.Visit("m_BoomAudio", m_BoomAudio);
    v.Visit("explodeRadius", explodeRadius);
    v.Visit("force", force);
}

void BombAvatar::Awake() {
    TAMBLE_PATCH(void, "Tamble.BombAvatar.Awake", this);
    // The body, the model child and the hurt volume the way every creature gets them.
    AvatarBase::Awake();
    skillInfo = gameObject()->AddComponent<framework::SkillInfo>();
    // A negative index means there is no layer of that name, and the object then keeps the layer
    // it has.
    if (const int layer = engine::Layers::NameToLayer("Bomb"); layer >= 0) gameObject()->layer = layer;
    if (framework::Shadow* shadow = framework::Shadow::AddShadow(gameObject(), 1.f)) {
        const glm::vec3 s = transform()->localScale();
        // The shadow follows the bomb's width and depth at ten times its local scale, with a fixed
        // height: a scale of 0.5 gives 5, 1, 5.
        shadow->scale = glm::vec3(s.x * 10.f, 1.f, s.z * 10.f);
    }
    // Listeners run after the base setup and skillInfo are in place, so they may use both.
    onAwake.Invoke(this);
    if (GameStateManager* states = GameStateManager::Instance()) {
        // Removing the same key first leaves one subscription even if Awake runs again.
        states->beforeCleanLastState.Remove(this, "BombAvatar.OnCleanLastState");
        states->beforeCleanLastState.Add(this, "BombAvatar.OnCleanLastState", [this] { OnCleanLastState(); });
    }
}

void BombAvatar::Start() {
    TAMBLE_PATCH(void, "Tamble.BombAvatar.Start", this);
    if (auto* psm = Psm()) psm->ResetStateToIdle();
    BombDelay();
}

bool BombAvatar::Held() const {
    TAMBLE_PATCH(bool, "Tamble.BombAvatar.Held", this);
    HeroData* hero = Game::curHeroData();
    // Testing creatorRef before the comparison matters: with no creator and no hero, two null
    // pointers would compare equal and the bomb would count as held.
    return hero && hero->HasCtrBombAbility() && creatorRef && creatorRef.get() == Hero::instance.get();
}

// Calling this again restarts the fuse at its full length. A held bomb gets no fuse, so once it is
// no longer held it needs another call here or a BombNow.
void BombAvatar::BombDelay() {
    TAMBLE_PATCH(void, "Tamble.BombAvatar.BombDelay", this);
    if (m_Exploded || Held()) return;
    if (fuse_) StopCoroutine(fuse_);
    fuse_ = StartCoroutine(IE_DelayBomb());
}

engine::Routine BombAvatar::IE_DelayBomb() {
    TAMBLE_PATCH_CO("Tamble.BombAvatar.IE_DelayBomb", this);
    engine::WaitForSeconds fuse{bombDelay};
    co_await fuse;
    // Asked again after the wait, because the hero may have gained the ability meanwhile. The
    // routine then ends with the bomb still whole.
    if (!Held()) BombNow();
}

// Does not ask Held, so a direct call sets off a held bomb too.
void BombAvatar::BombNow() {
    TAMBLE_PATCH(void, "Tamble.BombAvatar.BombNow", this);
    if (m_Exploded) return;
    // Set before any listener runs, so a call back into BombNow from one of them returns at once.
    m_Exploded = true;
    // Bombs going off in one frame make one sound.
    const int64_t frame = engine::Time::frameCount();
    // If three bombs go off in frame 900, the first stores 900 and plays, and the other two skip.
    // A bomb without a sound does not claim the frame.
    if (!m_BoomAudio.empty() && m_LastPlayBombAudioFrame != frame) {
        m_LastPlayBombAudioFrame = frame;
        framework::AvatarResourceBase::SoundEffectBegin(m_BoomAudio);
    }
    if (engine::Collider* c = HurtCollider()) c->SetEnabled(false);
    if (skillInfo) {
        // The 1.8 is a literal, not explodeRadius. In this class that field only shapes the push
        // in OnDamage.
        if (framework::HitBoxGroup* group =
                skillInfo->AddHitBoxDynamic(1.8f, 0.f, 0.2f, true, nullptr, false, false)) {
            if (framework::HitBox* box = group->groupBox.get()) {
                box->boomDist = 4.f;
                box->hurtSpeed = 12.f;
                box->hurtAirDistort = 0.3f;
                box->hurtSmoothTime = 0.02f;
                box->moveDir = 0;
            }
        }
    }
    // Particles already in the air live out their time; only new ones stop.
    framework::Util::StopFX(gameObject(), engine::ParticleSystemStopBehavior::StopEmitting);
    if (!explosionFx.empty()) {
        // The load may finish after CleanUp has destroyed the bomb. The Ref is then empty and no
        // effect is made.
        engine::Ref<BombAvatar> self(this);
        framework::ABMgr::LoadAssetAsync<engine::TemplateAsset>(
            "fx", explosionFx, [self](std::shared_ptr<engine::TemplateAsset> a) {
                if (!self || !a) return;
                // Created under the bomb to take its place, then detached with its world position
                // kept.
                engine::GameObject* fx = engine::Instantiate(engine::Template(a->json()), self->transform());
                if (!fx) return;
                fx->transform()->SetParent(nullptr, true);  // stays where the bomb went off
                self->fxBombGO = fx;
            });
    }
    framework::Shadow::RemoveShadow(gameObject());
    onBombLater.Invoke(this);
    if (framework::Camera_Editor* cam = framework::Camera_Editor::Instance.get()) cam->Shake(2);
    StartCoroutine(CleanUp());
}

engine::Routine BombAvatar::CleanUp() {
    TAMBLE_PATCH_CO("Tamble.BombAvatar.CleanUp", this);
    engine::WaitForSeconds wait{1.f};
    co_await wait;
    // The effect is no longer a child of the bomb, so destroying the bomb alone would leave it in
    // the scene.
    if (fxBombGO) engine::Destroy(fxBombGO.get());
    engine::Destroy(gameObject());
}

// Removes an unexploded bomb without blast or sound. onBombLater still fires, so the room list
// drops it. A bomb that has already gone off is left to CleanUp.
void BombAvatar::OnCleanLastState() {
    TAMBLE_PATCH(void, "Tamble.BombAvatar.OnCleanLastState", this);
    if (m_Exploded) return;
    m_Exploded = true;
    onBombLater.Invoke(this);
    if (fxBombGO) engine::Destroy(fxBombGO.get());
    framework::Shadow::RemoveShadow(gameObject());
    engine::Destroy(gameObject());
}

void BombAvatar::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.BombAvatar.OnDestroy", this);
    // The subscription captures a raw this, so it must not outlive the bomb.
    if (GameStateManager* states = GameStateManager::Instance())
        states->beforeCleanLastState.Remove(this, "BombAvatar.OnCleanLastState");
    AvatarBase::OnDestroy();
}

void BombAvatar::OnDamage(framework::AvatarBase* /*attacker*/, framework::HitBox* hb, int curDamageIndex) {
    TAMBLE_PATCH(void, "Tamble.BombAvatar.OnDamage", this, hb, curDamageIndex);
    engine::Rigidbody* body = rig();
    if (curDamageIndex > 0 || !body || !hb) return;
    // The larger of the two distances, sign ignored, is kept within 1 to 3 and then scaled. With
    // the default force of 4, a distance of -5 gives 12 and 0.2 still gives 4.
    const float strength =
        std::clamp(std::max(std::fabs(hb->hurtDist), std::fabs(hb->boomDist)), 1.f, 3.f) * force;
    const glm::vec3 p = transform()->position();
    const float moveDirVal = hb->skillInfo ? static_cast<float>(hb->skillInfo->HitBoxMoveDirVal(hb)) : 0.f;
    // The push starts 0.3 below the bomb and on the side the hit comes from: with direction 1 and
    // the bomb at x 5 it starts at x 4, driving the bomb up and towards larger x.
    const glm::vec3 at(p.x - moveDirVal, p.y - 0.3f, hb->transform()->position().z);
    body->AddExplosionForce(strength, at, explodeRadius, 0.f, engine::ForceMode::Impulse);
}

void BombAvatar::InstallRoomHooks() {
    TAMBLE_PATCH(void, "Tamble.BombAvatar.InstallRoomHooks");
    onAwake.Add(&onAwake, "BombAvatar.room", [](BombAvatar* bomb) {
        bomb->record = std::make_unique<BombData>(Game::current().get());
        // The bomb owns the record and the base gets a raw pointer to it, so replacing record
        // calls for another SetAvatarData.
        bomb->SetAvatarData(bomb->record.get());
        if (const auto& game = Game::current())
            if (Room* room = game->curRoom())
                room->bombAvatarList.push_back(engine::Ref<engine::MonoBehaviour>(bomb));
    });
    onBombLater.Add(&onBombLater, "BombAvatar.room", [](BombAvatar* bomb) {
        // Item effects hear every explosion with the spot, while the bomb still stands there.
        ItemEffectLinks::onBombLater.Invoke(bomb, bomb->transform()->position());
        if (const auto& game = Game::current())
            if (Room* room = game->curRoom())
                std::erase_if(room->bombAvatarList, [bomb](const engine::Ref<engine::MonoBehaviour>& r) {
                    return !r || r.get() == bomb;
                });
    });
}

}  // namespace Tamble
