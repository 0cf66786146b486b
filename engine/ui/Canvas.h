#pragma once

#include <functional>
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Graphic;

enum class RenderMode { ScreenSpaceOverlay, WorldSpace };

// Root of a UI tree. A screen-space canvas covers the screen and scales from its reference resolution
// (1280 x 720 unless set); a world-space canvas lies in the scene at its transform.
class Canvas : public MonoBehaviour {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    bool scaleWithScreenSize = true;
    glm::vec2 referenceResolution{1280.f, 720.f};
    float matchWidthOrHeight = 0.5f;  // 0 matches the width, 1 the height, between them a log blend
    float constantScaleFactor = 1.f;  // used when scaleWithScreenSize is off

    void Awake() override;
    float scaleFactor() const;
    // The canvas rectangle size in canvas units (screen space) or its own size (world space).
    glm::vec2 canvasSize() const;
    bool isRootCanvas() const;

    void Visit(FieldVisitor& visitor) override;

    // Root canvases of the loaded scenes in draw order (world space first, then by sorting order).
    static std::vector<Canvas*> RootCanvasesInDrawOrder();
};

// Alpha and interaction switch for a subtree.
class CanvasGroup : public Component {
public:
    float alpha() const { return alpha_; }
    void SetAlpha(float a) { alpha_ = a; }
    bool interactable() const { return interactable_; }
    void SetInteractable(bool v);
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    void Visit(FieldVisitor& visitor) override;

private:
    float alpha_ = 1.f;
    bool interactable_ = true;
};

// Told when a canvas group above it changes its interaction switch.
class ICanvasGroupListener {
public:
    virtual ~ICanvasGroupListener() = default;
    virtual void OnCanvasGroupChanged() = 0;
};

// Effective alpha, interaction and raycast blocking from the groups above an object.
struct GroupState {
    float alpha = 1.f;
    bool interactable = true;
    bool blocksRaycasts = true;
};
GroupState GroupStateOf(const GameObject* go);

// One graphic of the last pass, in draw order.
struct DrawnGraphic {
    Graphic* graphic = nullptr;
    UIPlacement placement;
    std::optional<glm::vec4> clip;  // pixels x, y, w, h
    GroupState group;
};

// Lays out, collects and draws every canvas once per frame, after tweens and before rendering. Raycasts
// walk the canvases with the frame's layout as it stands: current transforms, no layout pass.
class UISystem {
public:
    static UISystem& Instance();

    // Adds the frame hook (idempotent; again after an engine reset).
    void Install();
    // Walks the canvases: layout groups (unless relayout is false: the rects the last layout pass left
    // stand), then graphics in draw order.
    std::vector<DrawnGraphic> Collect(bool relayout = true);
    // Builds the batches of one frame (pixels) from Collect().
    std::vector<ScreenBatch> BuildBatches();
    // Called by the hook: builds and hands the batches to the renderer.
    void Draw();
    const std::vector<ScreenBatch>& lastBatches() const { return lastBatches_; }

    // Resolves sprite names of templates ("UI/ImageText/jinbi"); unset, names are packaged sprites.
    std::function<std::shared_ptr<Sprite>(const std::string&)> spriteResolver;
    std::shared_ptr<Sprite> ResolveSprite(const std::string& name);
    // The PNG <package folder>/<path>.png as a sprite (cached); null when missing, unreadable or when the
    // path would leave the package folder.
    std::shared_ptr<Sprite> LoadPackagedSprite(const std::string& path);

private:
    UISystem() = default;
    std::vector<ScreenBatch> lastBatches_;
    int framesAtLastPush_ = -1;
    std::map<std::string, std::shared_ptr<Sprite>> packaged_;
};

}  // namespace engine
