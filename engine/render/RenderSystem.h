#pragma once

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace engine {

class Camera;
class Renderer;

// One mesh drawn with one material and one set of overriding properties.
struct DrawItem {
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    const MaterialPropertyBlock* block = nullptr;  // may be null
    const Texture* mainTexture = nullptr;          // the sprite's texture; a block's "_MainTex" still wins
    glm::mat4 model{1.0f};
    int queue = 2000;
    int sortingOrder = 0;
    float distance = 0.0f;  // from the camera, for ordering
    uint64_t sequence = 0;  // collection order, the last tie-break

    // The picture it shows: a block's "_MainTex", else the sprite's texture, else the material's.
    const Texture* texture() const;
};

// Items next to each other in the sorted list that one instanced draw shows: the same mesh, shader and
// texture, facing the same way (a mirrored transform turns the winding over), none outlined (an outline
// draws its hull just before its item). Instances are drawn in their order, so a batch keeps the
// picture of its items drawn one by one.
struct DrawBatch {
    std::size_t first = 0;
    std::size_t count = 0;
};

struct DrawList {
    std::vector<DrawItem> items;
    void Add(DrawItem item) {
        item.sequence = items.size();
        items.push_back(item);
    }
    // Opaque queues front to back, then transparent queues by sorting order and back to front; ties
    // keep collection order, so a frame always draws the same way.
    void Sort();
    // The batches of the list as it stands, in order, covering every item once.
    std::vector<DrawBatch> Batches() const;
};

struct DrawContext {
    glm::vec3 cameraPosition{0.0f};
    glm::vec3 cameraForward{0.0f, 0.0f, 1.0f};
    glm::vec3 cameraUp{0.0f, 1.0f, 0.0f};
    glm::vec3 cameraRight{1.0f, 0.0f, 0.0f};
};

enum class CameraClearFlags { SolidColor, Depth, Nothing };

// Everything a backend needs to draw one camera.
struct CameraPass {
    glm::mat4 view{1.0f}, projection{1.0f};
    glm::ivec4 viewport{0, 0, 1, 1};  // pixels, origin bottom-left
    glm::ivec2 targetSize{1, 1};
    RenderTexture* target = nullptr;  // null: the screen
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color background = Color::black();
    Color ambient{0.2f, 0.2f, 0.2f, 1.0f};
    glm::vec3 lightDirection{0.0f, -1.0f, 0.0f};  // direction the light travels
    Color lightColor = Color::black();            // colour times intensity; black when no light
    glm::vec3 cameraPosition{0.0f};
};

// Screen-space drawing after the 3D scene (UI canvases, text): quads in pixels, origin bottom-left,
// four vertices each (bottom-left, bottom-right, top-right, top-left), drawn in submission order.
struct ScreenVertex {
    glm::vec2 position{0.0f};
    glm::vec2 uv{0.0f};
    Color color = Color::white();
};

struct ScreenBatch {
    std::vector<ScreenVertex> vertices;            // a multiple of 4
    std::shared_ptr<Texture> texture;              // null: white
    std::shared_ptr<RenderTexture> renderTexture;  // drawn instead of `texture` when set
    std::optional<glm::vec4> clipRect;             // x, y, width, height in pixels
    bool desaturate = false;                       // drawn in grey (a graphic with the "UI/Gray" material)
    void AddQuad(glm::vec4 rect, Color color, glm::vec4 uvRect = {0, 0, 1, 1});
};

struct RenderStats {
    int cameras = 0;
    int drawCalls = 0;  // of the cameras: one a batch
    int drawItems = 0;  // what the cameras' renderers gave to draw
    int triangles = 0;
    int screenQuads = 0;
    int screenBatches = 0;  // the UI's draw calls
};

class IRenderBackend {
public:
    virtual ~IRenderBackend() = default;
    virtual const char* name() const = 0;
    // False for the null backend: nothing reaches a pixel.
    virtual bool drawsPixels() const = 0;
    virtual void BeginFrame(glm::ivec2 screenSize) = 0;
    virtual void DrawCamera(const CameraPass& pass, const std::vector<DrawItem>& items,
                            const std::vector<DrawBatch>& batches) = 0;
    virtual void DrawScreen(const std::vector<ScreenBatch>& batches, glm::ivec2 screenSize) = 0;
    // The screen as drawn this frame, RGBA8 top row first; false when nothing can be read.
    virtual bool ReadScreen(std::vector<uint8_t>& rgba, glm::ivec2& size) = 0;
    virtual void EndFrame() = 0;
};

// Accepts every call and draws nothing (headless runs and tests).
class NullRenderBackend : public IRenderBackend {
public:
    const char* name() const override { return "null"; }
    bool drawsPixels() const override { return false; }
    void BeginFrame(glm::ivec2) override {}
    void DrawCamera(const CameraPass&, const std::vector<DrawItem>&, const std::vector<DrawBatch>&) override {
    }
    void DrawScreen(const std::vector<ScreenBatch>&, glm::ivec2) override {}
    bool ReadScreen(std::vector<uint8_t>&, glm::ivec2&) override { return false; }
    void EndFrame() override {}
};

// Draws every enabled camera each frame (by depth), then the screen batches, then the overlay colour.
class RenderSystem {
public:
    static RenderSystem& Instance();

    // Picks the backend: OpenGL when a GL context is current, otherwise null. Adds the Render hook.
    void Install();
    // The rendering components by name (cameras, lights, meshes, sprites, lines, particles, projectors);
    // Install calls it too.
    static void RegisterComponents();
    void Uninstall();
    void SetBackend(std::unique_ptr<IRenderBackend> backend);
    IRenderBackend& backend() { return *backend_; }

    glm::ivec2 screenSize() const { return screenSize_; }
    void SetScreenSize(glm::ivec2 size);

    // Full-screen colour over everything (screen fades); transparent by default.
    Color overlayColor = Color::clear();

    // Filled by the UI toolkit each frame, drawn after the scene and cleared after the frame.
    std::vector<ScreenBatch>& screenBatches() { return screenBatches_; }

    // Steps particles, draws all cameras and the screen layer. Called by the Render hook.
    void RenderFrame();
    // Draws one camera now (into its target texture when it has one).
    void RenderCamera(Camera& camera);
    const RenderStats& lastStats() const { return stats_; }

    // Writes the screen of the last frame drawn to a PNG file; false when nothing can be read.
    bool SaveScreenshot(const std::string& path);
    // Screenshot taken after the frame numbered `frame` (1-based count of frames rendered).
    void RequestScreenshot(const std::string& path, int frame);
    enum class ScreenshotState { None, Pending, Written, Failed };
    ScreenshotState screenshotState() const { return screenshotState_; }

    // Resolves material names used by renderer templates; unset means names are not found.
    std::function<std::shared_ptr<Material>(const std::string&)> materialResolver;

    int framesRendered() const { return framesRendered_; }

private:
    RenderSystem();
    std::unique_ptr<IRenderBackend> backend_;
    glm::ivec2 screenSize_{1280, 720};
    std::vector<ScreenBatch> screenBatches_;
    RenderStats stats_;
    int framesRendered_ = 0;
    std::string screenshotPath_;
    int screenshotFrame_ = -1;
    ScreenshotState screenshotState_ = ScreenshotState::None;
    bool installed_ = false;
};

// PNG writing for screenshots and tests (RGBA8, top row first).
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace engine
