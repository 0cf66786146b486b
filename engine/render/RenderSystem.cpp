/*
 * Turns the scene into backend calls once per frame and picks the backend that receives them.
 * Install chooses OpenGL or the null backend and hooks RenderFrame into the engine's render phase;
 * Uninstall undoes both. Within a frame, particles are stepped, then each camera collects its
 * items into a DrawList, which is sorted and cut into batches for the backend, and queued screen
 * quads follow. Batches refer to items by index, so Sort has to come before Batches. A requested
 * screenshot is read back just before the frame ends.
 */
#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/GLBackend.h"
#include "engine/render/Lighting.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Projector.h"
#include "engine/render/Renderer.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>  // through the system include path: no warnings from it

namespace engine {

namespace {
// Install and Uninstall must use the same key, or the hook would stay behind and keep rendering.
constexpr const char* kHookKey = "engine.render";
}

// Queues from 2500 up count as transparent and come after the rest. Opaque items go nearest first
// so that depth testing can reject hidden pixels; transparent ones go farthest first because
// blending needs what lies behind to be drawn already. At queue 3000 and equal sortingOrder,
// distance 8 is drawn before distance 3. The stable sort keeps collection order for full ties.
void DrawList::Sort() {
    std::stable_sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
        bool ta = a.queue >= 2500, tb = b.queue >= 2500;
        if (ta != tb) return !ta;
        if (a.queue != b.queue) return a.queue < b.queue;
        if (!ta) return a.distance < b.distance;  // opaque: front to back
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        return a.distance > b.distance;  // transparent: back to front
    });
}

// The property block wins, then the item's own texture, then the material's. A block whose
// "_MainTex" is unset or null falls through to the next. The pointer is borrowed and does not keep
// the texture alive.
const Texture* DrawItem::texture() const {
    if (block)
        if (std::shared_ptr<Texture> t = block->GetTexture("_MainTex")) return t.get();
    if (mainTexture) return mainTexture;
    return material ? material->GetTexture("_MainTex").get() : nullptr;  // the material keeps it
}

// Joins neighbours only, which preserves the sorted order: meshes A, A, B, A with otherwise equal
// state give {0,2}, {2,1}, {3,1}. Colours and other properties are not compared, so items of one
// batch may differ in them. Items with an outline shader or without a material stay alone.
std::vector<DrawBatch> DrawList::Batches() const {
    std::vector<DrawBatch> out;
    const DrawItem* last = nullptr;
    const Texture* lastTexture = nullptr;
    bool lastMirrored = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        const Texture* texture = item.texture();
        // A negative determinant, as from scale (-1,1,1), reverses triangle winding, so mirrored
        // and plain items cannot share one culling state.
        const bool mirrored = glm::determinant(glm::mat3(item.model)) < 0.0f;
        const Shader* shader = item.material ? item.material->shader() : nullptr;
        const bool joins = last && shader && !shader->outline && item.mesh == last->mesh && last->material &&
                           last->material->shader() == shader && texture == lastTexture &&
                           mirrored == lastMirrored;
        if (joins)
            ++out.back().count;
        else
            out.push_back({i, 1});
        last = &item;
        lastTexture = texture;
        lastMirrored = mirrored;
    }
    return out;
}

// `r` is x, y, width, height, but `uv` holds two opposite corners: r {10,20,30,40} gives (10,20),
// (40,20), (40,60), (10,60). RenderFrame counts four vertices as one quad.
void ScreenBatch::AddQuad(glm::vec4 r, Color color, glm::vec4 uv) {
    vertices.push_back({{r.x, r.y}, {uv.x, uv.y}, color});
    vertices.push_back({{r.x + r.z, r.y}, {uv.z, uv.y}, color});
    vertices.push_back({{r.x + r.z, r.y + r.w}, {uv.z, uv.w}, color});
    vertices.push_back({{r.x, r.y + r.w}, {uv.x, uv.w}, color});
}

RenderSystem::RenderSystem() : backend_(std::make_unique<NullRenderBackend>()) {}

RenderSystem& RenderSystem::Instance() {
    static RenderSystem instance;
    return instance;
}

