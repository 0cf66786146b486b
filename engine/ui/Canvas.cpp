/*
 * Keeps the drawn form of root canvases between frames and rebuilds only what has changed into
 * batches for the renderer. Awake lists a canvas and installs a frame hook that runs Draw, which
 * calls Refresh and then pushes the joined batches. Refresh matches the kept canvases to the
 * current roots and has Update compare tree stamps and field hashes, rebuilding a whole canvas or
 * single windows. A window is built by layout, walk, hashing and then meshing, and that order
 * matters because meshing may itself change watched fields. Hittable serves raycasts from the same
 * kept graphics, or from a new walk when they no longer hold.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/FileUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/tween/DOTween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/StateHash.h"
#include "engine/ui/UIParticles.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace engine {

namespace {
// Every canvas that has woken, so the frame walk never has to visit the 3D scene's objects.
std::vector<Ref<Canvas>>& AllCanvases() {
    static std::vector<Ref<Canvas>> list;
    return list;
}
}  // namespace

void Canvas::Awake() {
    // canvasSize dereferences the RectTransform without a check, and Rebuild has nothing to place
    // windows by if there is none.
    RectTransform::Ensure(gameObject());
    AllCanvases().emplace_back(this);
    UISystem::Instance().Install();
}

float Canvas::scaleFactor() const {
    if (!scaleWithScreenSize || renderMode == RenderMode::WorldSpace) return constantScaleFactor;
    glm::vec2 screen = RenderSystem::Instance().screenSize();
    // A zero or negative size would put the logarithms below out of range, so such a canvas stays
    // unscaled.
    if (referenceResolution.x <= 0.f || referenceResolution.y <= 0.f || screen.x <= 0.f || screen.y <= 0.f)
        return 1.f;
    float lw = std::log2(screen.x / referenceResolution.x);
    float lh = std::log2(screen.y / referenceResolution.y);
    float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
    // Blending the logarithms lets opposite ratios cancel out. With a 1280 x 720 reference and a
    // match of 0.5, a 2560 x 720 screen gives lw 1 and lh 0, so 2^0.5 or about 1.41; 2560 x 360
    // gives 1 and -1, so exactly 1.
    return std::pow(2.f, lw + (lh - lw) * m);
}

glm::vec2 Canvas::canvasSize() const {
    return gameObject()->GetComponent<RectTransform>()->rect().size();
}

bool Canvas::isRootCanvas() const {
    // Starts at the parent, so the canvas does not find itself. Only the presence of a Canvas
    // counts: a disabled one above still makes this one nested.
    for (Transform* p = transform()->parent(); p; p = p->parent())
        if (p->gameObject()->GetComponent<Canvas>()) return false;
    return true;
}

void Canvas::Visit(FieldVisitor& v) {
    int mode = static_cast<int>(renderMode);
    v.Visit("renderMode", mode);
    // The enum travels as an int. Whatever is not 1 becomes the overlay mode, so a bad stored
    // value cannot leave an invalid enum behind.
    renderMode = mode == 1 ? RenderMode::WorldSpace : RenderMode::ScreenSpaceOverlay;
    v.Visit("sortingOrder", sortingOrder);
    v.Visit("scaleWithScreenSize", scaleWithScreenSize);
    v.Visit("referenceResolution", referenceResolution);
    v.Visit("matchWidthOrHeight", matchWidthOrHeight);
    v.Visit("constantScaleFactor", constantScaleFactor);
}

std::uint64_t Canvas::UIStateHash() const {
    // Covers the same fields as Visit. Kept windows find a plain field change only through this
    // hash, so a new field that affects drawing has to be added here as well.
    return StateHash()
        .Add(renderMode)
        .Add(sortingOrder)
        .Add(scaleWithScreenSize)
        .Add(referenceResolution)
        .Add(matchWidthOrHeight)
        .Add(constantScaleFactor)
        .value();
}

std::vector<Canvas*> Canvas::RootCanvasesInDrawOrder() {
    auto& all = AllCanvases();
    // Destroyed canvases leave the list here, which is why the loop below can dereference its refs
    // without a check.
    all.erase(std::remove_if(all.begin(), all.end(), [](const Ref<Canvas>& c) { return !IsAlive(c.get()); }),
              all.end());
    std::vector<Canvas*> out;
    for (const Ref<Canvas>& ref : all) {
        Canvas* c = ref.get();
        if (c->gameObject()->activeInHierarchy() && c->enabled() && c->isRootCanvas()) out.push_back(c);
    }
    // Stable, so canvases that compare equal stay in the order they woke. World space comes first
    // whatever its number: a world canvas of order 5 is drawn before an overlay of order 0.
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        bool aw = a->renderMode == RenderMode::WorldSpace, bw = b->renderMode == RenderMode::WorldSpace;
        if (aw != bw) return aw;
        return a->sortingOrder < b->sortingOrder;
    });
    return out;
}

void CanvasGroup::SetInteractable(bool v) {
    // Listeners hear only of real changes, not of the same value set again.
    if (v == interactable_) return;
    interactable_ = v;
    for (ICanvasGroupListener* l : gameObject()->GetComponentsInChildren<ICanvasGroupListener>(true))
        l->OnCanvasGroupChanged();
}

std::uint64_t CanvasGroup::UIStateHash() const {
    return StateHash().Add(alpha_).Add(interactable_).Add(blocksRaycasts).Add(ignoreParentGroups).value();
}

void CanvasGroup::Visit(FieldVisitor& v) {
    v.Visit("alpha", alpha_);
    bool inter = interactable_;
    v.Visit("interactable", inter);
    // Written straight to the field, so loading a value does not call the listeners as
    // SetInteractable would.
    if (v.reading()) interactable_ = inter;
    v.Visit("blocksRaycasts", blocksRaycasts);
    v.Visit("ignoreParentGroups", ignoreParentGroups);
}

GroupState GroupStateOf(const GameObject* go) {
    GroupState s;
    // Starts with the object's own groups and goes up, multiplying alpha and and-ing the switches:
    // 0.5 inside a parent of 0.8 gives 0.4. With no group on the way the defaults stand.
    for (const GameObject* o = go; o; o = o->parentObject()) {
        bool stop = false;
        for (CanvasGroup* g : o->GetComponents<CanvasGroup>()) {
            s.alpha *= g->alpha();
            s.interactable = s.interactable && g->interactable();
            s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
            // A flag rather than a break, so the other groups on this same object still count
            // before the climb ends.
            if (g->ignoreParentGroups) stop = true;
        }
        if (stop) break;
    }
    return s;
}

// ---- UISystem ----

UISystem& UISystem::Instance() {
    static UISystem instance;
    return instance;
}

void UISystem::Install() {
    DOTween::InstallHook();  // tweens of the frame are applied before the canvases are drawn
    Engine::Instance().AddHook(FramePhase::Tweens, "ui.canvas", [] { UISystem::Instance().Draw(); });
}

std::shared_ptr<Sprite> UISystem::ResolveSprite(const std::string& name) {
    return spriteResolver ? spriteResolver(name) : LoadPackagedSprite(name);
}

std::shared_ptr<Sprite> UISystem::LoadPackagedSprite(const std::string& path) {
    std::optional<std::string> file = FileUtil::SafeJoin(Paths::PackageDir(), path + ".png");
    if (!file) {
        Log::Warn("UI: sprite path leaves the package: " + path);
        return nullptr;
    }
    auto it = packaged_.find(*file);
    // A null entry is a hit too: a file that failed once is neither read nor warned about again.
    if (it != packaged_.end()) return it->second;
    std::shared_ptr<Sprite> sprite;
    std::optional<std::string> bytes = FileUtil::ReadFile(*file);
    if (bytes) {
        int w = 0, h = 0, n = 0;
        // The final 4 asks for RGBA whatever the file holds, so the pixel copy below is w * h * 4
        // bytes; n only receives the file's own channel count.
        stbi_uc* px = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes->data()),
                                            static_cast<int>(bytes->size()), &w, &h, &n, 4);
        // Bounded: a packaged icon is never larger than a screen.
        if (px && w > 0 && h > 0 && w <= 4096 && h <= 4096) {
            auto tex = std::make_shared<Texture>(
                w, h, std::vector<uint8_t>(px, px + static_cast<size_t>(w) * h * 4));
            tex->name = path;
            sprite = Sprite::Create(tex);
            sprite->name = path;
        }
        // Outside the size check, so an image refused for its size is freed as well.
        if (px) stbi_image_free(px);
    }
    if (!sprite) Log::Warn("UI: no packaged sprite " + path);
    // Keyed by the joined file path, and failures are stored as null. Clear leaves this cache
    // alone, so sprites outlast an engine reset.
    packaged_[*file] = sprite;
    return sprite;
}

namespace {

// Rectangles are x, y, width, height, and no `a` means no clip so far. (0, 0, 100, 100) with (50,
// 50, 100, 100) gives (50, 50, 50, 50). Rectangles that do not meet give a zero size, which is
// still a clip and not the absence of one.
std::optional<glm::vec4> Intersect(const std::optional<glm::vec4>& a, glm::vec4 b) {
    if (!a) return b;
    float x0 = std::max(a->x, b.x), y0 = std::max(a->y, b.y);
    float x1 = std::min(a->x + a->z, b.x + b.z), y1 = std::min(a->y + a->w, b.y + b.w);
    return glm::vec4(x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0));
}

glm::vec4 ScreenBounds(const UIPlacement& p) {
    // All four corners are taken because a rotated rectangle may have its extremes at any of them.
    // The result is the upright box around it, so a rotated mask clips to that box.
    glm::vec2 c[4] = {
        PlacementToScreen(p, p.rect.min()), PlacementToScreen(p, {p.rect.xMax(), p.rect.yMin()}),
        PlacementToScreen(p, p.rect.max()), PlacementToScreen(p, {p.rect.xMin(), p.rect.yMax()})};
    glm::vec2 mn = c[0], mx = c[0];
    for (auto& v : c) {
        mn = glm::min(mn, v);
        mx = glm::max(mx, v);
    }
    return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y};
}

// Gives watched objects of different types one function pointer type. The pointer must have been a
// T* when it became void*, since the cast back makes no adjustment between base classes.
template <class T>
std::uint64_t HashOf(const void* object) {
    return static_cast<const T*>(object)->UIStateHash();
}

// Objects below a widget that are no widgets themselves (effect holders) report their changes too.
void MarkUITree(GameObject* go) {
    go->transform()->SetUINode();
    // Activity is not tested, so holders that are hidden now are marked too.
    for (Transform* child : go->transform()->children()) MarkUITree(child->gameObject());
}

// Walks depth first, adding an object's graphics before those of its children, so `out` is in draw
// order with parents underneath. Without `particles` and `watch` it only gathers graphics, which
// is how raycasts use it.
struct Walker {
    std::vector<DrawnGraphic>& out;
    std::vector<UIParticleDraw>* particles = nullptr;  // effects under UI elements, when drawing
    // When keeping a canvas: the fields its drawing came from.
    std::vector<std::pair<const void*, std::uint64_t (*)(const void*)>>* watch = nullptr;
    void Watch(const void* object, std::uint64_t (*hash)(const void*)) {
        if (watch) watch->emplace_back(object, hash);
    }
    // The object's own components; the clip and group its children are drawn with come back in `clip`
    // and `group`.
    void Own(GameObject* go, const UIPlacement& place, std::optional<glm::vec4>& clip, GroupState& group) {
        // One look at each component (type tests dominate the walk's cost): groups, the first mask of
        // each kind, enabled graphics in component order (told their group once it is known).
        Mask* mask = nullptr;
        RectMask2D* rectMask = nullptr;
        // Marks where this object's graphics begin, so the loop that sets their group leaves
        // earlier objects alone.
        const size_t first = out.size();
        for (const auto& owned : go->components()) {
            Component* c = owned.get();
            if (c->IsDestroying() || c == go->transform()) continue;
            if (auto* g = ComponentCast<Graphic>(c)) {
                // Takes the clip as inherited. The object's own mask is applied only at the end of
                // Own, so it cuts the children and not this graphic.
                if (g->enabled()) out.push_back(DrawnGraphic{g, place, clip, {}});
                Watch(g, HashOf<Graphic>);
            } else if (auto* cg = ComponentCast<CanvasGroup>(c)) {
                // Drops what came from above before this group's own values go in: an inherited
                // 0.5 with an own alpha of 0.8 gives 0.8, not 0.4.
                if (cg->ignoreParentGroups) group = GroupState{};
                group.alpha *= cg->alpha();
                group.interactable = group.interactable && cg->interactable();
                group.blocksRaycasts = group.blocksRaycasts && cg->blocksRaycasts;
                Watch(cg, HashOf<CanvasGroup>);
            } else if (auto* rt = ComponentCast<RectTransform>(c)) {
                Watch(rt, HashOf<RectTransform>);
            } else if (auto* m = ComponentCast<Mask>(c)) {
                if (!mask) mask = m;
                Watch(m, HashOf<Mask>);
            } else if (auto* m2 = ComponentCast<RectMask2D>(c)) {
                if (!rectMask) rectMask = m2;
            } else if (!watch) {
                // The types below matter only for their hashes, so a walk that watches nothing
                // skips the remaining casts.
                continue;
            } else if (auto* le = ComponentCast<LayoutElement>(c)) {
                Watch(le, HashOf<LayoutElement>);
            } else if (auto* grid = ComponentCast<GridLayoutGroup>(c)) {
                Watch(grid, HashOf<GridLayoutGroup>);
            } else if (auto* fit = ComponentCast<ContentSizeFitter>(c)) {
                Watch(fit, HashOf<ContentSizeFitter>);
            } else if (auto* cv = ComponentCast<Canvas>(c)) {
                Watch(cv, HashOf<Canvas>);
            }
        }
        // A hidden mask graphic gets zero alpha instead of being removed: BuildWindow makes no
        // quads for it, while it stays in the list that raycasts receive.
        const bool hideMaskGraphic = mask && mask->enabled() && !mask->showMaskGraphic;
        for (size_t i = first; i < out.size(); ++i) {
            out[i].group = group;
            if (hideMaskGraphic) out[i].group.alpha = 0.f;
        }
        const bool masking = (mask && mask->enabled()) || (rectMask && rectMask->enabled());
        if (masking) clip = Intersect(clip, ScreenBounds(place));
    }
    // One active child of an object placed at `place`: a widget with all below it, or an effect holder.
    void Child(GameObject* c, const UIPlacement& place, const std::optional<glm::vec4>& clip,
               const GroupState& group) {
        RectTransform* rt = c->GetComponent<RectTransform>();
        if (!rt) {
            // Only kept windows depend on stamps, so a raycast walk has no need to mark anything.
            if (watch) MarkUITree(c);
            if (particles && place.canvas && !place.worldSpace)
                CollectUIParticles(c, glm::mat4(1.f), place, clip, group.alpha, *particles);
        } else {
            Walk(c, PlaceChild(place, *rt), clip, group);
        }
    }
    // Clip and group are passed by value: what Own changes in them reaches this subtree but not
    // the siblings. The caller tests whether `go` is active.
    void Walk(GameObject* go, const UIPlacement& place, std::optional<glm::vec4> clip, GroupState group) {
        Own(go, place, clip, group);
        for (Transform* child : go->transform()->children())
            if (child->gameObject()->activeSelf()) Child(child->gameObject(), place, clip, group);
    }
};

bool SameState(const ScreenBatch& a, const ScreenBatch& b) {
    // Batches with a render texture do not join even when they share it, the same rule BuildWindow
    // applies while filling batches.
    return a.texture == b.texture && a.clipRect == b.clipRect && a.desaturate == b.desaturate &&
           !a.renderTexture && !b.renderTexture;
}

// The newest own stamp of a canvas object and of everything above it: what moves when the canvas
// itself (its components, place, children list) changes rather than something inside a window.
std::uint64_t OwnStampFrom(const Transform* t) {
    std::uint64_t newest = 0;
    for (; t; t = t->parent()) newest = std::max(newest, t->uiOwnStamp());
    return newest;
}

// A layout on the canvas object places the windows by each other: a change in one moves the others.
bool LaysOutChildren(const GameObject* go) {
    // Only the canvas object is looked at. A layout inside a window moves nothing outside it, so
    // that window can still be rebuilt alone.
    for (const auto& owned : go->components())
        if (ComponentCast<GridLayoutGroup>(owned.get()) || ComponentCast<ContentSizeFitter>(owned.get()))
            return true;
    return false;
}

}  // namespace

// Reads through raw pointers, so callers must compare a stamp first. The && in WindowFresh and
// CanvasFresh keeps that order.
bool UISystem::Same(const std::vector<Watched>& watched) {
    for (const Watched& w : watched)
        if (w.hash(w.object) != w.value) return false;
    return true;
}

bool UISystem::WindowFresh(const KeptWindow& w, const Transform* t) {
    // The stamp first: while it stands, every watched object is still alive.
    return w.window == t && t->uiStamp() == w.stamp && Same(w.watched);
}

void UISystem::DrawEffects(KeptWindow& w) {
    // Emptied first because a kept window comes through here every frame; its graphics batches
    // stay untouched.
    w.effectBatches.clear();
    for (const UIParticleDraw& p : w.effects) {
        p.system->uiDrawnFrame = Time::frameCount();  // drawn here, not by the cameras
        AppendUIParticleQuads(p, w.effectBatches);
    }
}

bool UISystem::CanvasFresh(const KeptCanvas& k) const {
    Canvas* canvas = k.canvas.get();
    // A newly added entry has no root yet, so it fails here and gets its first build.
    if (!canvas || !k.root || k.everyFrame) return false;
    if (canvas->transform()->root() != k.root) return false;
    if (RenderSystem::Instance().screenSize() != k.screen) return false;
    return OwnStampFrom(canvas->transform()) == k.ownStamp && Same(k.own.watched);
}

bool UISystem::Fresh(const KeptCanvas& k) const {
    if (!CanvasFresh(k)) return false;
    size_t i = 0;
    // Compares the active children with the kept windows in order. The count at the end catches
    // windows gone from the tail: with A, B, C kept and C hidden, A and B match but i ends at 2,
    // not 3.
    for (Transform* child : k.canvas->transform()->children()) {
        if (!child->gameObject()->activeSelf()) continue;
        if (i >= k.windows.size() || !WindowFresh(k.windows[i], child)) return false;
        ++i;
    }
    return i == k.windows.size();
}

// A null `go` builds the canvas object's own parts. The place, clip and group in `k` must already
// be set. `layout` is false when Rebuild has just laid out the whole canvas.
void UISystem::BuildWindow(const KeptCanvas& k, KeptWindow& w, GameObject* go, bool layout) {
    w.watched.clear();
    w.batches.clear();
    w.window = go ? go->transform() : nullptr;
    std::vector<ScreenBatch>& batches = w.batches;
    VertexHelper vh;
    auto emit = [&](const DrawnGraphic& d) {
        if (d.group.alpha <= 0.f) return;
        vh.Clear();
        d.graphic->OnPopulateMesh(vh, d.placement.rect);
        if (vh.vertices.empty()) return;
        // A render texture takes precedence, and the plain texture is then left null.
        std::shared_ptr<RenderTexture> target = d.graphic->mainRenderTexture();
        std::shared_ptr<Texture> tex = target ? nullptr : d.graphic->mainTexture();
        const bool grey =
            d.graphic->material && d.graphic->material->shader() && d.graphic->material->shader()->desaturate;
        bool sameClip = !batches.empty() && batches.back().clipRect.has_value() == d.clip.has_value() &&
                        (!d.clip || *batches.back().clipRect == *d.clip);
        // Only the last batch is considered, because joining an earlier one would change what
        // covers what: textures A, A, B, A make three batches. A render texture starts its own
        // batch and takes no followers.
        if (batches.empty() || batches.back().texture != tex || !sameClip ||
            batches.back().desaturate != grey || batches.back().renderTexture || target) {
            batches.emplace_back();
            batches.back().texture = tex;
            batches.back().renderTexture = target;
            batches.back().clipRect = d.clip;
            batches.back().desaturate = grey;
        }
        Color tint = d.graphic->canvasRendererColor();
        auto& verts = batches.back().vertices;
        // Takes whole quads only. Ten vertices give two quads, and the last two are left out.
        for (size_t i = 0; i + 3 < vh.vertices.size(); i += 4) {
            for (size_t q = 0; q < 4; ++q) {
                const UIVertex& v = vh.vertices[i + q];
                ScreenVertex sv;
                sv.position = PlacementToScreen(d.placement, v.position);
                sv.uv = v.uv;
                // Group alpha fades only the alpha channel: a vertex alpha of 0.8, a tint of 0.5
                // and a group of 0.5 give 0.2.
                sv.color = Color(v.color.r * tint.r, v.color.g * tint.g, v.color.b * tint.b,
                                 v.color.a * tint.a * d.group.alpha);
                verts.push_back(sv);
            }
        }
    };
    // The window's graphics, then the particle effects under it, just above it. A window shown later
    // (a dialog, the loading screen) covers the effects of those before it.
    std::vector<DrawnGraphic> graphics;
    std::vector<UIParticleDraw> particles;
    std::vector<std::pair<const void*, std::uint64_t (*)(const void*)>> watch;
    Walker walker{graphics, &particles, &watch};
    if (go) {
        // Layout must come before the walk, which reads the placements it sets.
        if (layout) LayoutRebuilder::RebuildTree(go);
        walker.Child(go, k.place, k.clip, k.group);
    } else if (Canvas* c = k.canvas.get()) {  // the canvas's own parts
        // Fresh clip and group instead of those in `k`, which already include the canvas object's
        // own mask and groups and are meant for its windows.
        std::optional<glm::vec4> clip;
        GroupState group;
        walker.Own(c->gameObject(), k.place, clip, group);
    }
    // Taken before the meshes: what a mesh pass sets (a text placing its inline images) is a change
    // that the next frame draws, as it would have without the kept batches.
    w.watched.reserve(watch.size());
    for (auto& [object, hash] : watch) w.watched.push_back(Watched{object, hash, hash(object)});
    // The own parts have no window stamp; CanvasFresh checks them by the canvas's ownStamp.
    w.stamp = go ? go->transform()->uiStamp() : 0;
    for (const DrawnGraphic& d : graphics) emit(d);
    w.effects = std::move(particles);
    DrawEffects(w);
    w.drawn = std::move(graphics);
    // Index for index with `drawn`, whose raw pointers may outlive their graphics; Hittable asks
    // these refs before using them.
    w.drawnRefs.clear();
    for (const DrawnGraphic& d : w.drawn) w.drawnRefs.emplace_back(d.graphic);
    ++lastRebuiltWindows_;
    ++revision_;
}

void UISystem::Rebuild(KeptCanvas& k) {
    Canvas* c = k.canvas.get();
    k.everyFrame = c->renderMode == RenderMode::WorldSpace;
    k.laysOutWindows = LaysOutChildren(c->gameObject());
    k.windows.clear();
    k.own = KeptWindow{};
    LayoutRebuilder::RebuildTree(c->gameObject());
    // Read after the layout, so stamps that the layout itself moves do not make the canvas look
    // changed next frame.
    k.ownStamp = OwnStampFrom(c->transform());
    k.root = c->transform()->root();
    k.screen = RenderSystem::Instance().screenSize();
    RectTransform* rt = c->gameObject()->GetComponent<RectTransform>();
    if (!rt) k.everyFrame = true;  // nothing to place its windows by
    if (rt) {
        k.place = rt->Place();
        k.clip.reset();
        k.group = GroupState{};
        // The canvas's own parts first: they give the place, clip and group of its windows.
        std::vector<DrawnGraphic> scratch;
        // Run only for the clip and group it leaves in `k`. The scratch graphics are thrown away,
        // and the next call gathers them again with the clip they are drawn with.
        Walker{scratch}.Own(c->gameObject(), k.place, k.clip, k.group);
        BuildWindow(k, k.own, nullptr, false);
        for (Transform* child : c->transform()->children()) {
            if (!child->gameObject()->activeSelf()) continue;
            k.windows.emplace_back();
            BuildWindow(k, k.windows.back(), child->gameObject(), false);
        }
    }
}

bool UISystem::Update(KeptCanvas& k) {
    // A canvas that places its windows by each other is built whole when any of them changed.
    if (!CanvasFresh(k) || (k.laysOutWindows && !Fresh(k))) {
        Rebuild(k);
        return true;
    }
    Canvas* c = k.canvas.get();
    k.stamp = k.root->uiStamp();
    // Windows are matched by their object: one shown, hidden or moved among the others leaves the rest
    // as they are. A new object at a gone one's address has a new stamp, so it is built.
    std::vector<KeptWindow> next;
    bool changed = false;
    size_t at = 0;
    for (Transform* child : c->transform()->children()) {
        if (!child->gameObject()->activeSelf()) continue;
        // `at` is the place just after the previous match, so an unchanged order needs no search.
        // With A, B, C kept and B hidden, C is not at 1, is found at 2 and marks a change, yet its
        // window is moved over without a rebuild.
        size_t found = at < k.windows.size() && k.windows[at].window == child ? at : k.windows.size();
        if (found == k.windows.size())
            for (size_t j = 0; j < k.windows.size(); ++j)
                if (k.windows[j].window == child) found = j;
        if (found != at) changed = true;
        if (found < k.windows.size() && WindowFresh(k.windows[found], child)) {
            next.push_back(std::move(k.windows[found]));
            // Particle quads are made anew even in a kept window, so the joined batches have to be
            // put together again.
            if (!next.back().effects.empty()) {
                DrawEffects(next.back());
                changed = true;
            }
        } else {
            next.emplace_back();
            // Only this window is laid out, as the canvas-wide layout ran in Rebuild.
            BuildWindow(k, next.back(), child->gameObject(), true);
            changed = true;
        }
        at = found + 1;
    }
    // Catches windows gone from the end, where all remaining children matched in place.
    if (next.size() != k.windows.size()) changed = true;
    k.windows = std::move(next);
    return changed;
}

bool UISystem::SameCanvases(const std::vector<Canvas*>& roots) const {
    if (roots.size() != kept_.size()) return false;
    for (size_t i = 0; i < roots.size(); ++i)
        if (kept_[i].canvas.get() != roots[i]) return false;
    return true;
}

void UISystem::Refresh() {
    const std::vector<Canvas*> roots = Canvas::RootCanvasesInDrawOrder();
    bool changed = !SameCanvases(roots);
    if (changed) {
        std::vector<KeptCanvas> next;
        next.reserve(roots.size());
        for (Canvas* c : roots) {
            auto it = std::find_if(kept_.begin(), kept_.end(),
                                   [c](const KeptCanvas& k) { return k.canvas.get() == c; });
            if (it != kept_.end()) {
                // Moving the entry keeps its windows, so a new sorting order alone rebuilds
                // nothing. Canvases that are no longer active roots are not carried over and lose
                // theirs.
                next.push_back(std::move(*it));
            } else {
                next.emplace_back();
                next.back().canvas = Ref<Canvas>(c);
            }
        }
        kept_ = std::move(next);
    }
    lastRebuilt_ = 0;
    lastRebuiltWindows_ = 0;
    for (KeptCanvas& k : kept_) {
        const int before = lastRebuiltWindows_;
        if (Update(k)) changed = true;
        if (lastRebuiltWindows_ != before) ++lastRebuilt_;
        // Read after the update, so stamps moved by the building itself do not look like new
        // changes to Revision.
        k.stamp = k.root ? k.root->uiStamp() : 0;
    }
    // The joined batches of the earlier pass still hold and are drawn again as they are.
    if (!changed) return;
    // Joined in draw order; neighbours drawn the same way become one batch, as if built in one pass.
    lastBatches_.clear();
    auto join = [this](const KeptWindow& w) {
        for (const auto* list : {&w.batches, &w.effectBatches}) {
            for (const ScreenBatch& b : *list) {
                if (!lastBatches_.empty() && SameState(lastBatches_.back(), b)) {
                    auto& v = lastBatches_.back().vertices;
                    // Copied, not moved: the kept windows need their batches again when only a
                    // neighbour changes.
                    v.insert(v.end(), b.vertices.begin(), b.vertices.end());
                } else {
                    lastBatches_.push_back(b);
                }
            }
        }
    };
    for (const KeptCanvas& k : kept_) {
        join(k.own);
        for (const KeptWindow& w : k.windows) join(w);
    }
}

std::vector<ScreenBatch> UISystem::BuildBatches() {
    Refresh();
    return lastBatches_;
}

std::uint64_t UISystem::Revision() {
    // Stamps only: a field changed since the last pass is not drawn yet, and the pointer looks at the UI
    // as drawn; the pass that draws it moves the revision.
    const std::vector<Canvas*> roots = Canvas::RootCanvasesInDrawOrder();
    // Nothing kept is updated here, so until the next pass every call that finds a difference
    // returns a new number.
    if (!SameCanvases(roots)) return ++revision_;
    for (const KeptCanvas& k : kept_)
        if (!k.root || k.canvas->transform()->root() != k.root || k.root->uiStamp() != k.stamp)
            return ++revision_;
    return revision_;
}

std::vector<DrawnGraphic> UISystem::Hittable(bool asDrawn) {
    std::vector<DrawnGraphic> out;
    auto add = [&out](const KeptWindow& w, bool filter) {
        if (!filter) {
            out.insert(out.end(), w.drawn.begin(), w.drawn.end());
            return;
        }
        for (size_t i = 0; i < w.drawn.size(); ++i) {
            Graphic* g = w.drawnRefs[i].get();
            if (g && !g->IsDestroying() && g->enabled() && g->gameObject()->activeInHierarchy())
                out.push_back(w.drawn[i]);
        }
    };
    for (Canvas* c : Canvas::RootCanvasesInDrawOrder()) {
        auto it = std::find_if(kept_.begin(), kept_.end(),
                               [c](const KeptCanvas& k) { return k.canvas.get() == c; });
        // As drawn, what has gone since is left out; unchanged, nothing has gone, so no fields are
        // hashed for a resting pointer.
        if (it != kept_.end() && it->root && (asDrawn || Fresh(*it))) {
            add(it->own, asDrawn);
            for (const KeptWindow& w : it->windows) add(w, asDrawn);
            continue;
        }
        RectTransform* rt = c->gameObject()->GetComponent<RectTransform>();
        if (!rt) continue;
        // With neither particles nor watch set, the walk makes no effects, hashes or marks and
        // only adds to `out`.
        Walker w{out};
        w.Walk(c->gameObject(), rt->Place(), std::nullopt, GroupState{});
    }
    return out;
}

void UISystem::Clear() {
    // With nothing kept, the next pass builds every root canvas from the start. revision_ is left
    // to run on, so a number handed out before does not come back.
    kept_.clear();
    lastBatches_.clear();
    lastRebuilt_ = 0;
    lastRebuiltWindows_ = 0;
    framesAtLastPush_ = -1;
}

void UISystem::Draw() {
    // Runs even when nothing is handed over, so the kept state and the revision stay current.
    Refresh();
    RenderSystem& rs = RenderSystem::Instance();
    // Hand over only what the renderer will take: without its hook the batches would pile up.
    if (framesAtLastPush_ != -1 && rs.framesRendered() == framesAtLastPush_) return;
    framesAtLastPush_ = rs.framesRendered();
    for (const ScreenBatch& b : lastBatches_) rs.screenBatches().push_back(b);
}

TAMBLE_REGISTER_RESET("engine.ui.canvas", [] { UISystem::Instance().Clear(); });

}  // namespace engine
