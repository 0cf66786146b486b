/*
 * Turns a level sprite into a prop that breaks and bursts into small physics pieces. A hit goes to
 * the BreakableEntity that Awake adds to the same object; it checks who may break the prop, lowers
 * its hp and, on death, calls Explode through the onAvatarDead event. Explode tells the onExplode
 * listeners first, then builds the pieces, hides the picture and starts the coroutine that fades
 * the prop out. Enabled props share one static list, keyed by position, which ShatterSkillProps
 * walks to break many at once.
 */
#include "dungeon/BreakableFragment.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "dungeon/BombAvatar.h"
#include "dungeon/Gate.h"
#include "dungeon/Room.h"
#include "engine/assets/Asset.h"
#include "engine/core/BoundedJson.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "framework/assets/ABMgr.h"
#include "framework/avatar/Fades.h"
#include "framework/avatar/PlayerStateManager.h"
#include "hero/Hero.h"

namespace Tamble {

TAMBLE_REGISTER_RESET("dungeon.breakables", [] { BreakableFragment::breakableList().clear(); });

std::vector<engine::Ref<BreakableFragment>>& BreakableFragment::breakableList() {
    TAMBLE_PATCH(std::vector<engine::Ref<BreakableFragment>>&, "Tamble.BreakableFragment.breakableList");
    static std::vector<engine::Ref<BreakableFragment>> list;
    return list;
}

// A prop at (1.26, 0, -3.45) gives "x_12,y_0,z_-34". Props that differ by less than a tenth of a
// unit can share a key, and OnEnable then treats them as the same prop.
std::string BreakableFragment::PositionKey(glm::vec3 p) {
    TAMBLE_PATCH(std::string, "Tamble.BreakableFragment.PositionKey", p);
    // Truncated toward zero, so -0.05 and 0.05 both read 0.
    auto k = [](float v) { return std::to_string(static_cast<int64_t>(std::trunc(v * 10.f))); };
    return "x_" + k(p.x) + ",y_" + k(p.y) + ",z_" + k(p.z);
}

// A null prop gives the key of the origin, "x_0,y_0,z_0", the same as a prop that really stands
// there.
std::string BreakableFragment::GetID(const BreakableFragment* prop) {
    TAMBLE_PATCH(std::string, "Tamble.BreakableFragment.GetID", prop);
    return PositionKey(prop ? prop->transform()->position() : glm::vec3(0.f));
}

// Looks at the direct parent only; a Gate higher up the hierarchy does not count.
bool BreakableFragment::IsGateBlock() const {
    TAMBLE_PATCH(bool, "Tamble.BreakableFragment.IsGateBlock", this);
    engine::Transform* parent = transform()->parent();
    return parent && parent->gameObject()->GetComponent<Gate>() != nullptr;
}

void BreakableFragment::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.BreakableFragment.Visit", this, v);
    v.Visit("breakableType", breakableType);
    v.Visit("fragment", fragment);
    v.Visit("fragment2", fragment2);
    v.Visit("fragmentCount", fragmentCount);
    v.Visit("hurtSound", hurtSound);
    v.Visit("force", force);
    v.Visit("radius", radius);
    v.Visit("explodeOffset", explodeOffset);
}

// Registers the prop under a key taken from its position at this moment, so moving it later does
// not change its id. Of two props with one key, the one already in the list stays.
void BreakableFragment::OnEnable() {
    TAMBLE_PATCH(void, "Tamble.BreakableFragment.OnEnable", this);
    auto& list = breakableList();
    // Expired entries must go first, because the key comparison below reads r->id without checking
    // the reference.
    std::erase_if(list, [](const engine::Ref<BreakableFragment>& r) { return !r; });
    for (const auto& r : list)
        if (r.get() == this) return;
    id = GetID(this);
    for (const auto& r : list)
        if (r->id == id) {
            engine::Destroy(gameObject());  // one prop per position key
            return;
        }
    list.push_back(engine::Ref<BreakableFragment>(this));
}

