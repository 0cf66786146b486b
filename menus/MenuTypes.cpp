/*
 * Enters the menu window classes in the component registry under string names and ties named
 * operations to their member functions. Each operation is added after the class it belongs to is
 * registered. The strings stand apart from the C++ names, so renaming a class or method here
 * leaves its registered name as it was.
 */
#include "menus/MenuTypes.h"

#include "engine/core/ComponentRegistry.h"
#include "menus/Achievement.h"
#include "menus/CharUpgrade.h"
#include "menus/EditorMap.h"
#include "menus/Home.h"
#include "menus/UIGM.h"
#include "menus/UIPlayData.h"
#include "menus/UISetting.h"
#include "menus/UIShop.h"
#include "menus/UITalent.h"
#include "menus/UnlockInformation.h"

namespace Tamble {

void RegisterMenuTypes() {
    auto& r = engine::ComponentRegistry::Instance();
    r.Register<UIPlayData>("UIPlayData");
    r.AddOperation("UIPlayData", "OnClickClose", &UIPlayData::OnClickClose);
    r.Register<Home>("Home");
    r.Register<HotKeyTip>("HotKeyTip");
    // UIGM gets no operations because its Awake wires the taps in code; the classes with an
    // AddOperation line are reached by operation name.
    r.Register<UIGM>("UIGM");
    r.Register<UISetting>("UISetting");
    r.Register<UITalent>("UITalent");
    r.AddOperation("UITalent", "OnClickClose", &UITalent::OnClickClose);
    r.Register<UIShop>("UIShop");
    r.Register<UIShopItem>("UIShopItem");
    r.AddOperation("UIShop", "OnClickClose", &UIShop::OnClickClose);
    r.AddOperation("UIShopItem", "OnClickBuy", &UIShopItem::OnClickBuy);
    r.Register<CharUpgrade>("CharUpgrade");
    r.AddOperation("CharUpgrade", "OnClose", &CharUpgrade::OnClose);
    r.AddOperation("CharUpgrade", "OnUpgrade", &CharUpgrade::OnUpgrade);
    r.AddOperation("CharUpgrade", "OnStartGame", &CharUpgrade::OnStartGame);
    r.AddOperation("CharUpgrade", "OnClickAR", &CharUpgrade::OnClickAR);
    r.Register<UnlockInformation>("UnlockInformation");
    r.AddOperation("UnlockInformation", "Continue", &UnlockInformation::Continue);
    r.Register<Achievement>("Achievement");
    r.AddOperation("Achievement", "Continue", &Achievement::Continue);
    r.Register<EditorMap>("EditorMap");
}

}  // namespace Tamble
