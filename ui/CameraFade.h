#pragma once

#include <memory>

#include "engine/core/Color.h"
#include "engine/core/Event.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/render/Texture.h"

namespace Tamble {

// A full-screen colour over everything, set at once or faded linearly on game time.
class CameraFade : public engine::MonoBehaviour {
public:
    engine::Event<> onFadeEnd;
    std::shared_ptr<engine::Texture> m_FadeTexture;
    engine::Color m_CurrentScreenOverlayColor{0, 0, 0, 0};
    engine::Color m_TargetScreenOverlayColor{0, 0, 0, 0};
    engine::Color m_DeltaColor{0, 0, 0, 0};
    int m_FadeGUIDepth = -1000;
    bool isFading = false;

    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void SetScreenOverlayColor(engine::Color color);
    void StartFade(engine::Color target, float fadeDuration);

private:
    void SetTexture(engine::Color c);
    // The overlay goes to the renderer's colour drawn after every camera and canvas.
    void Draw();
};

}  // namespace Tamble
