/*
 * Runs text entry fields and drop-down lists. A text field stores UTF-8 but limits, filters and
 * deletes by code point, so each edit decodes the text, changes it and passes it to SetText(),
 * which updates the label and tells the listeners. A drop-down opens by moving its template under
 * a canvas, above a screen-wide blocker, and copying one row per option; Hide() undoes all of
 * this. Listeners may destroy the component they are called from, which is why a Ref is often
 * tested between two calls.
 */
#include "engine/ui/InputField.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"

namespace engine {

void InputField::Start() {
    // Visit() writes the text without touching the label, so the label is first brought in line
    // here.
    UpdateLabel();
}

// Applies the length limit but not the character filter, so text set from code may hold characters
// that typing would refuse.
void InputField::SetText(const std::string& t) {
    std::u32string cps = DecodeUtf8(t);
    // Cutting code points never splits a multi-byte character: a limit of 2 on three characters of
    // three bytes each leaves six bytes.
    if (characterLimit > 0 && static_cast<int>(cps.size()) > characterLimit) cps.resize(characterLimit);
    std::string clipped = EncodeUtf8(cps);
    // Compared after clipping, so typing past the limit raises no event, and a handler that sets
    // the same text again does not recurse.
    if (clipped == text_) return;
    text_ = clipped;
    UpdateLabel();
    onValueChanged.Invoke(text_);
}

void InputField::UpdateLabel() {
    if (textComponent) {
        // One star per code point, not per byte, so the mask has the length the user typed.
        if (contentType == ContentType::Password)
            textComponent->SetText(std::string(DecodeUtf8(text_).size(), '*'));
        else
            textComponent->SetText(text_);
    }
    if (placeholder) placeholder->SetEnabled(text_.empty());
}

// Judges one character against the text before it. A minus passes only as the first character and
// a decimal point only once, so after "-1.5" both are refused.
bool InputField::Accepts(char32_t c, const std::u32string& cur) const {
    if (characterLimit > 0 && static_cast<int>(cur.size()) >= characterLimit) return false;
    if (c == U'\n') return lineType == LineType::MultiLineNewline;
    // Other control characters, tab among them, are dropped; the newline was decided above.
    if (c < 0x20) return false;
    switch (contentType) {
        case ContentType::IntegerNumber:
            return (c >= U'0' && c <= U'9') || (c == U'-' && cur.empty());
        case ContentType::DecimalNumber:
            return (c >= U'0' && c <= U'9') || (c == U'-' && cur.empty()) ||
                   (c == U'.' && cur.find(U'.') == std::u32string::npos);
        case ContentType::Alphanumeric:
            return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
        default:
            return true;
    }
}

void InputField::Append(const std::string& typed) {
    std::u32string cur = DecodeUtf8(text_);
    bool changed = false;
    // cur grows as characters pass, so each is judged with the earlier ones of the same batch:
    // "1.2.3" typed into an empty decimal field gives "1.23".
    for (char32_t c : DecodeUtf8(typed))
        if (Accepts(c, cur)) {
            cur.push_back(c);
            changed = true;
        }
    // One call for the whole batch, so listeners hear of it once, and not at all when every
    // character was refused.
    if (changed) SetText(EncodeUtf8(cur));
}

void InputField::Backspace() {
    std::u32string cur = DecodeUtf8(text_);
    // pop_back() on an empty string is undefined.
    if (cur.empty()) return;
    cur.pop_back();
    SetText(EncodeUtf8(cur));
}

void InputField::ActivateInputField() {
    if (!IsInteractable()) return;
    focused_ = true;
}

void InputField::DeactivateInputField() {
    // Return ends the edit and a later deselect comes here again; the flag keeps onEndEdit to one
    // call per edit.
    if (!focused_) return;
    // Cleared before the listeners run, so a listener that deactivates the field again returns at
    // once.
    focused_ = false;
    Ref<InputField> self(this);
    onEndEdit.Invoke(text_);
    // A listener above may have destroyed the field, so members are read again only if it is still
    // alive.
    if (self) onEndEditCalls.Invoke(gameObject(), OperationArg(text_));
}

void InputField::OnSelect(BaseEventData& e) {
    Selectable::OnSelect(e);
    ActivateInputField();
}

void InputField::OnDeselect(BaseEventData& e) {
    DeactivateInputField();
    Selectable::OnDeselect(e);
}

void InputField::OnPointerClick(PointerEventData& e) {
    if (e.button == PointerEventData::InputButton::Left) ActivateInputField();
}

void InputField::OnUpdateSelected(BaseEventData&) {
    if (!focused_) return;
    for (const InputEvent& ev : Engine::Instance().frameInputEvents()) {
        // Return, Escape or a listener can end the edit in the middle of a frame; the events after
        // it are then not typed.
        if (!focused_) break;
        if (ev.type == InputEvent::Type::Text) {
            Append(ev.text);
        } else if (ev.type == InputEvent::Type::KeyDown) {
            if (ev.key == static_cast<int>(KeyCode::Backspace)) {
                Backspace();
            } else if (ev.key == static_cast<int>(KeyCode::Return)) {
                if (lineType == LineType::MultiLineNewline)
                    Append("\n");
                else
                    DeactivateInputField();
            } else if (ev.key == static_cast<int>(KeyCode::Escape)) {
                // Escape ends the edit like Return: the typed text stays and onEndEdit is raised.
                DeactivateInputField();
            }
        }
    }
}

void InputField::Visit(FieldVisitor& v) {
    Selectable::Visit(v);
    // Written straight to the field: no limit is applied and no event is raised.
    v.Visit("text", text_);
    v.Visit("characterLimit", characterLimit);
    int ct = static_cast<int>(contentType), lt = static_cast<int>(lineType);
    v.Visit("contentType", ct);
    v.Visit("lineType", lt);
    contentType = static_cast<ContentType>(std::clamp(ct, 0, 4));
    lineType = static_cast<LineType>(std::clamp(lt, 0, 1));
    v.Visit("onEndEdit", onEndEditCalls.names);
    // Components are saved as references to their objects, so these are filled before the visit
    // and turned back into components after reading.
    if (!v.reading()) {
        textRef_.object = textComponent ? textComponent->gameObject() : nullptr;
        placeholderRef_.object = placeholder ? placeholder->gameObject() : nullptr;
    }
    v.Visit("textComponent", textRef_);
    v.Visit("placeholder", placeholderRef_);
    if (v.reading()) {
        if (textRef_.object) textComponent = textRef_.object->GetComponent<Text>();
        if (placeholderRef_.object) placeholder = placeholderRef_.object->GetComponent<Graphic>();
    }
}

// ---- Dropdown ----

void Dropdown::Start() {
    if (templateRect) templateRect->gameObject()->SetActive(false);
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const auto& t : texts) options.push_back({t, nullptr});
    RefreshShownValue();
}

