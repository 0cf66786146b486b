/*
 * Builds animator controllers from JSON and lets a second controller replace clips of the first by
 * name. Parsing runs through the parameters, clips, states, default state and transitions in that
 * order, because each section is checked against names gathered before it, and the first error
 * abandons the whole controller. An override controller holds just its replacement clips and
 * passes other questions to the controller it wraps. Lookups are linear scans over the lists.
 */
#include "engine/anim/AnimatorController.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

namespace engine {

namespace {
// The limit is also written out in the error text in Parse, so the two must change together.
constexpr size_t kMaxItems = 1024;
// Gives functions that return a string by reference something lasting to refer to when there is no
// name.
const std::string kEmpty;
}  // namespace

// The result points into the list behind states(), so it is good only while the controller lives
// and that list is unchanged. AnimatorMachine stores such pointers and compares them to tell
// whether a state already plays.
const AnimatorState* RuntimeAnimatorController::FindState(const std::string& stateName) const {
    for (const auto& s : states())
        if (s.name == stateName) return &s;
    return nullptr;
}

const std::string& AnimatorController::defaultState() const {
    if (!defaultStateName.empty()) return defaultStateName;
    // With no default named, the first state in document order is used, so reordering the states
    // can change where an animator starts.
    return stateList.empty() ? kEmpty : stateList.front().name;
}

ClipPtr AnimatorController::FindClip(const std::string& clipName) const {
    // Entries are dereferenced unchecked, so the list must hold no null clip; Parse adds none.
    for (const auto& c : clips)
        if (c->name == clipName) return c;
    return nullptr;
}

// Parse tests many types by hand but leaves others to the JSON library, which throws, for example
// on a text \"duration\" or \"exitTime\". Catching here turns that into the same null result and
// error text as a failed check.
std::shared_ptr<AnimatorController> AnimatorController::FromJson(const nlohmann::json& j, std::string* error,
                                                                 const std::string& fallbackName) {
    try {
        return Parse(j, error, fallbackName);
    } catch (const nlohmann::json::exception& e) {
        if (error) *error = "animator controller " + fallbackName + ": " + e.what();
        return nullptr;
    }
}

std::shared_ptr<AnimatorController> AnimatorController::Parse(const nlohmann::json& j, std::string* error,
                                                              const std::string& fallbackName) {
    // Callers may pass a null error pointer. The message carries the fallback name, even when the
    // document gives a name of its own.
    auto fail = [&](const std::string& what) -> std::shared_ptr<AnimatorController> {
        if (error) *error = "animator controller " + fallbackName + ": " + what;
        return nullptr;
    };
    if (!j.is_object()) return fail("not an object");
    auto c = std::make_shared<AnimatorController>();
    c->controllerName = j.value("name", fallbackName);
    auto list = [&](const char* key) -> const nlohmann::json* { return j.contains(key) ? &j[key] : nullptr; };
    // Sizes and types are settled for all four lists here, so the loops below can walk them as
    // arrays.
    for (const char* key : {"parameters", "clips", "states", "transitions"})
        if (j.contains(key) && (!j[key].is_array() || j[key].size() > kMaxItems))
            return fail(std::string(key) + " must be a list of at most 1024");

    // One set finds duplicates in each section and is cleared between sections, so a clip and a
    // state may share a name, which the default clip of a state relies on.
    std::set<std::string> names;
    if (auto* ps = list("parameters")) {
        for (const auto& p : *ps) {
            if (!p.is_object() || !p.contains("name") || !p["name"].is_string())
                return fail("a parameter needs a name");
            AnimatorParameter par;
            par.name = p["name"].get<std::string>();
            const std::string type = p.value("type", std::string("float"));
            if (type == "float")
                par.type = AnimatorParameterType::Float;
            else if (type == "int")
                par.type = AnimatorParameterType::Int;
            else if (type == "bool")
                par.type = AnimatorParameterType::Bool;
            else if (type == "trigger")
                par.type = AnimatorParameterType::Trigger;
            else
                return fail("parameter " + par.name + " has unknown type " + type);
            // A number fills all three defaults, whatever the type: 2.6 gives the float 2.6, the
            // int 3 and the bool true. A boolean sets the bool alone and leaves both numbers at
            // zero.
            if (p.contains("default")) {
                const auto& d = p["default"];
                if (d.is_boolean())
                    par.defaultBool = d.get<bool>();
                else if (d.is_number()) {
                    par.defaultFloat = d.get<float>();
                    par.defaultInt = int(std::lround(par.defaultFloat));
                    par.defaultBool = par.defaultFloat != 0.f;
                } else
                    return fail("parameter " + par.name + " has a bad default");
            }
            if (!names.insert(par.name).second) return fail("parameter " + par.name + " given twice");
            c->parameterList.push_back(par);
        }
    }
    names.clear();
    if (auto* cs = list("clips")) {
        for (const auto& cj : *cs) {
            auto clip = AnimationClip::FromJson(cj, error);
            // The clip parser received the error pointer itself, so nothing is written over its
            // message.
            if (!clip) return nullptr;
            if (!names.insert(clip->name).second) return fail("clip " + clip->name + " given twice");
            c->clips.push_back(clip);
        }
    }
    names.clear();
    if (auto* ss = list("states")) {
        for (const auto& sj : *ss) {
            if (!sj.is_object() || !sj.contains("name") || !sj["name"].is_string())
                return fail("a state needs a name");
            AnimatorState st;
            st.name = sj["name"].get<std::string>();
            // A clip that is named must exist, while an empty name asks for a state without
            // motion. Only when the key is absent does the state take the clip of its own name: a
            // state \"run\" without \"clip\" plays the clip \"run\" if there is one.
            if (sj.contains("clip")) {
                if (!sj["clip"].is_string()) return fail("state " + st.name + ": clip is not a string");
                st.clip = sj["clip"].get<std::string>();
                if (!st.clip.empty() && !c->FindClip(st.clip))
                    return fail("state " + st.name + " names a missing clip " + st.clip);
            } else if (c->FindClip(st.name)) {
                st.clip = st.name;
            }
            if (sj.contains("speed")) {
                if (!sj["speed"].is_number()) return fail("state " + st.name + ": speed is not a number");
                st.speed = sj["speed"].get<float>();
                // The machine multiplies each time step by this speed, so a value that is not
                // finite would spoil the run time. Negative speeds are accepted.
                if (!std::isfinite(st.speed)) return fail("state " + st.name + ": speed out of range");
            }
            if (sj.contains("loop")) {
                if (!sj["loop"].is_boolean()) return fail("state " + st.name + ": loop is not a bool");
                // Without the key the field stays -1, which leaves looping to the clip.
                st.loop = sj["loop"].get<bool>() ? 1 : 0;
            }
            if (!names.insert(st.name).second) return fail("state " + st.name + " given twice");
            c->stateList.push_back(st);
        }
    }
    if (j.contains("defaultState")) {
        if (!j["defaultState"].is_string()) return fail("defaultState is not a string");
        c->defaultStateName = j["defaultState"].get<std::string>();
        // Checked after the states are read; a default that names none of them would leave the
        // animator with nothing to play.
        if (!c->FindState(c->defaultStateName))
            return fail("default state " + c->defaultStateName + " is missing");
    }
    if (auto* ts = list("transitions")) {
        for (const auto& tj : *ts) {
            if (!tj.is_object() || !tj.contains("from") || !tj.contains("to") || !tj["from"].is_string() ||
                !tj["to"].is_string())
                return fail("a transition needs from and to");
            AnimatorTransition tr;
            tr.from = tj["from"].get<std::string>();
            tr.to = tj["to"].get<std::string>();
            // The wildcard is accepted as a source only; the target must be a real state.
            if ((tr.from != "*" && !c->FindState(tr.from)) || !c->FindState(tr.to))
                return fail("transition " + tr.from + " -> " + tr.to + " names a missing state");
            tr.duration = tj.value("duration", 0.f);
            // The presence of the key turns the exit time on, so an exit time of 0 differs from
            // none at all. A transition with neither exit time nor conditions passes here, but the
            // machine skips it.
            if (tj.contains("exitTime")) {
                tr.hasExitTime = true;
                tr.exitTime = tj["exitTime"].get<float>();
            }
            // A duration of 0 is allowed and means an immediate switch.
            if (!std::isfinite(tr.duration) || tr.duration < 0.f || !std::isfinite(tr.exitTime))
                return fail("transition " + tr.from + " -> " + tr.to + ": bad duration or exit time");
            if (tj.contains("conditions")) {
                if (!tj["conditions"].is_array() || tj["conditions"].size() > 64)
                    return fail("conditions must be a list of at most 64");
                for (const auto& cj : tj["conditions"]) {
                    if (!cj.is_object() || !cj.contains("parameter") || !cj["parameter"].is_string())
                        return fail("a condition needs a parameter");
                    AnimatorCondition cond;
                    cond.parameter = cj["parameter"].get<std::string>();
                    bool known = false;
                    // Parameters were read first, so an unknown name is caught at load; in the
                    // machine it would make the condition fail at every check.
                    for (const auto& p : c->parameterList) known |= p.name == cond.parameter;
                    if (!known) return fail("condition names a missing parameter " + cond.parameter);
                    const std::string mode = cj.value("mode", std::string("if"));
                    if (mode == "if")
                        cond.mode = ConditionMode::If;
                    else if (mode == "ifNot")
                        cond.mode = ConditionMode::IfNot;
                    else if (mode == "greater")
                        cond.mode = ConditionMode::Greater;
                    else if (mode == "less")
                        cond.mode = ConditionMode::Less;
                    else if (mode == "equals")
                        cond.mode = ConditionMode::Equals;
                    else if (mode == "notEqual")
                        cond.mode = ConditionMode::NotEqual;
                    else
                        return fail("unknown condition mode " + mode);
                    // The threshold matters to the four comparing modes; \"if\" and \"ifNot\" read
                    // the bool and ignore it.
                    cond.threshold = cj.value("threshold", 0.f);
                    tr.conditions.push_back(cond);
                }
            }
            c->transitionList.push_back(std::move(tr));
        }
    }
    return c;
}

// ---------------------------------------------------------------- overrides

AnimatorOverrideController::AnimatorOverrideController(ControllerPtr base) : base_(std::move(base)) {
    // The name is copied once, at construction; a null base leaves it empty.
    if (base_) name_ = base_->name();
}

// Overrides are keyed by the wrapped controller's clip name, not by the name of the replacement. A
// running state fetched its clip when it started, so a change made here shows the next time a
// state starts.
bool AnimatorOverrideController::SetOverride(const std::string& originalClip, ClipPtr clip) {
    if (!base_ || !base_->FindClip(originalClip)) return false;
    if (clip)
        overrides_[originalClip] = std::move(clip);
    else
        overrides_.erase(originalClip);
    return true;
}

ClipPtr AnimatorOverrideController::GetOverride(const std::string& originalClip) const {
    auto it = overrides_.find(originalClip);
    return it == overrides_.end() ? nullptr : it->second;
}

namespace {
// The accessors below return references, so a missing base needs lists that outlive the call; a
// temporary would dangle.
const std::vector<AnimatorState> kNoStates;
const std::vector<AnimatorParameter> kNoParameters;
const std::vector<AnimatorTransition> kNoTransitions;
}  // namespace

const std::vector<AnimatorState>& AnimatorOverrideController::states() const {
    return base_ ? base_->states() : kNoStates;
}
const std::vector<AnimatorParameter>& AnimatorOverrideController::parameters() const {
    return base_ ? base_->parameters() : kNoParameters;
}
const std::vector<AnimatorTransition>& AnimatorOverrideController::transitions() const {
    return base_ ? base_->transitions() : kNoTransitions;
}
const std::string& AnimatorOverrideController::defaultState() const {
    return base_ ? base_->defaultState() : kEmpty;
}

// The replacement is found under the original name: if \"run\" is overridden by a clip called
// \"sprint\", asking for \"run\" returns \"sprint\", and the states need no change.
ClipPtr AnimatorOverrideController::FindClip(const std::string& clipName) const {
    if (auto o = GetOverride(clipName)) return o;
    return base_ ? base_->FindClip(clipName) : nullptr;
}

std::vector<ClipPtr> AnimatorOverrideController::animationClips() const {
    std::vector<ClipPtr> out;
    if (!base_) return out;
    // Walking the base's list keeps its order and length; each replacement takes the place of its
    // original.
    for (const auto& c : base_->animationClips()) {
        auto o = GetOverride(c->name);
        out.push_back(o ? o : c);
    }
    return out;
}

}  // namespace engine
