#pragma once

#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"

namespace Tamble {

// A text that shows inline images over its quad placeholders and clickable links ("<a href=x>label</a>").
// Indices count characters of the laid-out text: four vertices per code point.
class LinkImageText : public engine::Text, public engine::IPointerClickHandler {
public:
    struct HrefInfo {
        int startIndex = 0;  // first vertex of the label
        int endIndex = 0;    // last vertex of the label
        std::string name;    // the link target
        std::vector<engine::Rect> boxes;  // one per line the label covers, in local space
    };
    using HrefClickEvent = engine::Event<const std::string&>;

    std::string m_OutputText;
    std::vector<engine::Ref<engine::Image>> m_ImagesPool;
    std::vector<int> m_ImagesVertexIndex;
    std::vector<HrefInfo> m_HrefInfos;
    HrefClickEvent m_OnHrefClick;
    HrefClickEvent& onHrefClick() {
        TAMBLE_PATCH(HrefClickEvent&, "Tamble.LinkImageText.onHrefClick", this);
        return m_OnHrefClick;
    }

    static const std::regex& s_ImageRegex();
    static const std::regex& s_HrefRegex();

    void SetText(const std::string& t) override;
    void SetVerticesDirty() {
        TAMBLE_PATCH(void, "Tamble.LinkImageText.SetVerticesDirty", this);
        UpdateQuadImage();
    }
    void UpdateQuadImage();
    std::string GetOutputText(const std::string& source);

    void Awake() override;
    void LateUpdate() override;
    void OnPopulateMesh(engine::VertexHelper& vh, const engine::Rect& rect) override;
    void OnPointerClick(engine::PointerEventData& e) override;

private:
    std::string processedSource_;
    bool processed_ = false;
};

}  // namespace Tamble