// The value returns to 0 without an event.
void Dropdown::ClearOptions() {
    options.clear();
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    if (!captionText) return;
    // A value outside the list gives an empty caption. That happens after ClearOptions(), and when
    // Visit() reads a value larger than the list.
    captionText->SetText(value_ >= 0 && value_ < static_cast<int>(options.size()) ? options[value_].text
                                                                                  : "");
}

void Dropdown::Set(int v, bool notify) {
    // Without options the upper bound below would be -1, under the lower one, which std::clamp
    // does not allow.
    if (options.empty()) return;
    v = std::clamp(v, 0, static_cast<int>(options.size()) - 1);
    // Compared after clamping: with three options and value 2, asking for 9 changes nothing and
    // raises no event.
    if (v == value_) return;
    value_ = v;
    RefreshShownValue();
    if (notify) {
        Ref<Dropdown> self(this);
        onValueChanged.Invoke(value_);
        if (self) onValueChangedCalls.Invoke(gameObject(), OperationArg(value_));
    }
}

// Searches depth first, a child's whole subtree before its next sibling. The root itself is not
// tested.
static GameObject* FindNamed(GameObject* root, const std::string& name) {
    for (Transform* t : root->transform()->children()) {
        if (t->gameObject()->name == name) return t->gameObject();
        if (GameObject* g = FindNamed(t->gameObject(), name)) return g;
    }
    return nullptr;
}

std::vector<GameObject*> Dropdown::items() const {
    std::vector<GameObject*> out;
    for (auto& r : items_)
        if (r) out.push_back(r.get());
    return out;
}

