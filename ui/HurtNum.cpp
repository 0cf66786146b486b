/*
 * Shows combat numbers that stay over a point in the world. A request goes from the static entry
 * to the window, then through a shared monitor that may refuse or shift it, and ends as a number
 * object holding a row of digit images. Rows are cached: when a number ends, its row is detached,
 * hidden and marked free for a later number with the same value and flags. Releasing rows also
 * lowers the monitor's count, so it has to happen before the number is destroyed. LateUpdate
 * projects the anchors through the main camera again.
 */
#include "ui/HurtNum.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/anim/Animation.h"
#include "engine/anim/AnimationLibrary.h"
#include "engine/core/BoundedJson.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/script/PatchSlot.h"
#include "engine/tween/Shortcuts.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "framework/avatar/AnimationComponents.h"
#include "framework/avatar/CustomData.h"
#include "framework/core/Util.h"
#include "ui/ClientUtil.h"
#include "ui/StaticTextLocalize.h"
#include "ui/UIUtil.h"

namespace Tamble {

// Time, place and value of the last accepted number, and the count of accepted numbers not yet
// released.
float CHurtNumMonitor::time = 0.f;
glm::vec2 CHurtNumMonitor::pos{0.f};
int CHurtNumMonitor::value = 0;
int CHurtNumMonitor::cnt = 0;
TAMBLE_REGISTER_RESET("ui.hurtnum.monitor", [] { CHurtNumMonitor::Reset(); });

void CHurtNumMonitor::Reset() {
    TAMBLE_PATCH(void, "Tamble.CHurtNumMonitor.Reset");
    time = 0.f;
    pos = glm::vec2(0.f);
    value = 0;
    cnt = 0;
}

bool CHurtNumMonitor::TryAddHurtNum(float t, glm::vec3& p, int v) {
    TAMBLE_PATCH(bool, "Tamble.CHurtNumMonitor.TryAddHurtNum", t, p, v);
    // Distance is measured on y and z alone, so two numbers that differ only in x count as being
    // at the same spot.
    const glm::vec2 q(p.y, p.z);
    const float dist = glm::length(q - pos);
    // The limits hold back repeats of the last accepted value; a different value always passes.
    // Once the first two limits are reached, a repeat is refused if it comes within 0.1 seconds
    // and 0.5 units, and at iLimitLv2 it is refused outright. A refusal returns before anything is
    // stored, so the next request is still compared with the last accepted number.
    if (v == value && cnt >= iLimitLv0 && cnt >= iLimitLv1) {
        if (cnt >= iLimitLv2) return false;
        if (t - time < 0.1f && dist < 0.5f) return false;
    }
    // Numbers landing at the same moment and place are spread out by changing the caller's point.
    // The count picks one of five steps: 0 gives -0.24, 1 gives -0.12, 2 gives 0, 3 gives 0.12 and
    // 4 gives 0.24, then it repeats. The unshifted point is what gets stored, so the next number
    // at this spot still measures a distance of zero.
    if (t - time < 0.0001f && dist < 0.0001f) {
        const float e = static_cast<float>((cnt % 5) - 2) * 0.12f;
        p.y += e;
        p.z += e;
    }
    time = t;
    pos = q;  // before the fan-out
    value = v;
    ++cnt;
    return true;
}

void CHurtNumMonitor::RmvHurtNum(int c) {
    TAMBLE_PATCH(void, "Tamble.CHurtNumMonitor.RmvHurtNum", c);
    cnt -= c;
    // With nothing outstanding, the last value, time and place are forgotten too, so the next
    // number isn't compared with an old one.
    if (cnt <= 0) Reset();
}

void HurtNum::Visit(engine::FieldVisitor& v) {
    // The strings are the keys handed to the visitor, odd spelling included, so renaming one
    // changes the key and not just a label.
    TAMBLE_PATCH(void, "Tamble.HurtNum.Visit", this, v);
    v.Visit("NormalNumTemplate", NormalNumTemplate);
    v.Visit("CriticalNumTemplate", CriticalNumTemplate);
    v.Visit("GreenNumTemplate", GreenNumTemplate);
    v.Visit("critAniTemplate", critAniTemplate);
    v.Visit("critAniDuaration", critAniDuaration);
    v.Visit("critAniStrength", critAniStrength);
    v.Visit("critAniVibrato", critAniVibrato);
    v.Visit("m_AddZ", m_AddZ);
    v.Visit("panelClip", panelClip);
}

void HurtNum::Awake() {
    TAMBLE_PATCH(void, "Tamble.HurtNum.Awake", this);
    SingleWindow<HurtNum>::Awake();
    // The clip is registered under a shared name, so a window made later finds it there and
    // doesn't parse the text again. A bad clip only logs a warning; numbers then end by the timer
    // in AddHurtNumCommon.
    if (!panelClip.empty() && !engine::AnimationLibrary::FindClip(kPanelClip)) {
        std::string error;
        const auto doc = engine::ParseJsonBounded(panelClip);
        if (doc.is_discarded() || !engine::AnimationLibrary::LoadClip(kPanelClip, doc, &error))
            engine::Log::Warn("HurtNum: the panel clip is unusable: " + error);
    }
    // The templates themselves stay hidden, which is why copies are switched on explicitly
    // wherever they are made.
    for (engine::GameObjectRef* t :
         {&NormalNumTemplate, &CriticalNumTemplate, &GreenNumTemplate, &critAniTemplate})
        if (t->object) t->object->SetActive(false);
    engine::GameObject* holder = engine::GameObject::Create("NumTemplates");
    if (windowGO) framework::Util::BindTo(holder->transform(), windowGO->transform());
    struct Kind {
        const char* prefix;
        engine::GameObjectRef* tpl;
        std::vector<engine::Ref<engine::GameObject>>* list;
    };
    const Kind kinds[] = {{"UI/Num/", &NormalNumTemplate, &numCommonTemplateList},
                          {"UI/Num/b", &CriticalNumTemplate, &numCriticalTemplateList},
                          {"UI/Num/g", &GreenNumTemplate, &numRecoverTemplateList}};
    // Each pass adds one entry to each of the three lists, so a digit's value is also its index.
    for (int d = 0; d <= 9; ++d) {
        for (const Kind& k : kinds) {
            engine::GameObject* digit =
                k.tpl->object ? UIUtil::AddChild(holder, k.tpl->object.get()) : nullptr;
            if (!digit) {
                // An empty entry holds the place of a missing digit; skipping it would shift later
                // digits to the wrong index.
                k.list->emplace_back(nullptr);
                continue;
            }
            if (auto* img = digit->GetComponent<engine::Image>())
                ClientUtil::LoadSpriteInPack(img, k.prefix + std::to_string(d), -1, nullptr, false);
            digit->SetActive(false);
            k.list->emplace_back(digit);
        }
    }
}

void HurtNum::Start() {
    TAMBLE_PATCH(void, "Tamble.HurtNum.Start", this);
    FindTemplates();
}

// Looks up only what is still missing, so it can be called repeatedly. AddHurtNumCommon calls it
// as well as Start, since a number can be requested before Start has run.
void HurtNum::FindTemplates() {
    TAMBLE_PATCH(void, "Tamble.HurtNum.FindTemplates", this);
    if (!HurtNumTemplate)
        HurtNumTemplate = framework::Util::Find(gameObject(), "HurtNumTemplate", true, false);
    if (!HurtNumTableTemplate)
        HurtNumTableTemplate = framework::Util::Find(gameObject(), "HurtNumTableTemplate", true, false);
}

void HurtNum::OnLocalize() {
    TAMBLE_PATCH(void, "Tamble.HurtNum.OnLocalize", this);
    SingleWindowCore::OnLocalize();
    // Works on the flourish template, not on flourishes already on screen.
    engine::GameObject* flourish = critAniTemplate.object.get();
    if (auto* img = flourish ? FindChildComponent<engine::Image>(flourish, "Sprite") : nullptr) {
        ImageLocalizeAdapter target(img);
        QNLocalizeEx::Localize(&target);
    }
}

void HurtNum::AddHurtNum(engine::Transform* t, int64_t hurtValue, bool bCritical, bool bMainPlayer,
                         bool isHurt) {
    TAMBLE_PATCH(void, "Tamble.HurtNum.AddHurtNum", t, hurtValue, bCritical, bMainPlayer, isHurt);
    // Nothing would show: no need to find (or make) the window.
    if (!t || !engine::Camera::main()) return;
    HurtNum* self = Instance();
    if (!self) return;
    // The number is anchored 1.8 units above the transform's position, read once here, so it
    // doesn't follow a target that moves on.
    self->AddHurtNumCommon(t->position() + glm::vec3(0.f, 1.8f, 0.f), hurtValue, bCritical, bMainPlayer,
                           isHurt);
}

void HurtNum::AddHurtNumCommon(glm::vec3 headPos, int64_t hurtValue, bool bCritical, bool bMainPlayer,
                               bool isHurt) {
    TAMBLE_PATCH(void, "Tamble.HurtNum.AddHurtNumCommon", this, headPos, hurtValue, bCritical, bMainPlayer,
                 isHurt);
    if (!engine::Camera::main() || !windowGO) return;
    if (!IsVisible()) ShowWindow();
    FindTemplates();
    if (!HurtNumTemplate) return;
    const auto value = static_cast<int32_t>(hurtValue);
    // Asked before any object is created, so a refused number leaves nothing to undo. An accepted
    // one may come back with headPos shifted, and the shifted point is the anchor used below.
    if (!CHurtNumMonitor::TryAddHurtNum(engine::Time::time(), headPos, value)) return;

    engine::GameObject* number = UIUtil::AddChild(windowGO.get(), HurtNumTemplate.get());
    if (!number) return;
    number->SetActive(true);
    engine::GameObject* panel = framework::Util::Find(number, "Panel", true, false);
    engine::Transform* panelT = panel ? panel->transform() : number->transform();
    if (panel) {
        panel->transform()->SetLocalPosition(glm::vec3(0.f));
        auto* listener = panel->AddComponent<framework::AnimationListener>();
        listener->AniName = kPanelClip;
        listener->AniEndHandler = [this](engine::GameObject* p, const std::string&) { OnNumberEnd(p); };
        // Without its animation a number would never end: it ends after a second instead.
        auto* anim = panel->GetComponent<engine::Animation>();
        if (!anim || !engine::AnimationLibrary::FindClip(kPanelClip))
            framework::AnimationTimer::Start(panel, 1.f, [this](engine::GameObject* p) { OnNumberEnd(p); });
    }
    std::shared_ptr<CCacheHurtNumTable> row;
    TakeOrBuildRow(value, bCritical, bMainPlayer, isHurt, panelT, row);
    // The list read here is a copy, so the new row reaches the number only through the Set below.
    // ReleaseRows later reads the same list to find what to give back.
    std::any held = framework::CustomData::Get(number);
    auto* rows = std::any_cast<CacheRows>(&held);
    CacheRows list = rows ? *rows : CacheRows{};
    if (row) list.push_back(row);
    framework::CustomData::Set(number, list);
    numPosDic.emplace_back(number, headPos);
    // Placed right away as well as in LateUpdate, so it doesn't wait for the next pass to leave
    // the template's position.
    PlaceAt(number, headPos);

    if (bCritical && critAniTemplate.object) {
        engine::GameObject* flourish = UIUtil::AddChild(windowGO.get(), critAniTemplate.object.get());
        if (flourish) {
            flourish->SetActive(true);
            // The callbacks run later, when the flourish may already be gone, so they hold a
            // reference and test it first. The order is shake, then a one-second fade of its
            // image, then destruction; with no image it is destroyed straight after the shake.
            engine::Ref<engine::GameObject> keep(flourish);
            engine::DOShakeScale(flourish->transform(), critAniDuaration, glm::vec3(critAniStrength),
                                 critAniVibrato, 0.f, false)
                ->OnComplete([keep] {
                    if (!keep) return;
                    auto* img = keep->GetComponentInChildren<engine::Image>(true);
                    if (!img) {
                        engine::Destroy(keep.get());
                        return;
                    }
                    engine::DOFade(img, 0.f, 1.f)->OnComplete([keep] {
                        if (keep) engine::Destroy(keep.get());
                    });
                });
            flourishes_.emplace_back(flourish, headPos + glm::vec3(0.f, 0.f, -2.f));
            PlaceAt(flourish, flourishes_.back().second);
        }
    }
}

// Hands back a row through the last parameter, either a free cached one that matches the value and
// all three flags, or a newly built one. If no table can be made, the row stays null and nothing
// is cached.
engine::GameObject* HurtNum::TakeOrBuildRow(int value, bool bCritical, bool bMainPlayer, bool isHurt,
                                            engine::Transform* panel,
                                            std::shared_ptr<CCacheHurtNumTable>& row) {
    TAMBLE_PATCH(engine::GameObject*, "Tamble.HurtNum.TakeOrBuildRow", this, value, bCritical, bMainPlayer,
                 isHurt, panel, row);
    // Every row walked over ages, in use or not, before and after the one taken.
    for (auto& r : CacheHMTableList) {
        if (!row && !r->bInUse && r->iHurtValue == value && r->bCritical == bCritical &&
            r->bMainPlayer == bMainPlayer && r->bIsHurt == isHurt && r->goHmTable) {
            row = r;
            // Skips the ageing below for the row just taken; the walk goes on so that the
            // remaining rows still age.
            continue;
        }
        ++r->iLruCnt;
    }
    if (row) {
        row->bInUse = true;
        row->iLruCnt = 0;
        engine::Transform* t = row->goHmTable->transform();
        // ReleaseRows detached the table with its world placement kept, so its local position,
        // rotation and scale are set afresh under the new panel.
        t->SetParent(panel, false);
        t->SetLocalPosition(glm::vec3(0.f));
        t->SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
        t->SetLocalScale(glm::vec3(1.f));
        row->goHmTable->SetActive(true);
        return row->goHmTable.get();
    }
    std::vector<int> digits;
    // Digits are peeled off from the right and inserted at the front: 305 gives 5, then 0 5, then
    // 3 0 5. A value of zero or less gives no digits.
    for (int v = value; v > 0; v /= 10) digits.insert(digits.begin(), v % 10);
    engine::GameObject* table =
        HurtNumTableTemplate ? UIUtil::AddChild(panel->gameObject(), HurtNumTableTemplate.get()) : nullptr;
    if (!table) return nullptr;
    table->SetActive(true);
    // Recovery is tested first, so a critical heal uses the recovery digits. The tint further down
    // applies to hurt numbers alone: red for the main player, white for others.
    const auto& source = !isHurt     ? numRecoverTemplateList
                         : bCritical ? numCriticalTemplateList
                                     : numCommonTemplateList;
    for (int d : digits) {
        engine::GameObject* digitTpl = source[d].get();
        if (!digitTpl) continue;
        digitTpl->name = "Num";
        engine::GameObject* copy = UIUtil::AddChild(table, digitTpl);
        if (!copy) continue;
        copy->SetActive(true);
        if (isHurt)
            if (auto* img = copy->GetComponent<engine::Image>())
                img->SetColor(bMainPlayer ? engine::Color(1.f, 0.f, 0.f, 1.f)
                                          : engine::Color(1.f, 1.f, 1.f, 1.f));
    }
    row = std::make_shared<CCacheHurtNumTable>();
    row->bInUse = true;
    row->goHmTable = table;
    row->iHurtValue = value;
    row->bCritical = bCritical;
    row->bMainPlayer = bMainPlayer;
    row->bIsHurt = isHurt;
    CacheHMTableList.push_back(row);
    return table;
}

void HurtNum::OnNumberEnd(engine::GameObject* panel) {
    TAMBLE_PATCH(void, "Tamble.HurtNum.OnNumberEnd", this, panel);
    if (!panel) return;
    engine::Transform* parent = panel->transform()->parent();
    engine::GameObject* number = parent ? parent->gameObject() : nullptr;
    // The clip listener and the fallback timer can both report the same panel; a number already
    // being destroyed is ignored, so its rows are released once.
    if (!number || number->IsDestroying()) return;
    std::erase_if(numPosDic, [number](const auto& e) { return !e.first || e.first.get() == number; });
    ReleaseRows(number);
    number->SetActive(false);
    engine::Destroy(number);
}

void HurtNum::ReleaseRows(engine::GameObject* number) {
    TAMBLE_PATCH(void, "Tamble.HurtNum.ReleaseRows", this, number);
    std::any held = framework::CustomData::Get(number);
    auto* rows = std::any_cast<CacheRows>(&held);
    if (!rows) return;
    CHurtNumMonitor::RmvHurtNum(static_cast<int>(rows->size()));
    for (auto& r : *rows) {
        if (r->goHmTable) {
            // Detached so that the table outlives the number, which OnNumberEnd destroys right
            // after this.
            r->goHmTable->transform()->SetParent(nullptr, true);
            r->goHmTable->SetActive(false);
        }
        r->bInUse = false;
    }
    // An emptied list means a second release of this number would subtract nothing from the
    // monitor.
    framework::CustomData::Set(number, CacheRows{});
    if (CacheHMTableList.size() <= kCacheTrimAbove) return;
    // Above the size limit, the rows are put in CompareHurtNum's order and trimmed from the end.
    // Rows in use are passed over, so fewer than kCacheTrimCount may go. Walking backwards keeps
    // the indexes still to be visited valid after an erase.
    std::stable_sort(CacheHMTableList.begin(), CacheHMTableList.end(),
                     [](const auto& a, const auto& b) { return CompareHurtNum(*a, *b) < 0; });
    int removed = 0;
    for (int i = static_cast<int>(CacheHMTableList.size()) - 1; i >= 0 && removed < kCacheTrimCount; --i) {
        auto& r = CacheHMTableList[i];
        if (r->bInUse) continue;
        if (r->goHmTable) engine::Destroy(r->goHmTable.get());
        CacheHMTableList.erase(CacheHMTableList.begin() + i);
        ++removed;
    }
}

void HurtNum::Clear() {
    TAMBLE_PATCH(void, "Tamble.HurtNum.Clear", this);
    std::erase_if(CacheHMTableList, [](const auto& r) {
        // Rows on screen stay in the cache; their numbers still hold them and will mark them free
        // when they end.
        if (r->bInUse) return false;
        if (r->goHmTable) engine::Destroy(r->goHmTable.get());
        return true;
    });
}

void HurtNum::LateUpdate() {
    TAMBLE_PATCH(void, "Tamble.HurtNum.LateUpdate", this);
    for (auto& [number, anchor] : numPosDic)
        if (number) PlaceAt(number.get(), anchor + glm::vec3(0.f, 0.f, m_AddZ));
    // Finished flourishes destroy themselves, so their dead references are dropped before the loop
    // uses the rest.
    std::erase_if(flourishes_, [](const auto& f) { return !f.first; });
    for (auto& [flourish, anchor] : flourishes_) PlaceAt(flourish.get(), anchor);
}

void HurtNum::PlaceAt(engine::GameObject* go, const glm::vec3& world) {
    TAMBLE_PATCH(void, "Tamble.HurtNum.PlaceAt", this, go, world);
    // World anchors seen through the main camera, on the window's canvas.
    engine::Camera* cam = engine::Camera::main();
    engine::RectTransform* rt = engine::RectTransform::Of(go);
    if (!cam || !rt) return;
    const glm::vec3 sp = cam->WorldToScreenPoint(world);
    const auto* canvas = GetComponent<engine::Canvas>();
    const float sf = canvas ? canvas->scaleFactor() : 1.f;
    const glm::vec2 screen = engine::RenderSystem::Instance().screenSize();
    // Moves the origin to the middle of the screen and converts pixels to canvas units. On a 1280
    // x 720 screen at scale 2, the point (960, 540) becomes (320, 180) / 2 = (160, 90). A scale of
    // zero or less is treated as 1, which avoids dividing by zero.
    rt->anchoredPosition = (glm::vec2(sp) - screen * 0.5f) / (sf > 0.f ? sf : 1.f);
}

void HurtNumLink::ShowDamageNumber(engine::Transform* at, int32_t value, bool bCritical, bool isHero,
                                   bool isDamage) {
    TAMBLE_PATCH(void, "Tamble.HurtNumLink.ShowDamageNumber", this, at, value, bCritical, isHero, isDamage);
    // The isDamage flag arrives as isHurt, so passing false draws the value with the recovery
    // digits.
    HurtNum::AddHurtNum(at, value, bCritical, isHero, isDamage);
}

}  // namespace Tamble
