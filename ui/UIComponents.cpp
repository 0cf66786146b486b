/*
 * Fills the component registry with the UI's types and the operations that can be called on them
 * by name. RegisterUITypes ties each name to a C++ class, and some class and operation names to a
 * member function; the registry can then create a component from its name, and find the name of a
 * live one. It has to run before the first layout that uses these names is built. InstallUIHooks
 * is a separate start-up step, and neither function calls the other.
 */
#include "ui/UIComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/UIRegistry.h"
#include "framework/avatar/EffectTimers.h"
#include "ui/AchievementItem.h"
#include "ui/BackKey.h"
#include "ui/CameraFade.h"
#include "ui/CaptureScreen.h"
#include "ui/ChapterChange.h"
#include "ui/ClientUtil.h"
#include "ui/ConfirmTip.h"
#include "ui/DropCtrItem.h"
#include "ui/ExemptWindows.h"
#include "ui/FullScreenCtrMatch.h"
#include "ui/FxComponents.h"
#include "ui/GameLocalConfig.h"
#include "ui/HotWaxUI.h"
#include "ui/HurtNum.h"
#include "ui/InfinitelyGridLayoutGroup.h"
#include "ui/ItemCollection.h"
#include "ui/ItemInfo.h"
#include "ui/LinkImageText.h"
#include "ui/Map.h"
#include "ui/Pause.h"
#include "ui/PayInfo.h"
#include "ui/QNSelectable.h"
#include "ui/RebornConfirm.h"
#include "ui/SceneArrow.h"
#include "ui/ScreenMatch.h"
#include "ui/ShellUi.h"
#include "ui/StartWindow.h"
#include "ui/StaticTextLocalize.h"
#include "ui/TabMgr.h"
#include "ui/TemplateInTemplate.h"
#include "ui/Tip.h"
#include "ui/UGUIEventListener.h"
#include "ui/UIGMEntry.h"
#include "ui/UIGameUpdate.h"
#include "ui/UIGetGold.h"
#include "ui/UIHeroAR.h"
#include "ui/UIKitPreview.h"
#include "ui/UIMask.h"
#include "ui/UIStory.h"
#include "ui/UIUtil.h"
#include "ui/XXX.h"
#include "ui/hud/DungeonControlPanelUGUI.h"