void BreakableFragment::OnDisable() {
    TAMBLE_PATCH(void, "Tamble.BreakableFragment.OnDisable", this);
    std::erase_if(breakableList(),
                  [this](const engine::Ref<BreakableFragment>& r) { return !r || r.get() == this; });
}

void BreakableFragment::Awake() {
    TAMBLE_PATCH(void, "Tamble.BreakableFragment.Awake", this);
    origSprite = GetComponentInChildren<engine::SpriteRenderer>(true);
    // A collider already on the object is kept. Otherwise the box is built from the picture, with
    // its width reused as depth: a sprite 1 wide and 2 high gives size (1, 2, 1) and centre (0, 1,
    // 0.5), so the box rises from the pivot and extends to one side of it along z.
    if (!GetComponent<engine::BoxCollider>() && origSprite) {
        const engine::Bounds b = origSprite->bounds();
        const float w = b.size().x, h = b.size().y;
        auto* box = gameObject()->AddComponent<engine::BoxCollider>();
        box->center = glm::vec3(0.f, h / 2.f, w / 2.f);
        box->size = glm::vec3(w, h, w);
    }
    auto* entity = gameObject()->AddComponent<BreakableEntity>();
    (void)entity;
    // Empty names and failed loads are skipped, so the list holds zero to two sprites. With none,
    // Explode still notifies its listeners but makes no pieces.
    for (const std::string* name : {&fragment, &fragment2})
        if (!name->empty())
            if (auto s = engine::UISystem::Instance().LoadPackagedSprite(*name)) fragmentSprites.push_back(s);
}

// Returns null when the text is not a JSON object. A key that is missing or not a number keeps the
// default of a new PhysicMaterial, and a friction of 25 is cut to 10.
std::shared_ptr<engine::PhysicMaterial> BreakableFragment::ParseMaterial(const std::string& text) {
    TAMBLE_PATCH(std::shared_ptr<engine::PhysicMaterial>, "Tamble.BreakableFragment.ParseMaterial", text);
    const nlohmann::json j = engine::ParseJsonBounded(text);
    if (!j.is_object()) return nullptr;
    auto m = std::make_shared<engine::PhysicMaterial>();
    auto num = [&](const char* key, float def) {
        const auto it = j.find(key);
        if (it == j.end() || !it->is_number()) return def;
        const float v = it->get<float>();
        return std::isfinite(v) ? std::clamp(v, 0.f, 10.f) : def;  // outside data: bounded
    };
    m->dynamicFriction = num("dynamicFriction", m->dynamicFriction);
    m->staticFriction = num("staticFriction", m->staticFriction);
    // Bounciness has a tighter limit than friction: 3 passes the shared 0 to 10 clamp and is then
    // cut to 1.
    m->bounciness = std::min(num("bounciness", m->bounciness), 1.f);
    return m;
}

void BreakableFragment::Start() {
    TAMBLE_PATCH(void, "Tamble.BreakableFragment.Start", this);
    // The load may finish after the prop is gone, so the callback holds a checked reference
    // instead of a bare this. If the prop bursts before the asset arrives, mat is still null and
    // the pieces go without it.
    engine::Ref<BreakableFragment> self(this);
    framework::ABMgr::LoadAssetAsync<engine::TextAsset>("assets_game_common", "Wood",
                                                        [self](std::shared_ptr<engine::TextAsset> a) {
                                                            if (!self || !a) return;
                                                            self->mat = ParseMaterial(a->text());
                                                        });
    // The wall in front of a hidden room: its gate hears the burst.
    if (IsGateBlock()) {
        engine::Ref<Gate> gate(transform()->parent()->gameObject()->GetComponent<Gate>());
        onExplode.Add(this, "Gate.GateBlockExplode", [gate](BreakableFragment*) {
            if (gate) gate->GateBlockExplode();
        });
    }
}

