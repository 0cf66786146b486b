#pragma once

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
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
    std::uint64_t UIStateHash() const;  // see StateHash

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
    std::uint64_t UIStateHash() const;  // see StateHash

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

// Lays out, collects and draws the canvases once per frame, after tweens and before rendering. A root
// canvas keeps its layout, graphics and batches until its tree changes (an object added, removed, moved,
// shown, hidden, reordered or switched on or off: see Transform::MarkUIChanged) or a field its widgets
// draw from does (their UIStateHash); world-space canvases and canvases with effects inside are drawn
// anew every frame. Raycasts take the graphics as last drawn, or walk a changed canvas with the layout
// it last had: current transforms, no layout pass.
class UISystem {
public:
    static UISystem& Instance();

    // Adds the frame hook (idempotent; again after an engine reset).
    void Install();
    // Brings every root canvas up to date (see above) and gives the batches of the frame (pixels).
    std::vector<ScreenBatch> BuildBatches();
    // Called by the hook: builds and hands the batches to the renderer.
    void Draw();
    const std::vector<ScreenBatch>& lastBatches() const { return lastBatches_; }
    // Root canvases whose batches the last pass built again (the others kept theirs).
    int lastRebuilt() const { return lastRebuilt_; }
    // Moves on whenever what the canvases show may have changed since it was last asked.
    std::uint64_t Revision();
    // The graphics in draw order, for raycasts: a changed canvas walked again, or with `asDrawn` taken as
    // it was last drawn (what the player sees), less what has gone or been hidden since.
    std::vector<DrawnGraphic> Hittable(bool asDrawn = false);
    // Forgets every kept canvas (engine reset).
    void Clear();

    // Resolves sprite names of templates ("UI/ImageText/jinbi"); unset, names are packaged sprites.
    std::function<std::shared_ptr<Sprite>(const std::string&)> spriteResolver;
    std::shared_ptr<Sprite> ResolveSprite(const std::string& name);
    // The PNG <package folder>/<path>.png as a sprite (cached); null when missing, unreadable or when the
    // path would leave the package folder.
    std::shared_ptr<Sprite> LoadPackagedSprite(const std::string& path);

private:
    // A field to watch: its object and how to hash it, with the hash it had when the canvas was built.
    struct Watched {
        const void* object = nullptr;
        std::uint64_t (*hash)(const void*) = nullptr;
        std::uint64_t value = 0;
    };
    struct KeptCanvas {
        Ref<Canvas> canvas;
        const Transform* root = nullptr;
        std::uint64_t stamp = 0;
        glm::ivec2 screen{0};
        bool everyFrame = false;
        std::vector<Watched> watched;
        std::vector<DrawnGraphic> drawn;
        std::vector<Ref<Graphic>> drawnRefs;  // drawn[i]'s graphic, for when the canvas has changed since
        std::vector<ScreenBatch> batches;
    };
    UISystem() = default;
    bool Fresh(const KeptCanvas& k) const;
    void Rebuild(KeptCanvas& k);
    // Brings every root canvas up to date and joins their batches into lastBatches_.
    void Refresh();
    bool SameCanvases(const std::vector<Canvas*>& roots) const;
    std::vector<KeptCanvas> kept_;  // root canvases in draw order
    std::uint64_t revision_ = 0;
    int lastRebuilt_ = 0;
    std::vector<ScreenBatch> lastBatches_;
    int framesAtLastPush_ = -1;
    std::map<std::string, std::shared_ptr<Sprite>> packaged_;
};

}  // namespace engine
