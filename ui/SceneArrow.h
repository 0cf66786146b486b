#pragma once

#include <glm/vec3.hpp>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/RectTransform.h"
#include "ui/SingleWindow.h"

namespace framework {
class AvatarBase;
}

namespace Tamble {

class Game;

// Arrows at the screen's edge towards what the player cannot see: the nearest monster while none is
// on screen, and once the room is cleared, every usable gate off screen. They move once a second.
class SceneArrow : public SingleWindow<SceneArrow> {
public:
    static constexpr int kGateArrows = 4;
    // Half-axes of the ellipse the arrows run along, in canvas units.
    static constexpr float kHalfWidth = 600.f;
    static constexpr float kHalfHeight = 320.f;
    static constexpr float kFadeSeconds = 5.f;

    engine::Ref<engine::GameObject> MonsterArrow;
    engine::Ref<engine::RectTransform> rectTransform;
    std::vector<engine::Ref<engine::RectTransform>> arrowList;
    float delayTime = 1.f;
    float passTime = 0.f;
    bool needUpdate = false;
    bool addOnChangeRoom = false;
    engine::Ref<framework::AvatarBase> selAvatarBase;
    float minDistance = std::numeric_limits<float>::max();
    float curDistance = 0.f;

    void Awake() override;
    void OnShow() override;
    void OnHide() override;
    void Update() override;

    void UpdateMonsterArrow();
    void UpdateGateArrows();
    void OnChangeRoom();
    // Turns and places an arrow towards a world position, on the ellipse around the window's centre.
    static void PlaceArrow(engine::Transform* arrow, const glm::vec3& target);
    // The direction on screen from the hero to the target (viewport, z dropped, normalised).
    static glm::vec3 ScreenDirection(const glm::vec3& target);
    static bool OnScreen(const glm::vec3& worldPos);

private:
    void Subscribe();
    void Unsubscribe();
    // The run record whose room changes the arrows follow.
    std::weak_ptr<Game> subscribed_;
};

}  // namespace Tamble
