/*
 * Shows a flat marker for a skill's area. AddSkillRange places an empty object and stores the
 * data; Start loads the plane asynchronously, and OnPlaneLoaded turns it, gives it size and colour
 * through a property block and assigns it a height slot. SkillRangePlane turns the width and
 * length in such a block into scale. The slots sit in one shared list, so a marker must hand its
 * slot back when destroyed.
 */
#include "hero/SkillRange.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/assets/Asset.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/script/PatchSlot.h"
#include "framework/assets/ABMgr.h"

namespace Tamble {

std::vector<int>& SkillRange::m_UsedY() {
    TAMBLE_PATCH(std::vector<int>&, "Tamble.SkillRange.m_UsedY");
    static std::vector<int> used;
    return used;
}
TAMBLE_REGISTER_RESET("hero.skillRange.usedY", [] { SkillRange::m_UsedY().clear(); });

SkillRange* SkillRange::AddSkillRange(const SkillRangeData& data) {
    TAMBLE_PATCH(SkillRange*, "Tamble.SkillRange.AddSkillRange", data);
    engine::GameObject* go = engine::GameObject::Create("SkillRange");
    engine::Transform* t = go->transform();
    if (data.followPlayer && data.followNode) t->SetParent(data.followNode.get(), false);
    if (data.isLocal) {
        t->SetLocalPosition(data.startPos);
        // dir has two meanings: Euler angles in degrees for a local marker, a world direction
        // otherwise.
        t->SetLocalRotation(glm::quat(glm::radians(data.dir)));
    } else {
        t->SetPosition(data.startPos);
        // quatLookAtLH looks down +z, this engine's forward.
        if (data.dir != glm::vec3(0.f))
            t->SetRotation(glm::quatLookAtLH(glm::normalize(data.dir), glm::vec3(0, 1, 0)));
    }
    auto* range = go->AddComponent<SkillRange>();
    // Filled in after AddComponent, so m_Data can be read from Start on but not in Awake.
    range->m_Data = data;
    return range;
}

void SkillRange::Start() {
    TAMBLE_PATCH(void, "Tamble.SkillRange.Start", this);
    engine::Ref<SkillRange> self(this);
    framework::ABMgr::LoadAssetAsync<engine::TemplateAsset>(
        "fx", "SkillRange", [self](std::shared_ptr<engine::TemplateAsset> asset) {
            // The marker may be deleted while the load is under way; then no plane is made.
            if (!self || !asset) return;
            engine::GameObject* plane =
                engine::Instantiate(engine::Template(asset->json()), self->transform());
            if (plane) self->OnPlaneLoaded(plane);
        });
}

void SkillRange::OnPlaneLoaded(engine::GameObject* plane) {
    TAMBLE_PATCH(void, "Tamble.SkillRange.OnPlaneLoaded", this, plane);
    plane->SetActive(true);
    m_Plane = plane;
    engine::Transform* t = plane->transform();
    t->SetLocalPosition(glm::vec3(0.f));
    // Only the sign of forward.z matters here. A plane facing +z is turned round and moved along
    // by its length, so with length 6 it sits at local z 6 and faces back.
    if ((t->position() + t->forward() * 5.f).z > t->position().z) {
        t->SetLocalRotation(glm::quat(glm::radians(glm::vec3(0.f, 180.f, 0.f))));
        t->SetLocalPosition(glm::vec3(0.f, 0.f, m_Data.length));
    }
    m_Renderer = plane->GetComponentInChildren<engine::MeshRenderer>(true);
    if (m_Renderer) {
        engine::MaterialPropertyBlock block;
        // Read first so that values already in the block survive.
        m_Renderer->GetPropertyBlock(block);
        block.SetFloat("_Length", m_Data.length);
        block.SetFloat("_Width", m_Data.width);
        block.SetColor("_Color", m_Data.color);
        m_Renderer->SetPropertyBlock(block);
    }
    // The first free slot from the plane's own height (cut toward zero) up.
    auto& used = m_UsedY();
    // Slots are thousandths of a unit: at height 0.7 the first marker gets slot 0, the next slot 1
    // at 0.001. Overlapping markers thus never share a height.
    int slot = static_cast<int>(std::trunc(t->position().y)) * 1000;
    while (std::find(used.begin(), used.end(), slot) != used.end()) ++slot;
    m_InUseY = slot;
    used.push_back(slot);
    slotTaken_ = true;
    glm::vec3 p = t->position();
    p.y = static_cast<float>(slot) / 1000.f;
    t->SetPosition(p);
    // Life counts from the plane's arrival, not from creation. With 0 or less the marker stays
    // until something deletes it.
    if (m_Data.life > 0.f) Invoke("Delete", m_Data.life);
}

void SkillRange::Delete() {
    TAMBLE_PATCH(void, "Tamble.SkillRange.Delete", this);
    if (gameObject()) engine::Destroy(gameObject());
}

void SkillRange::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.SkillRange.OnDestroy", this);
    // A marker whose plane never arrived holds no slot and must not free someone else's.
    if (!slotTaken_) return;
    auto& used = m_UsedY();
    // The slot may be missing if a reset has cleared the list.
    if (auto it = std::find(used.begin(), used.end(), m_InUseY); it != used.end()) used.erase(it);
    slotTaken_ = false;
}

void SkillRangePlane::LateUpdate() {
    TAMBLE_PATCH(void, "Tamble.SkillRangePlane.LateUpdate", this);
    auto* r = GetComponentInChildren<engine::MeshRenderer>(true);
    if (!r) return;
    const engine::MaterialPropertyBlock& block = r->propertyBlock();
    // Repeated each frame, so later changes to the block show up; a value that is not set counts
    // as 1.
    transform()->SetLocalScale(glm::vec3(block.GetFloat("_Width", 1.f), 1.f, block.GetFloat("_Length", 1.f)));
}

}  // namespace Tamble
