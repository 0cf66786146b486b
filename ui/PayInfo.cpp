/*
 * Hangs price tags over the goods of the current room. OnShow drops the old tags, lets
 * CheckDiscountFlag settle the room's discount, then hands each record to AddItem, which clones
 * the template, fills in the text from PriceText and stores the tag in itemPriceDic. LateUpdate
 * walks that list while the window is visible and has Place project each item's world position
 * into canvas units. The discount has to be settled before the tags are drawn, because their text
 * and colour both read randomDiscountFlag.
 */
#include "ui/PayInfo.h"

#include <algorithm>

#include "app/Game.h"
#include "dungeon/Room.h"
#include "engine/core/Color.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/TextFormat.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "items/ItemData.h"
#include "tables/QNLocalize.h"
#include "ui/ClientUtil.h"

namespace Tamble {

namespace {
// The tag stands this high over the goods' spot, so it does not cover their sprite.
constexpr float kTagLift = 1.6f;
}  // namespace

// A flag of 0 means undecided, 1 discounted, -1 not discounted. Only the first record is tested,
// so an empty list or a null first record decides nothing and returns false.
bool PayInfo::CheckDiscountFlag(const std::vector<std::shared_ptr<ItemData>>& items) {
    TAMBLE_PATCH(bool, "Tamble.PayInfo.CheckDiscountFlag", items);
    if (items.empty() || !items.front() || items.front()->randomDiscountFlag != 0) return false;
    int32_t chosen = -1;
    // Unseeded: a float in [0, 1], then an index 0..count-1 over every record, goods or not.
    if (engine::Random::value() < kDiscountChance)
        chosen = engine::Random::Range(0, static_cast<int>(items.size()));
    // Each non-null record gets 1 or -1, which makes a second call return early. With four
    // records, a draw of 0.2 and index 2, the flags become -1, -1, 1, -1; with a draw of 0.7
    // chosen stays -1, matches no index, and all get -1.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]) items[i]->randomDiscountFlag = static_cast<int32_t>(i) == chosen ? 1 : -1;
    return true;
}

std::string PayInfo::PriceText(ItemData& item) {
    TAMBLE_PATCH(std::string, "Tamble.PayInfo.PriceText", item);
    const std::string mark =
        item.randomDiscountFlag == 1 ? QNLocalizeEx::Localize(std::string(kDiscountText)) : "";
    return engine::Format("x{0}{1}", {engine::FormatArg(item.Price()), engine::FormatArg(mark)});
}

void PayInfo::Awake() {
    TAMBLE_PATCH(void, "Tamble.PayInfo.Awake", this);
    SingleWindow<PayInfo>::Awake();
}

void PayInfo::OnShow() {
    TAMBLE_PATCH(void, "Tamble.PayInfo.OnShow", this);
    SingleWindowCore::OnShow();
    Clear();
    if (priceTemplate) priceTemplate->SetActive(false);
    const auto& game = Game::current();
    Room* room = game ? game->curRoom() : nullptr;
    if (room == nullptr) return;
    if (CheckDiscountFlag(room->itemDataList)) Game::Save("PayInfo.CheckDiscountFlag", true);
    // Copy: drawing a tag never changes the list, but a hook on the price might.
    const std::vector<std::shared_ptr<ItemData>> items = room->itemDataList;
    for (const auto& item : items) AddItem(item);
}

// Matches by the record's address, not its contents; an item without a tag is ignored.
void PayInfo::RemoveItem(const ItemData& item) {
    TAMBLE_PATCH(void, "Tamble.PayInfo.RemoveItem", this, item);
    auto it = std::find_if(itemPriceDic.begin(), itemPriceDic.end(),
                           [&](const Tag& t) { return t.item.get() == &item; });
    if (it == itemPriceDic.end()) return;
    if (it->go) engine::Destroy(it->go.get());
    itemPriceDic.erase(it);
}

void PayInfo::Clear() {
    TAMBLE_PATCH(void, "Tamble.PayInfo.Clear", this);
    for (const Tag& t : itemPriceDic)
        if (t.go) engine::Destroy(t.go.get());
    itemPriceDic.clear();
}

void PayInfo::AddItem(const std::shared_ptr<ItemData>& item) {
    TAMBLE_PATCH(void, "Tamble.PayInfo.AddItem", this, item);
    // Records that are not for sale get no tag, though they do take part in the discount draw.
    if (!item || !item->sellingGoods || !priceTemplate || !windowGO) return;
    engine::GameObject* go = engine::Instantiate(priceTemplate.get(), windowGO->transform());
    // OnShow keeps the template inactive, so the copy has to be switched on.
    go->SetActive(true);
    if (engine::Transform* t = go->transform()->Find("text")) {
        if (auto* text = t->gameObject()->GetComponent<engine::Text>()) {
            text->SetText(PriceText(*item));
            text->SetColor(item->randomDiscountFlag == 1 ? engine::Color::green() : engine::Color::white());
        }
    }
    RemoveItem(*item);  // one tag per item
    itemPriceDic.push_back({item, go});
    // Positions the new tag at once instead of waiting for the next LateUpdate.
    Place(itemPriceDic.back());
}

void PayInfo::Place(const Tag& tag) {
    TAMBLE_PATCH(void, "Tamble.PayInfo.Place", this, tag);
    engine::Camera* cam = engine::Camera::main();
    engine::RectTransform* rt = tag.go ? engine::RectTransform::Of(tag.go.get()) : nullptr;
    if (!cam || !rt || !tag.item) return;
    const glm::vec3 sp = cam->WorldToScreenPoint(tag.item->pos + glm::vec3(0.0f, kTagLift, 0.0f));
    const auto* canvas = GetComponentInParent<engine::Canvas>();
    const float sf = canvas ? canvas->scaleFactor() : 1.f;
    const glm::vec2 screen = engine::RenderSystem::Instance().screenSize();
    // Measures from the screen centre and divides out the canvas scale. On a 1920x1080 screen with
    // scale 1.5, the point (1200, 840) becomes (240, 300) and then (160, 200). A missing canvas or
    // a scale that is not positive counts as 1.
    rt->anchoredPosition = (glm::vec2(sp) - screen * 0.5f) / (sf > 0.f ? sf : 1.f);
}

void PayInfo::LateUpdate() {
    TAMBLE_PATCH(void, "Tamble.PayInfo.LateUpdate", this);
    if (!IsVisible()) return;
    for (const Tag& t : itemPriceDic) Place(t);
}

void PayInfo::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.PayInfo.Visit", this, v);
    // templateRef_ is only the form handed to the visitor: filled from priceTemplate before
    // writing, copied back after reading.
    if (!v.reading()) templateRef_.object = priceTemplate;
    v.Visit("priceTemplate", templateRef_);
    if (v.reading()) priceTemplate = templateRef_.object;
}

}  // namespace Tamble