void Dropdown::Show() {
    // Opening twice must be refused: saved_ would be overwritten with the moved placement and the
    // original one lost.
    if (!isActiveAndEnabled() || !IsInteractable() || IsExpanded() || !templateRect) return;
    GameObject* tpl = templateRect->gameObject();
    GameObject* item = FindNamed(tpl, "Item");
    if (!item) return;
    // A full-screen catcher under the list closes it on a press elsewhere.
    GameObject* rootCanvas = gameObject();
    // The walk goes on to the top, so with nested canvases the outermost one is used.
    for (Transform* t = transform(); t; t = t->parent())
        if (t->gameObject()->GetComponent<Canvas>()) rootCanvas = t->gameObject();
    GameObject* blocker = GameObject::Create("Blocker");
    blocker->transform()->SetParent(rootCanvas->transform(), false);
    RectTransform::Ensure(blocker)->Stretch();
    blocker->AddComponent<Image>()->SetColor(Color::clear());
    Ref<Dropdown> self(this);
    blocker->AddComponent<Button>()->onClick.Add(this, "hide", [self] {
        if (self) self->Hide();
    });
    blocker_ = blocker;
    // The list moves above the blocker, at the same place on the screen.
    tpl->SetActive(true);
    // Measured before the move, since the rectangle depends on the parent it hangs under.
    UIPlacement before = templateRect->Place();
    glm::vec2 centerPx = PlacementToScreen(before, before.rect.center());
    // Kept with the old parent for Hide(), as the lines below overwrite every one of these values.
    saved_ = {templateRect->anchorMin,        templateRect->anchorMax, templateRect->pivot,
              templateRect->anchoredPosition, templateRect->sizeDelta, tpl->transform()->localPosition()};
    savedParent_ = tpl->transform()->parent();
    tpl->transform()->SetParent(rootCanvas->transform(), false);
    tpl->transform()->SetLocalPosition({0, 0, 0});
    // With anchors and pivot all in the middle, sizeDelta is the plain size and placing the centre
    // places the list.
    templateRect->anchorMin = templateRect->anchorMax = templateRect->pivot = {0.5f, 0.5f};
    templateRect->sizeDelta = before.rect.size();
    glm::vec2 local(0.f);
    ScreenToPlacement(RectTransform::Of(rootCanvas)->Place(), centerPx, local);
    templateRect->anchoredPosition = local;
    // The model row stays hidden and is only copied; the copies are therefore switched on one by
    // one.
    item->SetActive(false);
    for (int i = 0; i < static_cast<int>(options.size()); ++i) {
        GameObject* copy = Instantiate(item, item->transform()->parent());
        copy->name = "Item " + std::to_string(i) + ": " + options[i].text;
        copy->SetActive(true);
        if (GameObject* label = FindNamed(copy, "Item Label"))
            if (Text* t = label->GetComponent<Text>()) t->SetText(options[i].text);
        if (Toggle* tog = copy->GetComponent<Toggle>()) {
            // Set silently and before the listener is added, so marking the current row does not
            // count as a pick.
            tog->SetIsOnWithoutNotify(i == value_);
            // The toggle's new state is ignored: pressing the current row switches it off, yet it
            // still closes the list, and SetValue() sees no change.
            tog->onValueChanged.Add(this, "pick", [self, i](bool) {
                if (!self) return;
                self->SetValue(i);
                self->Hide();
            });
        }
        items_.emplace_back(copy);
    }
}

// Can be called on a closed list: there are then no rows, no blocker and no saved parent, and only
// the template is switched off.
void Dropdown::Hide() {
    for (auto& r : items_)
        if (r) Destroy(r.get());
    items_.clear();
    if (blocker_) Destroy(blocker_.get());
    blocker_.reset();
    if (templateRect && savedParent_) {
        // The parent comes back first, because the saved anchors and positions are relative to it.
        templateRect->transform()->SetParent(savedParent_.get(), false);
        savedParent_.reset();
        templateRect->anchorMin = saved_.anchorMin;
        templateRect->anchorMax = saved_.anchorMax;
        templateRect->pivot = saved_.pivot;
        templateRect->anchoredPosition = saved_.anchoredPosition;
        templateRect->sizeDelta = saved_.sizeDelta;
        templateRect->transform()->SetLocalPosition(saved_.localPosition);
    }
    if (templateRect) templateRect->gameObject()->SetActive(false);
}

void Dropdown::OnDisable() {
    // The blocker and the open list hang under the canvas, not under this object, so disabling it
    // alone would leave them on screen.
    Hide();
    Selectable::OnDisable();
}

void Dropdown::OnPointerClick(PointerEventData& e) {
    if (e.button == PointerEventData::InputButton::Left) Show();
}

void Dropdown::OnSubmit(BaseEventData&) {
    Show();
}

void Dropdown::OnCancel(BaseEventData&) {
    Hide();
}

void Dropdown::Visit(FieldVisitor& v) {
    Selectable::Visit(v);
    if (!v.reading()) {
        // Only the texts are saved; option images are not.
        optionTexts_.clear();
        for (auto& o : options) optionTexts_.push_back(o.text);
        captionRef_.object = captionText ? captionText->gameObject() : nullptr;
        templateRef_.object = templateRect ? templateRect->gameObject() : nullptr;
    }
    v.Visit("options", optionTexts_);
    v.Visit("value", value_);
    v.Visit("onValueChanged", onValueChangedCalls.names);
    v.Visit("captionText", captionRef_);
    v.Visit("template", templateRef_);
    if (v.reading()) {
        // An empty list keeps the options already there, while a filled one replaces them all and
        // leaves them without images.
        if (!optionTexts_.empty()) {
            options.clear();
            for (auto& t : optionTexts_) options.push_back({t, nullptr});
        }
        if (captionRef_.object) captionText = captionRef_.object->GetComponent<Text>();
        if (templateRef_.object) templateRect = RectTransform::Ensure(templateRef_.object.get());
    }
}

}  // namespace engine