void BreakableFragment::Explode(glm::vec3 sourcePos) {
    TAMBLE_PATCH(void, "Tamble.BreakableFragment.Explode", this, sourcePos);
    // Runs before the early return below, so listeners such as the gate hear of the break even
    // when there are no fragment sprites.
    onExplode.Invoke(this);
    if (fragmentSprites.empty()) return;  // dead, but keeps its picture
    for (auto* ps : GetComponentsInChildren<engine::ParticleSystem>(true))
        ps->Stop(engine::ParticleSystemStopBehavior::StopEmittingAndClear);
    const glm::vec3 at = transform()->position();
    // Toward the attacker's side, so the pieces fly away from it; the field keeps the sign.
    explodeOffset.x *= sourcePos.x > at.x ? -1.f : 1.f;
    fragmentList.clear();
    const int breakableLayer = engine::Layers::NameToLayer("Breakable");
    for (int i = 0; i < fragmentCount; ++i) {
        engine::GameObject* go = engine::GameObject::Create("Fragment");
        if (breakableLayer >= 0) go->layer = breakableLayer;
        auto* sr = go->AddComponent<engine::SpriteRenderer>();
        // The draw is used directly as an index, so it relies on the integer Range leaving out its
        // upper bound.
        const auto& pic = fragmentSprites[static_cast<size_t>(
            engine::Random::Range(0, static_cast<int>(fragmentSprites.size())))];
        sr->sprite = pic;
        if (origSprite) sr->sortingOrder = origSprite->sortingOrder;
        // Measured once the sprite is set and before the piece is parented and scaled; the random
        // scale further down then stretches picture and box together.
        const engine::Bounds pb = sr->bounds();
        auto* box = go->AddComponent<engine::BoxCollider>();
        box->size = glm::vec3(pb.size().x, pb.size().y, pb.size().x);
        if (mat) box->SetMaterial(mat);
        auto* body = go->AddComponent<engine::Rigidbody>();
        body->mass = 1.f;
        body->drag = 1.f;
        body->angularDrag = 0.1f;
        body->useGravity = true;
        // Leaves only the spin around z free, so the flat picture never tips out of its plane.
        body->constraints |=
            engine::RigidbodyConstraints::FreezeRotationX | engine::RigidbodyConstraints::FreezeRotationY;
        // As children of the prop, the pieces are found by the push loop below and belong to the
        // object that is later faded and destroyed.
        go->transform()->SetParent(transform(), false);
        go->transform()->SetLocalPosition(glm::vec3(0.f, 0.f, engine::Random::Range(-0.5f, 0.5f)));
        // x and z follow from the random local offset, but the height is fixed at 0.5 in world
        // space, whatever the height of the prop.
        glm::vec3 world = go->transform()->position();
        world.y = 0.5f;
        go->transform()->SetPosition(world);
        const int k = engine::Random::Range(0, 180);
        go->transform()->SetLocalRotation(
            glm::angleAxis(glm::radians(static_cast<float>(k)), glm::vec3(0.f, 0.f, 1.f)));
        // Three separate statements, because C++ leaves the evaluation order of function arguments
        // open and the draws could otherwise land on different axes.
        const float a = engine::Random::Range(0.3f, 1.5f);
        const float b = engine::Random::Range(0.3f, 1.5f);
        const float c = engine::Random::Range(0.3f, 1.5f);
        go->transform()->SetLocalScale(glm::vec3(a, b, c));
        fragmentList.push_back(engine::Ref<engine::GameObject>(go));
    }
    // With the default offset and an attacker on the right, the centre lies 0.76 to the right of
    // the prop at height 0.4 - 0.53 = -0.13. That is below the pieces at 0.5, so they are pushed
    // upward as well as to the left.
    const glm::vec3 centre = glm::vec3(at.x, 0.4f, at.z) + explodeOffset;
    // A second pass, so that the push starts only when the last piece exists. It covers every
    // direct child with a Rigidbody, not just the new fragments.
    for (int i = 0; i < transform()->childCount(); ++i)
        if (auto* body = transform()->GetChild(i)->gameObject()->GetComponent<engine::Rigidbody>())
            body->AddExplosionForce(force, centre, radius, 0.f, engine::ForceMode::Impulse);
    if (origSprite) origSprite->SetEnabled(false);
    StartCoroutine(FadeAndGo());
}

