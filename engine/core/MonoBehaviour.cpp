/*
 * Runs a behaviour's enable and disable hooks, hands its coroutines to Routines, and keeps one
 * shared list of delayed calls by operation name. Invoke appends to the list and RunDelayedCalls
 * fires the entries that are due. Cancelling only marks an entry; marked ones are erased at the
 * end of that pass, so a called operation may cancel or queue others while it runs.
 */
#include "engine/core/MonoBehaviour.h"

#include <algorithm>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/TypeName.h"
#include "engine/core/World.h"

namespace engine {

namespace {
struct DelayedCall {
    Ref<MonoBehaviour> target;
    // Only compared with owner pointers, never dereferenced; target tells whether the behaviour
    // still exists.
    const MonoBehaviour* key = nullptr;
    std::string name;
    double due = 0;
    std::int64_t stamp = 0;
    std::uint64_t seq = 0;
    bool cancelled = false;
};

struct DelayedCalls {
    std::vector<DelayedCall> calls;
    std::uint64_t nextSeq = 0;
};

DelayedCalls& D() {
    static DelayedCalls d;
    return d;
}
}  // namespace

MonoBehaviour::~MonoBehaviour() = default;

RoutineHandle MonoBehaviour::StartCoroutine(Routine routine) {
    return Routines::Start(std::move(routine), this);
}

void MonoBehaviour::StopCoroutine(RoutineHandle handle) {
    if (handle) Routines::Stop(handle);
}

void MonoBehaviour::StopAllCoroutines() {
    Routines::StopAll(this);
}

void MonoBehaviour::HandleEnable() {
    OnEnable();
}

void MonoBehaviour::HandleDisable() {
    OnDisable();
    GameObject* go = gameObject();
    // Checked after OnDisable, so routines started in there are stopped too.
    if (IsDestroying() || !go || go->IsDestroying() || !go->activeInHierarchy()) StopAllCoroutines();
}

void MonoBehaviour::Invoke(std::string_view name, float seconds) {
    if (IsDestroying()) return;
    if (!ComponentRegistry::Instance().HasOperation(*this, name)) {
        Log::Error("Invoke: " + ShortTypeName(typeid(*this)) + " has no operation '" + std::string(name) +
                   "'");
        return;
    }
    auto& d = D();
    // A negative delay counts as 0: Invoke(name, -2) at time 5 is due at 5. The frame stamp still
    // holds the call back until a later frame.
    d.calls.push_back(DelayedCall{Ref<MonoBehaviour>(this), this, std::string(name),
                                  Time::timeD() + std::max(0.f, seconds), Time::frameCount(), ++d.nextSeq,
                                  false});
}

void MonoBehaviour::CancelInvoke(std::string_view name) {
    for (auto& c : D().calls)
        if (c.key == this && c.name == name) c.cancelled = true;
}

void MonoBehaviour::CancelInvoke() {
    internal::CancelDelayedCalls(this);
}

// A fired call is already marked cancelled, so an operation that asks about itself while running
// gets false unless it is queued again.
bool MonoBehaviour::IsInvoking(std::string_view name) const {
    for (auto& c : D().calls)
        if (c.key == this && !c.cancelled && c.name == name && c.target) return true;
    return false;
}

namespace internal {

void RunDelayedCalls() {
    auto& d = D();
    const double now = Time::timeD();
    const std::int64_t frame = Time::frameCount();
    // Holds due times and sequence numbers rather than pointers, since an operation may call
    // Invoke and reallocate the list. Entries 1, 2 and 3 due at 2.0, 1.5 and 2.0 run in the order
    // 2, 1, 3.
    std::vector<std::pair<double, std::uint64_t>> order;
    for (auto& c : d.calls)
        if (!c.cancelled && c.target && c.stamp < frame && c.due <= now + 1e-6)
            order.emplace_back(c.due, c.seq);
    // Earliest first; equal times in the order they were asked for.
    std::sort(order.begin(), order.end());
    for (auto& [due, seq] : order) {
        // Calls stay in sequence order, so a cancel made by an earlier call of this batch is seen here.
        auto it = std::lower_bound(d.calls.begin(), d.calls.end(), seq,
                                   [](const DelayedCall& c, std::uint64_t s) { return c.seq < s; });
        if (it == d.calls.end() || it->seq != seq || it->cancelled) continue;
        it->cancelled = true;  // fired
        // Target and name are copied out because the entry may move once the operation runs.
        Ref<MonoBehaviour> target = it->target;
        std::string name = it->name;
        if (MonoBehaviour* t = target.get(); t && !t->IsDestroying())
            Engine::SafeCall("delayed call " + name, t,
                             [&] { ComponentRegistry::Instance().Call(*t, name); });
    }
    std::erase_if(d.calls, [](const DelayedCall& c) { return c.cancelled || !c.target; });
}

void CancelDelayedCalls(const MonoBehaviour* owner) {
    for (auto& c : D().calls)
        if (c.key == owner) c.cancelled = true;
}

void ResetDelayedCalls() {
    // nextSeq runs on, so a number held by a pass in progress can't match a call queued after the
    // reset.
    D().calls.clear();
}

}  // namespace internal

}  // namespace engine
