/*
 * A single-instance window whose text and waiting time are given per call.
 */
#pragma once

#include <string>

#include "engine/core/FieldVisitor.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "ui/SingleWindow.h"

namespace Tamble {

// A short message that fades out by itself.
class Tip : public SingleWindow<Tip> {
public:
    engine::Ref<engine::Text> Desc;
    engine::Ref<engine::CanvasGroup> cg;
    // Seconds before the fade starts. Show(desc, wait) overwrites it, so a later plain Show()
    // reuses the last wait.
    float waitTime = 1.5f;

    using SingleWindowCore::Show;
    void Show(const std::string& desc, float waitTime);
    void Awake() override;
    void OnShow() override;
    void FadeOut();
    void Visit(engine::FieldVisitor& visitor) override;

private:
    engine::GameObjectRef descRef_;
};

}  // namespace Tamble
