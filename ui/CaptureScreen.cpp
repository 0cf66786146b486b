/*
 * On a key press in a developer run, renders a camera twice, over black and over white, and works
 * out from the difference how opaque each pixel is. Update starts the CaptureFrame coroutine,
 * which stops game time, waits for the end of the frame, reads both renders through GetTex2D and
 * writes three images through SavePng: the two renders and a composite with alpha. Afterwards it
 * restores the time scale. The list of written paths links one capture to the next, which deletes
 * those files first.
 */
#include "ui/CaptureScreen.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/TextFormat.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "engine/script/PatchSlot.h"
#include "monsters/TimeManager.h"

namespace Tamble {

namespace {

// Widens packed RGB to RGBA with full opacity, the layout SavePng takes. The buffer must hold
// width * height * 3 bytes, which GetTex2D provides.
std::vector<uint8_t> ToRgba(const CaptureScreen::Tex2D& tex) {
    std::vector<uint8_t> out(static_cast<size_t>(tex.width) * static_cast<size_t>(tex.height) * 4);
    for (size_t i = 0, n = out.size() / 4; i < n; ++i) {
        out[i * 4 + 0] = tex.rgb[i * 3 + 0];
        out[i * 4 + 1] = tex.rgb[i * 3 + 1];
        out[i * 4 + 2] = tex.rgb[i * 3 + 2];
        out[i * 4 + 3] = 255;
    }
    return out;
}

}  // namespace

std::string CaptureScreen::CaptureFolder() {
    TAMBLE_PATCH(std::string, "Tamble.CaptureScreen.CaptureFolder");
    return engine::Paths::PersistentDir() + "/Images";
}

void CaptureScreen::Update() {
    TAMBLE_PATCH(void, "Tamble.CaptureScreen.Update", this);
    // A developer tool: placed by content or by code, it does nothing in a release run.
    if (!engine::Engine::Instance().options().dev) return;
    // m_Capturing keeps a second capture from starting during the wait. That one would read the
    // stopped time scale as the previous one and leave the game at 0.
    if (!m_Work || m_Capturing) return;
    if (!engine::Input::GetKeyDown(static_cast<engine::KeyCode>(m_Key))) return;
    StartCoroutine(CaptureFrame());
}

CaptureScreen::Tex2D CaptureScreen::GetTex2D(const engine::RenderTexture& target) {
    TAMBLE_PATCH(CaptureScreen::Tex2D, "Tamble.CaptureScreen.GetTex2D", this, target);
    Tex2D tex;
    tex.width = target.width();
    tex.height = target.height();
    const size_t pixels = static_cast<size_t>(tex.width) * static_cast<size_t>(tex.height);
    // Filled with zeros at full size first, so the early return below still gives a buffer that
    // the later loops can index without a check.
    tex.rgb.assign(pixels * 3, 0);
    const std::vector<uint8_t>& rgba = target.ReadPixels();
    // Nothing drawn (no window): the image stays black.
    if (rgba.size() != pixels * 4) return tex;
    for (size_t i = 0; i < pixels; ++i) {
        tex.rgb[i * 3 + 0] = rgba[i * 4 + 0];
        tex.rgb[i * 3 + 1] = rgba[i * 4 + 1];
        tex.rgb[i * 3 + 2] = rgba[i * 4 + 2];
    }
    return tex;
}

bool CaptureScreen::SavePng(const std::vector<uint8_t>& rgba, int width, int height, int idx,
                            const std::string& tag) {
    TAMBLE_PATCH(bool, "Tamble.CaptureScreen.SavePng", this, rgba, width, height, idx, tag);
    // The index is padded to four digits: index 0 with tag "2" gives "0000_2.png" in the folder.
    const std::string path = engine::Format(
        "{0}/{1:D04}_{2}.png", {engine::FormatArg(folder), engine::FormatArg(idx), engine::FormatArg(tag)});
    if (!engine::WritePng(path, width, height, rgba)) {
        engine::Log::Warn("Capture not written: " + path);
        return false;
    }
    // Noted only after a successful write, so the next capture deletes nothing it didn't produce.
    m_Written.push_back(path);
    engine::Log::Info("Capture written: " + path);
    return true;
}

engine::Routine CaptureScreen::CaptureFrame() {
    TAMBLE_PATCH_CO("Tamble.CaptureScreen.CaptureFrame", this);
    if (!engine::Engine::Instance().options().dev) co_return;
    engine::Camera* camera = m_ExportCamera ? m_ExportCamera.get() : engine::Camera::main();
    if (!camera) co_return;
    // The camera is held through a Ref and tested again after the wait, since it may be destroyed
    // in the meantime.
    engine::Ref<engine::Camera> cam(camera);
    m_Capturing = true;
    folder = CaptureFolder();
    // Only what this tool wrote before goes; the folder may hold a developer's own files.
    std::error_code ec;
    // With the error code overload, a file already deleted by hand raises no exception.
    for (const std::string& old : m_Written) std::filesystem::remove(old, ec);
    m_Written.clear();
    std::filesystem::create_directories(folder, ec);

    TimeManager* tm = TimeManager::Instance();
    // Must be read before the scale is set to 0, or the restore at the end would keep the game
    // stopped.
    const float previousScale = tm ? tm->timeScale : engine::Time::timeScale();
    if (tm)
        tm->SetTimeScale(0.f);
    else
        engine::Time::SetTimeScale(0.f);
    engine::EndOfFrame endOfFrame;
    co_await endOfFrame;

    if (cam) {
        const glm::ivec2 size = engine::RenderSystem::Instance().screenSize();
        const int w = size.x, h = size.y;
        auto rtBlack = std::make_shared<engine::RenderTexture>(w, h, 24);
        auto rtWhite = std::make_shared<engine::RenderTexture>(w, h, 24);
        // Kept because both renders replace the background, and put back before the game draws
        // with this camera again.
        const engine::Color background = cam->backgroundColor;
        cam->targetTexture = rtBlack;
        cam->backgroundColor = engine::Color(0.f, 0.f, 0.f, 1.f);
        cam->Render();
        Tex2D texb = GetTex2D(*rtBlack);
        cam->targetTexture = rtWhite;
        cam->backgroundColor = engine::Color(1.f, 1.f, 1.f, 1.f);
        cam->Render();
        Tex2D texw = GetTex2D(*rtWhite);
        cam->backgroundColor = background;
        cam->targetTexture.reset();

        std::vector<uint8_t> composite(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
        for (size_t i = 0, n = composite.size() / 4; i < n; ++i) {
            // A pixel of colour c and opacity a shows c * a over black and c * a + (1 - a) over
            // white, so the difference is 1 - a. Red alone is enough, as both backgrounds are
            // grey. With 191 over white and 64 over black, a = 1 - 127 / 255, about 0.502, stored
            // as 128.
            const float a =
                1.f - (static_cast<float>(texw.rgb[i * 3]) - static_cast<float>(texb.rgb[i * 3])) / 255.f;
            if (a == 0.f) continue;  // fully transparent black
            composite[i * 4 + 0] = texb.rgb[i * 3 + 0];
            composite[i * 4 + 1] = texb.rgb[i * 3 + 1];
            composite[i * 4 + 2] = texb.rgb[i * 3 + 2];
            // The clamp covers a pixel that came out darker over white than over black, which
            // would give more than 1. Adding 0.5 rounds to the nearest byte.
            composite[i * 4 + 3] = static_cast<uint8_t>(std::clamp(a, 0.f, 1.f) * 255.f + 0.5f);
        }
        // The white render becomes 0000_0.png, the black one 0001_1.png and the composite
        // 0000_2.png.
        SavePng(ToRgba(texw), w, h, 0, "0");
        SavePng(ToRgba(texb), w, h, 1, "1");
        SavePng(composite, w, h, 0, "2");
    }
    // The game goes on at the speed it had, not always at 1 (a capture during slow motion or a pause).
    if (tm)
        tm->SetTimeScale(previousScale);
    else
        engine::Time::SetTimeScale(previousScale);
    // Also reached when the camera vanished during the wait, so the time scale and this flag are
    // reset on that path too.
    m_Capturing = false;
}

void CaptureScreen::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.CaptureScreen.Visit", this, v);
    v.Visit("m_Work", m_Work);
    v.Visit("m_Key", m_Key);
    // CaptureFrame overwrites the folder, so a value set through the visitor lasts only until the
    // next capture.
    v.Visit("folder", folder);
}

}  // namespace Tamble
