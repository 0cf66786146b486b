/*
 * Declares the story window and the state its two playback paths share. A show begins with
 * ShowStory, which sets the row and callback that the later steps read; calling Show directly
 * would reuse whatever was set before.
 */
#pragma once

#include <functional>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/script/PatchSlot.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "table.pb.h"
#include "ui/SingleWindow.h"

namespace Tamble {

// Plays one STORY row: a full-screen movie object, or a boss introduction between letterbox bars.
class UIStory : public SingleWindow<UIStory> {
public:
    static constexpr float kMovieSeconds = 25.9f;

    engine::Ref<engine::Image> maskUp, maskDown, bossName, bossBody;
    std::function<void()> m_Callback;
    // Null when the last key had no row; OnShow and OnHide both read it to choose between movie
    // and boss handling.
    const Table::STORY* m_Tbl = nullptr;
    bool m_Loaded = false;
    engine::Ref<engine::GameObject> goGameMV;
    // Holds the switched-off main camera during a movie, and is empty if there was none to switch
    // off.
    engine::Ref<engine::GameObject> mainCameraNode;
    engine::SequencePtr bossAnimSeq;

    const Table::STORY* Tbl() const {
        TAMBLE_PATCH(const Table::STORY*, "Tamble.UIStory.Tbl", this);
        return m_Tbl;
    }
    void Awake() override;
    void ShowStory(const std::string& key, std::function<void()> callback);
    void OnShow() override;
    void OnHide() override;
    void Init();
    void ShowGameMV();
    void ShowBossAnim();
    void BossAnimWork();
    void FinishGameMV();
    void FinishBossAnim();
    void Finish();
    engine::Routine IE_WaitForEnd_GameMV();

private:
    engine::RoutineHandle waitMV_;
    int loadToken_ = 0;  // answers of an older show are dropped
};

}  // namespace Tamble
