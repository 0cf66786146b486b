/*
 * Ramps the alpha of the renderers under a component linearly, up in FadeIn and down in FadeOut.
 * Both gather their renderers in OnEnable, reset the clock and start a frame loop, so enabling
 * again restarts the fade and renderers added meanwhile are not touched.
 */
#include "framework/avatar/Fades.h"

#include <algorithm>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Renderer.h"
#include "framework/core/PublicComponentExt.h"

namespace framework {

namespace {
std::vector<engine::Ref<engine::Renderer>> RenderersUnder(engine::Component* c) {
    std::vector<engine::Ref<engine::Renderer>> out;
    for (engine::Renderer* r : c->GetComponentsInChildren<engine::Renderer>(true)) out.emplace_back(r);
    return out;
}
void SetAlpha(std::vector<engine::Ref<engine::Renderer>>& rs, float a) {
    for (auto& r : rs)
        if (r) r->SetAlpha(a);
}
}  // namespace

void FadeIn::Visit(engine::FieldVisitor& v) {
    v.Visit("destoryOnEnd", destoryOnEnd);
    v.Visit("time", time);
}

void FadeIn::OnEnable() {
    renderers_ = RenderersUnder(this);
    elapsed_ = 0.f;
    // Hidden at once, before the first Step sets an alpha.
    SetAlpha(renderers_, 0.f);
    ComponentLoop::StartFrameLoop(
        this, [this] { Step(); }, loop_);
}

void FadeIn::Step() {
    elapsed_ += engine::Time::deltaTime();
    // A time of zero or less completes on the first Step and avoids the division; otherwise 0.1 of
    // 0.5 seconds gives 0.2.
    float t = time > 0.f ? std::min(1.f, elapsed_ / time) : 1.f;
    SetAlpha(renderers_, t);
    if (t >= 1.f) {
        PublicComponentExt::StopRoutineNullChecking(this, loop_);
        if (destoryOnEnd) engine::Destroy(this);
    }
}

void FadeOut::Visit(engine::FieldVisitor& v) {
    v.Visit("destroyOnEnd", destroyOnEnd);
    v.Visit("time", time);
}

void FadeOut::OnEnable() {
    renderers_ = RenderersUnder(this);
    elapsed_ = 0.f;
    done_ = false;
    ComponentLoop::StartFrameLoop(
        this, [this] { Step(); }, loop_);
}

void FadeOut::Step() {
    // The loop is not stopped at the end, so this keeps later calls from requesting the
    // destruction again.
    if (done_) return;
    elapsed_ += engine::Time::deltaTime();
    float t = time > 0.f ? std::min(1.f, elapsed_ / time) : 1.f;
    SetAlpha(renderers_, 1.f - t);
    if (t < 1.f) return;
    done_ = true;
    if (destroyOnEnd) engine::Destroy(destroyOnEndGO ? destroyOnEndGO.get() : gameObject());
}

}  // namespace framework
