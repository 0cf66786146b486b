#include "game/GameSetup.h"

#include <string>

#include "app/BootScene.h"
#include "app/EngineSetup.h"
#include "app/RunContextLink.h"
#include "dungeon/DungeonTypes.h"
#include "dungeon/HomeSwitch.h"
#include "dungeon/MonsterBombsLink.h"
#include "dungeon/ScenePoolSourcesLink.h"
#include "engine/bt/BehaviorTree.h"
#include "engine/bt/TaskRegistry.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UIRegistry.h"
#include "framework/ai/CombatComponents.h"
#include "framework/avatar/CreatureComponents.h"
#include "game/DungeonWindowsLink.h"
#include "game/HeroWindowsLink.h"
#include "hero/HeroTypes.h"
#include "items/ItemTypes.h"
#include "items/RoomPickupsLink.h"
#include "menus/HomeWindowsLink.h"
#include "menus/MenuTypes.h"
#include "monsters/MonsterSetup.h"
#include "ui/DungeonDialogsLink.h"
#include "ui/HurtNum.h"
#include "ui/ItemUiLink.h"
#include "ui/ShellUi.h"
#include "ui/TemplateSource.h"
#include "ui/UIComponents.h"

namespace Tamble {

namespace {

// The UI's hooks go in once a process, as when they were installed before main: an engine reset clears
// the HUD's and the monsters' links, so a second boot in one process (the automated player's continued
// run) has always played without them, and its runs change when they come back.
bool uiHooksInstalled = false;

void RegisterTypes() {
    engine::Physics::RegisterComponents();
    engine::NavMeshAgent::RegisterComponent();
    engine::bt::BehaviorTree::RegisterComponent();
    engine::RenderSystem::RegisterComponents();
    engine::RegisterUIToolkitComponents();
    framework::RegisterCreatureComponents();
    framework::RegisterCombatComponents();
    RegisterAppTypes();
    RegisterHeroTypes();
    RegisterDungeonTypes();
    RegisterItemTypes();
    RegisterMonsterTypes();
    RegisterUITypes();
    RegisterMenuTypes();
}

}  // namespace

void InstallInterfaces() {
    // The implementations live as long as the process, so no reset or second start leaves a slot
    // pointing at a freed one.
    static ItemUiLink itemUi;
    ItemUi::Install(&itemUi);
    static DungeonDialogsLink dungeonDialogs;
    DungeonDialogs::Install(&dungeonDialogs);
    static DungeonWindowsLink dungeonWindows;
    DungeonWindows::Install(&dungeonWindows);
    static HeroWindowsLink heroWindows;
    HeroWindows::Install(&heroWindows);
    static HurtNumLink damageNumbers;
    DamageNumbers::Install(&damageNumbers);
    static ShellWindowsLink shellWindows;
    ShellWindows::Install(&shellWindows);
    static HomeWindowsLink homeWindows;
    HomeWindows::Install(&homeWindows);
    static RunContextLink runContext;
    framework::RandomRunContext::Install(&runContext);
    static ScenePoolSourcesLink scenePools;
    ScenePoolSources::Install(&scenePools);
    static StateMachineHomeSwitch homeSwitch;
    HomeSwitch::Install(&homeSwitch);
    static MonsterBombsLink monsterBombs;
    MonsterBombs::Install(&monsterBombs);
    static RoomPickupsLink roomPickups;
    RoomPickups::Install(&roomPickups);
    static BundleTemplateSource templates;
    TemplateSource::Install(&templates);
}

void RegisterGameTypes() {
    RegisterTypes();
    InstallInterfaces();
    InstallUIHooks();
    uiHooksInstalled = true;
}

void InstallGame(const engine::EngineOptions& options) {
    InstallEngineModules(options);
    RegisterTypes();
    InstallInterfaces();
    if (!uiHooksInstalled) {
        InstallUIHooks();
        uiHooksInstalled = true;
    }
    const auto& registry = engine::ComponentRegistry::Instance();
    engine::Log::Info(std::to_string(registry.Names().size()) + " component types, " +
                      std::to_string(registry.OperationCount()) + " operations, " +
                      std::to_string(engine::bt::TaskRegistry::Instance().Names().size()) + " tasks");
}

}  // namespace Tamble
