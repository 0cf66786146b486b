/*
 * Draws the engine's 3D camera passes and 2D screen quads with OpenGL 3.3, and keeps GPU copies of
 * meshes, textures and off-screen targets in maps keyed by the engine objects' addresses. Init
 * must succeed before any drawing, and BeginFrame must come before a frame's draws, since the
 * frame counter it advances is stamped on each cache entry that is used. A camera pass gathers its
 * items into one instance buffer, then issues an instanced draw per batch, uploading meshes and
 * textures on first use or when their version changes. EndFrame periodically frees entries that
 * have gone unused.
 */
#include "engine/render/GLBackend.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"

namespace engine {
namespace {

// What the mesh program reads per instance (locations 4 to 12).
struct Instance {
    // Only floats, so there is no padding: 16 + 9 + 4 + 4 = 33 floats, 132 bytes per instance.
    // PointInstances takes its stride and offsets from this layout, so a new field also needs an
    // attribute there and in the mesh vertex shader.
    float model[16];
    float normal[9];
    float color[4];
    float add[4];
};
// A mat4 takes four locations, a mat3 three and each vec4 one: 4 + 3 + 1 + 1 = 9, filling 4 to 12.
constexpr GLuint kFirstInstanceAttribute = 4, kInstanceAttributes = 9;

Instance MakeInstance(const glm::mat4& model, const glm::mat3& normal, const Color& color, const Color& add) {
    Instance in{};
    std::memcpy(in.model, glm::value_ptr(model), sizeof in.model);
    std::memcpy(in.normal, glm::value_ptr(normal), sizeof in.normal);
    const float c[4] = {color.r, color.g, color.b, color.a}, a[4] = {add.r, add.g, add.b, add.a};
    std::memcpy(in.color, c, sizeof c);
    std::memcpy(in.add, a, sizeof a);
    return in;
}

// Points the instance attributes of the bound vertex array at the instances from `first` on.
void PointInstances(std::size_t first) {
    // Shifts the attribute pointers because OpenGL 3.3 has no instanced draw with a base instance.
    // For first = 2 the base is 264 bytes, so the colour, 100 bytes into the struct, is read from
    // byte 364. The instance buffer must be bound to GL_ARRAY_BUFFER, as each pointer call
    // captures that binding.
    const GLsizei stride = sizeof(Instance);
    const std::size_t base = first * sizeof(Instance);
    auto at = [&](std::size_t offset) { return reinterpret_cast<void*>(base + offset); };
    // A matrix attribute is set column by column; glm stores columns one after another, 16 bytes
    // each here and 12 for the normal matrix below.
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, model) + c * 16));
    for (GLuint c = 0; c < 3; ++c)
        glVertexAttribPointer(8 + c, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, normal) + c * 12));
    glVertexAttribPointer(11, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, color)));
    glVertexAttribPointer(12, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, add)));
}

// Locations 0 to 3 come from the mesh's own buffer as Upload lays it out, and 4 to 12 from
// PointInstances. uOutline is added before iModel, so the hull's width scales with the item. The
// length test keeps normalize from dividing by zero for a vertex at the origin.
const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
// Per instance: one item of a batch.
layout(location = 4) in mat4 iModel;
layout(location = 8) in mat3 iNormalMat;
layout(location = 11) in vec4 iColor;
layout(location = 12) in vec4 iAddColor;
uniform mat4 uViewProj;
uniform float uOutline;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
// Flat: handed on exactly, as a uniform would be.
flat out vec4 vTint;
flat out vec4 vAdd;
void main() {
    // Outline hulls grow away from the mesh origin: hard-edged primitives (boxes) have split normals,
    // and pushing along those would leave the hull's edges inside the silhouette.
    vec3 grow = length(aPos) > 1e-5 ? normalize(aPos) : aNormal;
    vec4 world = iModel * vec4(aPos + grow * uOutline, 1.0);
    gl_Position = uViewProj * world;
    vNormal = iNormalMat * aNormal;
    vUV = aUV;
    vColor = aColor;
    vTint = iColor;
    vAdd = iAddColor;
}
)";

