#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/FieldVisitor.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Template.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

// A placeholder in a layout that instantiates another layout template under itself when it is created.
class TemplateInTemplate : public engine::MonoBehaviour {
public:
    using ChildCallback = std::function<void(engine::GameObject*)>;

    bool DoDebug = false;
    std::string templateBundle = "ui/windows";
    std::string templateName;  // the embedded template ("" = none)
    bool moveComponents = false;
    engine::Ref<engine::GameObject> generatedObject;
    std::vector<ChildCallback> _getChildCallback;

    static void GetChild(engine::Transform* tf, ChildCallback callback);
    std::string TemplateName() const {
        TAMBLE_PATCH(std::string, "Tamble.TemplateInTemplate.TemplateName", this);
        return templateName;
    }

    void Awake() override;
    // A window made before the bundles were ready asks again when it is first shown.
    void OnEnable() override;
    void Visit(engine::FieldVisitor& v) override;

private:
    void Load();
    void Generate(std::shared_ptr<const engine::Template> tpl);
    std::int64_t requestFrame_ = -1;  // the frame of the last load request
};

// Marks preview objects that exist only while editing layouts.
class TemplateInTemplateAsset {
public:
    class VirtualTemplate : public engine::MonoBehaviour {
    public:
        void Awake() override;
    };
};

class TemplateInTemplateHelper {
public:
    struct FillBtnData {
        engine::GameObject* target = nullptr;
        std::string text;
        std::function<void(engine::GameObject*)> onClick;
        std::shared_ptr<std::vector<std::any>> clickData;
        bool clickCanSelect = true;
    };
    static void FillBtn(const FillBtnData* data);
};

}  // namespace Tamble
