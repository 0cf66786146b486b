/*
 * Turns marked-up text into a laid-out string plus two lists of vertex positions, one for inline
 * images and one for links. UpdateQuadImage builds these from the current text; OnPopulateMesh
 * then lays out the rewritten string and uses the positions to place the pooled images and measure
 * the link boxes, which OnPointerClick tests. The positions hold only for m_OutputText, so both
 * lists must be rebuilt whenever the text changes. The text itself keeps its link tags.
 */
#include "ui/LinkImageText.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace Tamble {

namespace {

// Characters of UTF-8 text: the toolkit lays out four vertices per code point, not per byte.
int CodePoints(const std::string& s, size_t from, size_t to) {
    // Continuation bytes have the form 10xxxxxx and are skipped, so "é" is two bytes but counts
    // once.
    int n = 0;
    for (size_t i = from; i < to && i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++n;
    return n;
}

bool Contains(const engine::Rect& r, glm::vec2 p) {
    return p.x >= r.xMin() && p.x <= r.xMax() && p.y >= r.yMin() && p.y <= r.yMax();
}

}  // namespace

// "[\s\S]" instead of "." so the patterns span line breaks without a dot-all flag.
const std::regex& LinkImageText::s_ImageRegex() {
    TAMBLE_PATCH(const std::regex&, "Tamble.LinkImageText.s_ImageRegex");
    // Group 1 is the sprite name and group 2 the size. The width must be present for a match but
    // is not read here. The static keeps the regex alive for the iterators, which hold a pointer
    // to it.
    static const std::regex re(R"(<quad name=([\s\S]+?) size=(\d*\.?\d+%?) width=(\d*\.?\d+%?) />)");
    return re;
}

const std::regex& LinkImageText::s_HrefRegex() {
    TAMBLE_PATCH(const std::regex&, "Tamble.LinkImageText.s_HrefRegex");
    // The target ends at the first ">" or whitespace, and the lazy label ends at the nearest
    // closing tag, so two links in a row stay separate.
    static const std::regex re(R"(<a href=([^>\n\s]+)>([\s\S]*?)(</a>))");
    return re;
}

void LinkImageText::Awake() {
    TAMBLE_PATCH(void, "Tamble.LinkImageText.Awake", this);
    Text::Awake();
    UpdateQuadImage();
}

void LinkImageText::SetText(const std::string& t) {
    TAMBLE_PATCH(void, "Tamble.LinkImageText.SetText", this, t);
    Text::SetText(t);
    UpdateQuadImage();
}

void LinkImageText::LateUpdate() {
    // processed_ covers the first pass over an empty text, which would otherwise compare equal to
    // the empty processedSource_.
    TAMBLE_PATCH(void, "Tamble.LinkImageText.LateUpdate", this);
    // Layouts set the text through their fields, not SetText: catch up before the UI is drawn.
    if (!processed_ || processedSource_ != text()) UpdateQuadImage();
}

std::string LinkImageText::GetOutputText(const std::string& source) {
    TAMBLE_PATCH(std::string, "Tamble.LinkImageText.GetOutputText", this, source);
    std::string builder;
    m_HrefInfos.clear();
    // Runs alongside builder as its length in code points. Every append that a later link's
    // position depends on must be matched here, including the 12 characters of the opening colour
    // tag and the 8 of the closing one.
    int builderChars = 0;
    size_t last = 0;
    for (auto it = std::sregex_iterator(source.begin(), source.end(), s_HrefRegex()); it != std::sregex_iterator();
         ++it) {
        const std::smatch& m = *it;
        const size_t at = static_cast<size_t>(m.position(0));
        builder.append(source, last, at - last);
        builderChars += CodePoints(source, last, at);
        builder += "<color=blue>";
        builderChars += 12;
        const std::string label = m[2].str();
        const int labelChars = CodePoints(label, 0, label.size());
        HrefInfo info;
        // For "Hi <a href=x>go</a>" the label follows 3 + 12 = 15 characters, so its vertices run
        // from 60 to 17 * 4 - 1 = 67.
        info.startIndex = builderChars * 4;
        info.endIndex = (builderChars + labelChars) * 4 - 1;
        info.name = m[1].str();
        m_HrefInfos.push_back(std::move(info));
        builder += label;
        builderChars += labelChars;
        builder += "</color>";
        builderChars += 8;
        last = at + static_cast<size_t>(m.length(0));
    }
    builder.append(source, last, std::string::npos);
    return builder;
}

void LinkImageText::UpdateQuadImage() {
    TAMBLE_PATCH(void, "Tamble.LinkImageText.UpdateQuadImage", this);
    processedSource_ = text();
    processed_ = true;
    m_OutputText = GetOutputText(processedSource_);
    m_ImagesVertexIndex.clear();
    size_t matches = 0;
    for (auto it = std::sregex_iterator(m_OutputText.begin(), m_OutputText.end(), s_ImageRegex());
         it != std::sregex_iterator(); ++it, ++matches) {
        const std::smatch& m = *it;
        const int charIndex = CodePoints(m_OutputText, 0, static_cast<size_t>(m.position(0)));
        // Last of the four vertices of the tag's first character: a placeholder at character 2
        // owns vertices 8 to 11, and 11 is stored.
        m_ImagesVertexIndex.push_back(charIndex * 4 + 3);

        m_ImagesPool.erase(std::remove_if(m_ImagesPool.begin(), m_ImagesPool.end(),
                                          [](const engine::Ref<engine::Image>& r) { return !r; }),
                           m_ImagesPool.end());
        // Images already among the children are adopted before any new one is created.
        if (m_ImagesPool.empty())
            for (engine::Image* img : gameObject()->GetComponentsInChildren<engine::Image>(false))
                m_ImagesPool.emplace_back(img);
        // The index list has grown by one for this match, so creating a single image is enough
        // when the pool is one short.
        if (m_ImagesPool.size() < m_ImagesVertexIndex.size()) {
            engine::GameObject* go = engine::GameObject::Create("Image", gameObject()->scene());
            go->layer = gameObject()->layer;
            engine::RectTransform::Ensure(go);
            go->transform()->SetParent(transform(), false);
            go->transform()->SetLocalPosition(glm::vec3(0.f));
            go->transform()->SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
            go->transform()->SetLocalScale(glm::vec3(1.f));
            auto* img = go->AddComponent<engine::Image>();
            // Keeps the image from taking pointer hits in place of the text beneath it.
            img->raycastTarget = false;
            m_ImagesPool.emplace_back(img);
        }
        engine::Image* img = m_ImagesPool[matches].get();
        const std::string name = m[1].str();
        // Skips resolving the sprite again when the reused image already shows it.
        if (!img->sprite || img->sprite->name != name) {
            // As every named sprite of a layout: the packaged one unless the UI resolves names otherwise.
            img->SetSprite(engine::UISystem::Instance().ResolveSprite(name));
        }
        const float size = std::stof(m[2].str());
        if (auto* rt = img->rectTransform()) rt->sizeDelta = {size, size};
        img->SetEnabled(true);
    }
    // Surplus images are disabled rather than destroyed, so a later text with more placeholders
    // can reuse them.
    for (size_t i = matches; i < m_ImagesPool.size(); ++i)
        if (m_ImagesPool[i]) m_ImagesPool[i]->SetEnabled(false);
}

void LinkImageText::OnPopulateMesh(engine::VertexHelper& vh, const engine::Rect& rect) {
    TAMBLE_PATCH(void, "Tamble.LinkImageText.OnPopulateMesh", this, vh, rect);
    // The layout reads the component's own text, so the rewritten string is swapped in for the
    // base call and the source put back. The qualified Text::SetText avoids the override, which
    // would rebuild everything, and the restored source still equals processedSource_ in
    // LateUpdate.
    const std::string source = text();
    Text::SetText(m_OutputText);
    Text::OnPopulateMesh(vh, rect);
    Text::SetText(source);

    auto& verts = vh.vertices;
    const int count = static_cast<int>(verts.size());
    const engine::RectTransform* own = rectTransform();
    const glm::vec2 pivot = own ? own->pivot : glm::vec2(0.5f);
    for (size_t k = 0; k < m_ImagesVertexIndex.size() && k < m_ImagesPool.size(); ++k) {
        const int e = m_ImagesVertexIndex[k];
        // The mesh can hold fewer vertices than the string implies; a placeholder beyond its end
        // is left alone.
        if (e >= count || e < 3) continue;
        engine::Image* img = m_ImagesPool[k].get();
        if (!img) continue;
        // The image's lower-left corner sits on the placeholder's lower-left corner.
        glm::vec2 lowerLeft = verts[static_cast<size_t>(e - 3)].position;
        // Taking the minimum over all four corners makes the result independent of their order.
        for (int v = e - 2; v <= e; ++v) lowerLeft = glm::min(lowerLeft, verts[static_cast<size_t>(v)].position);
        if (auto* rt = img->rectTransform()) {
            rt->anchorMin = rt->anchorMax = pivot;  // anchored positions are then in this text's local space
            rt->pivot = {0.5f, 0.5f};
            // With the pivot at the centre, half the size is added: a corner at (10, -20) and size
            // 24 give (22, -8).
            rt->anchoredPosition = lowerLeft + rt->sizeDelta * 0.5f;
        }
        // Collapse the placeholder so nothing is drawn beneath the image.
        for (int v = e - 2; v <= e; ++v) verts[static_cast<size_t>(v)].position = verts[static_cast<size_t>(e - 3)].position;
    }
    // Kept (not cleared): this toolkit rebuilds the mesh every frame and places the images each time.

    for (HrefInfo& info : m_HrefInfos) {
        info.boxes.clear();
        if (info.startIndex >= count) continue;
        glm::vec2 bmin = verts[static_cast<size_t>(info.startIndex)].position, bmax = bmin;
        for (int i = info.startIndex; i < info.endIndex && i < count; ++i) {
            const glm::vec2 p = verts[static_cast<size_t>(i)].position;
            // A vertex left of the current box means the label went on to another line. With a box
            // from x 40 to 90, a vertex at x 0 stores that box, 50 wide, and starts a new one
            // there.
            if (p.x < bmin.x) {
                info.boxes.emplace_back(bmin.x, bmin.y, bmax.x - bmin.x, bmax.y - bmin.y);
                bmin = bmax = p;
            } else {
                bmin = glm::min(bmin, p);
                bmax = glm::max(bmax, p);
            }
        }
        // The last box is still open when the loop ends; for a label on one line it is the only
        // one.
        info.boxes.emplace_back(bmin.x, bmin.y, bmax.x - bmin.x, bmax.y - bmin.y);
    }
}

void LinkImageText::OnPointerClick(engine::PointerEventData& e) {
    TAMBLE_PATCH(void, "Tamble.LinkImageText.OnPointerClick", this, e);
    const engine::RectTransform* rt = rectTransform();
    glm::vec2 local;
    if (!rt || !rt->ScreenPointToLocal(e.position, local)) return;
    for (const HrefInfo& info : m_HrefInfos)
        for (const engine::Rect& box : info.boxes)
            if (Contains(box, local)) {
                // The first box hit in text order wins, and returning here limits a click to one
                // event.
                m_OnHrefClick.Invoke(info.name);
                return;
            }
}

}  // namespace Tamble
