/*
 * Shows a message, waits, then fades it out over one second and hides it. Show stores the text and
 * the wait before it opens the window, because OnShow reads waitTime when it starts the timer.
 */
#include "ui/Tip.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/script/PatchSlot.h"
#include "monsters/TimeManager.h"
#include "ui/ClientUtil.h"
#include "ui/StaticTextLocalize.h"

namespace Tamble {

void Tip::Awake() {
    TAMBLE_PATCH(void, "Tamble.Tip.Awake", this);
    SingleWindow<Tip>::Awake();
    cg = gameObject()->GetComponent<engine::CanvasGroup>();
}

void Tip::Show(const std::string& desc, float wait) {
    TAMBLE_PATCH(void, "Tamble.Tip.Show", this, desc, wait);
    if (Desc) {
        Desc->SetText(ClientUtil::ItemDescProcess(desc, 60));
        TextLocalizeAdapter adapter(Desc.get());
        QNLocalizeEx::AdjustSize(&adapter);
    }
    waitTime = wait;
    SingleWindowCore::Show();
}

void Tip::OnShow() {
    TAMBLE_PATCH(void, "Tamble.Tip.OnShow", this);
    SingleWindowCore::OnShow();
    if (cg) cg->SetAlpha(1.f);
    TimeManager* tm = TimeManager::Instance();
    if (tm && tm->timeScale != 0.f) {
        Invoke("FadeOut", waitTime);
    } else {
        // Paused: the wait runs on real time.
        engine::Ref<Tip> self(this);
        // The tween moves nothing: its setter is empty and only its completion after waitTime
        // seconds matters. SetUpdate(true) makes it ignore the time scale.
        auto t = engine::DOTween::To([](const float&) {}, 0.f, 1.f, waitTime);
        t->SetUpdate(true);
        t->OnComplete([self] {
            // The tip may be destroyed while the tween runs, hence the test of the Ref.
            if (self) self->FadeOut();
        });
    }
}

void Tip::FadeOut() {
    TAMBLE_PATCH(void, "Tamble.Tip.FadeOut", this);
    if (!cg) {
        Hide();
        return;
    }
    engine::Ref<Tip> self(this);
    auto t = engine::DOFade(cg.get(), 0.f, 1.f);
    t->OnComplete([self] {
        if (self) self->Hide();
    });
}

void Tip::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.Tip.Visit", this, v);
    // The label is stored as its game object: writing takes it from Desc, reading looks the Text
    // up on it and leaves Desc alone when no object was stored.
    if (!v.reading()) descRef_.object = Desc ? Desc->gameObject() : nullptr;
    v.Visit("Desc", descRef_);
    if (v.reading() && descRef_.object) Desc = descRef_.object->GetComponent<engine::Text>();
    v.Visit("waitTime", waitTime);
}

}  // namespace Tamble
