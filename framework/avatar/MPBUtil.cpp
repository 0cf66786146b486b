/*
 * Reads and writes single material overrides on a renderer by passing them through one static
 * property block. Setters load the renderer's block, change one value and write it back; getters
 * stop after the load. Because every call reuses that block, its contents mean nothing between
 * calls, and calls must not overlap.
 */
#include "framework/avatar/MPBUtil.h"

#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

namespace framework {

engine::MaterialPropertyBlock& MPBUtil::Block() {
    static engine::MaterialPropertyBlock block;  // made on first use, reused for every call
    return block;
}

void MPBUtil::MPBSetColor(engine::Renderer* r, std::string_view name, const engine::Color& c) {
    if (!r) return;
    auto& b = Block();
    // Loading first keeps the renderer's other overrides, since the whole block is written back
    // below.
    r->GetPropertyBlock(b);
    b.SetColor(name, c);
    r->SetPropertyBlock(b);
}

engine::Color MPBUtil::MPBGetColor(engine::Renderer* r, std::string_view name, const engine::Color& def) {
    if (!r) return def;
    auto& b = Block();
    r->GetPropertyBlock(b);
    return b.GetColor(name, def);
}

void MPBUtil::MPBSetFloat(engine::Renderer* r, std::string_view name, float value) {
    if (!r) return;
    auto& b = Block();
    r->GetPropertyBlock(b);
    b.SetFloat(name, value);
    r->SetPropertyBlock(b);
}

float MPBUtil::MPBGetFloat(engine::Renderer* r, std::string_view name, float def) {
    if (!r) return def;
    auto& b = Block();
    r->GetPropertyBlock(b);
    return b.GetFloat(name, def);
}

void MPBUtil::MPBSetTexture(engine::Renderer* r, std::string_view name, std::shared_ptr<engine::Texture> t) {
    if (!r) return;
    auto& b = Block();
    r->GetPropertyBlock(b);
    b.SetTexture(name, std::move(t));
    r->SetPropertyBlock(b);
}

std::shared_ptr<engine::Texture> MPBUtil::MPBGetTexture(engine::Renderer* r, std::string_view name,
                                                        std::shared_ptr<engine::Texture> def) {
    if (!r) return def;
    auto& b = Block();
    r->GetPropertyBlock(b);
    auto t = b.GetTexture(name);
    // A null texture counts as not set, so the caller's default is returned.
    return t ? t : def;
}

void MPBUtil::MPBClear(engine::Renderer* r) {
    if (!r) return;
    auto& b = Block();
    // No load is needed here: the emptied block replaces every override on the renderer, not just
    // one.
    b.Clear();
    r->SetPropertyBlock(b);
}

}  // namespace framework