// The order matters: the added colour comes after lighting, so it shows at full strength on unlit
// sides, and the grey conversion comes last, so it covers the added colour too. Alpha is touched
// by neither step. uLightDir is the direction the light travels, hence the minus, and it must have
// unit length because only the normal is normalised here.
const char* kMeshFragment = R"(#version 330 core
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
flat in vec4 vTint;
flat in vec4 vAdd;
uniform sampler2D uTex;
uniform int uLit;
uniform vec3 uAmbient;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform int uGray;
out vec4 fragColor;
void main() {
    vec4 c = texture(uTex, vUV) * vTint * vColor;
    if (uLit == 1) {
        vec3 n = normalize(vNormal);
        float d = max(dot(n, -uLightDir), 0.0);
        c.rgb *= uAmbient + uLightColor * d;
    }
    c.rgb += vAdd.rgb;  // hurt flashes
    if (uGray == 1) c.rgb = vec3(dot(c.rgb, vec3(0.299, 0.587, 0.114)));
    fragColor = c;
}
)";

// Maps pixels to clip space with the origin at the bottom left: on an 800 by 600 screen (0, 0)
// becomes (-1, -1) and (400, 300) becomes (0, 0).
const char* kScreenVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUV;
out vec4 vColor;
void main() {
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
    vUV = aUV;
    vColor = aColor;
}
)";

const char* kScreenFragment = R"(#version 330 core
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
uniform int uGray;
out vec4 fragColor;
void main() {
    vec4 c = texture(uTex, vUV) * vColor;
    if (uGray == 1) c.rgb = vec3(dot(c.rgb, vec3(0.299, 0.587, 0.114)));
    fragColor = c;
}
)";

