/*
 * Builds the home scene between runs and takes it down again. LoadResOne fetches the assets,
 * LoadResTwo puts the hero and the gate's component into the level, and OnAllLoadEnd adds the pet,
 * opens the home screen, passes the finished run's records to the achievements and saves.
 * OnAllLoadEnd turns the HUD's control on and OnExit turns it off, so the two belong together. The
 * HUD, the stick, the hero avatar and the current game may each be absent, and the steps that need
 * them are then skipped.
 */
#include "app/state/HomeState.h"

#include <utility>
#include <vector>

#include "app/AudioManager.h"
#include "app/Game.h"
#include "app/GameApp.h"
#include "app/services/SDKMgr.h"
#include "app/state/GameStateManager.h"
#include "app/state/HomeWindows.h"
#include "app/state/ShellWindows.h"
#include "dungeon/Gate.h"
#include "dungeon/SceneEntityManager.h"
#include "dungeon/SceneManager.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/core/CoroutineManager.h"
#include "framework/scene/Level.h"
#include "hero/HeroServices.h"
#include "hero/HudLink.h"
#include "monsters/AvatarResource.h"
#include "table.pb.h"

namespace Tamble {

engine::Routine HomeState::LoadResOne(ProgressFn pro) {
    TAMBLE_PATCH_CO("Tamble.HomeState.LoadResOne", this, pro);
    std::vector<engine::Routine> batch;
    batch.push_back(AvatarResource::LoadFX_IE(kFootFX));
    batch.push_back(SceneManager::LoadAssetBundles());
    // The batch runner is handed pro, so this method makes no progress call of its own.
    engine::Routine all =
        framework::CoroutineManager::DoIEnumerators_IE(std::move(batch), true, nullptr, pro);
    co_await std::move(all);
}

engine::Routine HomeState::LoadResTwo(ProgressFn pro) {
    TAMBLE_PATCH_CO("Tamble.HomeState.LoadResTwo", this, pro);
    co_await engine::NextFrame{};
    SceneEntityManager::Instance()->CreateHero(Game::curHeroData());
    if (framework::Level* level = framework::Level::Instance.get()) {
        // The component is added only where the gate has none, so a gate that already carries one
        // does not get a second.
        if (engine::GameObject* gate = level->gateTop.get())
            if (!gate->GetComponent<GateToDungeon>()) gate->AddComponent<GateToDungeon>();
    } else {
        // A missing level is logged and the load goes on: the hero has been created by now, and
        // progress still reaches 1 below.
        engine::Log::Error("HomeState: the home level has no Level; the way to the hero window is missing");
    }
    // An empty callback would throw when called, hence the test.
    if (pro) pro(1.f);
}

void HomeState::OnAllLoadEnd() {
    TAMBLE_PATCH(void, "Tamble.HomeState.OnAllLoadEnd", this);
    if (!GameApp::Instance()->m_HidePet) SceneEntityManager::Instance()->CreatePet();
    if (IMoveStick* stick = HudLink::stick()) stick->Show();
    if (IDungeonHud* hud = HudLink::hud()) hud->SetCanControl(true);
    HomeWindows::Get().ShowHome();
    // Sets the hero on the home spot whatever position it was created at.
    if (framework::AvatarBase* hero = framework::AvatarBase::mainAvatar.get())
        hero->transform()->SetPosition(kHeroPos);
    if (const Table::SCENE* row = SceneManager::sTbl_cur)
        AudioManager::Instance()->PlayAudio(row->audio().bundle(), row->audio().asset(), true);
    // Without a current game achievements stays null: the records and the unlock notice are
    // skipped, while Game::Save is still called.
    const auto& game = Game::current();
    AchievementData* achievements = game ? game->achievementData.get() : nullptr;
    if (achievements) {
        // The finished run's single-run records, kept as best values.
        const std::pair<int32_t, int32_t> best[] = {
            {Table::SINGLE_GAME_ATTACK, achievements->CurGameAttack},
            {Table::SINGLE_GAME_DROP_GOALD_HEART, achievements->CurGameDropGoaldHeart},
            {Table::SINGLE_GAME_GET_PASSIVE_NUMBER, achievements->CurGameGetPassiveNumber},
            {Table::SINGLE_GAME_TOUCH_HURT_NUMBER, achievements->CurGameGetHurtByTouch},
            {Table::SINGLE_GAME_USE_ACTIVE_NUMBER, achievements->CurGameUseActiveItemNumber},
        };
        // Runs ahead of the unlock check and the save, so whatever it changes is in place for
        // both.
        for (const auto& [kind, value] : best) HeroWindows::Get().AchievementChange(kind, value, true);
    }
    if (achievements && achievements->NeedShowUnlockInfomation()) HomeWindows::Get().ShowUnlockInformation();
    Game::Save(kSaveTag, true);
    // The match is exact: with kStoreReviewTry at 3, a tryCount of 2 or 4 does nothing. The first
    // visit at 3 sets the flag, and a second visit at 3 is stopped by it.
    if (game && game->tryCount == kStoreReviewTry && !game->everGoComment) {
        // Reaches the save file with the next save.
        game->everGoComment = true;
        if (SDKMgr* sdk = SDKMgr::Existing()) sdk->QNSDK_GoComment();
    }
}

void HomeState::OnExit() {
    TAMBLE_PATCH(void, "Tamble.HomeState.OnExit", this);
    HomeWindows::Get().LeaveCodex();
    SceneEntityManager::Instance()->Clear(true);
    ShellWindows::Get().HideAllWindows();
    if (IDungeonHud* hud = HudLink::hud()) {
        hud->ShowPanelGroups();
        hud->SetCanControl(false);
    }
}

}  // namespace Tamble
