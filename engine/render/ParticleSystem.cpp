/*
 * Simulates particles on the CPU and turns them into one mesh of camera-facing quads. Play, Stop
 * and Pause only set state; Simulate does the work, first ageing and moving living particles, then
 * emitting new ones through EmitOne while the system plays. Positions are kept in local or world
 * space as simulationSpace says, and simulationToWorld bridges the two for bounds and drawing.
 * Random values come from one stream per system, so the order in which they are drawn decides how
 * a run looks.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/RenderSystem.h"

namespace engine {
namespace {

std::vector<ParticleSystem*>& ParticleRegistry() {
    static std::vector<ParticleSystem*> list;
    return list;
}

constexpr float kPi = 3.14159265358979323846f;

const std::shared_ptr<Texture>& SoftDot() {
    static const std::shared_ptr<Texture> dot = [] {
        const int n = 32;
        auto t = std::make_shared<Texture>(n, n, Color::clear());
        t->name = "Default-Particle";
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                float dx = (x + 0.5f) / n * 2.0f - 1.0f, dy = (y + 0.5f) / n * 2.0f - 1.0f;
                // Alpha fades smoothly from the centre: at half the radius a is 0.5 and the alpha
                // 0.25 * 2 = 0.5. Corners lie farther than 1 from the centre and clamp to 0.
                float a = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
                t->SetPixel(x, y, Color{1, 1, 1, a * a * (3.0f - 2.0f * a)});
            }
        }
        return t;
    }();
    return dot;
}

}  // namespace

ParticleSystem::ParticleSystem() {
    ParticleRegistry().push_back(this);
}

ParticleSystem::~ParticleSystem() {
    auto& list = ParticleRegistry();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

const std::vector<ParticleSystem*>& ParticleSystem::All() {
    return ParticleRegistry();
}

void ParticleSystem::HandleEnable() {
    // Every showing plays from the start: pooled effects are re-activated, not re-created.
    if (!playOnAwake) return;
    // Stop also drops a pause; otherwise Play would merely resume, or return at once if still
    // playing.
    Stop(ParticleSystemStopBehavior::StopEmittingAndClear);
    Play();
}

float ParticleSystem::Next01() {
    // splitmix64: small, fast, and the same on every platform.
    uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // Keeps the top 24 bits, which a float holds exactly, so the result stays below 1.
    return static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);
}

float ParticleSystem::RangeValue(float lo, float hi) {
    // Equal bounds take no number from the stream, so opening up a range shifts the random values
    // that follow.
    return lo == hi ? lo : lo + (hi - lo) * Next01();
}

void ParticleSystem::Play() {
    if (paused_) {
        paused_ = false;
        playing_ = true;
        return;
    }
    if (playing_) return;
    playing_ = true;
    emitting_ = true;
    time_ = 0.0f;
    emitAccumulator_ = 0.0f;
    // Real cycle numbers start at 0, so -1 makes the first step past the delay fire a burst.
    cycle_ = -1;
    // The + 1 keeps the state nonzero even for seed 0, because Emit reads 0 as not yet seeded.
    rng_ = static_cast<uint64_t>(randomSeed) + 1;
}

// After StopEmitting the particles already out live on, since Simulate ages them before it looks
// at playing_.
void ParticleSystem::Stop(ParticleSystemStopBehavior behavior) {
    playing_ = false;
    paused_ = false;
    emitting_ = false;
    if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) particles_.clear();
}

void ParticleSystem::Pause() {
    if (playing_) {
        paused_ = true;
        playing_ = false;
    }
}

void ParticleSystem::Clear() {
    particles_.clear();
}

glm::mat4 ParticleSystem::simulationToWorld() const {
    return simulationSpace == ParticleSimulationSpace::Local ? transform()->localToWorldMatrix()
                                                             : glm::mat4(1.0f);
}

void ParticleSystem::EmitOne() {
    if (static_cast<int>(particles_.size()) >= maxParticles) return;
    Particle p;
    glm::vec3 dir, pos;
    if (shape == ParticleShape::Sphere) {
        // A uniform height plus a uniform angle spreads directions evenly over the sphere; the
        // height z goes into the y component.
        float z = Next01() * 2.0f - 1.0f, a = Next01() * 2.0f * kPi;
        float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        dir = {r * std::cos(a), z, r * std::sin(a)};
        pos = dir * (shapeRadius * Next01());
    } else {
        // The square root spreads points evenly over the disc instead of crowding the centre. The
        // same d sets the lean: with shapeAngle 25 a particle at the rim leans 25 degrees, one at
        // d = 0.5 about 13, and one in the middle goes straight up.
        float a = Next01() * 2.0f * kPi, d = std::sqrt(Next01());
        glm::vec3 radial(std::cos(a), 0.0f, std::sin(a));
        pos = radial * (shapeRadius * d);
        float spread = std::tan(glm::radians(shapeAngle)) * d;
        dir = glm::normalize(glm::vec3(0, 1, 0) + radial * spread);
    }
    float speed = RangeValue(startSpeedMin, startSpeedMax) * scale;
    p.position = pos * scale;
    p.velocity = dir * speed;
    if (simulationSpace == ParticleSimulationSpace::World) {
        // World particles are placed once at birth and then ignore the emitter's movement. w = 0
        // keeps the translation out of the velocity.
        glm::mat4 m = transform()->localToWorldMatrix();
        p.position = glm::vec3(m * glm::vec4(p.position, 1.0f));
        p.velocity = glm::vec3(m * glm::vec4(p.velocity, 0.0f));
    }
    // CollectDraws divides age by lifetime, so it must stay above zero.
    p.lifetime = std::max(1e-3f, RangeValue(startLifetimeMin, startLifetimeMax));
    p.size = RangeValue(startSizeMin, startSizeMax);
    p.color = startColor;
    particles_.push_back(p);
}

void ParticleSystem::Emit(int count) {
    if (rng_ == 0) rng_ = static_cast<uint64_t>(randomSeed) + 1;
    for (int i = 0; i < count; ++i) EmitOne();
}

void ParticleSystem::Simulate(float dt) {
    if (paused_ || dt <= 0.0f) return;
    // Age and move what is alive.
    glm::vec3 gravity(0.0f, -9.81f * gravityModifier * scale, 0.0f);
    if (simulationSpace == ParticleSimulationSpace::Local) {
        // Turns world-down gravity into local axes, so particles still fall straight down when the
        // object is tilted.
        gravity = glm::vec3(transform()->worldToLocalMatrix() * glm::vec4(gravity, 0.0f));
    }
    for (auto& p : particles_) {
        p.age += dt;
        // Velocity comes first, so its change counts in the same step: in world space with
        // gravityModifier 1, scale 1 and dt 0.1, a resting particle gains -0.981 and drops 0.0981.
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
    }
    // Removing the dead before emission frees their places under maxParticles.
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [](const Particle& p) { return p.age >= p.lifetime; }),
                     particles_.end());
    if (!playing_ || !emitting_) return;
    time_ += dt;
    float t = time_ - startDelay;
    if (t < 0.0f) return;
    if (!loop && t >= duration) {
        emitting_ = false;
        playing_ = false;
        return;
    }
    // With duration 5 a looping system bursts in its first step past the delay and again once t
    // reaches 5. A step that jumps several cycles fires one burst.
    int cycle = duration > 0.0f ? static_cast<int>(std::floor(t / duration)) : 0;
    if (cycle != cycle_) {
        cycle_ = cycle;
        Emit(burstCount);
    }
    // The fraction carries over: rate 10 at dt 0.016 adds 0.16 a step, so the seventh step reaches
    // 1.12, emits one and keeps 0.12. The count goes down even when EmitOne refuses at the limit,
    // so no backlog builds up.
    emitAccumulator_ += rateOverTime * dt;
    while (emitAccumulator_ >= 1.0f) {
        emitAccumulator_ -= 1.0f;
        EmitOne();
    }
}

void ParticleSystem::StopAll(bool withChildren, ParticleSystemStopBehavior behavior) {
    if (!withChildren) {
        Stop(behavior);
        return;
    }
    for (ParticleSystem* ps : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) ps->Stop(behavior);
}

void ParticleSystem::SetColor(const Color& c) {
    startColor = c;
    // This is the base colour only; the fade toward endColor is still multiplied in at draw time.
    for (auto& p : particles_) p.color = c;
}

Bounds ParticleSystem::bounds() const {
    glm::mat4 m = simulationToWorld();
    glm::vec3 lo = transform()->position(), hi = lo;
    for (const auto& p : particles_) {
        glm::vec3 w = glm::vec3(m * glm::vec4(p.position, 1.0f));
        lo = glm::min(lo, w - glm::vec3(p.size));
        hi = glm::max(hi, w + glm::vec3(p.size));
    }
    return BoundsFromMinMax(lo, hi);
}

void ParticleSystem::CollectDraws(const DrawContext& ctx, DrawList& out) {
    if (particles_.empty() || uiDrawnFrame == Time::frameCount()) return;
    glm::mat4 m = simulationToWorld();
    glm::vec3 ls =
        simulationSpace == ParticleSimulationSpace::Local ? transform()->lossyScale() : glm::vec3(1.0f);
    float sizeScale = std::max({std::abs(ls.x), std::abs(ls.y), std::abs(ls.z)}) * scale;
    // The quads depend on the camera's axes, so they are rebuilt in every call. Clear also takes a
    // new version, which tells the backend to upload the mesh again.
    mesh_.Clear();
    for (const auto& p : particles_) {
        float life = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        float half = 0.5f * p.size * glm::mix(1.0f, endSizeMultiplier, life) * sizeScale;
        Color over{glm::mix(1.0f, endColor.r, life), glm::mix(1.0f, endColor.g, life),
                   glm::mix(1.0f, endColor.b, life), glm::mix(1.0f, endColor.a, life)};
        Color c{p.color.r * over.r, p.color.g * over.g, p.color.b * over.b, p.color.a * over.a};
        glm::vec3 w = glm::vec3(m * glm::vec4(p.position, 1.0f));
        glm::vec3 r = ctx.cameraRight * half, u = ctx.cameraUp * half;
        uint32_t base = static_cast<uint32_t>(mesh_.vertices.size());
        mesh_.vertices.insert(mesh_.vertices.end(), {w - r - u, w + r - u, w + r + u, w - r + u});
        for (int i = 0; i < 4; ++i) {
            mesh_.normals.push_back(-ctx.cameraForward);
            mesh_.colors.push_back(c);
        }
        mesh_.uv.insert(mesh_.uv.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        mesh_.triangles.insert(mesh_.triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    DrawItem item = BeginDraw(&mesh_);
    // Round soft dots unless the material brings its own picture.
    if (!drawMaterial()->GetTexture("_MainTex")) item.mainTexture = SoftDot().get();
    // One depth stands for the whole system, measured at the object's position; the quads inside
    // keep their emission order.
    item.distance = glm::dot(transform()->position() - ctx.cameraPosition, ctx.cameraForward);
    out.Add(item);
}

void ParticleSystem::Visit(FieldVisitor& v) {
    Renderer::Visit(v);
    v.Visit("duration", duration);
    v.Visit("loop", loop);
    v.Visit("playOnAwake", playOnAwake);
    v.Visit("startDelay", startDelay);
    v.Visit("startLifetimeMin", startLifetimeMin);
    v.Visit("startLifetimeMax", startLifetimeMax);
    v.Visit("startSpeedMin", startSpeedMin);
    v.Visit("startSpeedMax", startSpeedMax);
    v.Visit("startSizeMin", startSizeMin);
    v.Visit("startSizeMax", startSizeMax);
    v.Visit("startColor", startColor);
    v.Visit("gravityModifier", gravityModifier);
    v.Visit("maxParticles", maxParticles);
    bool world = simulationSpace == ParticleSimulationSpace::World;
    v.Visit("worldSpace", world);
    v.Visit("useUnscaledTime", useUnscaledTime);
    v.Visit("rateOverTime", rateOverTime);
    v.Visit("burstCount", burstCount);
    bool sphere = shape == ParticleShape::Sphere;
    v.Visit("sphereShape", sphere);
    v.Visit("shapeRadius", shapeRadius);
    v.Visit("shapeAngle", shapeAngle);
    v.Visit("endColor", endColor);
    v.Visit("endSizeMultiplier", endSizeMultiplier);
    v.Visit("scale", scale);
    v.Visit("randomSeed", randomSeed);
    // The two enums travel as bools and are turned back only when reading. The limit on
    // maxParticles also applies just here, not to values set from code.
    if (v.reading()) {
        simulationSpace = world ? ParticleSimulationSpace::World : ParticleSimulationSpace::Local;
        shape = sphere ? ParticleShape::Sphere : ParticleShape::Cone;
        maxParticles = std::clamp(maxParticles, 0, 100000);
    }
}

}  // namespace engine
