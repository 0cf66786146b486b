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
#include "engine/ui/UIParticles.h"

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
// canvas keeps, window by window (each child of it with what lies below), its layout, graphics and
// batches until that window's tree changes (an object added, removed, moved, shown, hidden, reordered or
// switched on or off: see Transform::MarkUIChanged) or a field its widgets draw from does (their
// UIStateHash); a change to the canvas object itself, or a canvas that lays out its windows, builds every
// window again. World-space canvases and windows with effects inside are drawn anew every frame.
// Raycasts take the graphics as last drawn, or walk a changed canvas with the layout it last had: current
// transforms, no layout pass.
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
    // Root canvases of which the last pass built some window again (the others kept theirs), and how
    // many windows it built again in all.
    int lastRebuilt() const { return lastRebuilt_; }
    int lastRebuiltWindows() const { return lastRebuiltWindows_; }
    // Moves on whenever what the canvases show may have changed since it was last asked: a window built
    // again by the last pass, or a tree changed since then. Fields are looked at once a frame, by the pass.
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
    // A field to watch: its object and how to hash it, with the hash it had when the window was built.
    struct Watched {
        const void* object = nullptr;
        std::uint64_t (*hash)(const void*) = nullptr;
        std::uint64_t value = 0;
    };
    // A child of a root canvas with everything below it, or (no window) the canvas object's own parts.
    struct KeptWindow {
        const Transform* window = nullptr;
        std::uint64_t stamp = 0;  // the window's tree stamp when it was built
        std::vector<Watched> watched;
        std::vector<DrawnGraphic> drawn;
        std::vector<Ref<Graphic>> drawnRefs;  // drawn[i]'s graphic, for when the window has changed since
        std::vector<ScreenBatch> batches;
        // The particle effects inside it, drawn just above its graphics: their particles move every
        // frame, so their quads are made anew each frame while the rest is kept.
        std::vector<UIParticleDraw> effects;
        std::vector<ScreenBatch> effectBatches;
    };
    struct KeptCanvas {
        Ref<Canvas> canvas;
        const Transform* root = nullptr;
        std::uint64_t stamp = 0;     // the root's stamp when the canvas was last brought up to date
        std::uint64_t ownStamp = 0;  // the newest own stamp of the canvas object and the objects above it
        glm::ivec2 screen{0};
        bool everyFrame = false;      // world space
        bool laysOutWindows = false;  // a layout on the canvas object places its windows by each other
        UIPlacement place;            // what the windows are placed, clipped and faded by
        std::optional<glm::vec4> clip;
        GroupState group;
        KeptWindow own;
        std::vector<KeptWindow> windows;  // the active children in order
    };
    UISystem() = default;
    static bool Same(const std::vector<Watched>& watched);
    bool Fresh(const KeptCanvas& k) const;
    bool CanvasFresh(const KeptCanvas& k) const;
    static bool WindowFresh(const KeptWindow& w, const Transform* t);
    static void DrawEffects(KeptWindow& w);
    void Rebuild(KeptCanvas& k);
    void BuildWindow(const KeptCanvas& k, KeptWindow& w, GameObject* go, bool layout);
    // Brings the canvas up to date, window by window; true when its batches changed.
    bool Update(KeptCanvas& k);
    // Brings every root canvas up to date and joins their batches into lastBatches_.
    void Refresh();
    bool SameCanvases(const std::vector<Canvas*>& roots) const;
    std::vector<KeptCanvas> kept_;  // root canvases in draw order
    std::uint64_t revision_ = 0;
    int lastRebuilt_ = 0;
    int lastRebuiltWindows_ = 0;
    std::vector<ScreenBatch> lastBatches_;
    int framesAtLastPush_ = -1;
    std::map<std::string, std::shared_ptr<Sprite>> packaged_;
};

}  // namespace engine
