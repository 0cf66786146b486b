/*
 * Small helpers shared by the menu windows for the date, toasts, sprites and text, each written so
 * that a missing target is skipped.
 */
#include "menus/MenuUtil.h"

#include <cstdio>

#include "engine/assets/Asset.h"
#include "engine/core/Time.h"
#include "framework/assets/ABMgr.h"
#include "tables/QNLocalize.h"
#include "ui/ClientUtil.h"
#include "ui/Tip.h"

namespace Tamble::MenuUtil {

std::string Today() {
    const engine::DateTime now = engine::Time::Now();
    // Ten characters and the terminator fit in 16 bytes. The zero padding turns month 3 into 03,
    // so two dates compare correctly as plain strings.
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", now.year, now.month, now.day);
    return text;
}

void Toast(const std::string& text) {
    if (Tip* tip = Tip::Instance()) tip->Show(QNLocalizeEx::Localize(text), 1.5f);
}

void LoadSpriteWhen(engine::Image* image, const std::string& bundle, const std::string& asset,
                    std::function<bool()> stillWanted) {
    if (!image || asset.empty()) return;
    engine::Ref<engine::Image> target(image);
    framework::ABMgr::LoadAssetAsync<engine::Asset>(
        bundle, asset,
        [target, stillWanted = std::move(stillWanted)](std::shared_ptr<engine::Asset> a) {
            // The load may finish after the window has closed, so the image and stillWanted are
            // both tested on arrival. An empty stillWanted counts as yes.
            std::shared_ptr<engine::Sprite> sprite = ClientUtil::SpriteOf(a);
            if (!sprite || !target || (stillWanted && !stillWanted())) return;
            target->SetSprite(std::move(sprite));
        },
        false);
}

void SetText(engine::Text* text, const std::string& value) {
    if (text) text->SetText(value);
}

}  // namespace Tamble::MenuUtil