// Null selects the null backend, so backend_ can be called without a check.
void RenderSystem::SetBackend(std::unique_ptr<IRenderBackend> backend) {
    backend_ = backend ? std::move(backend) : std::make_unique<NullRenderBackend>();
}

void RenderSystem::SetScreenSize(glm::ivec2 size) {
    screenSize_ = glm::max(size, glm::ivec2(1));
}

void RenderSystem::Install() {
    RegisterComponents();  // as the animation and audio modules do when they install
    Engine& engine = Engine::Instance();
    if (engine.hasGLContext()) {
        auto gl = std::make_unique<GLRenderBackend>();
        if (gl->Init()) {
            SetBackend(std::move(gl));
        } else {
            Log::Warn("Renderer: OpenGL setup failed, drawing nothing");
            SetBackend(nullptr);
        }
        SetScreenSize(engine.drawableSize());
    } else {
        SetBackend(nullptr);
        SetScreenSize({engine.options().width, engine.options().height});
    }
    Log::Info(std::string("Renderer: ") + backend_->name() + " backend");
    // The screenshot is of the last frame of the run (the first when the run is open-ended).
    const auto& opt = engine.options();
    if (!opt.screenshot.empty())
        RequestScreenshot(opt.screenshot, opt.frames > 0 ? static_cast<int>(opt.frames) : 1);
    // The screenshot frame is counted from here, so a new install starts again at zero.
    framesRendered_ = 0;
    engine.AddHook(FramePhase::Render, kHookKey, [this] { RenderFrame(); });
    installed_ = true;
}

// Replacing the backend destroys the old one now instead of leaving it to the static instance's
// destruction at exit.
void RenderSystem::Uninstall() {
    if (installed_) Engine::Instance().RemoveHook(FramePhase::Render, kHookKey);
    installed_ = false;
    SetBackend(nullptr);
    screenBatches_.clear();
}

void RenderSystem::RequestScreenshot(const std::string& path, int frame) {
    screenshotPath_ = path;
    screenshotFrame_ = frame;
    screenshotState_ = path.empty() ? ScreenshotState::None : ScreenshotState::Pending;
}

void RenderSystem::RenderCamera(Camera& camera) {
    Projection proj = camera.projection();
    CameraPass pass;
    pass.view = proj.viewMatrix();
    pass.projection = proj.projectionMatrix();
    pass.targetSize = proj.targetSize;
    // The rect is in fractions of the target: x 0.5 on a 1280 wide target starts at pixel 640.
    pass.viewport = {static_cast<int>(std::lround(proj.rect.x * proj.targetSize.x)),
                     static_cast<int>(std::lround(proj.rect.y * proj.targetSize.y)),
                     static_cast<int>(std::lround(proj.pixelSize().x)),
                     static_cast<int>(std::lround(proj.pixelSize().y))};
    pass.target = camera.targetTexture.get();
    pass.clearFlags = camera.clearFlags;
    pass.background = camera.backgroundColor;
    Color amb = RenderSettings::ambientLight;
    float ai = RenderSettings::ambientIntensity;
    pass.ambient = {amb.r * ai, amb.g * ai, amb.b * ai, 1.0f};
    // Without a main light the pass keeps its default light direction and colour.
    if (Light* light = Light::MainDirectional()) {
        pass.lightDirection = glm::normalize(light->transform()->forward());
        pass.lightColor = {light->color.r * light->intensity, light->color.g * light->intensity,
                           light->color.b * light->intensity, 1.0f};
    }
    pass.cameraPosition = proj.position;

    DrawContext ctx;
    ctx.cameraPosition = proj.position;
    ctx.cameraForward = glm::normalize(proj.forward);
    // Up cross forward gives right in this left-handed frame: (0,1,0) x (0,0,1) = (1,0,0). Up is
    // then rebuilt from the other two, so the axes stay perpendicular even when proj.up is not
    // square to forward.
    ctx.cameraRight = glm::normalize(glm::cross(proj.up, ctx.cameraForward));
    ctx.cameraUp = glm::cross(ctx.cameraForward, ctx.cameraRight);

    DrawList list;
    // Copy: collecting may create instance materials but never adds or removes renderers.
    std::vector<Renderer*> renderers = Renderer::All();
    for (Renderer* r : renderers) {
        if (!r->isVisible()) continue;
        int layer = r->gameObject()->layer;
        // A layer outside 0 to 31 has no mask bit, so such a renderer is drawn by every camera.
        if (layer >= 0 && layer < 32 && !(camera.cullingMask & (1 << layer))) continue;
        r->CollectDraws(ctx, list);
    }
    list.Sort();
    const std::vector<DrawBatch> batches = list.Batches();
    backend_->DrawCamera(pass, list.items, batches);
    stats_.cameras++;
    stats_.drawCalls += static_cast<int>(batches.size());
    stats_.drawItems += static_cast<int>(list.items.size());
    // Every collected item needs a mesh, since it is dereferenced here without a check.
    for (const auto& item : list.items) stats_.triangles += static_cast<int>(item.mesh->triangles.size() / 3);
}

