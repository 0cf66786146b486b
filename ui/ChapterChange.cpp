/*
 * Runs the chapter map shown between two chapters, from its opening to the press that starts the
 * next one. Show(gateId) fixes the target chapter; OnShow then puts the walker on the current
 * icon, fills the icons, asks for the figure models and starts one of two coroutines, which lead
 * to the continue button. The press hands m_NextChapterIndex to the game. The walk, the blinks and
 * the loads call back through references that are checked first, since they can outlast the
 * window. Clean, run on hide, stops the motion and destroys the figures, but keeps the preview
 * stages for the next show.
 */
#include "ui/ChapterChange.h"

#include <memory>
#include <utility>

#include "app/Game.h"
#include "dungeon/DungeonWindows.h"
#include "engine/assets/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"
#include "engine/tween/Shortcuts.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "framework/assets/ABMgr.h"
#include "tables/DungeonTableManagers.h"
#include "ui/ClientUtil.h"
#include "ui/UGUIEventListener.h"

namespace Tamble {

namespace {

constexpr float kStartDelay = 0.5f;
constexpr float kWalkSeconds = 2.f;
constexpr float kRevealWalkSeconds = 4.f;
constexpr float kRevealSeconds = 7.f;
// Counted from the end of the walk, not of the reveal: 4 + 2 = 6 seconds into the 7-second rise,
// so the continue button appears while the cover is still moving.
constexpr float kAfterRevealSeconds = 2.f;
constexpr float kBlinkSeconds = 1.f;
constexpr float kBlinkAlpha = 0.3f;
// As cover fill this runs from 1 - 0.15 = 0.85 down to 1 - 0.7 = 0.3: the reveal begins with a
// small jump from 0 and ends with the top 30 percent still drawn.
constexpr float kProgressFrom = 0.15f, kProgressTo = 0.7f;
const engine::Color kDimmed{0.353f, 0.353f, 0.353f, 1.f};

int32_t CurChapterIndex() {
    const auto& game = Game::current();
    return game ? game->curChapterIndex : 0;
}

// With no game the count is 0, the same as a run never passed. The reveal still does not start
// then, because Show sets m_IsLastChapter to false without a game.
int32_t PassGameCount() {
    const auto& game = Game::current();
    return game ? game->passGameCount : 0;
}

engine::Image* ChildImage(engine::Transform* slot, const std::string& name) {
    return slot ? FindChildComponent<engine::Image>(slot->gameObject(), name) : nullptr;
}

// The local position of `mover` that puts its pivot on `slot`'s pivot. UI objects are placed by their
// anchors; the transform's own position is only an offset on top, so the offset is worked out on screen.
glm::vec3 OverSlot(engine::Transform* mover, engine::Transform* slot) {
    // Both pivots go to the screen and back into the parent's space, where they can be subtracted
    // even if their anchors differ. With the mover's pivot at (-200, 0), the slot's at (40, 0) and
    // a local position of (10, 0), the result is (250, 0).
    auto* from = engine::RectTransform::Of(mover->gameObject());
    auto* to = engine::RectTransform::Of(slot->gameObject());
    engine::Transform* parent = mover->parent();
    auto* outerRect = parent ? engine::RectTransform::Of(parent->gameObject()) : nullptr;
    // Without a rect on all three objects, or when a projection fails, the mover's own position is
    // returned, so it stays where it is.
    if (!from || !to || !outerRect) return mover->localPosition();
    const engine::UIPlacement outer = outerRect->Place();
    glm::vec2 a, b;
    if (!engine::ScreenToPlacement(outer, engine::PlacementToScreen(from->Place(), {0.f, 0.f}), a) ||
        !engine::ScreenToPlacement(outer, engine::PlacementToScreen(to->Place(), {0.f, 0.f}), b))
        return mover->localPosition();
    return mover->localPosition() + glm::vec3(b - a, 0.f);
}

// The reveal's value on the cover's material, and the part of the cover it leaves: the top 1 - p.
void SetCoverProgress(engine::Image* cover, float p) {
    if (cover->material) cover->material->SetFloat(ChapterChange::kProgress, p);
    cover->fillAmount = 1.f - p;
}

// Clears the handle as well, so a second call, or one for a tween that never started, does
// nothing. Colours are not put back here; callers that need that set them afterwards.
void StopTween(engine::TweenPtr& tween) {
    if (tween) tween->Kill(true);
    tween.reset();
}

}  // namespace

void ChapterChange::Awake() {
    TAMBLE_PATCH(void, "Tamble.ChapterChange.Awake", this);
    SingleWindow<ChapterChange>::Awake();
    engine::GameObject* root = windowGO.get();
    if (root) {
        engine::GameObject* sceneRoot = FindChildDeep(root, "Scene");
        engine::GameObject* arrowRoot = FindChildDeep(root, "Arrow");
        // A child that is not found leaves a null entry. Everything that reads the two arrays
        // checks for that, so a window with fewer icons still opens.
        for (int i = 0; i < arrSize; ++i) {
            engine::GameObject* s = sceneRoot ? FindChildDeep(sceneRoot, "S_" + std::to_string(i)) : nullptr;
            scenes[i] = s ? s->transform() : nullptr;
            // Arrows lead into icons 2 to 9; there is none before the first two.
            engine::GameObject* a =
                (arrowRoot && i >= 2) ? FindChildDeep(arrowRoot, "Arr_" + std::to_string(i)) : nullptr;
            arrows[i] = a ? a->GetComponent<engine::Image>() : nullptr;
        }
        moving = FindChildDeep(root, "Moving");
        butContinue = FindChildDeep(root, "butContinue");
    }
    if (butContinue) {
        continueImg = butContinue->GetComponent<engine::Image>();
        continueTex = FindChildComponent<engine::Text>(butContinue.get(), "Text");
        // The listener holds a checked reference, not a bare this, so a click that arrives after
        // the window is gone is ignored.
        engine::Ref<ChapterChange> self(this);
        UGUIEventListener::Get(butContinue.get())
            ->onClick.Add(this, "OnClickContinue", [self](engine::GameObject* go) {
                if (self) self->OnClickContinue(go);
            });
    }
    if (moving) figureImage = FindChildComponent<engine::RawImage>(moving.get(), "Figure");
    if (scenes[kRevealSlot])
        deathFigureImage =
            FindChildComponent<engine::RawImage>(scenes[kRevealSlot]->gameObject(), "FigureFx");
    // The cover's reveal runs on a material of its own; the rising progress takes the cover away from
    // the bottom up, drawn as the image's fill from the top.
    if (engine::Image* cover = iconCover()) {
        // Without a material the progress has nowhere to live: SetCoverProgress would only change
        // the fill, and IE_MoveToNewChapter would start no reveal.
        if (!cover->material) cover->material = std::make_shared<engine::Material>("UI/Default");
        cover->type = engine::Image::Type::Filled;
        cover->fillMethod = engine::Image::FillMethod::Vertical;
        cover->fillOrigin = 1;
        SetCoverProgress(cover, 0.f);
    }
}

// Looked up by name on each call and not cached. Null when slot 7 or its cover is missing, which
// the callers check.
engine::Image* ChapterChange::iconCover() const {
    TAMBLE_PATCH(engine::Image*, "Tamble.ChapterChange.iconCover", this);
    return ChildImage(scenes[kRevealSlot].get(), "IconCover");
}

// An index outside 0 to 9 gives null, the same answer as for a missing icon, so a chapter index
// from the game can be passed in unchecked.
engine::Transform* ChapterChange::Slot(int idx) const {
    TAMBLE_PATCH(engine::Transform*, "Tamble.ChapterChange.Slot", this, idx);
    return idx >= 0 && idx < arrSize ? scenes[idx].get() : nullptr;
}

// Sets the target before the core Show, because OnShow reads these fields. On the last chapter
// gateId is not used and the target stays the current chapter; without a game it is 0.
void ChapterChange::Show(int32_t gateId) {
    TAMBLE_PATCH(void, "Tamble.ChapterChange.Show", this, gateId);
    const auto& game = Game::current();
    m_IsLastChapter = game && game->IsNowLastChapter();
    m_NextChapterIndex = !game             ? 0
                         : m_IsLastChapter ? game->curChapterIndex
                                           : game->GetNextChapterIndex(gateId);
    // OnShow shows icons 1 to 7 and their arrows, and hides 8 and 9.
    m_ShowCnt = 7;
    SingleWindowCore::Show();
}

// Called on each show. The stages are created once; linking them to the raw images and switching
// them on is repeated, because Clean switches them off.
void ChapterChange::EnsureStages() {
    TAMBLE_PATCH(void, "Tamble.ChapterChange.EnsureStages", this);
    auto make = [](const char* name, int layer, int slot) {
        engine::PreviewStage* stage = engine::PreviewStage::Create(name, layer, {240, 320}, slot);
        // The pose is given in canvas units, 12000 to a model unit.
        stage->anchorScale = 1.f / kFigureScale;
        stage->cameraOffset = {0.f, 1.1f, -5.f};
        stage->lookAt = {0.f, 1.1f, 0.f};
        stage->Refresh();
        return stage;
    };
    if (!figureStage_) figureStage_ = make("ChapterFigureStage", kFigureLayer, kFigureStageSlot);
    if (!deathFigureStage_)
        deathFigureStage_ = make("ChapterDeathFigureStage", kDeathFigureLayer, kDeathFigureStageSlot);
    figureStage_->ShowOn(figureImage.get());
    deathFigureStage_->ShowOn(deathFigureImage.get());
    figureStage_->gameObject()->SetActive(true);
    deathFigureStage_->gameObject()->SetActive(true);
}

// Returns null, with nothing left on the stage, when there is no stage or the template gives no
// object. The caller keeps the result in goMove or goMoveFx, and Clean destroys it from there.
engine::GameObject* ChapterChange::PlaceFigure(const engine::Template& tpl, engine::PreviewStage* stage,
                                               bool active) {
    TAMBLE_PATCH(engine::GameObject*, "Tamble.ChapterChange.PlaceFigure", this, tpl, stage, active);
    if (!stage) return nullptr;
    engine::GameObject* go = engine::Instantiate(tpl, nullptr);
    if (!go) return nullptr;
    stage->Hold(go);
    engine::Transform* t = go->transform();
    t->SetLocalPosition({0.f, -46.f, -10.f});
    t->SetLocalEulerAngles({0.f, 180.f, 0.f});
    // Only x takes the sign, so m_HeroScale = -1 mirrors the figure: (-12000, 12000, 12000). The
    // stage's 1 / 12000 brings the size back to 1.
    t->SetLocalScale({kFigureScale * static_cast<float>(m_HeroScale), kFigureScale, kFigureScale});
    // Drawn just above the window's canvas.
    engine::Canvas* canvas = windowGO ? windowGO->GetComponentInParent<engine::Canvas>() : nullptr;
    const int order = (canvas ? canvas->sortingOrder : 0) + 1;
    for (engine::Renderer* r : go->GetComponentsInChildren<engine::Renderer>(true)) r->sortingOrder = order;
    go->SetActive(active);
    return go;
}

// The stages must exist before the loads are started: a load can answer at once, and PlaceFigure
// makes nothing without a stage. Resetting continued_ lets the button work again after an earlier
// show.
void ChapterChange::OnShow() {
    TAMBLE_PATCH(void, "Tamble.ChapterChange.OnShow", this);
    SingleWindowCore::OnShow();
    continued_ = false;
    const int32_t cur = CurChapterIndex();
    // OverSlot starts from wherever the walker stands now, so this also brings back one left at
    // the target of an earlier show.
    if (moving)
        if (engine::Transform* from = Slot(cur))
            moving->transform()->SetLocalPosition(OverSlot(moving->transform(), from));
    if (butContinue) butContinue->SetActive(false);
    EnsureStages();

    // LoadSceneImage dims the icons past this index: with 3 as the next chapter, icons 1 to 3 are
    // white and 4 to 7 dimmed. The first last-chapter pass raises it to 7, which lights all the
    // shown icons.
    m_LightChapterIdx = m_NextChapterIndex;
    // Before the loads: a cached figure arrives at once and is placed with this scale.
    m_HeroScale = cur >= 3 ? -1 : 1;
    engine::Ref<ChapterChange> self(this);
    if (PassGameCount() == 0 && m_IsLastChapter) {
        m_LightChapterIdx = kRevealSlot;
        framework::ABMgr::LoadAssetAsync<engine::TemplateAsset>(
            kFigureBundle, kDeathFigure, [self](std::shared_ptr<engine::TemplateAsset> asset) {
                // A figure that arrives after the window closed is dropped.
                if (!self || !asset || !self->IsVisible() || self->goMoveFx) return;
                // Made inactive; IE_MoveToNewChapter switches it on as the walk begins.
                self->goMoveFx =
                    self->PlaceFigure(engine::Template(asset->json()), self->deathFigureStage(), false);
            });
    }
    framework::ABMgr::LoadAssetAsync<engine::TemplateAsset>(
        kFigureBundle, kFigure, [self](std::shared_ptr<engine::TemplateAsset> asset) {
            // The goMove check drops a second answer. Closing and reopening the window during a
            // load can leave two callbacks waiting, and only one may make a figure.
            if (!self || !asset || !self->IsVisible() || self->goMove) return;
            self->goMove = self->PlaceFigure(engine::Template(asset->json()), self->figureStage(), true);
        });

    // Starts at 1, as the loop in Clean does: slot 0 serves only as a place to walk from or to and
    // is neither loaded nor hidden.
    for (int idx = 1; idx < arrSize; ++idx) {
        const bool shown = idx <= m_ShowCnt;
        if (engine::Transform* slot = scenes[idx].get()) {
            if (shown) LoadSceneImage(slot, idx);
            slot->gameObject()->SetActive(shown);
        }
        if (arrows[idx]) arrows[idx]->gameObject()->SetActive(shown);
    }
    // A routine left from an earlier show would start a second walk beside the new one.
    StopAllCoroutines();
    StartCoroutine(m_IsLastChapter ? IE_WaitShowNewChapterFinish() : IE_WaitRun());
}

// Polled each frame because the figures arrive late and are hidden or destroyed in several places.
// Comparing first limits SetActive to real changes.
void ChapterChange::Update() {
    TAMBLE_PATCH(void, "Tamble.ChapterChange.Update", this);
    // The raw images show the figures exactly while the figures themselves are shown.
    if (figureImage) {
        const bool on = goMove && goMove->activeSelf();
        if (figureImage->gameObject()->activeSelf() != on) figureImage->gameObject()->SetActive(on);
    }
    if (deathFigureImage) {
        const bool on = goMoveFx && goMoveFx->activeSelf();
        if (deathFigureImage->gameObject()->activeSelf() != on) deathFigureImage->gameObject()->SetActive(on);
    }
}

// Reads m_LightChapterIdx, so that must be set first. For slot 7 it also puts the cover back to
// whole, since the last show may have left it partly taken away.
void ChapterChange::LoadSceneImage(engine::Transform* slot, int idx) {
    TAMBLE_PATCH(void, "Tamble.ChapterChange.LoadSceneImage", this, slot, idx);
    if (!slot) return;
    if (idx == kRevealSlot) {
        if (engine::Image* cover = ChildImage(slot, "IconCover")) {
            SetCoverProgress(cover, 0.f);
            const bool covered = PassGameCount() == 0;
            // Once the pass count is above 0 the cover stays hidden and the seventh icon is
            // visible from the start.
            cover->gameObject()->SetActive(covered);
            if (covered) ClientUtil::LoadSprite(cover, kCoverBundle, kCoverSprite, false);
        }
    }
    engine::Image* icon = ChildImage(slot, "Icon");
    if (!icon) return;
    icon->SetColor(m_LightChapterIdx < idx ? kDimmed : engine::Color::white());
    if (const Table::SCENE_ICON* row =
            SceneIconTableManager::Instance().TryGetValue(static_cast<uint32_t>(idx), false))
        ClientUtil::LoadSprite(icon, row->res().bundle(), row->res().asset(), false);
}

// Puts the packaged transparent sprite over the loaded ones, so the closed window stops referring
// to the bundle's sprites. The -1 skips the load id check.
void ChapterChange::UnloadSceneImage(engine::Transform* slot, int idx) {
    TAMBLE_PATCH(void, "Tamble.ChapterChange.UnloadSceneImage", this, slot, idx);
    if (!slot) return;
    if (idx == kRevealSlot)
        if (engine::Image* cover = ChildImage(slot, "IconCover"))
            ClientUtil::LoadSpriteInPack(cover, ClientUtil::kTransparentSprite, -1, nullptr, false);
    if (engine::Image* icon = ChildImage(slot, "Icon"))
        ClientUtil::LoadSpriteInPack(icon, ClientUtil::kTransparentSprite, -1, nullptr, false);
}

engine::Routine ChapterChange::IE_WaitRun() {
    TAMBLE_PATCH_CO("Tamble.ChapterChange.IE_WaitRun", this);
    co_await engine::WaitForSeconds{kStartDelay};
    engine::Transform* to = Slot(m_NextChapterIndex);
    if (!moving || !to) {
        // No icon for that chapter: nothing to walk to.
        ShowContinueBtn();
        co_return;
    }
    // The index is within the array here, because Slot has already returned an icon for it.
    // Indices 0 and 1 have no arrow.
    engine::Image* arrow = m_NextChapterIndex > 1 ? arrows[m_NextChapterIndex].get() : nullptr;
    if (arrow) {
        // Loops without end, so it has to be stopped by hand: when the walk completes, or in Clean
        // if the window closes first.
        arrowImgTweener = engine::DOFade(arrow, kBlinkAlpha, kBlinkSeconds);
        arrowImgTweener->SetLoops(-1, engine::LoopType::Yoyo);
    }
    engine::Ref<ChapterChange> self(this);
    engine::Ref<engine::Image> arrowRef(arrow);
    auto walk = engine::DOLocalMove(moving->transform(), OverSlot(moving->transform(), to), kWalkSeconds);
    walk->SetEase(engine::Ease::Linear);
    walk->OnComplete([self, arrowRef] {
        if (!self) return;
        StopTween(self->arrowImgTweener);
        // The blink may stop at any alpha down to 0.3, so the arrow is set back to full white
        // after the tween is gone.
        if (arrowRef) arrowRef->SetColor(engine::Color::white());
        self->ShowContinueBtn();
    });
}

engine::Routine ChapterChange::IE_WaitShowNewChapterFinish() {
    TAMBLE_PATCH_CO("Tamble.ChapterChange.IE_WaitShowNewChapterFinish", this);
    co_await engine::WaitForSeconds{kStartDelay};
    // After an earlier pass there is nothing to reveal, and the button comes straight after the
    // start delay.
    if (PassGameCount() != 0)
        ShowContinueBtn();
    else
        MoveToNewChapter();
}

void ChapterChange::MoveToNewChapter() {
    TAMBLE_PATCH(void, "Tamble.ChapterChange.MoveToNewChapter", this);
    StartCoroutine(IE_MoveToNewChapter());
}

// The walk and the reveal start together but run apart: 4 seconds for the walk, 7 for the cover.
// Only the walk's end moves the sequence on, through IE_MovedNewChapter.
engine::Routine ChapterChange::IE_MoveToNewChapter() {
    TAMBLE_PATCH_CO("Tamble.ChapterChange.IE_MoveToNewChapter", this);
    co_await engine::EndOfFrame{};
    engine::Ref<ChapterChange> self(this);
    if (moving)
        if (engine::Transform* to = Slot(kRevealSlot)) {
            auto walk = engine::DOLocalMove(moving->transform(), OverSlot(moving->transform(), to),
                                            kRevealWalkSeconds);
            walk->SetEase(engine::Ease::Linear);
            walk->OnComplete([self] {
                if (self) self->StartCoroutine(self->IE_MovedNewChapter());
            });
        }
    if (goMoveFx) goMoveFx->SetActive(true);
    if (engine::Image* cover = iconCover(); cover && cover->material) {
        SetCoverProgress(cover, kProgressFrom);
        engine::Ref<engine::Image> shown(cover);
        // The tween changes only the material's value; the update copies it into the image's fill,
        // which is what takes the cover away on screen.
        engine::DOFloat(cover->material, kProgressTo, kProgress, kRevealSeconds)->OnUpdate([shown] {
            if (shown) SetCoverProgress(shown.get(), shown->material->GetFloat(kProgress));
        });
    }
}

engine::Routine ChapterChange::IE_MovedNewChapter() {
    TAMBLE_PATCH_CO("Tamble.ChapterChange.IE_MovedNewChapter", this);
    if (goMove) goMove->SetActive(false);
    co_await engine::WaitForSeconds{kAfterRevealSeconds};
    ShowContinueBtn();
}

void ChapterChange::ShowContinueBtn() {
    TAMBLE_PATCH(void, "Tamble.ChapterChange.ShowContinueBtn", this);
    if (!butContinue) return;
    butContinue->SetActive(true);
    // Old blinks are stopped before new ones start, so a repeated call cannot leave two tweens
    // fading the same graphic.
    StopTween(cotinueImgTweener);
    StopTween(cotinueTexTweener);
    if (continueImg) {
        cotinueImgTweener = engine::DOFade(continueImg.get(), kBlinkAlpha, kBlinkSeconds);
        cotinueImgTweener->SetLoops(-1, engine::LoopType::Yoyo);
    }
    if (continueTex) {
        cotinueTexTweener = engine::DOFade(continueTex.get(), kBlinkAlpha, kBlinkSeconds);
        cotinueTexTweener->SetLoops(-1, engine::LoopType::Yoyo);
    }
}

void ChapterChange::OnClickContinue(engine::GameObject* /*button*/) {
    TAMBLE_PATCH(void, "Tamble.ChapterChange.OnClickContinue", this);
    if (continued_) return;
    continued_ = true;
    StopTween(cotinueImgTweener);
    if (continueImg) continueImg->SetColor(engine::Color::white());
    StopTween(cotinueTexTweener);
    if (continueTex) {
        // Only the alpha is restored, so the text keeps its own colour; the image above is set to
        // plain white.
        engine::Color c = continueTex->color();
        c.a = 1.f;
        continueTex->SetColor(c);
    }
    // On the last chapter this passes the current index, as Show stored it.
    if (const auto& game = Game::current()) game->ChangeToNewChapter(m_NextChapterIndex);
}

void ChapterChange::OnHide() {
    TAMBLE_PATCH(void, "Tamble.ChapterChange.OnHide", this);
    SingleWindowCore::OnHide();
    Clean();
}

void ChapterChange::Clean() {
    TAMBLE_PATCH(void, "Tamble.ChapterChange.Clean", this);
    // A walk or a blink still running would go on behind the closed window.
    StopAllCoroutines();
    // The walk's handle is not kept anywhere, so it is stopped through its target. The reveal
    // below is stopped the same way, through the cover's material.
    if (moving) engine::DOTween::Kill(moving->transform());
    StopTween(arrowImgTweener);
    StopTween(cotinueImgTweener);
    StopTween(cotinueTexTweener);
    if (engine::Image* cover = iconCover(); cover && cover->material)
        engine::DOTween::Kill(cover->material.get());
    if (goMove) engine::Destroy(goMove.get());
    if (goMoveFx) engine::Destroy(goMoveFx.get());
    // The load callbacks make a figure only while these are null, so they must be cleared for the
    // next show to get its figures.
    goMove = nullptr;
    goMoveFx = nullptr;
    for (int idx = 1; idx < arrSize; ++idx) UnloadSceneImage(scenes[idx].get(), idx);
    if (figureStage_) figureStage_->gameObject()->SetActive(false);
    if (deathFigureStage_) deathFigureStage_->gameObject()->SetActive(false);
}

}  // namespace Tamble
