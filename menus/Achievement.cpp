/*
 * Draws the achievements window and pays its milestone awards. Awake finds the parts and prepares
 * the list's config, OnShow redraws bar, list and markers from the tables and the saved record,
 * and a click on a marker goes to OnClickAward. Progress is the size of UnlockAchievementId, and
 * the ids in AchievementAward are the awards already paid. An award's row id does several jobs: it
 * is the number of achievements needed, the marker's place along the bar and the marker's name,
 * from which the click handler reads it back.
 */
#include "menus/Achievement.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/Game.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/ui/ScrollRect.h"
#include "framework/core/Util.h"
#include "framework/geometry/Int32Extensions.h"
#include "tables/OtherTableManagers.h"
#include "tables/QNLocalize.h"
#include "ui/QNSelectable.h"
#include "ui/StaticTextLocalize.h"
#include "ui/Tip.h"
#include "ui/UGUIEventListener.h"
#include "ui/UIGetGold.h"
#include "ui/UIUtil.h"

namespace Tamble {

namespace {

// Null without a current game or without its record; the window then shows nothing as unlocked or
// claimed, and a click pays nothing.
AchievementData* Record() {
    const auto& game = Game::current();
    return game ? game->achievementData.get() : nullptr;
}

// Signed 64-bit, so it can be compared with the unsigned award ids without either side wrapping.
int64_t UnlockedCount() {
    const AchievementData* a = Record();
    return a ? int64_t(a->UnlockAchievementId.size()) : 0;
}

}  // namespace

void Achievement::Awake() {
    TAMBLE_PATCH(void, "Tamble.Achievement.Awake", this);
    SingleWindow<Achievement>::Awake();
    engine::GameObject* root = gameObject();
    Content = FindChildDeep(root, "Content");
    Slider = FindChildComponent<engine::Slider>(root, "Slider");
    if (Slider) {
        SliderRectTransform = engine::RectTransform::Of(Slider->gameObject());
        // A fill that is already set is kept; the search by name is just for a slider without one.
        if (!Slider->fillRect)
            Slider->fillRect = FindChildComponent<engine::RectTransform>(Slider->gameObject(), "Fill");
    }
    SliderRate = FindChildComponent<engine::Text>(root, "SliderRate");
    if (engine::GameObject* post = FindChildDeep(root, "StartAwardPost")) StartAwardPost = post->transform();
    AwardTemplate = FindChildDeep(root, "AwardTemplate");
    // The template serves as the source for the copies made in OnShow, which are switched on one
    // by one, so it stays hidden itself.
    if (AwardTemplate) AwardTemplate->SetActive(false);
    if (Content) {
        // The list scrolls the content the grid sits on, inside its parent viewport.
        if (auto* scroll = Content->GetComponentInParent<engine::ScrollRect>())
            if (!scroll->content) {
                scroll->content = engine::RectTransform::Ensure(Content.get());
                if (engine::Transform* view = Content->transform()->parent())
                    scroll->viewport = engine::RectTransform::Ensure(view->gameObject());
            }
        layout = Content->AddComponent<AchievementLayout>();
        config = std::make_shared<LayoutConfig>(Content->transform());
        config->frameWorkCnt = 0;
        config->bufHalfCnt = 1;
        if (!config->cellTemplate) config->cellTemplate = FindChildDeep(root, "AchievementTemplate");
        if (config->cellTemplate) config->cellTemplate->SetActive(false);
    }
}

AchievementLayout::DataList Achievement::ListData() const {
    TAMBLE_PATCH(AchievementLayout::DataList, "Tamble.Achievement.ListData", this);
    // Kinds in the order they first occur in the table, rows of one kind in table order.
    std::vector<int32_t> kinds;
    std::map<int32_t, std::vector<const Table::ACHIEVEMENT*>> byKind;
    for (const auto& [id, row] : AchievementTableManager::Instance()) {
        if (!row) continue;
        const int32_t kind = row->achievement_type();
        // The test has to come before the line below, because byKind[kind] creates the entry.
        // Types 2, 1, 2 in the table thus give kinds 2, 1 and a list with both rows of type 2
        // first.
        if (!byKind.count(kind)) kinds.push_back(kind);
        byKind[kind].push_back(row);
    }
    AchievementLayout::DataList data;
    for (int32_t kind : kinds)
        for (const Table::ACHIEVEMENT* row : byKind[kind]) {
            auto d = std::make_shared<AchievementItem::ItemData>();
            d->mtbl = row;
            data.push_back(d);
        }
    return data;
}

void Achievement::OnShow() {
    TAMBLE_PATCH(void, "Tamble.Achievement.OnShow", this);
    SingleWindowCore::OnShow();
    const int64_t u = UnlockedCount();
    const int32_t t = int32_t(AchievementTableManager::Instance().GetDictionary().size());
    // An empty table gives 0 instead of a division by zero, and the value is set without notifying
    // the slider's listeners.
    if (Slider) Slider->SetValueWithoutNotify(t > 0 ? float(u) / float(t) : 0.f);
    if (SliderRate) {
        SliderRate->SetText(QNLocalizeEx::LocalizeFormat(std::string("已完成{0}/{1}"), u, t));
        TextLocalizeAdapter adapter(SliderRate.get());
        QNLocalizeEx::AdjustSize(&adapter, true);
    }
    if (layout && config) {
        const AchievementLayout::DataList data = ListData();
        // The first show builds the list; later ones hand the existing layout fresh data.
        if (layout->Inited())
            layout->RefreshDatas(&data, nullptr);
        else
            layout->DoInit(config, &data);
    }
    // Markers are placed along this width; without the slider's rect it is 0 and they all stand at
    // the left end.
    const float w = SliderRectTransform ? SliderRectTransform->rect().width : 0.f;
    if (!StartAwardPost || !AwardTemplate) return;
    // Markers are rebuilt on every show, so their colours follow the claims and unlocks of the
    // moment.
    framework::Util::DestroyAllChildren(StartAwardPost->gameObject(), true);
    for (const auto& [id, row] : AchievementAwardTableManager::Instance()) {
        if (!row) continue;
        engine::GameObject* marker = engine::Instantiate(AwardTemplate.get(), StartAwardPost.get());
        // OnClickAward parses this name to find the award, so it must stay the bare decimal id.
        marker->name = std::to_string(row->id());
        marker->SetActive(true);
        // The id is capped before the cast so that a huge one cannot turn negative, then held
        // within 0 and the number of achievements. With 40 achievements and a width of 800, award
        // 10 stands at x 200 and award 50 at the right end.
        const int32_t c =
            framework::Int32Extensions::Clamp(int32_t(std::min<uint32_t>(row->id(), INT32_MAX)), 0, t);
        if (auto* rt = engine::RectTransform::Of(marker))
            rt->anchoredPosition = {t > 0 ? w * float(c) / float(t) : 0.f, 0.f};
        UGUIEventListener* listener = UGUIEventListener::Get(marker);
        listener->onClick.Remove(this, "OnClickAward");
        listener->onClick.Add(this, "OnClickAward", [this](engine::GameObject* go) { OnClickAward(go); });
        if (auto* gold = FindChildComponent<engine::Text>(marker, "AwardTex"))
            gold->SetText(std::to_string(AwardGold(*row)));
        const bool claimed = IsClaimed(row->id());
        if (!claimed && u >= int64_t(row->id())) continue;  // claimable: stays in colour
        // Reached by claimed awards and by those still out of reach; both are grey, but just the
        // claimed ones also lose the press effect and show "Tex".
        if (auto* icon = FindChildComponent<engine::Image>(marker, "Icon"))
            icon->material = UIUtil::GrayMat();
        if (claimed) {
            if (auto* button = marker->GetComponent<QNSelectable>()) button->SetNeedInteractEffect(false);
            if (engine::GameObject* tex = FindChildDeep(marker, "Tex")) tex->SetActive(true);
        }
    }
}

void Achievement::Continue() {
    TAMBLE_PATCH(void, "Tamble.Achievement.Continue", this);
    Hide();
}

int32_t Achievement::AwardGold(const Table::ACHIEVEMENT_AWARD& row) {
    TAMBLE_PATCH(int32_t, "Tamble.Achievement.AwardGold", row);
    if (row.achievement_award_size() == 0) return 0;
    // The table's count is unsigned; more than the gold can hold is taken as the most it can.
    return int32_t(std::min<uint32_t>(row.achievement_award(0).count(), INT32_MAX));
}

// Without a record nothing counts as claimed.
bool Achievement::IsClaimed(uint32_t awardId) {
    TAMBLE_PATCH(bool, "Tamble.Achievement.IsClaimed", awardId);
    const AchievementData* a = Record();
    return a && std::find(a->AchievementAward.begin(), a->AchievementAward.end(), awardId) !=
                    a->AchievementAward.end();
}

// Gives one marker the look OnShow gives claimed ones, without rebuilding the row, so a change to
// one has to be made in both.
void Achievement::MarkClaimed(engine::GameObject* marker) {
    TAMBLE_PATCH(void, "Tamble.Achievement.MarkClaimed", this, marker);
    if (auto* icon = FindChildComponent<engine::Image>(marker, "Icon")) icon->material = UIUtil::GrayMat();
    if (engine::GameObject* tex = FindChildDeep(marker, "Tex")) tex->SetActive(true);
    if (auto* button = marker->GetComponent<QNSelectable>()) button->SetNeedInteractEffect(false);
}

void Achievement::OnClickAward(engine::GameObject* marker) {
    TAMBLE_PATCH(void, "Tamble.Achievement.OnClickAward", this, marker);
    if (!marker) return;
    const std::string& name = marker->name;
    uint32_t id = 0;
    const auto [end, err] = std::from_chars(name.data(), name.data() + name.size(), id);
    // The whole name must be a number that fits 32 bits: an empty name, "12a" or one too large is
    // ignored.
    if (err != std::errc() || end != name.data() + name.size()) return;
    const Table::ACHIEVEMENT_AWARD* row = AchievementAwardTableManager::Instance().TryGetValue(id, false);
    AchievementData* a = Record();
    if (!row || !a) return;
    const bool claimed = IsClaimed(id);
    const int32_t gold = AwardGold(*row);
    // Too few unlocked: a tip names the number needed and the gold, and nothing is changed.
    if (!claimed && UnlockedCount() < int64_t(id)) {
        if (Tip* tip = Tip::Instance())
            tip->Show(
                QNLocalizeEx::LocalizeFormat(
                    std::string(
                        "解锁成就<color=#F4FF2FFF>{0}个</color>可领取<color=#F4FF2FFF>坦布币{1}</color>"),
                    id, gold),
                1.5f);
        return;
    }
    if (claimed) return;
    MarkClaimed(marker);
    // Claim and gold are both written before the save, so one save holds the two together. From
    // here IsClaimed answers true and another click ends at the check above.
    a->AchievementAward.push_back(id);
    const auto& game = Game::current();
    // Added in 64 bits and capped, so gold 5 short of the int32 limit plus an award of 100 ends at
    // the limit instead of overflowing.
    game->set_gold(int32_t(std::min<int64_t>(int64_t(game->gold()) + gold, INT32_MAX)));
    Game::Save(kAwardSaveTag, false);
    if (UIGetGold* popup = UIGetGold::Instance())
        popup->Show(QNLocalizeEx::Localize(std::string("获得成就奖励")), gold, nullptr);
}

}  // namespace Tamble