// Returns 0 on failure, which GL never uses as a shader name, so Link can test the result
// directly.
unsigned Compile(GLenum type, const char* src) {
    unsigned s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    int ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof(log) - 1, nullptr, log);
        Log::Error(std::string("Renderer: shader compile failed: ") + log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

unsigned Link(const char* vs, const char* fs) {
    unsigned v = Compile(GL_VERTEX_SHADER, vs), f = Compile(GL_FRAGMENT_SHADER, fs);
    if (!v || !f) return 0;
    unsigned p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // A shader deleted while attached is only marked for deletion; it goes away together with the
    // program.
    glDeleteShader(v);
    glDeleteShader(f);
    int ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p, sizeof(log) - 1, nullptr, log);
        Log::Error(std::string("Renderer: program link failed: ") + log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Swaps rows from both ends towards the middle, in place. With 5 rows, 0 and 4 are exchanged, then
// 1 and 3, and row 2 stays. The buffer must hold width * height * 4 bytes.
void FlipRows(std::vector<uint8_t>& rgba, int width, int height) {
    size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> tmp(row);
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = rgba.data() + y * row;
        uint8_t* b = rgba.data() + (height - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
}

void SetBlend(BlendMode mode) {
    switch (mode) {
        case BlendMode::Opaque:
            glDisable(GL_BLEND);
            break;
        case BlendMode::AlphaBlend:
            glEnable(GL_BLEND);
            // Alpha gets its own factors so that drawing over an opaque pixel leaves it opaque:
            // source alpha 0.5 over 1 gives 0.5 + 1 * 0.5 = 1. With the colour factors it would
            // give 0.25 + 0.5 = 0.75, and an off-screen target would turn partly see-through.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendMode::Additive:
            glEnable(GL_BLEND);
            // Adds colour weighted by source alpha and keeps the destination's alpha as it was.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            break;
    }
}

// Serves both as the age limit and as the interval between checks, so an unused entry outlives its
// last use by 301 to 600 frames: last used in frame 299 it goes at 600, but last used in frame 300
// it is exactly 300 old at 600 and stays until 900.
constexpr int64_t kEvictAfterFrames = 300;

}  // namespace

GLRenderBackend::GLRenderBackend() = default;

GLRenderBackend::~GLRenderBackend() {
    // Without a current context (the window closed first) the driver has already freed everything.
    if (!SDL_GL_GetCurrentContext()) return;
    // The map keys are never dereferenced here, so the engine objects may already be gone.
    for (auto& [k, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
    for (auto& [k, t] : textures_) glDeleteTextures(1, &t.id);
    for (auto& [k, t] : targets_) {
        glDeleteFramebuffers(1, &t.fbo);
        glDeleteTextures(1, &t.color);
        // The depth name is 0 for a target made without a depth buffer; GL ignores deletion of
        // name 0.
        glDeleteRenderbuffers(1, &t.depth);
    }
    if (screenVao_) glDeleteVertexArrays(1, &screenVao_);
    if (screenVbo_) glDeleteBuffers(1, &screenVbo_);
    if (instanceVbo_) glDeleteBuffers(1, &instanceVbo_);
    if (meshProgram_) glDeleteProgram(meshProgram_);
    if (screenProgram_) glDeleteProgram(screenProgram_);
}

// Empties GL's error queue so that a later glGetError reports only what the caller did. The cap of
// 64 ends the loop even if an error were reported without end.
static void DrainErrors() {
    // Errors queued by earlier code (GLEW start-up leaves one in core profiles) are not ours.
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// Needs a current context with GLEW's functions loaded. Returns false when a shader program fails
// to build or when any GL call here raises an error.
bool GLRenderBackend::Init() {
    DrainErrors();
    meshProgram_ = Link(kMeshVertex, kMeshFragment);
    screenProgram_ = Link(kScreenVertex, kScreenFragment);
    if (!meshProgram_ || !screenProgram_) return false;
    glGenVertexArrays(1, &screenVao_);
    glGenBuffers(1, &screenVbo_);
    glGenBuffers(1, &instanceVbo_);
    glBindVertexArray(screenVao_);
    glBindBuffer(GL_ARRAY_BUFFER, screenVbo_);
    // Eight floats, 32 bytes, per vertex: position at byte 0, uv at 8, colour at 16. The vertex
    // array remembers this layout and the buffer, so DrawScreen only has to replace the buffer's
    // contents, in the same order.
    const GLsizei stride = sizeof(float) * 8;
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(sizeof(float) * 2));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(sizeof(float) * 4));
    glBindVertexArray(0);
    return glGetError() == GL_NO_ERROR;
}

// Returns the GPU copy of the mesh, refilling it only when version() differs from the uploaded
// one; a change to the vertex lists that leaves the version alone is not seen. An upload leaves no
// vertex array bound and the mesh's own buffer on GL_ARRAY_BUFFER, so callers must bind what they
// need afterwards.
GLRenderBackend::GpuMesh& GLRenderBackend::Upload(const Mesh& mesh) {
    GpuMesh& g = meshes_[&mesh];
    g.lastUsed = frame_;
    if (g.vao && g.version == mesh.version()) return g;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
    }
    size_t n = mesh.vertices.size();
    std::vector<float> data;
    data.reserve(n * 12);
    for (size_t i = 0; i < n; ++i) {
        glm::vec3 p = mesh.vertices[i];
        // Shorter attribute lists are padded: normals point up, uv is zero and colour is white,
        // which leaves the tint unchanged in the shader's multiplication.
        glm::vec3 nr = i < mesh.normals.size() ? mesh.normals[i] : glm::vec3(0, 1, 0);
        glm::vec2 uv = i < mesh.uv.size() ? mesh.uv[i] : glm::vec2(0);
        Color c = i < mesh.colors.size() ? mesh.colors[i] : Color::white();
        data.insert(data.end(), {p.x, p.y, p.z, nr.x, nr.y, nr.z, uv.x, uv.y, c.r, c.g, c.b, c.a});
    }
    // Indices past the vertex list would read outside the buffer; such a mesh draws nothing.
    bool valid = std::all_of(mesh.triangles.begin(), mesh.triangles.end(), [n](uint32_t i) { return i < n; });
    // The vertex array has to be bound first, because the element buffer binding is stored in it.
    // The vertex buffer must be bound before the pointer calls below, which capture it.
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, data.size() * sizeof(float), data.data(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, valid ? mesh.triangles.size() * sizeof(uint32_t) : 0,
                 valid ? mesh.triangles.data() : nullptr, GL_DYNAMIC_DRAW);
    // Twelve floats, 48 bytes, per vertex: position at byte 0, normal at 12, uv at 24, colour at
    // 32, matching the order of the insert above.
    const GLsizei stride = sizeof(float) * 12;
    for (int a = 0; a < 4; ++a) glEnableVertexAttribArray(a);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(sizeof(float) * 3));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(sizeof(float) * 6));
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(sizeof(float) * 8));
    // The instance attributes advance once per instance; each draw points them at its instances.
    for (GLuint a = kFirstInstanceAttribute; a < kFirstInstanceAttribute + kInstanceAttributes; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    g.version = mesh.version();
    // A count of 0 is what makes DrawCamera skip the mesh. One bad index, such as 4 in a mesh of 4
    // vertices, drops the whole mesh.
    g.indexCount = valid ? static_cast<int>(mesh.triangles.size()) : 0;
    return g;
}

