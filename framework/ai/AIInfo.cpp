/*
 * Saves and loads a creature's AI settings through one Visit method that serves both directions.
 * Plain fields go straight to the visitor, while the two lists travel as vectors of JSON texts:
 * they are built from the members first, handed over, and parsed back only when the visitor is
 * reading.
 */
#include "framework/ai/AIInfo.h"

#include <nlohmann/json.hpp>

#include "engine/core/BoundedJson.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"

namespace framework {

void AIInfo::Visit(engine::FieldVisitor& v) {
    v.Visit("guardDist", guardDist);
    v.Visit("useSkillWaitingTime", useSkillWaitingTime);
    v.Visit("randomUseSkillInterval", randomUseSkillInterval);
    v.Visit("comboSkillProbability", comboSkillProbability);
    v.Visit("useInfoDirection", enterAction.useInfoDirection);
    std::vector<std::string> actions, entries;
    for (const auto& a : actionList)
        actions.push_back(nlohmann::json{{"type", static_cast<int>(a.type)}, {"weight", a.weight}}.dump());
    for (const auto& e : enterAction.actionList)
        entries.push_back(nlohmann::json{{"dir", static_cast<int>(e.dir)},
                                         {"aniName", e.aniName},
                                         {"skillName", e.skillName},
                                         {"delayPlaySecond", e.delayPlaySecond}}
                              .dump());
    v.Visit("actionList", actions);
    v.Visit("enterActionList", entries);
    if (!v.reading()) return;
    actionList.clear();
    for (const auto& s : actions) {
        auto j = engine::ParseJsonBounded(s);
        // Text that is not an object and an object without a type both become -1 and fail the
        // range test. The bounds 0 to 4 must follow AIActionType when a type is added.
        const int type = j.is_object() ? j.value("type", -1) : -1;
        if (type < 0 || type > 4) {
            engine::Log::Warn("AIInfo: unreadable action " + engine::LogSafe(s));
            continue;
        }
        // A negative weight becomes 0, which keeps the action in the list but gives it no share of
        // the choice.
        actionList.emplace_back(static_cast<AIActionType>(type), std::max(0, j.value("weight", 0)));
    }
    enterAction.actionList.clear();
    for (const auto& s : entries) {
        auto j = engine::ParseJsonBounded(s);
        if (!j.is_object()) {
            engine::Log::Warn("AIInfo: unreadable entry " + engine::LogSafe(s));
            continue;
        }
        EnterActionInfo e;
        // An out-of-range side is pulled to the nearest valid one instead of dropping the entry: 7
        // becomes Back and -2 becomes Left.
        e.dir = static_cast<EnterActionInfo::Dir>(std::clamp(j.value("dir", 0), 0, 3));
        e.aniName = j.value("aniName", "");
        e.skillName = j.value("skillName", "");
        e.delayPlaySecond = j.value("delayPlaySecond", 0.f);
        enterAction.actionList.push_back(std::move(e));
    }
}

}  // namespace framework
