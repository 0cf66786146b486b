/*
 * Runs the pause window and the small recording window. Pause stops game time when shown, loads
 * the current settings into its toggles without firing their handlers, and starts time again on
 * continue. Both windows read the recording state from SDKMgr at each refresh and keep no copy of
 * it, so whichever one changes it also refreshes the other. The Visit methods translate between
 * stored object references and the component fields that the rest of the code uses.
 */
#include "ui/Pause.h"

#include "app/AudioManager.h"
#include "app/Game.h"
#include "app/services/SDKMgr.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/script/PatchSlot.h"
#include "engine/tween/Shortcuts.h"
#include "hero/HudLink.h"
#include "monsters/TimeManager.h"
#include "ui/ClientUtil.h"
#include "ui/ConfirmTip.h"
#include "ui/GameLocalConfig.h"
#include "ui/UIUtil.h"

namespace Tamble {

namespace {
constexpr const char* kRecordingSprite = "UI/UIReplayCtr/luzhi_lu";
constexpr const char* kWaitingSprite = "UI/UIReplayCtr/luzhi_huan";

// May be null, so callers test the result before using it.
SDKMgr* Sdk() {
    return SDKMgr::Existing();
}
// A missing SDK counts as Stoping, which makes UIReplayCtr hide itself.
SDKMgr::RecordState RecordState() {
    SDKMgr* sdk = Sdk();
    return sdk ? sdk->QNSDK_RecordState() : SDKMgr::RecordState::Stoping;
}
// Killing a tween leaves the icon where it was, perhaps at scale 0.9 or turned by 45 degrees.
// Scale and angle are therefore put back, so that the next animation starts from rest. The
// caller's pointer is emptied too, even when there is no icon.
void ResetIcon(engine::TweenPtr& tween, engine::Transform* icon) {
    if (tween) tween->Kill();
    tween.reset();
    if (!icon) return;
    icon->SetLocalScale(glm::vec3(1.f));
    icon->SetLocalEulerAngles(glm::vec3(0.f));
}
}  // namespace

// Shrinks the icon to 0.8 in half a second and grows it back in the next, so one pulse takes a
// second. It has no end: the caller must keep the tween and kill it.
engine::TweenPtr RecordIconPulse(engine::Transform* icon) {
    TAMBLE_PATCH(engine::TweenPtr, "Tamble.RecordIconPulse", icon);
    auto t = engine::DOScale(icon, 0.8f, 0.5f);
    t->SetLoops(-1, engine::LoopType::Yoyo);
    return t;
}

engine::TweenPtr RecordIconTurn(engine::Transform* icon) {
    TAMBLE_PATCH(engine::TweenPtr, "Tamble.RecordIconTurn", icon);
    auto t = engine::DOLocalRotate(icon, glm::vec3(0.f, 0.f, 90.f), 0.2f, engine::RotateMode::FastBeyond360);
    // Incremental adds each quarter turn to the last (0 to 90, 90 to 180), so the icon spins on,
    // one full turn in 4 * 0.2 = 0.8 seconds. A restarting loop would jump back to 0.
    t->SetLoops(-1, engine::LoopType::Incremental);
    return t;
}

// The toggles must be assigned before this runs, since one that is null here gets no handler.
void Pause::Awake() {
    TAMBLE_PATCH(void, "Tamble.Pause.Awake", this);
    SingleWindow<Pause>::Awake();
    if (mv) mv->onValueChanged.Add(this, "OnMusicValueChange", [this](bool v) { OnMusicValueChange(v); });
    if (ae)
        ae->onValueChanged.Add(this, "OnAudioEffectValueChange",
                               [this](bool v) { OnAudioEffectValueChange(v); });
    if (fs) fs->onValueChanged.Add(this, "OnFixedStick", [this](bool v) { OnFixedStick(v); });
}

void Pause::OnShow() {
    TAMBLE_PATCH(void, "Tamble.Pause.OnShow", this);
    SingleWindowCore::OnShow();
    // The mask may still be up from a recording started during an earlier showing.
    if (m_RecordMask) m_RecordMask->SetActive(false);
    if (TimeManager* tm = TimeManager::Instance()) tm->Pause();
    AudioManager* audio = AudioManager::Instance();
    // The toggle means "music on", the reverse of the mute flag; with no AudioManager it shows on.
    // Setting it without notice matters: a normal change would call the handler, write the setting
    // back and play a click at every opening.
    if (mv) mv->SetIsOnWithoutNotify(!(audio && audio->BGMMute()));
    if (ae) ae->SetIsOnWithoutNotify(AudioManager::EffectCheck());
    GameLocalConfig* config = GameLocalConfig::Live();
    // Reads from the live config if there is one and from HudLink otherwise. OnFixedStick picks
    // its target the same way, so the toggle shows the value it last wrote.
    if (fs) fs->SetIsOnWithoutNotify(config ? config->FixedStick() : HudLink::FixedStick());
    RefreshRecordBtn();
}

void Pause::OnMusicValueChange(bool on) {
    TAMBLE_PATCH(void, "Tamble.Pause.OnMusicValueChange", this, on);
    if (AudioManager* audio = AudioManager::Instance()) audio->SetBGMMute(!on);
    UIUtil::PlayClick();
}

void Pause::OnAudioEffectValueChange(bool on) {
    TAMBLE_PATCH(void, "Tamble.Pause.OnAudioEffectValueChange", this, on);
    AudioManager::SetEffectCheck(on);
    UIUtil::PlayClick();
}

void Pause::OnFixedStick(bool on) {
    TAMBLE_PATCH(void, "Tamble.Pause.OnFixedStick", this, on);
    if (GameLocalConfig* config = GameLocalConfig::Live())
        config->SetFixedStick(on);
    else
        HudLink::SetFixedStick(on);
    UIUtil::PlayClick();
}

void Pause::OnContinueClick() {
    TAMBLE_PATCH(void, "Tamble.Pause.OnContinueClick", this);
    // The counterpart of the Pause call in OnShow; hiding the window without it would leave the
    // TimeManager paused as far as this class is concerned.
    if (TimeManager* tm = TimeManager::Instance()) tm->Resume();
    Hide();
}

void Pause::OnClickLocalConfig() {
    TAMBLE_PATCH(void, "Tamble.Pause.OnClickLocalConfig", this);
    if (GameLocalConfig* config = GameLocalConfig::Live()) config->Show();
}

void Pause::ShowGameLocalConfig() {
    TAMBLE_PATCH(void, "Tamble.Pause.ShowGameLocalConfig", this);
    if (engine::GameObject* local = FindChildDeep(gameObject(), "LocalConfig")) local->SetActive(true);
}

void Pause::OnResetGameClick() {
    TAMBLE_PATCH(void, "Tamble.Pause.OnResetGameClick", this);
    ConfirmTip* confirm = ConfirmTip::Instance();
    if (!confirm) return;
    confirm->Show(
        [] {
            // Looked up when the player confirms, as the game may have ended while the question
            // was open. The local shared_ptr keeps the game alive until the callback returns.
            const std::shared_ptr<Game> game = Game::current();
            if (!game) return;
            // Reported before GoHome, so the chapter and room are those of the run being given up.
            if (SDKMgr* sdk = Sdk())
                sdk->Analytics_CustomeEvent("ResetGameClick", {{"ChapterIndex", game->curChapterIndex},
                                                               {"RoomTableID", HeroData::CurRoomTableID()}});
            if (HeroData* hero = Game::curHeroData()) hero->GoHome(true);
        },
        QNLocalizeEx::Localize(std::string("放弃本次游戏，重新开始么？")), false, true, nullptr,
        ConfirmTip::kOkKey, ConfirmTip::kCancelKey);
}

// Rebuilds the button from the SDK's state, so it can be called after any change. It does nothing
// while the window is not visible; OnShow calls it again.
void Pause::RefreshRecordBtn() {
    TAMBLE_PATCH(void, "Tamble.Pause.RefreshRecordBtn", this);
    if (!IsVisible() || !m_RecordBtn) return;
    SDKMgr* sdk = Sdk();
    if (!sdk || !sdk->QNSDK_RecordAvailable()) {
        m_RecordBtn->gameObject()->SetActive(false);
        return;
    }
    // An earlier refresh may have hidden the button when recording was not available.
    m_RecordBtn->gameObject()->SetActive(true);
    engine::Transform* icon = m_RecordBtnIcon ? m_RecordBtnIcon->transform() : nullptr;
    ResetIcon(m_RecordTweener, icon);
    auto caption = [this](const char* text) {
        if (m_RecordBtnText) m_RecordBtnText->SetText(QNLocalizeEx::Localize(std::string(text)));
    };
    const SDKMgr::RecordState state = sdk->QNSDK_RecordState();
    // Both states share the stop caption, because a tap ends either one. The icon tells them
    // apart: it pulses while recording and turns while waiting for the preview.
    if (state == SDKMgr::RecordState::Recording || state == SDKMgr::RecordState::WaitingPreview) {
        const bool recording = state == SDKMgr::RecordState::Recording;
        caption("停止录屏");
        if (m_RecordBtnIcon) {
            m_RecordBtnIcon->gameObject()->SetActive(true);
            ClientUtil::LoadSpriteInPack(m_RecordBtnIcon.get(), recording ? kRecordingSprite : kWaitingSprite,
                                         -1, nullptr, false);
            m_RecordTweener = recording ? RecordIconPulse(icon) : RecordIconTurn(icon);
        }
        return;
    }
    caption("开始录屏");
    if (m_RecordBtnIcon) m_RecordBtnIcon->gameObject()->SetActive(false);
}

void Pause::OnClickRecordBtn() {
    TAMBLE_PATCH(void, "Tamble.Pause.OnClickRecordBtn", this);
    SDKMgr* sdk = Sdk();
    if (!sdk) return;
    // The state decides what the tap means: waiting is cancelled, a running recording is stopped,
    // anything else starts one.
    switch (sdk->QNSDK_RecordState()) {
        case SDKMgr::RecordState::WaitingPreview:
            sdk->QNSDK_CancelWaitRecordPreview();
            break;
        case SDKMgr::RecordState::Recording:
            sdk->QNSDK_StopRecord(true);
            break;
        default:
            sdk->QNSDK_StartRecord();
            // Asks for the state again, because a start request may not have led to recording. The
            // mask goes up only if it did.
            if (sdk->QNSDK_RecordState() == SDKMgr::RecordState::Recording && m_RecordMask)
                m_RecordMask->SetActive(true);
            break;
    }
    // The other window shows the same state and has to follow this change.
    if (UIReplayCtr* replay = UIReplayCtr::Instance()) replay->RefreshInfo();
    RefreshRecordBtn();
}

void Pause::OnClickCheckRealStartRecord() {
    TAMBLE_PATCH(void, "Tamble.Pause.OnClickCheckRealStartRecord", this);
    if (m_RecordMask) m_RecordMask->SetActive(false);
    if (SDKMgr* sdk = Sdk()) sdk->QNSDK_CheckRecordRealStart();
}

// References are stored as objects, while the fields hold components. When writing, refs_ is
// filled from the fields before the visit; when reading, the fields are taken from refs_ after it.
void Pause::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.Pause.Visit", this, v);
    // Names and refs_ slots are matched by index, so a new field needs the same position here, in
    // both halves below and in the loop's count.
    static const char* kNames[7] = {
        "mv", "ae", "fs", "m_RecordBtn", "m_RecordBtnIcon", "m_RecordBtnText", "m_RecordMask"};
    if (!v.reading()) {
        refs_[0].object = mv ? mv->gameObject() : nullptr;
        refs_[1].object = ae ? ae->gameObject() : nullptr;
        refs_[2].object = fs ? fs->gameObject() : nullptr;
        refs_[3].object = m_RecordBtn ? m_RecordBtn->gameObject() : nullptr;
        refs_[4].object = m_RecordBtnIcon ? m_RecordBtnIcon->gameObject() : nullptr;
        refs_[5].object = m_RecordBtnText ? m_RecordBtnText->gameObject() : nullptr;
        refs_[6].object = m_RecordMask;
    }
    for (int i = 0; i < 7; ++i) v.Visit(kNames[i], refs_[i]);
    if (!v.reading()) return;
    auto toggle = [&](int i) {
        return refs_[i].object ? refs_[i].object->GetComponent<engine::Toggle>() : nullptr;
    };
    // An absent reference leaves the field as it was instead of clearing it.
    if (refs_[0].object) mv = toggle(0);
    if (refs_[1].object) ae = toggle(1);
    if (refs_[2].object) fs = toggle(2);
    if (refs_[3].object) m_RecordBtn = refs_[3].object->transform();
    if (refs_[4].object) m_RecordBtnIcon = refs_[4].object->GetComponent<engine::Image>();
    if (refs_[5].object) m_RecordBtnText = refs_[5].object->GetComponent<engine::Text>();
    if (refs_[6].object) m_RecordMask = refs_[6].object;
}