// Returns the GL name of the texture's GPU copy, with plain white standing in for a null or empty
// texture. Filter and wrap modes are applied only on upload, so changing them takes effect once
// version() differs. The texture is left bound after an upload but not on a cache hit, so callers
// bind the result themselves.
unsigned GLRenderBackend::TextureId(const Texture* texture) {
    if (!texture || texture->width() <= 0) texture = Texture::White().get();
    GpuTexture& g = textures_[texture];
    g.lastUsed = frame_;
    if (g.id && g.version == texture->version()) return g.id;
    if (!g.id) glGenTextures(1, &g.id);
    glBindTexture(GL_TEXTURE_2D, g.id);
    // Stored top row first; GL wants the bottom row first so that v = 0 is the bottom.
    std::vector<uint8_t> rows = texture->pixels();
    // Works on a copy, so the texture's own pixels keep their top-first order.
    FlipRows(rows, texture->width(), texture->height());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, rows.data());
    GLint filter = texture->filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    GLint wrap = texture->wrapMode == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    // GL's default minifying filter expects mipmaps; with none uploaded, the texture would be
    // incomplete and would not sample properly unless this is set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    g.version = texture->version();
    return g.id;
}

// Returns the framebuffer for the render texture, rebuilding it when id() has changed since it was
// made. A rebuild ends with the window's framebuffer bound, while a cache hit leaves the binding
// alone, so DrawCamera binds the target only after this call.
GLRenderBackend::GpuTarget& GLRenderBackend::Target(RenderTexture* rt) {
    GpuTarget& t = targets_[rt];
    t.lastUsed = frame_;
    if (t.fbo && t.id == rt->id()) return t;
    if (t.fbo) {
        glDeleteFramebuffers(1, &t.fbo);
        glDeleteTextures(1, &t.color);
        glDeleteRenderbuffers(1, &t.depth);
    }
    t.width = rt->width();
    t.height = rt->height();
    t.id = rt->id();
    glGenFramebuffers(1, &t.fbo);
    glGenTextures(1, &t.color);
    t.depth = 0;
    if (rt->depth() > 0) glGenRenderbuffers(1, &t.depth);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    if (t.depth) {
        // A depth of 16 or less gets a 16-bit depth buffer; more, such as 24, gets 24 bits packed
        // with an 8-bit stencil. The attachment point below must match that choice, or the
        // framebuffer is incomplete.
        const bool stencil = rt->depth() > 16;
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, stencil ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT16, t.width,
                              t.height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, t.depth);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("Renderer: off-screen target incomplete");
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return t;
}

void GLRenderBackend::BeginFrame(glm::ivec2 screenSize) {
    ++frame_;
    screenSize_ = screenSize;
}

