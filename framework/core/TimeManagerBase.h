#pragma once

namespace framework {

// The game's time manager as the framework sees it.
class ITimeManager {
public:
    virtual ~ITimeManager() = default;
    virtual void SetTimeScale(float scale) = 0;
    // The scale last set, which may reach the engine only later in the frame; the engine's by default.
    virtual float TimeScale() const;
};

// Used while no manager is installed: sets the engine's time scale and fixed step at once.
class TimeManagerEditor : public ITimeManager {
public:
    void SetTimeScale(float scale) override;
};

class TimeManagerBase {
public:
    // Not owned; the boot object installs the game's manager once. A manager that is a scene object (the
    // game's TimeManager component) is held as a Ref, so once it is destroyed manager() is null again and
    // SetTimeScale falls back to the engine; any other manager must outlive its installation.
    // Engine::Reset uninstalls it.
    static void SetManager(ITimeManager* manager);
    static ITimeManager* manager();
    static void SetTimeScale(float scale);
    // The installed manager's scale (what the engine will run at), else the engine's.
    static float TimeScale();
};

}  // namespace framework
