#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/FieldVisitor.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "monsters/PlayDataStatistics.h"
#include "ui/SingleWindow.h"

namespace Tamble {

// The run result: the run's statistics, five partial scores and their total, the leaderboard report;
// closing leads home after a defeat or on to the chapter map after a cleared run.
class UIPlayData : public SingleWindow<UIPlayData> {
public:
    struct Scores {
        int32_t time = 0, specialRooms = 0, rooms = 0, chests = 0, kills = 0, total = 0;
    };
    static constexpr const char* kLeaderboard = "zentrik.tamble.score";
    static constexpr const char* kPictureBundle = "ui/play_data";

    engine::Ref<engine::Text> title, totalScoreVal, gameTime, gameTimeScore, cleanSpecialRoomCnt,
        cleanSpecialRoomCntScore, cleanRoomCnt, cleanRoomCntScore, openChestCnt, openChestCntScore,
        killEnemyCnt, killEnemyCntScore;
    engine::Ref<engine::Image> stateImage;
    // Not owned by the window in the design; shared here so a reset's fresh record cannot free it.
    std::shared_ptr<PlayDataStatistics> data;
    int32_t chapter = 0;
    bool showPass = false;
    int32_t enterGateId = 0;

    static Scores ComputeScores(const PlayDataStatistics& data, bool pass);

    using SingleWindowCore::Show;
    // Defeat.
    void Show(std::shared_ptr<PlayDataStatistics> tdata);
    // The last chapter was cleared.
    void ShowPass(int32_t gateId);
    void PreHandle();
    void OnShow() override;
    void OnHide() override;
    void LoadBGImg();
    void Clean();
    void OnClickClose();
    void Visit(engine::FieldVisitor& visitor) override;

private:
    engine::GameObjectRef refs_[13];
};

}  // namespace Tamble
