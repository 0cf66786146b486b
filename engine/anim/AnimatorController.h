#pragma once

#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"

namespace engine {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0.f;
    int defaultInt = 0;
    bool defaultBool = false;
};

struct AnimatorState {
    std::string name;
    std::string clip;  // clip name; empty for a state without motion (it lasts 1 s)
    float speed = 1.f;
    int loop = -1;  // -1: as the clip's wrap mode says, 0: plays once, 1: loops
};

enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    std::string parameter;
    ConditionMode mode = ConditionMode::If;
    float threshold = 0.f;
};

// A transition taken by the animator on its own: from a state ("*" = any state) when every condition holds
// and, with an exit time, once the normalised time reaches it.
struct AnimatorTransition {
    std::string from;
    std::string to;
    float duration = 0.f;  // seconds of cross-fade
    bool hasExitTime = false;
    float exitTime = 1.f;
    std::vector<AnimatorCondition> conditions;
};

// What an Animator plays: states with clips, parameters, transitions. Shared, never changed while in use.
class RuntimeAnimatorController {
public:
    virtual ~RuntimeAnimatorController() = default;
    virtual const std::string& name() const = 0;
    virtual const std::vector<AnimatorState>& states() const = 0;
    virtual const std::vector<AnimatorParameter>& parameters() const = 0;
    virtual const std::vector<AnimatorTransition>& transitions() const = 0;
    virtual const std::string& defaultState() const = 0;
    // The clip by its name as the states name it (after overrides); null when absent.
    virtual ClipPtr FindClip(const std::string& clipName) const = 0;
    // Every clip once, in the controller's order (after overrides).
    virtual std::vector<ClipPtr> animationClips() const = 0;

    const AnimatorState* FindState(const std::string& stateName) const;
};

using ControllerPtr = std::shared_ptr<const RuntimeAnimatorController>;

// A controller asset. JSON:
// {"name", "defaultState", "parameters": [{"name", "type": "float"|"int"|"bool"|"trigger", "default"}],
//  "clips": [clip...], "states": [{"name", "clip", "speed", "loop"}],
//  "transitions": [{"from", "to", "duration", "exitTime", "conditions": [{"parameter",
//     "mode": "if"|"ifNot"|"greater"|"less"|"equals"|"notEqual", "threshold"}]}]}
// A state without "clip" plays the clip of its own name when there is one.
class AnimatorController : public RuntimeAnimatorController {
public:
    std::string controllerName;
    std::string defaultStateName;  // empty: the first state
    std::vector<AnimatorParameter> parameterList;
    std::vector<ClipPtr> clips;
    std::vector<AnimatorState> stateList;
    std::vector<AnimatorTransition> transitionList;

    const std::string& name() const override { return controllerName; }
    const std::vector<AnimatorState>& states() const override { return stateList; }
    const std::vector<AnimatorParameter>& parameters() const override { return parameterList; }
    const std::vector<AnimatorTransition>& transitions() const override { return transitionList; }
    const std::string& defaultState() const override;
    ClipPtr FindClip(const std::string& clipName) const override;
    std::vector<ClipPtr> animationClips() const override { return clips; }

    // Null with `error` when the document is malformed or names a clip, state or parameter that is missing.
    static std::shared_ptr<AnimatorController> FromJson(const nlohmann::json& j, std::string* error,
                                                        const std::string& fallbackName = "");

private:
    static std::shared_ptr<AnimatorController> Parse(const nlohmann::json& j, std::string* error,
                                                     const std::string& fallbackName);
};

// Wraps a controller and replaces some of its clips by name; states, parameters and transitions stay.
class AnimatorOverrideController : public RuntimeAnimatorController {
public:
    explicit AnimatorOverrideController(ControllerPtr base);

    const ControllerPtr& runtimeAnimatorController() const { return base_; }
    // Replaces the wrapped controller's clip named `originalClip` (null removes the override). False when the
    // wrapped controller has no clip of that name.
    bool SetOverride(const std::string& originalClip, ClipPtr clip);
    ClipPtr GetOverride(const std::string& originalClip) const;
    int overridesCount() const { return int(overrides_.size()); }

    const std::string& name() const override { return name_; }
    const std::vector<AnimatorState>& states() const override;
    const std::vector<AnimatorParameter>& parameters() const override;
    const std::vector<AnimatorTransition>& transitions() const override;
    const std::string& defaultState() const override;
    ClipPtr FindClip(const std::string& clipName) const override;
    std::vector<ClipPtr> animationClips() const override;

private:
    ControllerPtr base_;
    std::string name_;
    std::map<std::string, ClipPtr> overrides_;
};

}  // namespace engine