void RenderSystem::RenderFrame() {
    stats_ = {};
    // Read again each frame so that the size follows window resizes; without a context the size
    // set earlier stays.
    if (Engine::Instance().hasGLContext()) SetScreenSize(Engine::Instance().drawableSize());
    // Copy: a system may be destroyed by game code between frames, never while stepping.
    std::vector<ParticleSystem*> systems = ParticleSystem::All();
    for (ParticleSystem* ps : systems) {
        if (!ps->gameObject()->activeInHierarchy()) continue;
        ps->Simulate(ps->useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
    }
    backend_->BeginFrame(screenSize_);
    for (Camera* cam : Camera::allCameras()) RenderCamera(*cam);
    // Quads last for one frame: taking the queue here means anything drawn to the screen must be
    // queued again for the next.
    std::vector<ScreenBatch> screen = std::move(screenBatches_);
    screenBatches_.clear();
    // Added last so that it covers the other screen quads; zero alpha skips it.
    if (overlayColor.a > 0.0f) {
        ScreenBatch overlay;
        overlay.AddQuad({0, 0, screenSize_.x, screenSize_.y}, overlayColor);
        screen.push_back(std::move(overlay));
    }
    for (const auto& b : screen) {
        stats_.screenQuads += static_cast<int>(b.vertices.size() / 4);
        if (b.vertices.size() >= 4) ++stats_.screenBatches;  // as the backend skips empty ones
    }
    if (!screen.empty()) backend_->DrawScreen(screen, screenSize_);
    ++framesRendered_;
    // The count was just raised, so frame 1 is the first one rendered. Equality makes a request
    // fire once, and a frame number already passed does not match.
    if (screenshotFrame_ > 0 && framesRendered_ == screenshotFrame_) {
        if (SaveScreenshot(screenshotPath_)) {
            screenshotState_ = ScreenshotState::Written;
            Log::Info("Screenshot written to " + screenshotPath_);
        } else {
            screenshotState_ = ScreenshotState::Failed;
            Log::Error("Screenshot could not be written to " + screenshotPath_);
        }
    }
    backend_->EndFrame();
}

bool RenderSystem::SaveScreenshot(const std::string& path) {
    std::vector<uint8_t> rgba;
    glm::ivec2 size;
    if (!backend_->ReadScreen(rgba, size)) return false;
    return WritePng(path, size.x, size.y, rgba);
}

// The buffer must hold exactly four bytes per pixel, 16 for a 2x2 image, or stb would read past
// its end. The cast makes the product size_t, out of reach of int overflow. Rows are tightly
// packed, and stb puts the first one at the top of the picture.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) return false;
    return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

void RenderSystem::RegisterComponents() {
    auto& r = ComponentRegistry::Instance();
    r.Register<Camera>("Camera");
    r.Register<Light>("Light");
    r.Register<MeshFilter>("MeshFilter");
    r.Register<MeshRenderer>("MeshRenderer");
    r.Register<SpriteRenderer>("SpriteRenderer");
    r.Register<LineRenderer>("LineRenderer");
    r.Register<ParticleSystem>("ParticleSystem");
    r.Register<Projector>("Projector");
}

}  // namespace engine
