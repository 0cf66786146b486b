/*
 * Fills one cell of the achievements list from a table row and the current game's achievement
 * record. Data may arrive before or after Awake: TryRefreshUI stores it and marks it dirty, Awake
 * looks up the child widgets, and both call TryFill, which draws once both have happened. Without
 * a game or a record the cell shows as locked with a count of 0.
 */
#include "ui/AchievementItem.h"

#include <algorithm>
#include <string>

#include "app/Game.h"
#include "engine/core/ComponentRegistry.h"
#include "tables/QNLocalize.h"
#include "ui/ClientUtil.h"
#include "ui/SingleWindow.h"
#include "ui/StaticTextLocalize.h"
#include "ui/UIUtil.h"

namespace Tamble {

namespace {

// The text is set first because AdjustSize then works on the same label through the adapter. A
// null label is skipped, so a cell lacking that child still fills the rest.
void SetSkipped(engine::Text* text, const std::string& value) {
    if (!text) return;
    text->SetText(value);
    TextLocalizeAdapter adapter(text);
    QNLocalizeEx::AdjustSize(&adapter, true);
}

}  // namespace

void AchievementItem::Awake() {
    TAMBLE_PATCH(void, "Tamble.AchievementItem.Awake", this);
    engine::GameObject* root = gameObject();
    AchievementName = FindChildComponent<engine::Text>(root, "AchievementName");
    AchievementDesc = FindChildComponent<engine::Text>(root, "AchievementDesc");
    AchievementIcon = FindChildComponent<engine::Image>(root, "AchievementIcon");
    IconBackGround = FindChildComponent<engine::Image>(root, "IconBackGround");
    _awaked = true;
    TryFill();
}

void AchievementItem::TryRefreshUI(ILayoutItemData* data) {
    TAMBLE_PATCH(void, "Tamble.AchievementItem.TryRefreshUI", this, data);
    auto* d = dynamic_cast<ItemData*>(data);
    // The item data is copied, so the caller's object isn't needed later, but the row behind
    // `mtbl` is only pointed to and must outlive the cell's use of it. Null or data of another
    // type empties newData, and TryFill then leaves the cell as it was drawn.
    newData = d ? std::optional<ItemData>(*d) : std::nullopt;
    isDataDirty = true;
    TryFill();
}

void AchievementItem::TryFill() {
    TAMBLE_PATCH(void, "Tamble.AchievementItem.TryFill", this);
    if (!_awaked || !isDataDirty) return;
    // Cleared before the test for data, so an empty refresh is used up too.
    isDataDirty = false;
    if (!newData) return;
    curData = dataChange.Diff(curData, *newData);
    if (dataChange.hadChanged && curData->mtbl) Fill(*curData->mtbl);
}

std::string AchievementItem::ProgressText(const Table::ACHIEVEMENT& row) {
    TAMBLE_PATCH(std::string, "Tamble.AchievementItem.ProgressText", row);
    const std::string need = std::to_string(row.achieve_count());
    const auto& game = Game::current();
    const AchievementData* a = game ? game->achievementData.get() : nullptr;
    if (!a) return "0/" + need;
    const auto& unlocked = a->UnlockAchievementId;
    // For a needed count of 50 an unlocked row reads "50/50", whatever its counter says.
    if (std::find(unlocked.begin(), unlocked.end(), row.id()) != unlocked.end()) return need + "/" + need;
    // A record loaded with an empty progress list reaches here before the next run's set-up: no count yet.
    const int32_t kind = row.achievement_type();
    // The row's type is the index into the counters. The sign is tested before the cast, since a
    // negative value would become a huge size_t.
    const int32_t counter =
        kind >= 0 && size_t(kind) < a->Achievement.size() ? a->Achievement[size_t(kind)] : 0;
    return std::to_string(counter) + "/" + need;
}

void AchievementItem::Fill(const Table::ACHIEVEMENT& row) {
    TAMBLE_PATCH(void, "Tamble.AchievementItem.Fill", this, row);
    SetSkipped(AchievementName.get(), QNLocalizeEx::Localize(row.name()));
    ClientUtil::LoadSpriteInPack(AchievementIcon.get(), row.icon(), -1, nullptr, false);
    const auto& game = Game::current();
    const AchievementData* a = game ? game->achievementData.get() : nullptr;
    const bool unlocked = a && std::find(a->UnlockAchievementId.begin(), a->UnlockAchievementId.end(),
                                         row.id()) != a->UnlockAchievementId.end();
    for (engine::Image* img : {AchievementIcon.get(), IconBackGround.get()})
        if (img) img->material = unlocked ? nullptr : UIUtil::GrayMat();
    SetSkipped(AchievementDesc.get(), QNLocalizeEx::LocalizeFormat(row.desc(), ProgressText(row)));
}

}  // namespace Tamble