// Picks icon and animation first, then lets the state decide visibility. Stoping also gets the
// recording picture, but the window is hidden right after.
void UIReplayCtr::RefreshInfo() {
    TAMBLE_PATCH(void, "Tamble.UIReplayCtr.RefreshInfo", this);
    engine::Transform* icon = stateImage ? stateImage->transform() : nullptr;
    ResetIcon(m_RecordTweener, icon);
    const SDKMgr::RecordState state = RecordState();
    if (stateImage) {
        const bool waiting = state == SDKMgr::RecordState::WaitingPreview;
        ClientUtil::LoadSpriteInPack(stateImage.get(), waiting ? kWaitingSprite : kRecordingSprite, -1,
                                     nullptr, false);
        m_RecordTweener = waiting ? RecordIconTurn(icon) : RecordIconPulse(icon);
    }
    if (state != SDKMgr::RecordState::Stoping)
        Show();
    else
        Hide();
}

// When nothing is being recorded neither call is made, yet the refresh still runs and hides the
// window.
void UIReplayCtr::OnClickStopRecording() {
    TAMBLE_PATCH(void, "Tamble.UIReplayCtr.OnClickStopRecording", this);
    if (SDKMgr* sdk = Sdk()) {
        if (sdk->QNSDK_RecordState() == SDKMgr::RecordState::WaitingPreview)
            sdk->QNSDK_CancelWaitRecordPreview();
        else if (sdk->QNSDK_RecordState() == SDKMgr::RecordState::Recording)
            sdk->QNSDK_StopRecord(true);
    }
    RefreshInfo();
    // Has no effect while the pause window is not visible, as RefreshRecordBtn tests for that
    // itself.
    if (Pause* pause = Pause::Instance()) pause->RefreshRecordBtn();
}

void UIReplayCtr::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.UIReplayCtr.Visit", this, v);
    // Same scheme as in Pause::Visit with a single slot: filled before the visit when writing,
    // turned back into an Image after it when reading.
    if (!v.reading()) imageRef_.object = stateImage ? stateImage->gameObject() : nullptr;
    v.Visit("stateImage", imageRef_);
    if (v.reading() && imageRef_.object) stateImage = imageRef_.object->GetComponent<engine::Image>();
}

}  // namespace Tamble
