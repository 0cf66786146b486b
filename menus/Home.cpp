/*
 * Runs the home menu: it builds the buttons from a template on each show, opens the window behind
 * a clicked button and hands out the daily gold. A button carries its EnumBtn as listener data,
 * which the click handler reads back to choose the action, while its object name serves for
 * finding it again. Gold, award count and award date live in the current Game, so the window reads
 * them afresh when shown. The talent guides are offered last in OnShow, after the buttons exist. A
 * small separate component at the end shows or hides a hot key hint by platform.
 */
#include "menus/Home.h"

#include <any>
#include <memory>

#include "app/Game.h"
#include "app/services/SDKMgr.h"
#include "app/state/HomeState.h"
#include "dungeon/DungeonWindows.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "framework/core/Util.h"
#include "menus/Achievement.h"
#include "menus/CharUpgrade.h"
#include "menus/MenuUtil.h"
#include "menus/UIShop.h"
#include "menus/UITalent.h"
#include "menus/UnlockInformation.h"
#include "table.pb.h"
#include "tables/QNLocalize.h"
#include "ui/ItemCollection.h"
#include "ui/StaticTextLocalize.h"
#include "ui/Tip.h"
#include "ui/UGUIEventListener.h"
#include "ui/UIGetGold.h"
#include "ui/UIUtil.h"
#include "ui/hud/UIGuider.h"

