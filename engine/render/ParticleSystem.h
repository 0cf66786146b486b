#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {

enum class ParticleSystemStopBehavior { StopEmittingAndClear, StopEmitting };
enum class ParticleShape { Sphere, Cone };
enum class ParticleSimulationSpace { Local, World };

// CPU particles drawn as camera-facing quads. Stepped by the render system once per frame with the
// scaled frame time (or unscaled when `useUnscaledTime`), from its own seeded stream so that a run
// looks the same every time.
class ParticleSystem : public Renderer {
public:
    struct Particle {
        glm::vec3 position{0.0f};
        glm::vec3 velocity{0.0f};
        float size = 1.0f;
        float lifetime = 1.0f;
        float age = 0.0f;
        Color color = Color::white();
    };

    ParticleSystem();

    // Main settings.
    float duration = 5.0f;
    bool loop = true;
    bool playOnAwake = true;
    float startDelay = 0.0f;
    float startLifetimeMin = 1.0f, startLifetimeMax = 1.0f;
    float startSpeedMin = 1.0f, startSpeedMax = 1.0f;
    float startSizeMin = 0.2f, startSizeMax = 0.2f;
    Color startColor = Color::white();
    float gravityModifier = 0.0f;
    int maxParticles = 1000;
    ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;
    bool useUnscaledTime = false;
    // Emission and shape.
    float rateOverTime = 10.0f;
    int burstCount = 0;  // emitted at once when a cycle begins
    ParticleShape shape = ParticleShape::Cone;
    float shapeRadius = 0.5f;
    float shapeAngle = 25.0f;  // cone half-angle, degrees; the cone opens along +y
    // Over lifetime: colour and size at the end of a particle's life (multipliers; start is 1).
    Color endColor = Color::white();
    float endSizeMultiplier = 1.0f;
    // Extra size and speed factor (effects scaled by game code).
    float scale = 1.0f;
    uint32_t randomSeed = 1;

    void Play();
    void Stop(ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    void Pause();
    void Clear();
    void Emit(int count);
    // Advances by `seconds` (the render system calls it once per frame).
    void Simulate(float seconds);

    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }
    bool isEmitting() const { return playing_ && emitting_; }
    bool isStopped() const { return !playing_ && !paused_; }
    // Playing or still showing particles (stopped systems keep stepping what they emitted).
    bool IsAlive() const { return playing_ || !particles_.empty(); }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    float time() const { return time_; }
    const std::vector<Particle>& particles() const { return particles_; }

    // Every particle system on this object and below (for Util-style stop and colour calls).
    void StopAll(bool withChildren, ParticleSystemStopBehavior behavior);
    void SetColor(const Color& c);

    Bounds bounds() const override;
    void CollectDraws(const DrawContext& context, DrawList& out) override;
    void Visit(FieldVisitor& visitor) override;

    // The frame in which the UI drew this system (a system under a screen-space canvas); the cameras
    // leave it alone in that frame.
    std::int64_t uiDrawnFrame = -1;

    // Every live particle system, in creation order.
    static const std::vector<ParticleSystem*>& All();
    ~ParticleSystem() override;

protected:
    const char* defaultShader() const override { return "Particles/Alpha Blended"; }
    void HandleEnable() override;

private:
    float Next01();
    float RangeValue(float lo, float hi);
    void EmitOne();
    glm::mat4 simulationToWorld() const;

    std::vector<Particle> particles_;
    bool playing_ = false;
    bool paused_ = false;
    bool emitting_ = false;
    float time_ = 0.0f;
    float emitAccumulator_ = 0.0f;
    int cycle_ = -1;
    uint64_t rng_ = 0;
    Mesh mesh_;
};

}  // namespace engine
