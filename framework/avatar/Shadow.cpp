/*
 * Draws a blob under an object and leaves trails of after-images behind a skill. Shadow makes a
 * separate object on its first enabling, from the shared template or a built-in disc, moves it
 * every LateUpdate, and hides or destroys it together with itself. SkillShadow runs one coroutine
 * that asks the avatar for its after-images and then removes the component.
 */
#include "framework/avatar/Shadow.h"

#include <algorithm>
#include <sstream>

#include "engine/core/GameObject.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"
#include "framework/avatar/AvatarBase.h"

namespace framework {

namespace {
std::shared_ptr<engine::Template>& SharedTemplate() {
    static std::shared_ptr<engine::Template> t;
    return t;
}
}  // namespace

// The template belongs to the engine that loaded it.
TAMBLE_REGISTER_RESET("framework.shadow", [] { SharedTemplate().reset(); });

void Shadow::SetTemplate(std::shared_ptr<engine::Template> t) {
    SharedTemplate() = std::move(t);
}

Shadow* Shadow::AddShadow(engine::GameObject* target, float s) {
    if (!target) return nullptr;
    auto* shadow = target->AddComponent<Shadow>();
    shadow->scale = glm::vec3(s, 1.f, s);
    // Applies the new scale at once instead of at the next LateUpdate.
    shadow->Place();
    return shadow;
}

void Shadow::RemoveShadow(engine::GameObject* target) {
    if (!target) return;
    for (Shadow* s : target->GetComponents<Shadow>()) engine::Destroy(s);
}

void Shadow::OnEnable() {
    if (!shadow_) {
        auto& t = SharedTemplate();
        if (t && !t->empty()) {
            // Made without a parent, so it does not follow its owner by itself; Place, OnDisable
            // and OnDestroy must move, hide and destroy it.
            shadow_ = engine::Instantiate(*t, nullptr);
        } else {
            engine::GameObject* go = engine::GameObject::Create("BlobShadow");
            go->AddComponent<engine::MeshFilter>()->SetPrimitive(engine::PrimitiveType::Cylinder);
            auto* r = go->AddComponent<engine::MeshRenderer>();
            r->SetSharedMaterial(std::make_shared<engine::Material>("Transparent/Diffuse"));
            r->SetColor(engine::Color(0.f, 0.f, 0.f, 0.45f));
            shadow_ = go;
        }
        if (shadow_) shadow_->name = gameObject()->name + " Shadow";
    }
    if (shadow_) shadow_->SetActive(true);
    Place();
}

void Shadow::OnDisable() {
    if (shadow_) shadow_->SetActive(false);
}

void Shadow::OnDestroy() {
    if (shadow_) engine::Destroy(shadow_.get());
}

void Shadow::LateUpdate() {
    Place();
}

// Height comes from groundHeight, not from the owner: with no offset, an owner at y 3 still has
// its shadow at 0.02.
void Shadow::Place() {
    if (!shadow_) return;
    glm::vec3 p = transform()->position() + posOffset;
    p.y = groundHeight + posOffset.y;
    auto* t = shadow_->transform();
    t->SetPosition(p);
    // The unit cylinder is 2 high: a thin disc of diameter `scale`.
    t->SetLocalScale(glm::vec3(scale.x, 0.01f * scale.y, scale.z));
}

// "3,0.05" gives 3 and 0.05, while "3,0.05,1" fails on the leftover text. On failure count and
// interval keep their old values.
bool SkillShadow::GetSkillShadowParam(const std::string& strParams, int& count, float& interval) {
    std::string s = strParams;
    std::replace_if(
        s.begin(), s.end(), [](char c) { return c == ',' || c == ';' || c == '|'; }, ' ');
    std::istringstream in(s);
    int c = 0;
    float i = 0.f;
    if (!(in >> c >> i)) return false;
    std::string rest;
    if (in >> rest) return false;
    if (c <= 0 || i < 0.f) return false;
    count = c;
    interval = i;
    return true;
}

void SkillShadow::Start() {
    if (!avatar) avatar = GetComponentInParent<AvatarBase>();
    StartCoroutine(Trail());
}

// The first image comes at once and no wait follows the last: count 3 and interval 0.05 give
// images at about 0, 0.05 and 0.1 s.
engine::Routine SkillShadow::Trail() {
    for (int i = 0; i < count; ++i) {
        if (!avatar) co_return;
        avatar->MakeAfterImage(color, lifeTime, fadeOutTime);
        ++made_;
        if (i + 1 < count) {
            engine::WaitForSeconds wait{interval};
            co_await wait;
        }
    }
    engine::Destroy(this);
}

}  // namespace framework
