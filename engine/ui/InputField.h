#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/render/Texture.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine {

// A one- or multi-line text entry. While it is the selected object it takes the typed text of each
// frame, Backspace and Return; leaving it (or Return on a single line) ends the edit.
class InputField : public Selectable, public IPointerClickHandler, public IUpdateSelectedHandler {
public:
    enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Password };
    enum class LineType { SingleLine, MultiLineNewline };

    Ref<Text> textComponent;
    Ref<Graphic> placeholder;
    int characterLimit = 0;  // 0: no limit (code points)
    ContentType contentType = ContentType::Standard;
    LineType lineType = LineType::SingleLine;
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;
    PersistentCalls onEndEditCalls;  // called with the text

    const std::string& text() const { return text_; }
    void SetText(const std::string& t);
    bool isFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();

    void Start() override;
    void OnSelect(BaseEventData& e) override;
    void OnDeselect(BaseEventData& e) override;
    void OnPointerClick(PointerEventData& e) override;
    void OnUpdateSelected(BaseEventData& e) override;
    void Visit(FieldVisitor& visitor) override;

private:
    bool Accepts(char32_t c, const std::u32string& current) const;
    void Append(const std::string& typed);
    void Backspace();
    void UpdateLabel();
    std::string text_;
    bool focused_ = false;
    GameObjectRef textRef_, placeholderRef_;
};

// A button that opens a list of options; picking one sets the value and shows it in the caption. The
// list is the inactive child "Template" whose descendant "Item" (a toggle with a text "Item Label") is
// copied once per option.
class Dropdown : public Selectable,
                 public IPointerClickHandler,
                 public ISubmitHandler,
                 public ICancelHandler {
public:
    struct OptionData {
        std::string text;
        std::shared_ptr<Sprite> image;
    };
    std::vector<OptionData> options;
    Ref<Text> captionText;
    Ref<RectTransform> templateRect;
    Event<int> onValueChanged;
    PersistentCalls onValueChangedCalls;  // called with the index

    int value() const { return value_; }
    void SetValue(int v) { Set(v, true); }
    void SetValueWithoutNotify(int v) { Set(v, false); }
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();
    void RefreshShownValue();
    bool IsExpanded() const { return !items_.empty(); }
    void Show();
    void Hide();
    // The copied option rows of the open list, in option order.
    std::vector<GameObject*> items() const;

    void Start() override;
    void OnDisable() override;
    void OnPointerClick(PointerEventData& e) override;
    void OnSubmit(BaseEventData& e) override;
    void OnCancel(BaseEventData& e) override;
    void Visit(FieldVisitor& visitor) override;

private:
    void Set(int v, bool notify);
    int value_ = 0;
    std::vector<Ref<GameObject>> items_;
    Ref<GameObject> blocker_;
    GameObjectRef captionRef_, templateRef_;
    std::vector<std::string> optionTexts_;
    struct SavedPlace {
        glm::vec2 anchorMin{0.f}, anchorMax{0.f}, pivot{0.f}, anchoredPosition{0.f}, sizeDelta{0.f};
        glm::vec3 localPosition{0.f};
    } saved_;
    Ref<Transform> savedParent_;
};

}  // namespace engine