// The pieces lie untouched for 2 seconds, then a fade of 0.8 seconds begins that is set to destroy
// the object, so the prop remains in the scene for about 2.8 seconds after the burst.
engine::Routine BreakableFragment::FadeAndGo() {
    TAMBLE_PATCH_CO("Tamble.BreakableFragment.FadeAndGo", this);
    engine::WaitForSeconds wait{2.f};
    co_await wait;
    auto* fade = gameObject()->AddComponent<framework::FadeOut>();
    fade->time = 0.8f;
    fade->destroyOnEnd = true;
}

void BreakableEntity::Awake() {
    TAMBLE_PATCH(void, "Tamble.BreakableEntity.Awake", this);
    frag = GetComponent<BreakableFragment>();
    AvatarBase::Awake();
    if (engine::Rigidbody* body = rig()) engine::DestroyImmediate(body);  // props do not move
    if (const int layer = engine::Layers::NameToLayer("Obstacle"); layer >= 0) gameObject()->layer = layer;
    gameObject()->tag = "Breakable";
    // Subscribed before the first SetHp, so no death can pass unheard.
    onAvatarDead.Add(this, "BreakableEntity.OnDead", [this](framework::AvatarBase* self) { OnDead(self); });
    SetHp(1);
}

void BreakableEntity::Start() {
    TAMBLE_PATCH(void, "Tamble.BreakableEntity.Start", this);
    if (auto* psm = Psm()) psm->ResetStateToIdle();
}

// The Dead() check keeps a further call at zero hp from declaring the death again.
void BreakableEntity::SetHp(int64_t v) {
    TAMBLE_PATCH(void, "Tamble.BreakableEntity.SetHp", this, v);
    hp = v;
    if (hp <= 0 && !Dead()) SetDead(true);
}

// Hit box and damage index play no part: an accepted hit costs one hp. Skill props accept any
// attacker, Bomb props only a BombAvatar, and Never props none.
void BreakableEntity::OnDamage(framework::AvatarBase* attacker, framework::HitBox*, int) {
    TAMBLE_PATCH(void, "Tamble.BreakableEntity.OnDamage", this, attacker);
    if (Dead() || !frag || frag->breakableType == BreakableFragment::Never) return;
    if (frag->breakableType == BreakableFragment::Bomb && !dynamic_cast<BombAvatar*>(attacker)) return;
    // Must be stored before SetHp, which can lead straight into OnDead, where the attacker's
    // position sets the direction of the burst.
    srcAvatarBase = attacker;
    SetHp(hp - 1 <= 0 ? 0 : hp - 1);
}

void BreakableFragment::ShatterSkillProps() {
    TAMBLE_PATCH(void, "Tamble.BreakableFragment.ShatterSkillProps");
    framework::AvatarBase* hero = Hero::instance.get();
    if (!hero) return;
    // A copy: a prop that breaks may leave the list.
    const auto props = breakableList();
    for (const auto& prop : props) {
        // The copied references can expire while earlier props break, so each one is checked
        // again.
        if (!prop || prop->IsGateBlock() || prop->breakableType != Skill) continue;
        // Takes the same path as an ordinary hit, with the hero as attacker, so listeners are told
        // and the pieces fly away from the hero.
        if (auto* entity = prop->GetComponent<BreakableEntity>()) entity->OnDamage(hero, nullptr, 0);
    }
}

// Does nothing without a recorded attacker, since the burst needs a source position.
void BreakableEntity::OnDead(framework::AvatarBase*) {
    TAMBLE_PATCH(void, "Tamble.BreakableEntity.OnDead", this);
    if (!srcAvatarBase || !frag) return;
    frag->Explode(srcAvatarBase->transform()->position());
    // The object outlives the burst until its fade ends; without this its box would go on blocking
    // the way.
    if (engine::Collider* c = frag->GetComponent<engine::BoxCollider>()) c->SetEnabled(false);
}

void RegisterDungeonObjects() {
    auto& r = engine::ComponentRegistry::Instance();
    r.Register<BombAvatar>("BombAvatar");
    r.Register<BreakableFragment>("BreakableFragment");
    r.Register<BreakableEntity>("BreakableEntity");
    BombAvatar::InstallRoomHooks();
}

}  // namespace Tamble