void GLRenderBackend::DrawCamera(const CameraPass& pass, const std::vector<DrawItem>& items,
                                 const std::vector<DrawBatch>& batches) {
    // Runs in three stages: set up the target and per-camera uniforms, upload every item's
    // instance data, then draw the batches in the order given. With a target, the finished picture
    // is also copied back to the render texture.
    GpuTarget* target = pass.target ? &Target(pass.target) : nullptr;
    glBindFramebuffer(GL_FRAMEBUFFER, target ? target->fbo : 0);
    glViewport(pass.viewport.x, pass.viewport.y, pass.viewport.z, pass.viewport.w);
    // glClear ignores the viewport but obeys the scissor, so this confines the clear to the
    // camera's rectangle and spares what other cameras drew beside it.
    glEnable(GL_SCISSOR_TEST);
    glScissor(pass.viewport.x, pass.viewport.y, pass.viewport.z, pass.viewport.w);
    // Depth clears obey the depth mask too, so it must be on before glClear.
    glDepthMask(GL_TRUE);
    if (pass.clearFlags == CameraClearFlags::SolidColor) {
        glClearColor(pass.background.r, pass.background.g, pass.background.b, pass.background.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (pass.clearFlags == CameraClearFlags::Depth) {
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Transforms are left-handed: faces that are counter-clockwise seen from outside show clockwise.
    glFrontFace(GL_CW);

    glUseProgram(meshProgram_);
    glm::mat4 viewProj = pass.projection * pass.view;
    glUniformMatrix4fv(glGetUniformLocation(meshProgram_, "uViewProj"), 1, GL_FALSE,
                       glm::value_ptr(viewProj));
    glUniform3f(glGetUniformLocation(meshProgram_, "uAmbient"), pass.ambient.r, pass.ambient.g,
                pass.ambient.b);
    glUniform3f(glGetUniformLocation(meshProgram_, "uLightDir"), pass.lightDirection.x, pass.lightDirection.y,
                pass.lightDirection.z);
    glUniform3f(glGetUniformLocation(meshProgram_, "uLightColor"), pass.lightColor.r, pass.lightColor.g,
                pass.lightColor.b);
    glUniform1i(glGetUniformLocation(meshProgram_, "uTex"), 0);
    GLint locLit = glGetUniformLocation(meshProgram_, "uLit");
    GLint locOutline = glGetUniformLocation(meshProgram_, "uOutline");
    GLint locGray = glGetUniformLocation(meshProgram_, "uGray");
    glActiveTexture(GL_TEXTURE0);

    // A value in the item's property block wins over the material's; the material is asked only
    // when there is no block or the block lacks the property.
    auto colorOf = [](const DrawItem& item, const std::string& prop) {
        if (item.block) {
            if (const Color* c = item.block->FindColor(prop)) return *c;
        }
        return item.material->GetColor(prop);
    };
    auto floatOf = [](const DrawItem& item, const std::string& prop) {
        if (item.block) {
            if (const float* f = item.block->FindFloat(prop)) return *f;
        }
        return item.material->GetFloat(prop);
    };
    // Every instance of the camera, uploaded once: an outlined item's hull first, then each item's own.
    std::vector<Instance> instances;
    // The 8 extra slots are room for outline hulls; more of them just makes the vector grow.
    instances.reserve(items.size() + 8);
    std::vector<std::size_t> firstInstance(batches.size(), 0);
    for (std::size_t b = 0; b < batches.size(); ++b) {
        // With a plain batch of 2 items followed by an outlined one, the starts are 0 and 2:
        // instance 2 is the hull and 3 the item itself.
        firstInstance[b] = instances.size();
        for (std::size_t i = batches[b].first; i < batches[b].first + batches[b].count; ++i) {
            const DrawItem& item = items[i];
            if (!item.mesh || !item.material) continue;
            const Shader& sh = *item.material->shader();
            // The inverse transpose keeps normals perpendicular to surfaces under uneven scale:
            // with a scale of (2, 1, 1), a normal's x is halved, not doubled. The fragment shader
            // restores unit length.
            const glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(item.model)));
            // This test must agree with the one in the draw loop, which steps over one hull
            // instance under the same condition. If they differed, the batch would draw with the
            // wrong instance's data.
            if (sh.outline && floatOf(item, "_Outline") > 0.0f)
                instances.push_back(
                    MakeInstance(item.model, normalMat, colorOf(item, "_OutlineColor"), Color::clear()));
            const Color add = sh.Declares("_AddColor") ? colorOf(item, "_AddColor") : Color::clear();
            instances.push_back(MakeInstance(item.model, normalMat, colorOf(item, sh.colorProperty), add));
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)),
                 instances.empty() ? nullptr : instances.data(), GL_STREAM_DRAW);

    for (std::size_t b = 0; b < batches.size(); ++b) {
        // The first item speaks for the whole batch: mesh, shader, texture, outline width and
        // winding are read from it alone. Items batched together may therefore differ only in what
        // Instance carries, and must not mix mirrored and unmirrored transforms.
        const DrawItem& item = items[batches[b].first];
        if (!item.mesh || !item.material) continue;
        GpuMesh& gm = Upload(*item.mesh);
        if (gm.indexCount == 0) continue;
        const Shader& sh = *item.material->shader();
        const GLsizei count = static_cast<GLsizei>(batches[b].count);
        std::size_t next = firstInstance[b];
        glUniform1i(locGray, sh.desaturate ? 1 : 0);
        const Texture* tex = item.texture();
        // A mirrored transform (a negative scale) turns the winding over; its faces must stay visible.
        glFrontFace(glm::determinant(glm::mat3(item.model)) < 0.0f ? GL_CCW : GL_CW);
        glUniform1i(locLit, sh.lit ? 1 : 0);
        glBindTexture(GL_TEXTURE_2D, TextureId(tex));
        glBindVertexArray(gm.vao);
        // Upload may have bound the mesh's buffer in its place, and PointInstances reads from
        // whichever buffer is bound here.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        SetBlend(sh.blend);
        glDepthMask(sh.zWrite ? GL_TRUE : GL_FALSE);

        if (sh.outline) {
            // Back faces of a slightly larger hull, in the outline colour and unlit. An outlined item is a
            // batch of its own.
            float width = floatOf(item, "_Outline");
            if (width > 0.0f) {
                glEnable(GL_CULL_FACE);
                // With front faces culled, only the far side of the hull is drawn, so the item
                // drawn next covers all but the rim around its silhouette.
                glCullFace(GL_FRONT);
                glUniform1i(locLit, 0);
                glUniform1f(locOutline, width);
                // The white texture keeps the item's own texture out of the outline colour.
                glBindTexture(GL_TEXTURE_2D, TextureId(nullptr));
                // Uses the hull's instance and moves on to the item's own, which the main draw
                // below starts from.
                PointInstances(next++);
                glDrawElementsInstanced(GL_TRIANGLES, gm.indexCount, GL_UNSIGNED_INT, nullptr, 1);
                glUniform1i(locLit, sh.lit ? 1 : 0);
                glBindTexture(GL_TEXTURE_2D, TextureId(tex));
            }
        }
        if (sh.cullBack) {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
        } else {
            glDisable(GL_CULL_FACE);
        }
        // Uniforms keep their value between draws, so without this reset the item, and later
        // batches, would be inflated by the last outline width.
        glUniform1f(locOutline, 0.0f);
        PointInstances(next);
        glDrawElementsInstanced(GL_TRIANGLES, gm.indexCount, GL_UNSIGNED_INT, nullptr, count);
    }
    glBindVertexArray(0);
    // Puts back the state that the last batch's shader may have changed, so it does not leak into
    // later drawing.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);

    if (target) {
        // Reads back the entire target, not just this camera's viewport, while its framebuffer is
        // still bound. glReadPixels waits for the GPU to finish, so each camera with a target
        // costs a stall. The rows are flipped to the top-first order that textures are stored in.
        std::vector<uint8_t> rgba(static_cast<size_t>(target->width) * target->height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, target->width, target->height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        FlipRows(rgba, target->width, target->height);
        pass.target->StorePixels(std::move(rgba));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
}

// Draws straight to the window with depth testing off, so batches cover one another purely in list
// order.
void GLRenderBackend::DrawScreen(const std::vector<ScreenBatch>& batches, glm::ivec2 screenSize) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screenSize.x, screenSize.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    SetBlend(BlendMode::AlphaBlend);
    glUseProgram(screenProgram_);
    glUniform2f(glGetUniformLocation(screenProgram_, "uScreen"), static_cast<float>(screenSize.x),
                static_cast<float>(screenSize.y));
    glUniform1i(glGetUniformLocation(screenProgram_, "uTex"), 0);
    const GLint locScreenGray = glGetUniformLocation(screenProgram_, "uGray");
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(screenVao_);
    glBindBuffer(GL_ARRAY_BUFFER, screenVbo_);
    std::vector<float> data;
    for (const ScreenBatch& b : batches) {
        // Four vertices make a quad, and leftovers are dropped: 10 vertices give 2 quads.
        size_t quads = b.vertices.size() / 4;
        if (quads == 0) continue;
        data.clear();
        for (size_t q = 0; q < quads; ++q) {
            // Splits each quad along its 0-2 diagonal, so the corners must run around its edge in
            // order. Each quad becomes 6 vertices of 8 floats.
            for (int k : {0, 1, 2, 0, 2, 3}) {
                const ScreenVertex& v = b.vertices[q * 4 + k];
                data.insert(data.end(), {v.position.x, v.position.y, v.uv.x, v.uv.y, v.color.r, v.color.g,
                                         v.color.b, v.color.a});
            }
        }
        glBufferData(GL_ARRAY_BUFFER, data.size() * sizeof(float), data.data(), GL_STREAM_DRAW);
        // Target may rebuild the framebuffer, but it then leaves the window's bound, which is the
        // one being drawn to here.
        unsigned tex = b.renderTexture ? Target(b.renderTexture.get()).color : TextureId(b.texture.get());
        glBindTexture(GL_TEXTURE_2D, tex);
        glUniform1i(locScreenGray, b.desaturate ? 1 : 0);
        if (b.clipRect) {
            glEnable(GL_SCISSOR_TEST);
            // The clip rectangle is in pixels from the bottom left, with fractions cut off. A
            // negative size is raised to 0, which hides the batch, as glScissor rejects negative
            // sizes and would keep the previous rectangle.
            glScissor(static_cast<int>(b.clipRect->x), static_cast<int>(b.clipRect->y),
                      std::max(0, static_cast<int>(b.clipRect->z)),
                      std::max(0, static_cast<int>(b.clipRect->w)));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(quads * 6));
    }
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

// Copies the window's back buffer, top row first. It has to run after the frame is drawn and
// before the buffers are swapped, because the back buffer's contents are undefined after a swap.
// Returns false without reading when BeginFrame has given no positive size.
bool GLRenderBackend::ReadScreen(std::vector<uint8_t>& rgba, glm::ivec2& size) {
    size = screenSize_;
    if (size.x <= 0 || size.y <= 0) return false;
    rgba.assign(static_cast<size_t>(size.x) * size.y * 4, 0);
    // Clears older errors so that the result below reflects this read alone.
    DrainErrors();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    FlipRows(rgba, size.x, size.y);
    // The window has no use for alpha; a screenshot is opaque.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return glGetError() == GL_NO_ERROR;
}

// Frees GPU copies only; the engine objects are untouched, and one that is used again is simply
// uploaded anew. erase returns the next iterator, which is why only the other branch advances.
void GLRenderBackend::Evict() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (frame_ - it->second.lastUsed > kEvictAfterFrames) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ebo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (frame_ - it->second.lastUsed > kEvictAfterFrames) {
            glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = targets_.begin(); it != targets_.end();) {
        if (frame_ - it->second.lastUsed > kEvictAfterFrames) {
            glDeleteFramebuffers(1, &it->second.fbo);
            glDeleteTextures(1, &it->second.color);
            glDeleteRenderbuffers(1, &it->second.depth);
            it = targets_.erase(it);
        } else {
            ++it;
        }
    }
}

void GLRenderBackend::EndFrame() {
    if (frame_ % kEvictAfterFrames == 0) Evict();
}

}  // namespace engine
