#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Template.h"
#include "engine/script/PatchSlot.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PreviewStage.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "ui/SingleWindow.h"

namespace Tamble {

// The chapter map between two chapters: the icons in a row with arrows between them, the hero's figure
// walking from the chapter just cleared to the next, then a blinking continue button. After the run's
// last chapter cleared for the first time the figure walks to the covered seventh icon instead, where the
// death figure waits while the cover's progress rises.
class ChapterChange : public SingleWindow<ChapterChange> {
public:
    static constexpr int arrSize = 10;
    static constexpr const char* kFigureBundle = "scene_item";
    static constexpr const char* kFigure = "kiko";
    static constexpr const char* kDeathFigure = "kiko_death";
    static constexpr const char* kCoverBundle = "ui/chapter_change";
    static constexpr const char* kCoverSprite = "s_baozhang";
    static constexpr const char* kProgress = "_Progress";
    static constexpr int kRevealSlot = 7;
    // The figures are 3D models: each stands on a preview stage whose picture a raw image shows, the
    // hero's under `moving`, the death figure's under slot 7. Layers and slots no other window uses.
    static constexpr int kFigureLayer = 29, kDeathFigureLayer = 28;
    static constexpr int kFigureStageSlot = 2, kDeathFigureStageSlot = 3;
    // The figures' pose in canvas units; the stages scale it back to the models' size.
    static constexpr float kFigureScale = 12000.f;

    engine::Ref<engine::GameObject> moving;
    engine::Ref<engine::GameObject> butContinue;
    engine::Ref<engine::Image> continueImg;
    engine::Ref<engine::Text> continueTex;
    engine::Ref<engine::GameObject> goMove;
    engine::Ref<engine::GameObject> goMoveFx;
    std::array<engine::Ref<engine::Transform>, arrSize> scenes;
    std::array<engine::Ref<engine::Image>, arrSize> arrows;
    int32_t m_NextChapterIndex = 0;
    int32_t m_ShowCnt = 7;
    bool m_IsLastChapter = false;
    int32_t m_LightChapterIdx = 0;
    int32_t m_HeroScale = 1;
    engine::TweenPtr arrowImgTweener, cotinueImgTweener, cotinueTexTweener;

    void Awake() override;
    void Update() override;

    using SingleWindowCore::Show;
    void Show(int32_t gateId);
    void LoadSceneImage(engine::Transform* slot, int idx);
    void UnloadSceneImage(engine::Transform* slot, int idx);
    void MoveToNewChapter();
    void ShowContinueBtn();
    void OnClickContinue(engine::GameObject* button);

    // The raw images that show the figures, and their stages (made on the first show).
    engine::Ref<engine::RawImage> figureImage, deathFigureImage;
    engine::PreviewStage* figureStage() const {
        TAMBLE_PATCH(engine::PreviewStage*, "Tamble.ChapterChange.figureStage", this);
        return figureStage_.get();
    }
    engine::PreviewStage* deathFigureStage() const {
        TAMBLE_PATCH(engine::PreviewStage*, "Tamble.ChapterChange.deathFigureStage", this);
        return deathFigureStage_.get();
    }
    // The cover of slot 7, whose material carries the reveal's progress.
    engine::Image* iconCover() const;

protected:
    void OnShow() override;
    void OnHide() override;

private:
    engine::Routine IE_WaitRun();
    engine::Routine IE_WaitShowNewChapterFinish();
    engine::Routine IE_MoveToNewChapter();
    engine::Routine IE_MovedNewChapter();
    void Clean();
    void EnsureStages();
    // Copies a figure template onto a stage with the figures' pose.
    engine::GameObject* PlaceFigure(const engine::Template& tpl, engine::PreviewStage* stage, bool active);
    engine::Transform* Slot(int idx) const;

    engine::Ref<engine::PreviewStage> figureStage_, deathFigureStage_;
    // One press leads on: a second one while the next chapter loads would build it twice.
    bool continued_ = false;
};

}  // namespace Tamble
