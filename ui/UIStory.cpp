/*
 * Plays one story row and calls back when it is over. ShowStory looks the row up, and OnShow sends
 * it down one of two paths: a cloned movie object that replaces the main camera for a fixed time,
 * or a tweened boss introduction that borrows two sprites from a template. Both load
 * asynchronously, guarded by a shared token, and meet again in Finish, which hides the window and
 * runs the callback. m_Loaded gates both finishing methods, so they do nothing until the load has
 * answered.
 */
#include "ui/UIStory.h"

#include "engine/assets/Asset.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/script/PatchSlot.h"
#include "engine/tween/DOTween.h"
#include "engine/tween/Shortcuts.h"
#include "engine/ui/RectTransform.h"
#include "framework/assets/ABMgr.h"
#include "framework/core/Util.h"
#include "tables/OtherTableManagers.h"
#include "ui/ClientUtil.h"

namespace Tamble {

using framework::ABMgr;

namespace {
// Resting places outside the introduction's layout: bars above and below, name to the left, body
// to the right. Init returns the images here on every show, because the animation leaves them at
// its exit positions.
constexpr glm::vec3 kUpStart{0, 580, 0}, kDownStart{0, -580, 0};
constexpr glm::vec3 kNameStart{-790, -297, 0}, kBodyStart{790, 0, 0};
}  // namespace

void UIStory::Awake() {
    TAMBLE_PATCH(void, "Tamble.UIStory.Awake", this);
    SingleWindow<UIStory>::Awake();
    // Only references that are still empty are looked up by child name, so ones assigned earlier
    // are kept.
    if (!maskUp) maskUp = FindChildComponent<engine::Image>(gameObject(), "MaskUp");
    if (!maskDown) maskDown = FindChildComponent<engine::Image>(gameObject(), "MaskDown");
    if (!bossName) bossName = FindChildComponent<engine::Image>(gameObject(), "BossName");
    if (!bossBody) bossBody = FindChildComponent<engine::Image>(gameObject(), "BossBody");
}

void UIStory::ShowStory(const std::string& key, std::function<void()> callback) {
    TAMBLE_PATCH(void, "Tamble.UIStory.ShowStory", this, key, callback);
    m_Callback = std::move(callback);
    m_Tbl = StoryTableManager::Instance().TryGetValue(key);
    // An unknown key goes straight to Finish, so the caller's callback still runs and a flow
    // waiting on the story does not stall.
    if (!m_Tbl) engine::Log::Info("STORY: no row for '" + key + "'");
    if (m_Tbl)
        Show();
    else
        Finish();
}

void UIStory::OnShow() {
    TAMBLE_PATCH(void, "Tamble.UIStory.OnShow", this);
    Init();
    if (m_Tbl && m_Tbl->newtype())
        ShowGameMV();
    else
        ShowBossAnim();
}

void UIStory::Init() {
    TAMBLE_PATCH(void, "Tamble.UIStory.Init", this);
    auto place = [](engine::Image* img, const glm::vec3& pos) {
        if (img) img->transform()->SetLocalPosition(pos);
    };
    place(maskUp.get(), kUpStart);
    place(maskDown.get(), kDownStart);
    place(bossName.get(), kNameStart);
    place(bossBody.get(), kBodyStart);
    // The bars start fully transparent; BossAnimWork fades them in to alpha 1 and out again at the
    // end.
    for (engine::Image* bar : {maskUp.get(), maskDown.get()})
        if (bar) bar->SetColor({0, 0, 0, 0});
}

void UIStory::ShowGameMV() {
    TAMBLE_PATCH(void, "Tamble.UIStory.ShowGameMV", this);
    m_Loaded = false;
    // Each load takes a new number. If a second show starts before the first load answers, the
    // first callback holds 1 while loadToken_ is 2, and its result is dropped.
    const int token = ++loadToken_;
    engine::Ref<UIStory> self = this;
    ABMgr::LoadAssetAsync<engine::TemplateAsset>(
        m_Tbl->res().bundle(), m_Tbl->res().asset(),
        [self, token](std::shared_ptr<engine::TemplateAsset> asset) {
            if (!self || token != self->loadToken_) return;
            self->m_Loaded = true;
            // m_Loaded is already true here, so FinishGameMV passes its gate and a failed load
            // still ends the story.
            if (!asset) {
                self->FinishGameMV();
                return;
            }
            if (engine::Camera* cam = engine::Camera::main()) {
                // The camera object is remembered before it is switched off, because FinishGameMV
                // needs this reference to switch it back on.
                self->mainCameraNode = cam->gameObject();
                cam->gameObject()->SetActive(false);
            }
            engine::Template tpl(asset->json());
            framework::Util::CloneGoData data;
            data.templ = &tpl;
            data.active = true;
            self->goGameMV = framework::Util::CloneGo(data);
            ClientUtil::RefreshShaderForEditor(self->goGameMV.get());
            // A wait left from an earlier movie must not end this one early.
            if (self->waitMV_) self->StopCoroutine(self->waitMV_);
            self->waitMV_ = self->StartCoroutine(self->IE_WaitForEnd_GameMV());
        },
        true);
}

engine::Routine UIStory::IE_WaitForEnd_GameMV() {
    TAMBLE_PATCH_CO("Tamble.UIStory.IE_WaitForEnd_GameMV", this);
    co_await engine::WaitForSeconds{kMovieSeconds};
    FinishGameMV();
}

void UIStory::FinishGameMV() {
    TAMBLE_PATCH(void, "Tamble.UIStory.FinishGameMV", this);
    if (!m_Loaded) return;
    // Ending the movie before its time also cancels the pending wait, which would otherwise call
    // this method again.
    if (waitMV_) {
        StopCoroutine(waitMV_);
        waitMV_ = {};
    }
    if (mainCameraNode) mainCameraNode->SetActive(true);
    if (goGameMV) engine::Destroy(goGameMV.get());
    goGameMV.reset();
    mainCameraNode.reset();
    Finish();
}

void UIStory::ShowBossAnim() {
    TAMBLE_PATCH(void, "Tamble.UIStory.ShowBossAnim", this);
    m_Loaded = false;
    if (!m_Tbl) {
        // There is nothing to load without a row, so the flag is set by hand; FinishBossAnim would
        // return at once without it.
        m_Loaded = true;
        FinishBossAnim();
        return;
    }
    const int token = ++loadToken_;
    engine::Ref<UIStory> self = this;
    ABMgr::LoadAssetAsync<engine::TemplateAsset>(
        m_Tbl->res().bundle(), m_Tbl->res().asset(),
        [self, token](std::shared_ptr<engine::TemplateAsset> asset) {
            if (!self || token != self->loadToken_) return;
            self->m_Loaded = true;
            std::vector<engine::SpriteRenderer*> renderers;
            engine::GameObject* probe = nullptr;
            if (asset) {
                engine::Template tpl(asset->json());
                framework::Util::CloneGoData data;
                data.templ = &tpl;
                // The clone is only a source of sprites and stays inactive, which is why the
                // renderer search below passes true to include inactive objects.
                data.active = false;
                probe = framework::Util::CloneGo(data);
                if (probe) renderers = probe->GetComponentsInChildren<engine::SpriteRenderer>(true);
            }
            // Order matters: the first sprite renderer found supplies the name and the second the
            // body. With fewer than two, or without the images to fill, the animation is skipped
            // and the story finishes at once.
            if (renderers.size() >= 2 && self->bossName && self->bossBody) {
                self->bossName->SetSprite(renderers[0]->sprite);
                self->bossName->SetNativeSize();
                self->bossBody->SetSprite(renderers[1]->sprite);
                self->bossBody->SetNativeSize();
                engine::Destroy(probe);
                self->BossAnimWork();
            } else {
                if (probe) engine::Destroy(probe);
                self->FinishBossAnim();
            }
        },
        true);
}

// Builds three steps that play one after another: entry 0.2 s, slow drift 1.5 s, exit 0.3 s, 2 s
// in total. The targets depend on the sprite widths, so the sprites have to be set before this
// runs.
void UIStory::BossAnimWork() {
    TAMBLE_PATCH(void, "Tamble.UIStory.BossAnimWork", this);
    using namespace engine;
    auto width = [](Image* img) { return img && img->sprite ? img->sprite->rect.z : 0.f; };
    const float nameW = width(bossName.get()), bodyW = width(bossBody.get());
    Transform* up = maskUp ? maskUp->transform() : nullptr;
    Transform* down = maskDown ? maskDown->transform() : nullptr;
    Transform* name = bossName ? bossName->transform() : nullptr;
    Transform* body = bossBody ? bossBody->transform() : nullptr;
    bossAnimSeq = DOTween::Sequence();
    // Append opens the next step and Join runs beside the tween appended last. A null tween stands
    // for an absent image and is left out.
    auto add = [this](bool append, TweenPtr t, Ease ease) {
        if (!t) return;
        t->SetEase(ease);
        if (append)
            bossAnimSeq->Append(t);
        else
            bossAnimSeq->Join(t);
    };
    auto moveX = [](Transform* t, float to, float d) -> TweenPtr {
        return t ? TweenPtr(DOLocalMoveX(t, to, d)) : nullptr;
    };
    auto moveY = [](Transform* t, float to, float d) -> TweenPtr {
        return t ? TweenPtr(DOLocalMoveY(t, to, d)) : nullptr;
    };
    auto fade = [](Image* img, float to, float d) -> TweenPtr {
        return img ? TweenPtr(DOFade(img, to, d)) : nullptr;
    };
    add(true, moveX(name, nameW - 625, 0.2f), Ease::OutCubic);
    add(false, fade(maskUp.get(), 1, 0.2f), Ease::Linear);
    add(false, fade(maskDown.get(), 1, 0.2f), Ease::Linear);
    add(false, moveY(up, 180, 0.2f), Ease::OutCubic);
    add(false, moveY(down, -180, 0.2f), Ease::OutCubic);
    // A body 500 wide enters to x = 140, drifts to 115 and leaves to -1290; a name 300 wide enters
    // to -325 and leaves to 1090.
    add(false, moveX(body, 640 - bodyW, 0.2f), Ease::OutCubic);
    add(true, moveX(body, 640 - (bodyW + 25), 1.5f), Ease::Linear);
    add(false, moveY(up, 150, 1.5f), Ease::Linear);
    add(false, moveY(down, -150, 1.5f), Ease::Linear);
    add(true, moveX(body, -640 - bodyW - 150, 0.3f), Ease::InBack);
    add(false, moveX(name, nameW + 640 + 150, 0.3f), Ease::InBack);
    add(false, moveY(up, 580, 0.3f), Ease::OutCubic);
    add(false, moveY(down, -580, 0.3f), Ease::OutCubic);
    add(false, fade(maskUp.get(), 0, 0.3f), Ease::Linear);
    add(false, fade(maskDown.get(), 0, 0.3f), Ease::Linear);
    engine::Ref<UIStory> self = this;
    // OnComplete leads to the normal end, and the Ref check covers a window destroyed while the
    // sequence was playing.
    bossAnimSeq->OnComplete([self] {
        if (self) self->FinishBossAnim();
    });
}

void UIStory::FinishBossAnim() {
    TAMBLE_PATCH(void, "Tamble.UIStory.FinishBossAnim", this);
    if (!m_Loaded) return;
    if (bossAnimSeq) {
        // This can run from the sequence's own OnComplete, so the handle moves into a local that
        // lasts until the block ends. Kill is then needed only if the sequence is still active.
        engine::SequencePtr seq = std::move(bossAnimSeq);
        if (seq->IsActive()) seq->Kill(false);
    }
    Finish();
}

void UIStory::Finish() {
    TAMBLE_PATCH(void, "Tamble.UIStory.Finish", this);
    Hide();
    if (m_Callback) {
        // The callback may call ShowStory, which overwrites m_Callback; running a copy keeps the
        // function alive until it returns.
        std::function<void()> cb = m_Callback;
        cb();
    }
}

void UIStory::OnHide() {
    TAMBLE_PATCH(void, "Tamble.UIStory.OnHide", this);
    // Only the movie path releases its bundle here; the boss path leaves its own loaded.
    if (m_Tbl && m_Tbl->newtype()) {
        ABMgr::UnloadAssetBundle(m_Tbl->res().bundle(), true);
        auto& cache = ABMgr::Instance()->m_AssetCache;
        // A use count of 1 means the cache is the last owner, so the entry goes; assets held
        // elsewhere stay. erase returns the next iterator, which keeps the loop valid.
        for (auto it = cache.begin(); it != cache.end();)
            it = it->second.use_count() == 1 ? cache.erase(it) : std::next(it);
    }
}

}  // namespace Tamble
