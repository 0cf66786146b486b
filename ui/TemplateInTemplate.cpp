/*
 * Replaces a placeholder in a layout with the layout it names. Awake and OnEnable both lead to
 * Load, which asks TemplateSource for the template; the answer reaches Generate, which builds the
 * child, moves the other components onto it if told to, and then answers those waiting in
 * GetChild. A set generatedObject marks the work as done and stops later enables and late answers.
 * The template can arrive at once or frames later, so other code should take the child through
 * GetChild's callback.
 */
#include "ui/TemplateInTemplate.h"

#include <nlohmann/json.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "ui/TemplateSource.h"
#include "ui/UGUIEventListener.h"

namespace Tamble {

void TemplateInTemplate::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.TemplateInTemplate.Visit", this, v);
    v.Visit("DoDebug", DoDebug);
    v.Visit("templateBundle", templateBundle);
    // The saved key is a reserved word in C++, so the member is named differently. Layout data
    // depends on the key as spelled here.
    v.Visit("template", templateName);
    v.Visit("moveComponents", moveComponents);
}

void TemplateInTemplate::Awake() {
    TAMBLE_PATCH(void, "Tamble.TemplateInTemplate.Awake", this);
    Load();
}

void TemplateInTemplate::OnEnable() {
    TAMBLE_PATCH(void, "Tamble.TemplateInTemplate.OnEnable", this);
    // Enabled in the frame it asked (made active): that request is still on its way.
    if (!generatedObject && requestFrame_ != engine::Time::frameCount()) Load();
}

void TemplateInTemplate::Load() {
    TAMBLE_PATCH(void, "Tamble.TemplateInTemplate.Load", this);
    if (templateName.empty()) return;
    // Windows of the boot scene wake before any bundle is listed: nothing can load yet, and the next
    // enable asks again.
    if (!TemplateSource::Get().CanLoad()) return;
    // Reached only when a request really goes out. If Awake asks in frame 120, OnEnable in frame
    // 120 does not ask again; had CanLoad refused, the value would still be -1 and OnEnable would
    // ask.
    requestFrame_ = engine::Time::frameCount();
    engine::Ref<TemplateInTemplate> self(this);
    TemplateSource::Load(templateBundle, templateName, [self](std::shared_ptr<const engine::Template> tpl) {
        // By now the component may be gone, or a later enable may have sent a second request that
        // was answered first. Without the last test the placeholder would get two children.
        if (self && tpl && !self->generatedObject) self->Generate(std::move(tpl));
    });
}

void TemplateInTemplate::Generate(std::shared_ptr<const engine::Template> tpl) {
    TAMBLE_PATCH(void, "Tamble.TemplateInTemplate.Generate", this, tpl);
    engine::GameObject* child = engine::Instantiate(*tpl, transform());
    if (!child) return;
    child->name = gameObject()->name;
    child->transform()->SetLocalPosition(glm::vec3(0.f));
    child->transform()->SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
    child->transform()->SetLocalScale(glm::vec3(1.f));
    // Set before moved components wake and callbacks run, so a GetChild call from one of them is
    // answered directly instead of joining the queue.
    generatedObject = child;
    if (moveComponents) {
        auto& registry = engine::ComponentRegistry::Instance();
        // Gathered first, so the component list is not being walked while its members are
        // destroyed.
        std::vector<engine::Component*> moving;
        for (auto& c : gameObject()->components()) {
            engine::Component* comp = c.get();
            if (comp == this || comp == transform() || dynamic_cast<engine::RectTransform*>(comp)) continue;
            moving.push_back(comp);
        }
        for (engine::Component* comp : moving) {
            const std::string type = registry.NameOf(*comp);
            auto made = type.empty() ? nullptr : registry.Create(type);
            if (!made) {
                engine::Log::Error("TemplateInTemplate: cannot move a component of unregistered type");
                continue;
            }
            // Fields go across through the field visitor, the one copy mechanism of components.
            nlohmann::json fields = nlohmann::json::object();
            engine::JsonWriteVisitor w(fields, transform()->root());
            comp->Visit(w);
            // Added without waking: Awake has to wait until the visitor below has filled the
            // fields, or it would see defaults.
            engine::Component* moved = child->AddComponentInstance(std::move(made), false);
            engine::JsonReadVisitor r(fields);
            moved->Visit(r);
            engine::ObjectStore::AwakeComponent(moved);
            engine::Destroy(comp);
        }
    }
    if (!_getChildCallback.empty()) {
        // The callbacks run from a local list, so the member is free to change meanwhile.
        auto waiting = std::move(_getChildCallback);
        _getChildCallback.clear();
        for (auto& cb : waiting)
            if (cb) cb(child);
    }
}

void TemplateInTemplate::GetChild(engine::Transform* tf, ChildCallback callback) {
    TAMBLE_PATCH(void, "Tamble.TemplateInTemplate.GetChild", tf, callback);
    if (!callback) return;
    TemplateInTemplate* placeholder = tf ? tf->gameObject()->GetComponent<TemplateInTemplate>() : nullptr;
    if (!placeholder) {
        callback(nullptr);
        return;
    }
    if (placeholder->generatedObject) {
        callback(placeholder->generatedObject.get());
        return;
    }
    placeholder->_getChildCallback.push_back(std::move(callback));
}

void TemplateInTemplateAsset::VirtualTemplate::Awake() {
    TAMBLE_PATCH(void, "Tamble.VirtualTemplate.Awake", this);
    const std::string prefix = ">TemplateInTemplate";
    // True unless the name starts with the prefix: "Button" loses just this component, while
    // ">TemplateInTemplate (1)" is destroyed as a whole object.
    if (gameObject()->name.rfind(prefix, 0) != 0) {
        engine::Log::Error("This is dummy script.");
        engine::DestroyImmediate(this);
        return;
    }
    engine::Destroy(gameObject());
}

void TemplateInTemplateHelper::FillBtn(const FillBtnData* data) {
    TAMBLE_PATCH(void, "Tamble.TemplateInTemplateHelper.FillBtn", data);
    if (!data || !data->target) return;
    if (!data->text.empty())
        if (engine::Transform* t = data->target->transform()->Find("Text"))
            if (auto* text = t->gameObject()->GetComponent<engine::Text>()) text->SetText(data->text);
    // Without a handler no listener is fetched, so clickData and clickCanSelect have no effect.
    if (data->onClick) {
        auto* listener = UGUIEventListener::Get(data->target, data->clickData, data->clickCanSelect);
        auto handler = data->onClick;
        listener->onClick.Add({listener, "TemplateInTemplateHelper.FillBtn"}, handler);
    }
}

}  // namespace Tamble
