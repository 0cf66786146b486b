#pragma once

#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/TypeName.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

// An application state as the state manager sees it. States are components on the manager's object.
class IGameState : public engine::MonoBehaviour {
public:
    virtual void OnEnter() = 0;
    virtual void OnExit() { TAMBLE_PATCH(void, "Tamble.IGameState.OnExit", this); }
    // "Tamble::StartState": the key of the state's preload list and of the home/dungeon checks.
    virtual std::string StateClassName() const = 0;
    // The text form used in log lines: "GameStateManager (Tamble.StartState)".
    std::string TextForm() const;
};

using ProgressFn = std::function<void(float)>;

// The non-template part of every state: the two-phase load that the manager starts with OnEnter.
class GameStateBase : public IGameState {
public:
    void OnEnter() final;

protected:
    virtual engine::Routine LoadResOne(ProgressFn pro);
    virtual engine::Routine LoadResTwo(ProgressFn pro);
    virtual void OnAllLoadEnd() { TAMBLE_PATCH(void, "Tamble.GameStateBase.OnAllLoadEnd", this); }
    // True only for the title state: it hides the camera filter instead of showing it.
    virtual bool IsTitleState() const {
        TAMBLE_PATCH(bool, "Tamble.GameStateBase.IsTitleState", this);
        return false;
    }

private:
    engine::Routine IE_LoadRes();
};

// The object every state lives on.
engine::GameObject* GameStateManagerObject();

// Base of the four states: one instance per T, found on (or added to) the object "GameStateManager".
template <class T>
class GameState : public GameStateBase {
public:
    static T* Instance() {
        TAMBLE_PATCH(T*, "Tamble.GameState.Instance");
        engine::Ref<T>& cache = Cache();
        if (cache) return cache.get();
        engine::GameObject* holder = GameStateManagerObject();
        auto found = holder->GetComponentsInChildren<T>(true);
        cache = found.empty() ? holder->AddComponent<T>() : found.front();
        return cache.get();
    }
    void Awake() override {
        TAMBLE_PATCH(void, "Tamble.GameState.Awake", this);
        Cache() = static_cast<T*>(this);
    }
    std::string StateClassName() const override {
        TAMBLE_PATCH(std::string, "Tamble.GameState.StateClassName", this);
        return "Tamble::" + engine::ShortTypeName<T>();
    }

private:
    static engine::Ref<T>& Cache() {
        TAMBLE_PATCH(engine::Ref<T>&, "Tamble.GameState.Cache");
        static engine::Ref<T> cache;
        return cache;
    }
};

}  // namespace Tamble
