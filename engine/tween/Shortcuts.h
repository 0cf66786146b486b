/*
 * Offers the short calls that start a tween on an object. The transform tweens are declared here
 * and defined in Shortcuts.cpp; those for colours, alphas, texts and material properties are
 * templates, chosen by what the target type can do. Each such template wraps the target in a
 * getter and a setter, has the tween registered, and attaches the target with a liveness check.
 * The getters and setters hold raw pointers, so they depend on that check, or on the caller, to
 * keep them from running after the target is gone.
 */
#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/core/Color.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/tween/DOTween.h"
#include "engine/tween/Tweeners.h"

namespace engine {

// Tweens of transforms. Each tween's target is the transform; it stops silently when the transform goes.
using Vec3Tweener = std::shared_ptr<ValueTweener<glm::vec3>>;
using FloatTweener = std::shared_ptr<ValueTweener<float>>;

// DOMove and its axis forms work in world space, the DOLocalMove group in local space. The axis
// forms leave the other two components as they find them.
Vec3Tweener DOMove(Transform* t, const glm::vec3& to, float duration);
FloatTweener DOMoveX(Transform* t, float to, float duration);
FloatTweener DOMoveY(Transform* t, float to, float duration);
FloatTweener DOMoveZ(Transform* t, float to, float duration);
Vec3Tweener DOLocalMove(Transform* t, const glm::vec3& to, float duration);
FloatTweener DOLocalMoveX(Transform* t, float to, float duration);
FloatTweener DOLocalMoveY(Transform* t, float to, float duration);
FloatTweener DOLocalMoveZ(Transform* t, float to, float duration);
// Scale is the local scale; there is no world form.
Vec3Tweener DOScale(Transform* t, const glm::vec3& to, float duration);
// Uses the same factor on all three axes.
Vec3Tweener DOScale(Transform* t, float to, float duration);
FloatTweener DOScaleX(Transform* t, float to, float duration);
FloatTweener DOScaleY(Transform* t, float to, float duration);
FloatTweener DOScaleZ(Transform* t, float to, float duration);
// Turns the world rotation; DOLocalRotate takes the same arguments for the local one.
std::shared_ptr<RotationTweener> DORotate(Transform* t, const glm::vec3& euler, float duration,
                                          RotateMode mode = RotateMode::Fast);
std::shared_ptr<RotationTweener> DOLocalRotate(Transform* t, const glm::vec3& euler, float duration,
                                               RotateMode mode = RotateMode::Fast);
// Takes a finished orientation instead of angles, so there is no mode to choose.
std::shared_ptr<ValueTweener<glm::quat>> DORotateQuaternion(Transform* t, const glm::quat& to,
                                                            float duration);
std::shared_ptr<ValueTweener<glm::quat>> DOLocalRotateQuaternion(Transform* t, const glm::quat& to,
                                                                 float duration);
// Punches: the local value swings out by `punch` and back to where it was.
std::shared_ptr<OffsetPathTweener> DOPunchPosition(Transform* t, const glm::vec3& punch, float duration,
                                                   int vibrato = 10, float elasticity = 1.f);
// The swing is added to the scale and not multiplied with it: an offset of 0.2 on a scale of 1
// gives 1.2.
std::shared_ptr<OffsetPathTweener> DOPunchScale(Transform* t, const glm::vec3& punch, float duration,
                                                int vibrato = 10, float elasticity = 1.f);
// The punch is given as Euler angles, applied about the transform's own rotated axes.
std::shared_ptr<OffsetPathTweener> DOPunchRotation(Transform* t, const glm::vec3& punch, float duration,
                                                   int vibrato = 10, float elasticity = 1.f);
// Shakes of the local value; randomness in degrees (0..180), from the engine's unseeded random.
std::shared_ptr<OffsetPathTweener> DOShakePosition(Transform* t, float duration, const glm::vec3& strength,
                                                   int vibrato = 10, float randomness = 90.f,
                                                   bool fadeOut = true);
std::shared_ptr<OffsetPathTweener> DOShakeScale(Transform* t, float duration, const glm::vec3& strength,
                                                int vibrato = 10, float randomness = 90.f,
                                                bool fadeOut = true);
// Strength is given as Euler angles per axis, applied in the same way as for DOPunchRotation.
std::shared_ptr<OffsetPathTweener> DOShakeRotation(Transform* t, float duration, const glm::vec3& strength,
                                                   int vibrato = 10, float randomness = 90.f,
                                                   bool fadeOut = true);

// Kill, complete and query the tweens of a target (a transform, a graphic, a material...).
inline int DOKill(const void* target, bool complete = false) {
    // Returns the number of tweens killed, and 0 for a null target. Without complete, the animated
    // values stay where they are.
    return DOTween::Kill(target, complete);
}
inline int DOComplete(const void* target) {
    // Endless tweens are neither completed nor counted.
    return DOTween::Complete(target);
}

// Targets by what they offer, so renderers, images, texts and canvas groups need no common base:
// a colour (color()/SetColor(Color)), an alpha (alpha()/SetAlpha(float)), a text (text()/SetText(string)),
// or named material properties (GetColor/SetColor/GetFloat/SetFloat by name).
template <class T>
concept ColorTweenTarget = requires(T& t, const Color& c) {
    { t.color() } -> std::convertible_to<Color>;
    // The call only has to compile. Its result is not constrained, so a setter that returns
    // something qualifies too.
    t.SetColor(c);
};
// A type may satisfy this and ColorTweenTarget at once; DOFade then uses the alpha member.
template <class T>
concept AlphaTweenTarget = requires(T& t) {
    { t.alpha() } -> std::convertible_to<float>;
    t.SetAlpha(1.f);
};
template <class T>
concept TextTweenTarget = requires(T& t, const std::string& s) {
    { t.text() } -> std::convertible_to<std::string>;
    // The text is passed as a std::string, so the setter must accept one or something it converts
    // to.
    t.SetText(s);
};
// All four members are required together, so a type that offers only float properties doesn't
// qualify, even for DOFloat.
template <class T>
concept PropertyTweenTarget = requires(T& t, const Color& c, const std::string& p) {
    { t.GetColor(p) } -> std::convertible_to<Color>;
    t.SetColor(p, c);
    { t.GetFloat(p) } -> std::convertible_to<float>;
    t.SetFloat(p, 1.f);
};

namespace tween_detail {
// Liveness of a target: engine objects through a checked reference (an object being torn down counts as
// gone), anything else is the caller's care.
template <class T>
std::function<bool()> AliveCheck(T* target) {
    // Decided at compile time, so Ref<T> is never formed for a type that isn't an Object. Such a
    // type gets an empty function, and its tweens must be killed before the target is destroyed.
    if constexpr (std::is_base_of_v<Object, T>) {
        Ref<T> ref(target);
        return [ref] { return IsAlive(ref.get()); };
    } else {
        return {};
    }
}
inline std::function<bool()> AliveCheck(const Object* owner) {
    // No owner means no check, which is the default for the material tweens below.
    if (!owner) return {};
    // The const is dropped only to build the reference, which is then used for nothing but the
    // liveness test.
    Ref<Object> ref(const_cast<Object*>(owner));
    return [ref] { return IsAlive(ref.get()); };
}
}  // namespace tween_detail

template <ColorTweenTarget T>
std::shared_ptr<ValueTweener<Color>> DOColor(T* target, const Color& to, float duration) {
    // The explicit Color conversion lets color() return a reference or another convertible type,
    // while the getter still yields a value of its own.
    auto t = DOTween::To<Color>([target] { return Color(target->color()); },
                                [target](const Color& c) { target->SetColor(c); }, to, duration);
    t->SetTarget(target, tween_detail::AliveCheck(target));
    return t;
}

// Alpha of a graphic (its colour's alpha) or of a canvas group.
template <class T>
requires AlphaTweenTarget<T> || ColorTweenTarget<T> FloatTweener DOFade(T* target, float to, float duration) {
    std::shared_ptr<ValueTweener<float>> t;
    // The branch is picked at compile time, so a target needs only one of the two pairs of
    // members.
    if constexpr (AlphaTweenTarget<T>) {
        t = DOTween::To<float>([target] { return float(target->alpha()); },
                               [target](const float& a) { target->SetAlpha(a); }, to, duration);
    } else {
        t = DOTween::To<float>([target] { return Color(target->color()).a; },
                               [target](const float& a) {
                                   // The colour is read again at each write, so red, green and
                                   // blue keep changes made meanwhile and only alpha is replaced.
                                   Color c = target->color();
                                   c.a = a;
                                   target->SetColor(c);
                               },
                               to, duration);
    }
    t->SetTarget(target, tween_detail::AliveCheck(target));
    return t;
}

template <TextTweenTarget T>
std::shared_ptr<TextTweener> DOText(T* target, std::string to, float duration, bool richText = true,
                                    ScrambleMode scramble = ScrambleMode::None,
                                    std::string scrambleChars = "") {
    // Made directly and not through DOTween::To, so this function has to register the tween
    // itself. The target is set first, so the tween enters the list with its check in place.
    auto t =
        std::make_shared<TextTweener>([target] { return std::string(target->text()); },
                                      [target](const std::string& s) { target->SetText(s); }, std::move(to),
                                      duration, richText, scramble, std::move(scrambleChars));
    t->SetTarget(target, tween_detail::AliveCheck(target));
    DOTween::Register(t);
    return t;
}

// Named colour and float properties of a material. `owner` (for example the renderer whose instance
// material it is) makes the tween stop when the owner goes; a shared material is kept by weak reference.
template <PropertyTweenTarget M>
std::shared_ptr<ValueTweener<Color>> DOColor(M* material, const Color& to, std::string property,
                                             float duration, const Object* owner = nullptr) {
    // Each closure keeps its own copy of the property name, as the parameter is gone by the time
    // they run.
    auto t = DOTween::To<Color>([material, property] { return Color(material->GetColor(property)); },
                                [material, property](const Color& c) { material->SetColor(property, c); }, to,
                                duration);
    // The target is the material while the liveness check follows the owner. DOKill must therefore
    // be given the material; passing the owner would find nothing.
    t->SetTarget(material, tween_detail::AliveCheck(owner));
    return t;
}
template <PropertyTweenTarget M>
FloatTweener DOFloat(M* material, float to, std::string property, float duration,
                     const Object* owner = nullptr) {
    auto t = DOTween::To<float>([material, property] { return float(material->GetFloat(property)); },
                                [material, property](const float& v) { material->SetFloat(property, v); }, to,
                                duration);
    t->SetTarget(material, tween_detail::AliveCheck(owner));
    return t;
}
// The property name sets this apart from the DOFade for graphics. It fades the alpha of a named
// colour, not a float property.
template <PropertyTweenTarget M>
FloatTweener DOFade(M* material, float to, std::string property, float duration,
                    const Object* owner = nullptr) {
    auto t = DOTween::To<float>([material, property] { return Color(material->GetColor(property)).a; },
                                [material, property](const float& a) {
                                    // Reads the whole colour back before writing, so the other
                                    // channels of the property are preserved.
                                    Color c = material->GetColor(property);
                                    c.a = a;
                                    material->SetColor(property, c);
                                },
                                to, duration);
    t->SetTarget(material, tween_detail::AliveCheck(owner));
    return t;
}
template <PropertyTweenTarget M>
std::shared_ptr<ValueTweener<Color>> DOColor(const std::shared_ptr<M>& material, const Color& to,
                                             std::string property, float duration) {
    // The raw-pointer overload builds and registers the tween, here without an owner and so
    // without a liveness check.
    auto t = DOColor(material.get(), to, std::move(property), duration);
    // A weak reference keeps the tween from prolonging the material's life. When the last shared
    // owner lets go, the check fails and the tween stops.
    std::weak_ptr<M> weak = material;
    // Setting the target again replaces the empty check from the call above. Without this, the
    // closures would go on using the raw pointer after the material was freed.
    t->SetTarget(material.get(), [weak] { return !weak.expired(); });
    return t;
}
template <PropertyTweenTarget M>
FloatTweener DOFloat(const std::shared_ptr<M>& material, float to, std::string property, float duration) {
    auto t = DOFloat(material.get(), to, std::move(property), duration);
    std::weak_ptr<M> weak = material;
    // Same replacement as in the shared DOColor: same target, but now with a check that follows
    // the material itself.
    t->SetTarget(material.get(), [weak] { return !weak.expired(); });
    return t;
}

}  // namespace engine
