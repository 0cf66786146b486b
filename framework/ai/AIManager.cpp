/*
 * Drives a creature by running one action component at a time. Start turns the AIInfo lists into
 * components bound to this manager, and Update then picks a target, plays an entry once, and moves
 * through enter, update and exit for the current action. A separate routine can slip in the random
 * skill while nothing is running. The current action is shared state: Enter sets it, and both
 * Update and ResetAI call OnExit before clearing it, so its subscriptions and timers do not
 * outlive it.
 */
#include "framework/ai/AIManager.h"

#include <glm/geometric.hpp>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "framework/ai/AIActions.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/core/PublicComponentExt.h"

namespace framework {

const std::map<AIActionType, std::function<AIAction*(engine::GameObject*)>>& AIManager::ActionClasses() {
    // Each call of a mapped function adds a new component, so listing a type twice in the AIInfo
    // gives two separate actions.
    static const std::map<AIActionType, std::function<AIAction*(engine::GameObject*)>> map = {
        {AIActionType::UseSkill, [](engine::GameObject* go) { return go->AddComponent<AIUseSkill>(); }},
        {AIActionType::Attack, [](engine::GameObject* go) { return go->AddComponent<AIAttack>(); }},
        {AIActionType::Waiting, [](engine::GameObject* go) { return go->AddComponent<AIWaiting>(); }},
        {AIActionType::RandomMove, [](engine::GameObject* go) { return go->AddComponent<AIRandomMove>(); }},
        {AIActionType::FastMoveUseSkill,
         [](engine::GameObject* go) { return go->AddComponent<AIUseSkill_FastMove>(); }},
    };
    return map;
}

void AIManager::Visit(engine::FieldVisitor& v) {
    v.Visit("run", run);
    v.Visit("randomMoveRange", randomMoveRange);
    v.Visit("randomMoveOffSet", randomMoveOffSet);
    v.Visit("SuperAI", SuperAI);
    v.Visit("MainPlayerAI_InCopy", MainPlayerAI_InCopy);
}

PlayerStateManager* AIManager::psm() const {
    AvatarBase* a = avatar();
    return a ? a->PsmNoAdd() : nullptr;
}

void AIManager::Start() {
    started_ = true;
    if (!avatar_) avatar_ = GetComponentInParent<AvatarBase>();
    info_ = GetComponent<AIInfo>();
    if (!info_) info_ = GetComponentInParent<AIInfo>();
    // Falling back to a default component means info_ is set from here on, and the code below uses
    // it without a test.
    if (!info_) info_ = gameObject()->AddComponent<AIInfo>();
    // One action component per listed type, with the list's weights as ranges.
    int total = 0;
    for (const AIActionInfo& listed : info_->actionList) {
        AIActionInfo i = listed;
        // The ranges lie end to end. Weights 30, 0 and 70 become [0,30), [30,30) and [30,100), so
        // the middle action can never be drawn.
        i.weightBegin = total;
        total += std::max(0, i.weight);
        i.weightEnd = total;
        auto it = ActionClasses().find(i.type);
        if (it == ActionClasses().end()) continue;
        AIAction* a = it->second(gameObject());
        a->Bind(this, i);
        actions_.emplace_back(a);
    }
    for (const EnterActionInfo& e : info_->enterAction.actionList) {
        auto* a = gameObject()->AddComponent<AIEnterScene>();
        a->enterInfo = e;
        // Entries and the random skill get an empty info and stay out of actions_, so the weighted
        // choice does not see them.
        a->Bind(this, AIActionInfo{});
        enterActions_.emplace_back(a);
    }
    randomSkill_ = gameObject()->AddComponent<AIRandomUseSkill>();
    randomSkill_->Bind(this, AIActionInfo{});
    // An interval of 0 turns the random skill off.
    if (info_->randomUseSkillInterval > 0.f)
        PublicComponentExt::StartRoutineSingleton(this, RandomSkill(), randomSkillHandle_);
}

void AIManager::OnEnable() {
    if (avatar_) avatar_->SetAIRunning(run);
}

void AIManager::OnDisable() {
    ResetAI();
}

void AIManager::OnDestroy() {
    // Removes the handler from the target, which may live on and would otherwise call into a
    // destroyed manager.
    SetTarget(nullptr);
}

void AIManager::SetTarget(AvatarBase* t) {
    // Returning early for the same target keeps the one subscription in place, as FindTarget may
    // pass the same avatar again on every frame.
    if (target_.get() == t) return;
    if (target_) target_->onAvatarDead.Remove(engine::EventKey{this, "target"});
    target_ = t;
    if (t) t->onAvatarDead.Add(engine::EventKey{this, "target"}, [this](AvatarBase* who) { OnTargetDead(who); });
}

void AIManager::OnTargetDead(AvatarBase* /*who*/) {
    // The subscription first, then the AI state.
    SetTarget(nullptr);
    ResetAI();
}

void AIManager::ResetAI() {
    // OnExit gives the interrupted action its chance to unsubscribe and stop its timers. The
    // entered_ flag is left alone, so a reset does not replay the entry.
    if (cur_) cur_->OnExit();
    cur_ = nullptr;
    next_ = nullptr;
    Processing = false;
    if (PlayerStateManager* m = psm()) m->attackPress = false;
}

void AIManager::FindTarget() {
    AvatarBase* self = avatar();
    if (!self || !info_) return;
    AvatarBase* best = nullptr;
    // Starting at the guard distance makes it the outer limit, with an avatar exactly on it still
    // accepted.
    float bestDist = info_->guardDist;
    auto consider = [&](AvatarBase* a) {
        if (!a || a == self || a->Dead()) return;
        const float d = glm::distance(a->transform()->position(), self->transform()->position());
        if (d <= bestDist) {
            best = a;
            bestDist = d;
        }
    };
    if (MainPlayerAI_InCopy) {
        for (const auto& a : AvatarBase::avatarList)
            if (a.get() != AvatarBase::mainAvatar.get()) consider(a.get());
    } else {
        consider(AvatarBase::mainAvatar.get());
    }
    // With nobody in range a living target is kept, so one that walks out of the guard distance is
    // still pursued. Only a dead one is cleared here.
    if (best || (target_ && target_->Dead())) SetTarget(best);
}

AIAction* AIManager::Choose() {
    int total = 0;
    for (const auto& a : actions_)
        if (a) total = std::max(total, a->info().weightEnd);
    // An empty list or one with zero weights gives no action, and the creature simply stays idle.
    if (total <= 0) return nullptr;
    // With the ranges [0,30) and [30,100), a draw of 12 picks the first action and 45 the second.
    const int r = engine::Random::Range(0, total);
    for (const auto& a : actions_)
        if (a && r >= a->info().weightBegin && r < a->info().weightEnd) return a.get();
    return nullptr;
}

void AIManager::Enter(AIAction* a) {
    cur_ = a;
    Processing = a != nullptr;
    if (!a) return;
    // Begin must come before OnEnter: it clears the flag left from the last run, and OnEnter may
    // itself call Finish, which a later Begin would wipe out.
    a->Begin();
    a->OnEnter();
}

void AIManager::Update() {
    if (!run || !started_) return;
    AvatarBase* self = avatar();
    PlayerStateManager* m = psm();
    if (!self || !m || self->Dead()) {
        if (cur_) ResetAI();
        return;
    }
    if (!entered_) {
        // Marked before the entry starts, so the block runs once even if the entry is interrupted.
        entered_ = true;
        if (!enterActions_.empty()) {
            // By side when asked: the entry whose side matches the creature's facing (Left: facing -x).
            AIAction* pick = enterActions_.front().get();
            if (info_->enterAction.useInfoDirection)
                for (const auto& e : enterActions_) {
                    auto* enter = static_cast<AIEnterScene*>(e.get());
                    const bool left = self->lookAt() < 0.f;
                    // Only Left stands for facing left; Right, Front and Back all match a creature
                    // facing the other way. The first match in list order wins, and without one
                    // the first entry stays picked.
                    if ((enter->enterInfo.dir == EnterActionInfo::Dir::Left) == left) {
                        pick = enter;
                        break;
                    }
                }
            Enter(pick);
            return;
        }
    }
    FindTarget();
    if (cur_ && cur_->done()) {
        // The action is closed here rather than inside Finish, so a handler that calls Finish is
        // not removed while it is still running.
        cur_->OnExit();
        cur_ = nullptr;
        Processing = false;
        if (!SuperAI) return;  // one idle frame between actions
    }
    if (!cur_) Enter(Choose());
    // An action that finished during OnEnter still gets this one update and is closed on the next
    // frame, so MyUpdate has to cope with a missing state machine.
    if (cur_) cur_->MyUpdate();
}

engine::Routine AIManager::RandomSkill() {
    while (true) {
        engine::WaitForSeconds wait{info_->randomUseSkillInterval};
        co_await wait;
        // A tick that falls into another action is skipped, not saved up; the next chance comes a
        // full interval later.
        if (!run || !randomSkill_ || (cur_ && cur_.get() != randomSkill_.get())) continue;
        if (!cur_) Enter(randomSkill_.get());
    }
}

}  // namespace framework
