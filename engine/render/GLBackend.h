/*
 * Keeps OpenGL copies of meshes, textures and render targets in maps keyed by the address of the
 * engine object, which the maps neither own nor keep alive. RenderSystem hands this backend over
 * only after Init returns true. In each frame it then calls BeginFrame, DrawCamera for each
 * camera, DrawScreen if there are quads, ReadScreen if a screenshot is due, and EndFrame last.
 */
#pragma once

#include <map>

#include "engine/render/RenderSystem.h"

namespace engine {

// OpenGL 3.3 core drawing into the current context (made by the engine's window).
class GLRenderBackend : public IRenderBackend {
public:
    GLRenderBackend();
    ~GLRenderBackend() override;
    // Compiles the programs; false when the context cannot run them.
    bool Init();

    const char* name() const override { return "opengl"; }
    bool drawsPixels() const override { return true; }
    void BeginFrame(glm::ivec2 screenSize) override;
    void DrawCamera(const CameraPass& pass, const std::vector<DrawItem>& items,
                    const std::vector<DrawBatch>& batches) override;
    void DrawScreen(const std::vector<ScreenBatch>& batches, glm::ivec2 screenSize) override;
    bool ReadScreen(std::vector<uint8_t>& rgba, glm::ivec2& size) override;
    void EndFrame() override;

private:
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ebo = 0;
        // Mesh versions are unique across meshes, so a new mesh allocated at a freed mesh's
        // address still differs from the version stored here.
        uint64_t version = 0;
        int indexCount = 0;
        bool hasColors = false;
        int64_t lastUsed = 0;
    };
    struct GpuTexture {
        unsigned id = 0;
        uint64_t version = 0;
        int64_t lastUsed = 0;
    };
    struct GpuTarget {
        unsigned fbo = 0, color = 0, depth = 0;
        int width = 0, height = 0;
        uint64_t id = 0;
        int64_t lastUsed = 0;
    };
    GpuMesh& Upload(const Mesh& mesh);
    unsigned TextureId(const Texture* texture);
    GpuTarget& Target(RenderTexture* rt);
    void Evict();

    unsigned meshProgram_ = 0, screenProgram_ = 0;
    unsigned screenVao_ = 0, screenVbo_ = 0;
    unsigned instanceVbo_ = 0;  // a camera's per-draw values, read by instance
    std::map<const Mesh*, GpuMesh> meshes_;
    std::map<const Texture*, GpuTexture> textures_;
    std::map<RenderTexture*, GpuTarget> targets_;
    glm::ivec2 screenSize_{1, 1};
    int64_t frame_ = 0;
};

}  // namespace engine