namespace Tamble {

namespace {

// The order matters: CheckGuider offers the first one that is not done.
const Table::GuiderID kTalentGuides[] = {Table::GUIDER_ID_OPEN_TALENT1, Table::GUIDER_ID_OPEN_TALENT2,
                                         Table::GUIDER_ID_OPEN_TALENT3};

}  // namespace

// The result becomes the button's object name in FillOneBtn and is what RemoveBtn compares with,
// so the names must stay distinct. A value outside the enum gives an empty string.
const char* Home::EnumName(EnumBtn b) {
    TAMBLE_PATCH(const char*, "Tamble.Home.EnumName", b);
    switch (b) {
        case EnumBtn::Fight:
            return "Fight";
        case EnumBtn::Talent:
            return "Talent";
        case EnumBtn::Cards:
            return "Cards";
        case EnumBtn::Awards:
            return "Awards";
        case EnumBtn::Achievement:
            return "Achievement";
        case EnumBtn::Shop:
            return "Shop";
        case EnumBtn::GameCenter:
            return "GameCenter";
    }
    return "";
}

void Home::Awake() {
    TAMBLE_PATCH(void, "Tamble.Home.Awake", this);
    SingleWindow<Home>::Awake();
    engine::GameObject* root = gameObject();
    m_BtnTemplate = FindChildDeep(root, "BtnTemplate");
    // Hidden because it is just the source for copies; FillOneBtn activates the copy.
    if (m_BtnTemplate) m_BtnTemplate->SetActive(false);
    if (engine::GameObject* h = FindChildDeep(root, "BtnLayoutH")) m_BtnLayoutH = h->transform();
    if (engine::GameObject* v = FindChildDeep(root, "BtnLayoutV")) m_BtnLayoutV = v->transform();
    tambleGold = FindChildComponent<engine::Text>(root, "tambleGold");
}

void Home::OnShow() {
    TAMBLE_PATCH(void, "Tamble.Home.OnShow", this);
    SingleWindowCore::OnShow();
    RefreshGold();
    if (const auto& game = Game::current()) {
        // OnHide leaves this handler registered, so it is taken off before being added again on
        // the next show.
        game->onGoldChange.Remove(this, "RefreshGold");
        game->onGoldChange.Add(this, "RefreshGold", [this] { RefreshGold(); });
    }
    if (SDKMgr* sdk = SDKMgr::Existing()) sdk->Analytics_CustomeEvent("ShowHome");
    FillBtns();
    CheckGuider();
}

// The buttons last for one showing. OnShow builds them again, which also decides anew whether the
// award button belongs there.
void Home::OnHide() {
    TAMBLE_PATCH(void, "Tamble.Home.OnHide", this);
    SingleWindowCore::OnHide();
    for (engine::Transform* layout : {m_BtnLayoutH.get(), m_BtnLayoutV.get()}) {
        if (!layout) continue;
        for (engine::Transform* child : layout->children()) engine::Destroy(child->gameObject());
    }
}

void Home::RefreshGold() {
    TAMBLE_PATCH(void, "Tamble.Home.RefreshGold", this);
    // The handler can still be called while the window is hidden; such changes are skipped, and
    // OnShow reads the total again.
    if (!IsVisible()) return;
    if (const auto& game = Game::current()) MenuUtil::SetText(tambleGold.get(), std::to_string(game->gold()));
}

// Rebuilds both layouts from two lists. The horizontal one has four fixed buttons plus the ranking
// when the game center module exists; the vertical one holds the award button or nothing.
void Home::FillBtns() {
    TAMBLE_PATCH(void, "Tamble.Home.FillBtns", this);
    auto info = [](EnumBtn b, const char* label, const char* icon) {
        return BtnInfo{b, QNLocalizeEx::Localize(std::string(label)), icon};
    };
    std::vector<BtnInfo> row = {
        info(EnumBtn::Talent, "天赋", "Talent"), info(EnumBtn::Cards, "图鉴", "Items"),
        info(EnumBtn::Achievement, "成就", "Achievement"), info(EnumBtn::Shop, "商城", "Shop")};
    SDKMgr* sdk = SDKMgr::Existing();
    if (sdk && sdk->GameCenter_ModuleExist()) row.push_back(info(EnumBtn::GameCenter, "排行榜", "Rank"));
    std::vector<BtnInfo> column;
    if (NeedShowDailyAwardBtn()) column.push_back(info(EnumBtn::Awards, "奖励", "Award"));
    for (auto [layout, list] :
         {std::pair{m_BtnLayoutH.get(), &row}, std::pair{m_BtnLayoutV.get(), &column}}) {
        if (!layout) continue;
        // Destroyed at once: the new buttons take the same names, and lookups by name must find them.
        framework::Util::DestroyAllChildren(layout->gameObject(), true);
        for (const BtnInfo& b : *list) FillOneBtn(b, layout);
    }
}

// Copies the template into the layout, names it and ties it to its action. Returns null when the
// template or the layout is missing.
engine::GameObject* Home::FillOneBtn(const BtnInfo& info, engine::Transform* layout) {
    TAMBLE_PATCH(engine::GameObject*, "Tamble.Home.FillOneBtn", this, info, layout);
    if (!m_BtnTemplate || !layout) return nullptr;
    engine::GameObject* btn = engine::Instantiate(m_BtnTemplate.get(), layout);
    btn->name = EnumName(info.name);
    btn->SetActive(true);
    if (auto* text = FindChildComponent<engine::Text>(btn, "Text")) {
        text->SetText(info.showName);
        TextLocalizeAdapter adapter(text);
        QNLocalizeEx::AdjustSize(&adapter);
    }
    // The predicate holds a reference instead of the bare this, so it can answer false once the
    // window is gone or hidden.
    engine::Ref<Home> self(this);
    MenuUtil::LoadSpriteWhen(FindChildComponent<engine::Image>(btn, "Icon"), kIconBundle, info.resName,
                             [self] { return self && self->IsVisible(); });
    // Stored as an EnumBtn because OnClickBtn casts to exactly that type; with another type, such
    // as int, the cast gives null and the click is ignored.
    auto data = std::make_shared<std::vector<std::any>>(std::vector<std::any>{info.name});
    UGUIEventListener* listener = UGUIEventListener::Get(btn, data);
    listener->onClick.Remove(this, "OnClickBtn");
    listener->onClick.Add(this, "OnClickBtn", [this](engine::GameObject* go) { OnClickBtn(go); });
    return btn;
}

// Finds the action from the data that FillOneBtn attached, not from the object's name. An object
// without usable data returns early, before the click sound.
void Home::OnClickBtn(engine::GameObject* go) {
    TAMBLE_PATCH(void, "Tamble.Home.OnClickBtn", this, go);
    if (!go) return;
    UGUIEventListener::UserData data = UGUIEventListener::GetData(go);
    if (!data || data->empty()) return;
    const EnumBtn* btn = std::any_cast<EnumBtn>(&data->front());
    if (!btn) return;
    switch (*btn) {
        case EnumBtn::Fight:
            ShowFight();
            break;
        case EnumBtn::Talent:
            UITalent::Instance()->Show();
            // Opening the talent window clears all three talent guides, not just the one that
            // CheckGuider offered.
            for (Table::GuiderID id : kTalentGuides)
                if (UIGuider* guider = UIGuider::Instance()) guider->TryClearGuiderByID(id, false);
            break;
        case EnumBtn::Cards:
            ItemCollection::Instance()->Show();
            break;
        case EnumBtn::Awards:
            // The button goes first, since GetDailyAward does not check whether an award is due.
            // The gold is already added and saved when the UIGetGold window opens.
            RemoveBtn(m_BtnLayoutV.get(), EnumBtn::Awards);
            GetDailyAward();
            UIGetGold::Instance()->Show(QNLocalizeEx::Localize(std::string("获得每日奖励")), kDailyAwardGold,
                                        nullptr);
            break;
        case EnumBtn::Achievement:
            Achievement::Instance()->Show();
            break;
        case EnumBtn::Shop:
            UIShop::Instance()->Show();
            break;
        case EnumBtn::GameCenter:
            if (SDKMgr* sdk = SDKMgr::Existing())
                sdk->GameCenter_Authenticate([](bool ok) {
                    // The answer may come later, so the manager is looked up again instead of
                    // reusing the earlier pointer. The callback captures nothing and does not
                    // depend on this window.
                    if (ok) {
                        if (SDKMgr* s = SDKMgr::Existing()) s->GameCenter_ShowLeaderboardUI();
                    } else {
                        MenuUtil::Toast("拉取排行榜失败");
                    }
                });
            break;
    }
    UIUtil::PlayClick();
}

void Home::ShowFight() {
    TAMBLE_PATCH(void, "Tamble.Home.ShowFight", this);
    CharUpgrade::Instance()->Show();
}

// Two limits apply: the number of awards taken and one award per date. With a maximum of 7, a
// count of 6 still passes and 7 does not. A game with no stored date compares today with an empty
// text and so qualifies.
bool Home::NeedShowDailyAwardBtn() const {
    TAMBLE_PATCH(bool, "Tamble.Home.NeedShowDailyAwardBtn", this);
    const auto& game = Game::current();
    if (!game || game->dailyAwardCnt > kDailyAwardMaxCnt - 1) return false;
    // Compared as text for equality only: a date set back on the device gives the award again.
    return MenuUtil::Today() != game->lastDailyAwardTime.value_or(std::string());
}

// Grants the gold without testing the limits, so NeedShowDailyAwardBtn must have been true
// beforehand. Does nothing without a current game.
void Home::GetDailyAward() {
    TAMBLE_PATCH(void, "Tamble.Home.GetDailyAward", this);
    const auto& game = Game::current();
    if (!game) return;
    if (SDKMgr* sdk = SDKMgr::Existing()) sdk->Analytics_Reward(kDailyAwardGold, "每日奖励");
    game->set_gold(game->gold() + kDailyAwardGold);
    // Count and date change before the save, so the saved game holds them together with the gold.
    // Saved earlier, a reload would bring the button back on the same day.
    game->dailyAwardCnt += 1;
    game->lastDailyAwardTime = MenuUtil::Today();
    Game::Save(kAwardSaveTag, true);
}

// Removes the first child whose name matches and returns at once, so the loop does not go on over
// a child list that has just lost an entry. A missing button is no error.
void Home::RemoveBtn(engine::Transform* layout, EnumBtn btn) {
    TAMBLE_PATCH(void, "Tamble.Home.RemoveBtn", this, layout, btn);
    if (!layout) return;
    for (engine::Transform* child : layout->children())
        if (child->gameObject()->name == EnumName(btn)) {
            engine::Destroy(child->gameObject());
            return;
        }
}

// Offers one guide per show. If the first is done and the second is not, the second is tried and
// the third waits for a later show. The loop ends there even when no UIGuider exists.
void Home::CheckGuider() {
    TAMBLE_PATCH(void, "Tamble.Home.CheckGuider", this);
    for (Table::GuiderID id : kTalentGuides) {
        if (UIGuider::IsGuiderDone(id)) continue;
        if (UIGuider* guider = UIGuider::Instance()) guider->TryShowGuider(id);
        return;
    }
}

// Hot keys need a keyboard, so the hint is switched off on mobile players.
void HotKeyTip::Start() {
    TAMBLE_PATCH(void, "Tamble.HotKeyTip.Start", this);
    if (window) window->SetActive(!UIUtil::isMobilePlayer);
}

// The visitor works on windowRef_, while the rest of the component uses window. Writing therefore
// copies window into windowRef_ before the visit, and reading copies it back afterwards; swapping
// the steps would store or restore a stale reference.
void HotKeyTip::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.HotKeyTip.Visit", this, v);
    if (!v.reading()) windowRef_.object = window.get();
    v.Visit("window", windowRef_);
    if (v.reading()) window = windowRef_.object;
}

}  // namespace Tamble