namespace Tamble {

void RegisterUITypes() {
    // The toolkit's own components go into the same registry, so one call covers layouts that mix
    // them with the types below.
    engine::RegisterUIToolkitComponents();
    auto& r = engine::ComponentRegistry::Instance();
    // The compiler checks the class but not the string, so a misspelled name still builds and
    // fails only when it is looked up. Names are bare, without the namespace: SingleWindow's
    // FullTypeName puts "Tamble." in front, and that longer form is not what is registered here.
    r.Register<Tip>("Tip");
    r.Register<ConfirmTip>("ConfirmTip");
    r.Register<UIMask>("UIMask");
    r.Register<UIGetGold>("UIGetGold");
    r.Register<HotWaxUI>("HotWaxUI");
    r.Register<ChapterChange>("ChapterChange");
    r.Register<PayInfo>("PayInfo");
    r.Register<GameStateLoadingUGUI>("GameStateLoadingUGUI");
    r.Register<UIReplayCtr>("UIReplayCtr");
    r.Register<Pause>("Pause");
    r.Register<RebornConfirm>("RebornConfirm");
    r.Register<Map>("Map");
    r.Register<SceneArrow>("SceneArrow");
    r.Register<GameLocalConfig>("GameLocalConfig");
    r.Register<UIHeroAR>("UIHeroAR");
    r.Register<XXX>("XXX");
    r.Register<UICameraFilter>("UICameraFilter");
    r.Register<CameraFade>("CameraFade");
    r.Register<StartWindow>("StartWindow");
    r.Register<BackKey>("BackKey");
    r.Register<PrivacyConfirm>("PrivacyConfirm");
    r.Register<UIStory>("UIStory");
    r.Register<UIGameUpdate>("UIGameUpdate");
    r.Register<FullScreenCtrMatch>("FullScreenCtrMatch");
    r.Register<ScreenMatch>("ScreenMatch");
    r.Register<ScreenMatchChildFull>("ScreenMatchChildFull");
    r.Register<StaticTextLocalize>("StaticTextLocalize");
    // Handlers and user data set from code are not carried over when TemplateInTemplate moves
    // components, since this class adds no Visit of its own. Bind clicks on the object that
    // GetChild hands out, which it does after the move.
    r.Register<UGUIEventListener>("UGUIEventListener");
    r.Register<Empty4Raycast>("Empty4Raycast");
    r.Register<QNSelectable>("QNSelectable");
    r.Register<QNButton>("QNButton");
    r.Register<ButtonPress>("ButtonPress");
    r.Register<ButtonLongPress>("ButtonLongPress");
    r.Register<LinkImageText>("LinkImageText");
    // With moveComponents set, this class looks up the name of each component it moves and creates
    // the copy from that name. A type missing from the registry is logged and stays behind on the
    // placeholder, so a new component used in such layouts needs a line here.
    r.Register<TemplateInTemplate>("TemplateInTemplate");
    // Registered without its enclosing class, so the name must stay unique among all types in the
    // registry.
    r.Register<TemplateInTemplateAsset::VirtualTemplate>("VirtualTemplate");
    r.Register<TabMgr>("TabMgr");
    r.Register<LayoutEditor>("LayoutEditor");
    r.Register<UIFX>("UIFX");
    r.Register<UIFXController>("UIFXController");
    r.Register<UIFXListener>("UIFXListener");
    // This one lives in the framework namespace, yet its name carries no prefix either.
    r.Register<framework::DestroyTimer>("DestroyTimer");
    r.Register<billboard>("billboard");
    r.Register<YBillboard>("YBillboard");
    r.Register<LookAt>("LookAt");
    r.Register<BlendDisappear>("BlendDisappear");
    r.Register<ChangeColor>("ChangeColor");
    r.Register<OutLineBlink>("OutLineBlink");
    r.Register<ProjectorsControl>("ProjectorsControl");
    r.Register<ShapeProjectorsControl>("ShapeProjectorsControl");
    r.Register<UIKitPreview>("UIKitPreview");
    r.Register<UIGMEntry>("UIGMEntry");
    r.Register<PreviewGridLayout>("PreviewGridLayout");
    // Operations are found by two strings, the component's registered name and the operation's.
    // Renaming a method breaks the build at its pointer, but the string beside it has to be kept
    // in step by hand with whatever refers to it. Every operation in this function comes after the
    // registration of its type; keep to that order when adding more.
    r.AddOperation("Tip", "FadeOut", &Tip::FadeOut);
    r.AddOperation("ConfirmTip", "OnOKClick", &ConfirmTip::OnOKClick);
    r.AddOperation("ConfirmTip", "OnCancelClick", &ConfirmTip::OnCancelClick);
    r.AddOperation("UIMask", "OnClickMask", &UIMask::OnClickMask);
    r.AddOperation("UIGetGold", "OnCloseClick", &UIGetGold::OnCloseClick);
    r.AddOperation("ButtonLongPress", "OnLongPress", &ButtonLongPress::OnLongPress);
    // Only these three handlers of the title window can be reached by name from here. Others, such
    // as ContinueGame, NewGame and OnPrivacyValueChange, have no entry, so a layout that names
    // them needs one added.
    r.AddOperation("StartWindow", "OnClickStartGame", &StartWindow::OnClickStartGame);
    r.AddOperation("StartWindow", "OnClickSetting", &StartWindow::OnClickSetting);
    r.AddOperation("StartWindow", "OnClickPrivacyBtn", &StartWindow::OnClickPrivacyBtn);
    r.AddOperation("PrivacyConfirm", "OnClickOK", &PrivacyConfirm::OnClickOK);
    r.AddOperation("PrivacyConfirm", "OnClickCancel", &PrivacyConfirm::OnClickCancel);
    r.AddOperation("PrivacyConfirm", "OnClickLink", &PrivacyConfirm::OnClickLink);
    r.AddOperation("UIGMEntry", "OnClickEnter", &UIGMEntry::OnClickEnter);
    // From here on types and operations are mixed, so search the whole function before adding a
    // name.
    r.Register<HurtNum>("HurtNum");
    r.Register<AchievementItem>("AchievementItem");
    r.Register<AchievementLayout>("AchievementLayout");
    r.AddOperation("Map", "PushMap", &Map::PushMap);
    r.Register<DropCtrItem>("DropCtrItem");
    r.Register<DropCtrLayout>("DropCtrLayout");
    r.AddOperation("Pause", "OnContinueClick", &Pause::OnContinueClick);
    r.AddOperation("Pause", "OnClickLocalConfig", &Pause::OnClickLocalConfig);
    r.AddOperation("Pause", "ShowGameLocalConfig", &Pause::ShowGameLocalConfig);
    r.AddOperation("Pause", "OnResetGameClick", &Pause::OnResetGameClick);
    r.AddOperation("Pause", "OnClickRecordBtn", &Pause::OnClickRecordBtn);
    r.AddOperation("Pause", "OnClickCheckRealStartRecord", &Pause::OnClickCheckRealStartRecord);
    r.AddOperation("UIReplayCtr", "OnClickStopRecording", &UIReplayCtr::OnClickStopRecording);
    r.Register<ItemCollection>("ItemCollection");
    r.Register<ItemCollectionItem>("ItemCollectionItem");
    r.Register<ItemCollectionLayout>("ItemCollectionLayout");
    r.AddOperation("ItemCollection", "OnClickClose", &ItemCollection::OnClickClose);
    r.AddOperation("GameLocalConfig", "OnClickContinue", &GameLocalConfig::OnClickContinue);
    r.AddOperation("UIHeroAR", "OnClickMask", &UIHeroAR::OnClickMask);
    r.AddOperation("UIHeroAR", "OnClickClose", &UIHeroAR::OnClickClose);
    r.AddOperation("RebornConfirm", "OnGoldReborn", &RebornConfirm::OnGoldReborn);
    r.AddOperation("RebornConfirm", "OnAds", &RebornConfirm::OnAds);
    r.AddOperation("RebornConfirm", "OnCancel", &RebornConfirm::OnCancel);
    r.Register<CaptureScreen>("CaptureScreen");
    // The HUD registers its types in a function of its own, called from here so that callers need
    // only RegisterUITypes.
    RegisterHudComponents();
}

// Registers no types, so calling it does not make any layout loadable; start-up needs
// RegisterUITypes as well.
void InstallUIHooks() {
    InstallClientUtil();
}

}  // namespace Tamble
