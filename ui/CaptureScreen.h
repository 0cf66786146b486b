#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/FieldVisitor.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/render/Camera.h"

namespace Tamble {

// Developer frame capture: on its key, the camera is drawn over black and over white and three PNG
// files are written, the third with transparency derived from the pair. Off unless the scene turns it on.
class CaptureScreen : public engine::MonoBehaviour {
public:
    // An RGB image of the screen's size, top row first.
    struct Tex2D {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> rgb;
    };

    engine::Ref<engine::Camera> m_ExportCamera;
    bool m_Work = false;
    int m_Key = 115;  // S
    std::string folder;
    // Files this tool wrote, the only ones it deletes before the next capture.
    std::vector<std::string> m_Written;

    void Update() override;
    engine::Routine CaptureFrame();
    // Writes "{folder}/{idx:D04}_{tag}.png" from RGBA pixels; false when the file could not be written.
    bool SavePng(const std::vector<uint8_t>& rgba, int width, int height, int idx, const std::string& tag);
    // The current render target read back at screen size.
    Tex2D GetTex2D(const engine::RenderTexture& target);
    // The capture folder under the persistent data folder.
    static std::string CaptureFolder();
    void Visit(engine::FieldVisitor& visitor) override;

private:
    bool m_Capturing = false;
};

}  // namespace Tamble
