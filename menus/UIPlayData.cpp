/*
 * Drives the result screen shown when a chapter is cleared or a run is lost. Show takes the record
 * for a defeat and ShowPass takes it from the current game. Both set showPass first, then
 * PreHandle adds the current room's time to the record, and only then does the base Show run.
 * OnShow turns the record into texts, scores and a leaderboard report. Closing leads home after a
 * defeat or to the chapter change after a pass, so showPass has to stay valid until OnClickClose
 * has finished.
 */
#include "menus/UIPlayData.h"

#include <algorithm>

#include "app/Game.h"
#include "app/services/SDKMgr.h"
#include "app/state/DungeonState.h"
#include "dungeon/DungeonWindows.h"
#include "dungeon/Room.h"
#include "dungeon/SceneManager.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/script/PatchSlot.h"
#include "engine/tween/Shortcuts.h"
#include "hero/HudLink.h"
#include "monsters/TimeManager.h"
#include "ui/ClientUtil.h"
#include "ui/SceneArrow.h"
#include "ui/StaticTextLocalize.h"

namespace Tamble {

namespace {

constexpr float kScoreTweenSeconds = 1.5f;

// The string goes in before the size adjustment, so the adjustment works on the new content. A
// missing text control is skipped.
void SetAdjusted(engine::Text* text, const std::string& value) {
    if (!text) return;
    text->SetText(value);
    TextLocalizeAdapter adapter(text);
    QNLocalizeEx::AdjustSize(&adapter, true);
}

// Starts at "0" and scrambles digits until the final value stands after kScoreTweenSeconds. The
// text shows the true score only once the tween ends.
void TweenScore(engine::Text* text, int32_t value) {
    if (!text) return;
    text->SetText("0");
    auto t =
        engine::DOText(text, std::to_string(value), kScoreTweenSeconds, true, engine::ScrambleMode::Numerals);
    t->SetUpdate(true);  // runs while the defeat has the game clock paused
}

}  // namespace

// Each part is capped before it is added, so no single count can dominate. With a non-negative
// play time a pass reaches at most 960 + 2000 + 1000 + 1000 + 1000 = 5960.
UIPlayData::Scores UIPlayData::ComputeScores(const PlayDataStatistics& d, bool pass) {
    TAMBLE_PATCH(UIPlayData::Scores, "Tamble.UIPlayData.ComputeScores", d, pass);
    Scores s;
    // Whole minutes only: 3700 seconds give 61, leaving 59 of the 120, worth 472 on a pass and 118
    // on a defeat. From 120 minutes on the time score is 0.
    const int64_t minutes = d.gameTime / 60;
    s.time = static_cast<int32_t>(std::max<int64_t>(0, 120 - minutes) * (pass ? 8 : 2));
    s.specialRooms = std::min(100, d.cleanSpecialRoomCnt) * 20;
    s.rooms = std::min(200, d.cleanRoomCnt) * 5;
    s.chests = std::min(100, d.openChestCnt) * 10;
    // Compared in single precision, as the scores players saw were.
    s.kills = static_cast<int32_t>(std::min(1000.f, static_cast<float>(d.killEnemyCnt)));
    s.total = s.time + s.specialRooms + s.rooms + s.chests + s.kills;
    return s;
}

// showPass and data must be set before the base Show, since OnShow picks the title, the scoring
// factor and the pause from them. The other windows are hidden before this one is shown.
void UIPlayData::Show(std::shared_ptr<PlayDataStatistics> tdata) {
    TAMBLE_PATCH(void, "Tamble.UIPlayData.Show", this, tdata);
    showPass = false;
    data = std::move(tdata);
    PreHandle();
    SingleWindowManager::HideAll();
    if (IDungeonHud* hud = HudLink::hud()) hud->SetCanControl(false);
    if (SceneArrow* arrows = SceneArrow::Existing()) arrows->Hide();
    SingleWindowCore::Show();
}

// Shares the game's own record instead of copying it, so the time PreHandle adds also lands there.
// Without a current game data is null and OnShow falls back to an empty record. The gate id is
// kept for OnClickClose.
void UIPlayData::ShowPass(int32_t gateId) {
    TAMBLE_PATCH(void, "Tamble.UIPlayData.ShowPass", this, gateId);
    showPass = true;
    const auto& game = Game::current();
    data = game ? game->playDataStatistics : nullptr;
    enterGateId = gateId;
    PreHandle();
    SingleWindowCore::Show();
}

// The chapter is stored before the early return, so the title is right even when no time can be
// added. An enterTime of 0 counts as no stay to add.
void UIPlayData::PreHandle() {
    TAMBLE_PATCH(void, "Tamble.UIPlayData.PreHandle", this);
    const auto& game = Game::current();
    chapter = game ? game->curChapterIndex : 0;
    Room* room = game ? game->curRoom() : nullptr;
    if (!data || !room || room->enterTime == 0.f) return;
    const float now = engine::Time::time();
    // The cast drops the fraction: a stay of 90.7 seconds adds 90.
    data->gameTime += static_cast<int64_t>(now - room->enterTime);
    // Counted up to now: the room's exit must not add this stay again into the next run's record.
    room->enterTime = now;
}

void UIPlayData::OnShow() {
    TAMBLE_PATCH(void, "Tamble.UIPlayData.OnShow", this);
    SingleWindowCore::OnShow();
    if (!showPass)
        if (TimeManager* tm = TimeManager::Instance()) tm->Pause();
    const auto& game = Game::current();
    // Chapter 0 has no number to show and gets the fixed tutorial title.
    if (chapter != 0) {
        SetAdjusted(title.get(), QNLocalizeEx::LocalizeFormat(
                                     "第{0}章 {1}", chapter,
                                     QNLocalizeEx::Localize(std::string(showPass ? "胜利" : "失败"))));
        const int32_t passes = game ? game->passGameCount : 0;
        // Wraps the title just set, so it must come after it: with one earlier clear, chapter 3
        // passed reads "第2周目 第3章 胜利".
        if (passes >= 1 && title)
            SetAdjusted(title.get(),
                        QNLocalizeEx::LocalizeFormat("第{0}周目 {1}", passes + 1, title->text()));
    } else {
        SetAdjusted(title.get(), QNLocalizeEx::Localize(std::string("新手关 失败")));
    }
    // Works on a copy, with an empty record standing in for null, so the lines below need no null
    // checks.
    const PlayDataStatistics shown = data ? *data : PlayDataStatistics{};
    const Scores s = ComputeScores(shown, showPass);
    const int64_t seconds = shown.gameTime;
    // Hours, minutes and seconds, two digits each: 3725 seconds become 01:02:05.
    SetAdjusted(gameTime.get(),
                engine::Format("{0:D2}:{1:D2}:{2:D2}",
                               {engine::FormatArg(seconds / 3600), engine::FormatArg((seconds / 60) % 60),
                                engine::FormatArg(seconds % 60)}));
    SetAdjusted(cleanSpecialRoomCnt.get(), QNLocalizeEx::LocalizeFormat("{0}个", shown.cleanSpecialRoomCnt));
    SetAdjusted(cleanRoomCnt.get(), QNLocalizeEx::LocalizeFormat("{0}个", shown.cleanRoomCnt));
    SetAdjusted(openChestCnt.get(), QNLocalizeEx::LocalizeFormat("{0}个", shown.openChestCnt));
    SetAdjusted(killEnemyCnt.get(), QNLocalizeEx::LocalizeFormat("{0}个", shown.killEnemyCnt));
    TweenScore(gameTimeScore.get(), s.time);
    TweenScore(cleanSpecialRoomCntScore.get(), s.specialRooms);
    TweenScore(cleanRoomCntScore.get(), s.rooms);
    TweenScore(openChestCntScore.get(), s.chests);
    TweenScore(killEnemyCntScore.get(), s.kills);
    TweenScore(totalScoreVal.get(), s.total);
    // Sends the computed total at once, independent of the running tweens. It happens on each
    // OnShow, and is skipped when no SDKMgr exists.
    if (SDKMgr* sdk = SDKMgr::Existing())
        sdk->GameCenter_ReportScore(static_cast<int64_t>(s.total), kLeaderboard);
    LoadBGImg();
}

void UIPlayData::LoadBGImg() {
    TAMBLE_PATCH(void, "Tamble.UIPlayData.LoadBGImg", this);
    if (!stateImage) return;
    ClientUtil::LoadSprite(stateImage.get(), kPictureBundle, showPass ? "gameclear" : "gameover", true);
}

void UIPlayData::OnHide() {
    TAMBLE_PATCH(void, "Tamble.UIPlayData.OnHide", this);
    SingleWindowCore::OnHide();
    if (TimeManager* tm = TimeManager::Instance()) tm->Resume();
    Clean();
}

// Puts a different sprite in place of the result picture; the next OnShow loads the picture again
// through LoadBGImg.
void UIPlayData::Clean() {
    TAMBLE_PATCH(void, "Tamble.UIPlayData.Clean", this);
    if (stateImage) ClientUtil::LoadSpriteInPack(stateImage.get(), "UI/Map/Trans_1x1", -1, nullptr, false);
}

// Hiding comes first, so OnHide has resumed the clock before the next screen opens. It leaves
// showPass and enterGateId untouched, which the branch below relies on.
void UIPlayData::OnClickClose() {
    TAMBLE_PATCH(void, "Tamble.UIPlayData.OnClickClose", this);
    Hide();
    if (!showPass) {
        SceneManager::Home();
    } else {
        DungeonWindows::Get().ShowChapterChange(enterGateId);
    }
}

// The controls pass through the visitor as game objects held in refs_, not as components. kNames,
// texts and refs_ share one index, with 12 for the image, so a new control must take the same
// position in all of them.
void UIPlayData::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.UIPlayData.Visit", this, v);
    static const char* kNames[13] = {"title",
                                     "totalScoreVal",
                                     "gameTime",
                                     "gameTimeScore",
                                     "cleanSpecialRoomCnt",
                                     "cleanSpecialRoomCntScore",
                                     "cleanRoomCnt",
                                     "cleanRoomCntScore",
                                     "openChestCnt",
                                     "openChestCntScore",
                                     "killEnemyCnt",
                                     "killEnemyCntScore",
                                     "stateImage"};
    engine::Ref<engine::Text>* texts[12] = {&title,
                                            &totalScoreVal,
                                            &gameTime,
                                            &gameTimeScore,
                                            &cleanSpecialRoomCnt,
                                            &cleanSpecialRoomCntScore,
                                            &cleanRoomCnt,
                                            &cleanRoomCntScore,
                                            &openChestCnt,
                                            &openChestCntScore,
                                            &killEnemyCnt,
                                            &killEnemyCntScore};
    // When writing, refs_ is refreshed from the live controls first; otherwise the visitor would
    // see old objects.
    if (!v.reading()) {
        for (int i = 0; i < 12; ++i) refs_[i].object = *texts[i] ? (*texts[i])->gameObject() : nullptr;
        refs_[12].object = stateImage ? stateImage->gameObject() : nullptr;
    }
    for (int i = 0; i < 13; ++i) v.Visit(kNames[i], refs_[i]);
    v.Visit("chapter", chapter);
    v.Visit("showPass", showPass);
    v.Visit("enterGateId", enterGateId);
    if (!v.reading()) return;
    // Only after the visit do refs_ hold the objects read, so components are looked up here. An
    // empty entry leaves its control field as it was.
    for (int i = 0; i < 12; ++i)
        if (refs_[i].object) *texts[i] = refs_[i].object->GetComponent<engine::Text>();
    if (refs_[12].object) stateImage = refs_[12].object->GetComponent<engine::Image>();
}

}  // namespace Tamble
