#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>

#include "engine/core/Color.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"

namespace engine {

class RawImage;

// A small studio for 3D models shown inside windows (a hero preview, a coin on the HUD): its own
// camera draws only the stage's layer into a render texture, which raw images show. The stage stands
// far below every level, beyond the far plane of the scene cameras, so they never see it either.
class PreviewStage : public MonoBehaviour {
public:
    int layer = 31;
    glm::ivec2 textureSize{512, 512};
    float fieldOfView = 30.f;
    // Camera position from the stage's origin, and the point it looks at.
    glm::vec3 cameraOffset{0.f, 1.f, -5.f};
    glm::vec3 lookAt{0.f, 0.8f, 0.f};
    Color background{0.f, 0.f, 0.f, 0.f};
    // Models carried over from window layouts keep pixel-sized scales; the anchor scales them back.
    float anchorScale = 1.f;

    // A stage in the boot scene, so no level unload takes it away; `slot` keeps stages apart.
    static PreviewStage* Create(const std::string& name, int layer, glm::ivec2 size, int slot = 0);

    void Awake() override;
    void OnDestroy() override;
    void Visit(FieldVisitor& visitor) override;

    // Models go under this; their local pose is kept.
    Transform* anchor() const { return anchor_.get(); }
    Camera* camera() const { return camera_.get(); }
    const std::shared_ptr<RenderTexture>& texture() const { return texture_; }

    // Puts `model` under the anchor on the stage's layer, all its children included.
    void Hold(GameObject* model, bool worldPositionStays = false);
    // `image` shows what the stage's camera draws.
    void ShowOn(RawImage* image) const;
    // Applies changed fields (size, camera pose) to the camera and its target.
    void Refresh();

    static void SetLayerRecursively(GameObject* go, int layer);
    static constexpr float kStageDepth = -10000.f;
    static constexpr float kSlotSpacing = 100.f;

private:
    Ref<Transform> anchor_;
    Ref<Camera> camera_;
    std::shared_ptr<RenderTexture> texture_;
};

}  // namespace engine
