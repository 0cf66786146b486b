/*
 * Builds the tweens that animate a transform's position, scale or rotation. The public functions
 * choose a property and a space and hand over to one of three helpers: Make for plain values,
 * Rotate for Euler rotations, and Offsets for punches and shakes. Each helper captures a checked
 * reference instead of the raw pointer, sets the transform as the tween's target together with a
 * liveness check, and sees that the tween is registered with the manager.
 */
#include "engine/tween/Shortcuts.h"

namespace engine {

namespace {

// Getter and setter over one transform property; the tween targets the transform.
template <class V, class Get, class Set>
std::shared_ptr<ValueTweener<V>> Make(Transform* t, Get get, Set set, const V& to, float duration) {
    // The closures copy this reference and test it on each call. Once the transform is gone the
    // setter does nothing, while the getter still has to return something and yields V{}.
    Ref<Transform> ref(t);
    auto tw = DOTween::To<V>([ref, get] { return ref ? get(*ref.get()) : V{}; },
                             [ref, set](const V& v) {
                                 if (ref) set(*ref.get(), v);
                             },
                             to, duration);
    // The raw pointer serves as the key for calls such as DOTween::Kill; the liveness check is
    // what ends the tween when the transform goes.
    tw->SetTarget(t, [ref] { return IsAlive(ref.get()); });
    return tw;
}

// Axis indexes the vector (0 is x, 1 is y, 2 is z) and World picks the space for both reading and
// writing.
template <int Axis, bool World>
FloatTweener MoveAxis(Transform* t, float to, float duration) {
    return Make<float>(
        t, [](Transform& x) { return (World ? x.position() : x.localPosition())[Axis]; },
        [](Transform& x, float v) {
            // The whole vector is read again at each write and one component replaced, so tweens
            // on different axes can run side by side. Writing 5 to axis 1 of (1, 2, 3) gives (1,
            // 5, 3).
            glm::vec3 p = World ? x.position() : x.localPosition();
            p[Axis] = v;
            if (World)
                x.SetPosition(p);
            else
                x.SetLocalPosition(p);
        },
        to, duration);
}

template <int Axis>
FloatTweener ScaleAxis(Transform* t, float to, float duration) {
    return Make<float>(
        t, [](Transform& x) { return x.localScale()[Axis]; },
        [](Transform& x, float v) {
            // Read afresh like the position in MoveAxis, so the other two axes keep what other
            // tweens gave them.
            glm::vec3 s = x.localScale();
            s[Axis] = v;
            x.SetLocalScale(s);
        },
        to, duration);
}

// Names the local property that Offsets writes to. Only the setter looks at it; the start state is
// recorded for all three.
enum class Channel { Position, Scale, Rotation };

// Writes a recorded start state plus an offset. As each value is computed from that start and not
// from the current one, offsets don't add up from frame to frame, and a zero offset restores the
// original pose.
std::shared_ptr<OffsetPathTweener> Offsets(Transform* t, Channel channel, OffsetPathTweener::MakePath path,
                                           float duration) {
    Ref<Transform> ref(t);
    struct Start {
        glm::vec3 position{0.f}, scale{1.f};
        glm::quat rotation{1, 0, 0, 0};
    };
    // Shared on purpose: the first closure fills this record and the second reads it, so copies
    // held separately would leave the setter with the defaults.
    auto start = std::make_shared<Start>();
    auto tw = std::make_shared<OffsetPathTweener>(
        [ref, start] {
            if (!ref) return;
            start->position = ref->localPosition();
            start->scale = ref->localScale();
            start->rotation = ref->localRotation();
        },
        [ref, start, channel](const glm::vec3& o) {
            if (!ref) return;
            switch (channel) {
                case Channel::Position:
                    // With a start of (1, 0, 0), an offset of (0, 0.5, 0) writes (1, 0.5, 0).
                    ref->SetLocalPosition(start->position + o);
                    break;
                case Channel::Scale:
                    ref->SetLocalScale(start->scale + o);
                    break;
                case Channel::Rotation:
                    // The offset is multiplied on the right, so it turns the object about its own,
                    // already rotated axes. Swapping the factors would turn it about the parent's
                    // axes.
                    ref->SetLocalRotation(start->rotation * EulerToQuat(o));
                    break;
            }
        },
        std::move(path), duration);
    tw->SetTarget(t, [ref] { return IsAlive(ref.get()); });
    // The tween is made directly and not through DOTween::To, so it has to be registered here, or
    // it would never be stepped.
    DOTween::Register(tw);
    return tw;
}

std::shared_ptr<RotationTweener> Rotate(Transform* t, const glm::vec3& euler, float duration, RotateMode mode,
                                        bool world) {
    Ref<Transform> ref(t);
    auto tw = std::make_shared<RotationTweener>(
        [ref, world] {
            // The identity rotation, standing in when there is no transform left to read.
            if (!ref) return glm::quat(1, 0, 0, 0);
            return world ? ref->rotation() : ref->localRotation();
        },
        [ref, world](const glm::quat& q) {
            if (!ref) return;
            if (world)
                ref->SetRotation(q);
            else
                ref->SetLocalRotation(q);
        },
        euler, duration, mode);
    tw->SetTarget(t, [ref] { return IsAlive(ref.get()); });
    DOTween::Register(tw);
    return tw;
}

}  // namespace

// Writes all three world components at each step. A single-axis move running on the same transform
// therefore competes with it, and the one stepped later decides that axis.
Vec3Tweener DOMove(Transform* t, const glm::vec3& to, float duration) {
    return Make<glm::vec3>(
        t, [](Transform& x) { return x.position(); },
        [](Transform& x, const glm::vec3& v) { x.SetPosition(v); }, to, duration);
}
FloatTweener DOMoveX(Transform* t, float to, float d) {
    return MoveAxis<0, true>(t, to, d);
}
FloatTweener DOMoveY(Transform* t, float to, float d) {
    return MoveAxis<1, true>(t, to, d);
}
FloatTweener DOMoveZ(Transform* t, float to, float d) {
    return MoveAxis<2, true>(t, to, d);
}

Vec3Tweener DOLocalMove(Transform* t, const glm::vec3& to, float duration) {
    return Make<glm::vec3>(
        t, [](Transform& x) { return x.localPosition(); },
        [](Transform& x, const glm::vec3& v) { x.SetLocalPosition(v); }, to, duration);
}
FloatTweener DOLocalMoveX(Transform* t, float to, float d) {
    return MoveAxis<0, false>(t, to, d);
}
FloatTweener DOLocalMoveY(Transform* t, float to, float d) {
    return MoveAxis<1, false>(t, to, d);
}
FloatTweener DOLocalMoveZ(Transform* t, float to, float d) {
    return MoveAxis<2, false>(t, to, d);
}

Vec3Tweener DOScale(Transform* t, const glm::vec3& to, float duration) {
    return Make<glm::vec3>(
        t, [](Transform& x) { return x.localScale(); },
        [](Transform& x, const glm::vec3& v) { x.SetLocalScale(v); }, to, duration);
}
Vec3Tweener DOScale(Transform* t, float to, float duration) {
    // A scale of 2 becomes (2, 2, 2).
    return DOScale(t, glm::vec3(to), duration);
}
FloatTweener DOScaleX(Transform* t, float to, float d) {
    return ScaleAxis<0>(t, to, d);
}
FloatTweener DOScaleY(Transform* t, float to, float d) {
    return ScaleAxis<1>(t, to, d);
}
FloatTweener DOScaleZ(Transform* t, float to, float d) {
    return ScaleAxis<2>(t, to, d);
}

// The Euler angles and the mode go to the tweener unconverted; the last argument of Rotate selects
// world space.
std::shared_ptr<RotationTweener> DORotate(Transform* t, const glm::vec3& euler, float duration,
                                          RotateMode mode) {
    return Rotate(t, euler, duration, mode, true);
}
std::shared_ptr<RotationTweener> DOLocalRotate(Transform* t, const glm::vec3& euler, float duration,
                                               RotateMode mode) {
    return Rotate(t, euler, duration, mode, false);
}
// Runs through Make as an ordinary value tween towards a finished orientation, so no RotateMode
// applies.
std::shared_ptr<ValueTweener<glm::quat>> DORotateQuaternion(Transform* t, const glm::quat& to,
                                                            float duration) {
    return Make<glm::quat>(
        t, [](Transform& x) { return x.rotation(); },
        [](Transform& x, const glm::quat& q) { x.SetRotation(q); }, to, duration);
}
std::shared_ptr<ValueTweener<glm::quat>> DOLocalRotateQuaternion(Transform* t, const glm::quat& to,
                                                                 float duration) {
    return Make<glm::quat>(
        t, [](Transform& x) { return x.localRotation(); },
        [](Transform& x, const glm::quat& q) { x.SetLocalRotation(q); }, to, duration);
}

// The path is handed over as a function that builds it, not as a finished path. The arguments are
// captured by value because that function runs after this call's parameters may be gone. The
// duration is used twice, for the path and for the tween, and the two must agree.
std::shared_ptr<OffsetPathTweener> DOPunchPosition(Transform* t, const glm::vec3& punch, float duration,
                                                   int vibrato, float elasticity) {
    return Offsets(
        t, Channel::Position, [=] { return PunchPath(punch, duration, vibrato, elasticity); }, duration);
}
std::shared_ptr<OffsetPathTweener> DOPunchScale(Transform* t, const glm::vec3& punch, float duration,
                                                int vibrato, float elasticity) {
    return Offsets(
        t, Channel::Scale, [=] { return PunchPath(punch, duration, vibrato, elasticity); }, duration);
}
// The punch ends up in EulerToQuat, so its components are Euler angles and not a distance.
std::shared_ptr<OffsetPathTweener> DOPunchRotation(Transform* t, const glm::vec3& punch, float duration,
                                                   int vibrato, float elasticity) {
    return Offsets(
        t, Channel::Rotation, [=] { return PunchPath(punch, duration, vibrato, elasticity); }, duration);
}
// Duration comes before strength here, but after it in ShakePath, so take care with the order when
// changing either call.
std::shared_ptr<OffsetPathTweener> DOShakePosition(Transform* t, float duration, const glm::vec3& strength,
                                                   int vibrato, float randomness, bool fadeOut) {
    return Offsets(
        t, Channel::Position, [=] { return ShakePath(strength, duration, vibrato, randomness, fadeOut); },
        duration);
}
std::shared_ptr<OffsetPathTweener> DOShakeScale(Transform* t, float duration, const glm::vec3& strength,
                                                int vibrato, float randomness, bool fadeOut) {
    return Offsets(
        t, Channel::Scale, [=] { return ShakePath(strength, duration, vibrato, randomness, fadeOut); },
        duration);
}
std::shared_ptr<OffsetPathTweener> DOShakeRotation(Transform* t, float duration, const glm::vec3& strength,
                                                   int vibrato, float randomness, bool fadeOut) {
    return Offsets(
        t, Channel::Rotation, [=] { return ShakePath(strength, duration, vibrato, randomness, fadeOut); },
        duration);
}

}  // namespace engine
