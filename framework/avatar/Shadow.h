#pragma once

#include <glm/vec3.hpp>
#include <memory>
#include <string>

#include "engine/core/Color.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Template.h"

namespace framework {

class AvatarBase;

// A blob shadow kept on the ground under the object it was added to.
class Shadow : public engine::MonoBehaviour {
public:
    glm::vec3 scale{1.f};
    glm::vec3 posOffset{0.f};
    // The ground height the shadow lies on.
    float groundHeight = 0.02f;

    // The one template every shadow is made from; a flat dark disc when none is set.
    static void SetTemplate(std::shared_ptr<engine::Template> t);
    static Shadow* AddShadow(engine::GameObject* target, float scale);
    static void RemoveShadow(engine::GameObject* target);

    engine::GameObject* shadowObject() const { return shadow_.get(); }
    void LateUpdate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Place();
    engine::Ref<engine::GameObject> shadow_;
};

// Makes `count` after-images of `avatar`, `interval` seconds apart, when it starts.
class SkillShadow : public engine::MonoBehaviour {
public:
    int count = 3;
    float interval = 0.05f;
    float lifeTime = 0.3f;
    float fadeOutTime = 0.2f;
    engine::Color color = engine::Color(0.4f, 0.6f, 1.f, 0.6f);
    engine::Ref<AvatarBase> avatar;

    // Reads "count,interval" (spaces allowed; ';' or '|' also separate); false when the text holds
    // no positive count and non-negative interval.
    static bool GetSkillShadowParam(const std::string& strParams, int& count, float& interval);

    void Start() override;
    int made() const { return made_; }

private:
    engine::Routine Trail();
    int made_ = 0;
};

}  // namespace framework
