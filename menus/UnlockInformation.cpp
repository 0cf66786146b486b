/*
 * Records achievement progress and shows the resulting unlocks as notices, one at a time. The
 * static operations work on the current game's AchievementData: progress that reaches a row's
 * count puts the row's id both in the lasting unlocked list and in a pending queue. When the
 * window opens, OnShow copies the starting counts and totals and calls ShowNext, which takes one
 * id from the front of a queue and hands it to the matching show method. Continue repeats that
 * step until both queues are empty and the window hides, which saves the game.
 */
#include "menus/UnlockInformation.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "app/AchievementData.h"
#include "app/Game.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Canvas.h"
#include "hero/HeroServices.h"
#include "tables/ItemTableManager.h"
#include "tables/OtherTableManagers.h"
#include "tables/QNLocalize.h"
#include "ui/ClientUtil.h"
#include "ui/StaticTextLocalize.h"

namespace Tamble {

namespace {

// Null while there is no current game, so callers test the result before touching progress or
// queues.
AchievementData* Record() {
    const auto& game = Game::current();
    return game ? game->achievementData.get() : nullptr;
}

bool Contains(const std::vector<uint32_t>& list, uint32_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// A bar of `count` over `total`; an empty table gives an empty bar rather than a division by zero.
float Rate(int32_t count, int32_t total) {
    return total > 0 ? float(count) / float(total) : 0.f;
}

// The text is set first, because the size adjustment has to work on the new string.
void SetFitted(engine::Text* text, const std::string& value) {
    if (!text) return;
    text->SetText(value);
    TextLocalizeAdapter adapter(text);
    QNLocalizeEx::AdjustSize(&adapter);
}

void Activate(const engine::Ref<engine::GameObject>& go, bool on) {
    if (go) go->SetActive(on);
}

}  // namespace

// The record, the range of the kind and its table rows are all checked before progress is touched,
// so a rejected call changes nothing.
void UnlockInformation::OnAchievementChange(Table::AchievementType type, int32_t value, bool bOverride) {
    TAMBLE_PATCH(void, "Tamble.UnlockInformation.OnAchievementChange", type, value, bOverride);
    AchievementData* a = Record();
    if (!a || int32_t(type) < 0 || size_t(type) >= a->Achievement.size()) return;
    const auto& byKind = AchievementTableManager::Instance().dicAchievement;
    auto rows = byKind.find(type);
    if (rows == byKind.end() || rows->second.empty()) return;
    int32_t& progress = a->Achievement[size_t(type)];
    if (bOverride) {
        // Here the value is a total rather than an amount to add: with progress 7, a value of 5
        // leaves 7 and a value of 9 gives 9.
        progress = std::max(progress, value);
    } else {
        // Sums of coins over many runs: held at the top of the range instead of wrapping negative.
        const int64_t sum = int64_t(progress) + int64_t(value);
        // The sum is made in 64 bits so that it can pass the limit before being clamped:
        // 2147483000 plus 1000 is stored as 2147483647.
        progress = int32_t(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                               std::numeric_limits<int32_t>::max()));
    }
    // One call can unlock several rows of the same kind. With rows at 10, 50 and 100, a progress
    // of 50 unlocks the first two, and rows unlocked earlier are skipped.
    for (const Table::ACHIEVEMENT* row : rows->second) {
        if (!row || Contains(a->UnlockAchievementId, row->id())) continue;
        if (progress >= row->achieve_count()) UnlockAchievement(row->id());
    }
}

// Appends without looking for duplicates; OnAchievementChange makes that test before calling, and
// any other caller must do the same. The first list is what stops a second unlock, the second
// feeds the notices.
void UnlockInformation::UnlockAchievement(uint32_t id) {
    TAMBLE_PATCH(void, "Tamble.UnlockInformation.UnlockAchievement", id);
    AchievementData* a = Record();
    if (!a) return;
    a->UnlockAchievementId.push_back(id);
    a->curUnlockAchievementId.push_back(id);
}

void UnlockInformation::UnlockItemId(uint32_t itemId) {
    TAMBLE_PATCH(void, "Tamble.UnlockInformation.UnlockItemId", itemId);
    AchievementData* a = Record();
    // Only the pending queue is searched, so an item already waiting for its notice is not queued
    // twice.
    if (a && !Contains(a->curUnlockItemId, itemId)) a->curUnlockItemId.push_back(itemId);
}

void UnlockInformation::Awake() {
    TAMBLE_PATCH(void, "Tamble.UnlockInformation.Awake", this);
    SingleWindow<UnlockInformation>::Awake();
    engine::GameObject* root = gameObject();
    UnlockInfo = FindChildDeep(root, "UnlockInfo");
    UnlockName = FindChildComponent<engine::Text>(root, "UnlockName");
    UnlockIcon = FindChildComponent<engine::Image>(root, "UnlockIcon");
    UnLockItemGo = FindChildDeep(root, "UnLockItemGo");
    UnlockItemRate = FindChildComponent<engine::Text>(root, "UnlockItemRate");
    UnLockAchievementGo = FindChildDeep(root, "UnLockAchievementGo");
    UnlockAchievementRate = FindChildComponent<engine::Text>(root, "UnlockAchievementRate");
    Slider = FindChildComponent<engine::Slider>(root, "Slider");
    chendi = FindChildComponent<engine::Image>(root, "chendi");
    // A fill rectangle already set on the slider is kept; the child is looked up only when there
    // is none.
    if (Slider && !Slider->fillRect)
        Slider->fillRect = FindChildComponent<engine::RectTransform>(Slider->gameObject(), "Fill");
}

void UnlockInformation::OnShow() {
    TAMBLE_PATCH(void, "Tamble.UnlockInformation.OnShow", this);
    SingleWindowCore::OnShow();
    gbChenDi = engine::UISystem::Instance().LoadPackagedSprite(kBackdropPath);
    if (chendi) chendi->SetSprite(gbChenDi);
    const AchievementData* a = Record();
    // These are the window's own running counts, raised by one for each notice shown, while the
    // record's values stay as they are. Starting from 10 of 40, three notices read 11/40, 12/40
    // and 13/40.
    orgionUnlockItemSliceCount = a ? a->orgionUnlockItemSliceCount : 0;
    orgionUnlockAchievementCount = a ? a->orgionUnlockAchievementCount : 0;
    SliceCount = ItemTableManager::Instance().ItemSliceCount;
    AchievementCount = int32_t(AchievementTableManager::Instance().GetDictionary().size());
    // Comes last because the first notice uses the counts and totals set above.
    ShowNext();
}

void UnlockInformation::OnHide() {
    TAMBLE_PATCH(void, "Tamble.UnlockInformation.OnHide", this);
    SingleWindowCore::OnHide();
    // The image lets go of the sprite before the window drops its own reference to it.
    if (chendi && chendi->sprite) chendi->SetSprite(nullptr);
    gbChenDi.reset();
    // Stores the emptied queues.
    Game::Save(kHideSaveTag, true);
}

void UnlockInformation::Continue() {
    TAMBLE_PATCH(void, "Tamble.UnlockInformation.Continue", this);
    ShowNext();
}

// Items wait until the achievement queue is empty. The id is copied out before the erase, since
// erasing the front element invalidates any reference to it.
void UnlockInformation::ShowNext() {
    TAMBLE_PATCH(void, "Tamble.UnlockInformation.ShowNext", this);
    AchievementData* a = Record();
    // Each notice leaves the saved queue as it is shown, so none is shown twice.
    if (a && !a->curUnlockAchievementId.empty()) {
        const uint32_t id = a->curUnlockAchievementId.front();
        a->curUnlockAchievementId.erase(a->curUnlockAchievementId.begin());
        ShowUnlockAchievement(id);
    } else if (a && !a->curUnlockItemId.empty()) {
        const uint32_t id = a->curUnlockItemId.front();
        a->curUnlockItemId.erase(a->curUnlockItemId.begin());
        ShowUnlockItem(id);
    } else {
        Hide();
    }
}

void UnlockInformation::ShowUnlockAchievement(uint32_t id) {
    TAMBLE_PATCH(void, "Tamble.UnlockInformation.ShowUnlockAchievement", this, id);
    const Table::ACHIEVEMENT* row = AchievementTableManager::Instance().TryGetValue(id, false);
    if (!row) return;
    ClientUtil::LoadSpriteInPack(UnlockIcon.get(), row->icon(), -1, nullptr, false);
    SetFitted(UnlockName.get(),
              QNLocalizeEx::Localize(std::string("成就：")) + QNLocalizeEx::Localize(row->name()));
    Activate(UnLockAchievementGo, true);
    Activate(UnLockItemGo, false);
    // Raised before the text and bar are drawn, so the notice counts the achievement it announces.
    orgionUnlockAchievementCount += 1;
    if (UnlockAchievementRate)
        UnlockAchievementRate->SetText(std::to_string(orgionUnlockAchievementCount) + "/" +
                                       std::to_string(AchievementCount));
    // The bar is set without raising the slider's change event. With 11 of 40 it stands at 0.275.
    if (Slider) Slider->SetValueWithoutNotify(Rate(orgionUnlockAchievementCount, AchievementCount));
}

void UnlockInformation::ShowUnlockItem(uint32_t id) {
    TAMBLE_PATCH(void, "Tamble.UnlockInformation.ShowUnlockItem", this, id);
    const Table::ITEM* row = ItemTableManager::Instance().TryGetValue(id, false);
    if (!row) return;
    SetFitted(UnlockName.get(),
              QNLocalizeEx::Localize(std::string("解锁：")) + QNLocalizeEx::Localize(row->name()));
    Activate(UnLockItemGo, true);
    Activate(UnLockAchievementGo, false);
    // Items keep a separate count from achievements, so a switch between the two kinds of notice
    // continues each count where it stood.
    orgionUnlockItemSliceCount += 1;
    if (UnlockItemRate)
        UnlockItemRate->SetText(std::to_string(orgionUnlockItemSliceCount) + "/" +
                                std::to_string(SliceCount));
    ClientUtil::LoadItemSprite(UnlockIcon.get(), row, -1, nullptr, false);
    if (Slider) Slider->SetValueWithoutNotify(Rate(orgionUnlockItemSliceCount, SliceCount));
}

}  // namespace Tamble
