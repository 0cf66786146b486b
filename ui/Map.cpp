/*
 * Draws the chapter's rooms into a fixed block of cells and turns taps on them into zooming or
 * teleporting. Awake builds the cells, listeners and sprites, Start makes the two tweens that the
 * slide and zoom methods play in both directions, and OnShow redraws, shrinks and slides the panel
 * in. Refresh turns the shared predicate lists into three reveal flags, then hands rooms to
 * DrawCell, which reads those flags. Effects add their predicates to static lists, so a change
 * there shows at the next Refresh of a visible map. The tap handlers depend on haveTransfer, which
 * OnShow reads.
 */
#include "ui/Map.h"

#include <algorithm>
#include <any>

#include "app/Game.h"
#include "dungeon/Chapter.h"
#include "dungeon/DungeonWindows.h"
#include "dungeon/Room.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/script/PatchSlot.h"
#include "engine/tween/Shortcuts.h"
#include "hero/HudLink.h"
#include "items/ItemEffectLinks.h"
#include "tables/QNLocalize.h"
#include "ui/ClientUtil.h"
#include "ui/Tip.h"
#include "ui/UGUIEventListener.h"
#include "ui/UIUtil.h"

namespace Tamble {

namespace {

// The text doubles as the key for Localize. With no Tip instance the message is dropped.
void Toast(const char* text) {
    if (Tip* tip = Tip::Instance()) tip->Show(QNLocalizeEx::Localize(std::string(text)), 1.5f);
}

// Null for a null node, a missing child or a child without an Image. SetSprite accepts that null,
// so a cell lacking one icon still draws the others.
engine::Image* ImageIn(engine::GameObject* node, const char* name) {
    engine::GameObject* go = node ? FindChildDeep(node, name) : nullptr;
    return go ? go->GetComponent<engine::Image>() : nullptr;
}

void SetSprite(engine::Image* img, const std::shared_ptr<engine::Sprite>& sprite) {
    if (img) img->SetSprite(sprite);
}

Room* CurRoom() {
    const auto& game = Game::current();
    return game ? game->curRoom() : nullptr;
}

}  // namespace

// Position in this list is the rank, so moving an entry changes which item a room shows:
// ITEM_TYPE_CHEST_NORMAL is 0, ITEM_TYPE_COIN is 4 and ITEM_TYPE_TRINKET is 15. The list is built
// once, and callers get a reference to that one copy.
const std::vector<int32_t>& Map::showOrder() {
    TAMBLE_PATCH(const std::vector<int32_t>&, "Tamble.Map.showOrder");
    static const std::vector<int32_t> order = {
        Table::ITEM_TYPE_CHEST_NORMAL, Table::ITEM_TYPE_PASSIVE,
        Table::ITEM_TYPE_GRAY_HEART,   Table::ITEM_TYPE_GRAY_HEART_HALF,
        Table::ITEM_TYPE_COIN,         Table::ITEM_TYPE_GREEN_CRYSTAL,
        Table::ITEM_TYPE_BOMB,         Table::ITEM_TYPE_CHEST_BRONZE,
        Table::ITEM_TYPE_CHEST_GOLD,   Table::ITEM_TYPE_CHEST_SILVER,
        Table::ITEM_TYPE_RED_HEART,    Table::ITEM_TYPE_RED_HEART_HALF,
        Table::ITEM_TYPE_WEAPON,       Table::ITEM_TYPE_BATTERY,
        Table::ITEM_TYPE_ACTIVE,       Table::ITEM_TYPE_TRINKET};
    return order;
}

int Map::ShowRank(int32_t itemType) {
    TAMBLE_PATCH(int, "Tamble.Map.ShowRank", itemType);
    const auto& order = showOrder();
    auto it = std::find(order.begin(), order.end(), itemType);
    // The -1 sorts ahead of rank 0, so a kind left out of the list beats even a normal chest. A
    // kind that should not show at all belongs in HiddenItemKind.
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

// The slice test is a range with both ends included, so it depends on the enum's numbering: a new
// kind numbered between the two slice kinds is hidden as well.
bool Map::HiddenItemKind(int32_t t) {
    TAMBLE_PATCH(bool, "Tamble.Map.HiddenItemKind", t);
    return t == Table::ITEM_TYPE_INVALID || t == Table::ITEM_TYPE_GOLD || t == Table::ITEM_TYPE_HOT_WAX ||
           (t >= Table::ITEM_TYPE_ACTIVE_SLICE && t <= Table::ITEM_TYPE_CARD_SLICE);
}

// Filters first, then sorts by rank. A coin (4) lying with a passive item (1) yields the passive
// item; add a kind that is neither listed nor hidden (-1) and that one wins. The result is a plain
// pointer into the room's own list, so it must not be kept beyond the item's life there.
ItemData* Map::ShownItem(const Room& room) {
    TAMBLE_PATCH(ItemData*, "Tamble.Map.ShownItem", room);
    std::vector<ItemData*> shown;
    for (const auto& item : room.itemDataList) {
        const Table::ITEM* row = item ? item->iTbl() : nullptr;
        // Dropping items without a table row here is what lets the comparator below, and DrawCell
        // later, use iTbl() without a null test.
        if (!row || HiddenItemKind(row->item_type())) continue;
        shown.push_back(item.get());
    }
    // Stable, so among equal ranks the first lying there wins.
    std::stable_sort(shown.begin(), shown.end(), [](ItemData* a, ItemData* b) {
        return ShowRank(a->iTbl()->item_type()) < ShowRank(b->iTbl()->item_type());
    });
    return shown.empty() ? nullptr : shown.front();
}

// ---- predicates ----

Map::PredicateList& Map::showAllSpecRoomIconFuncList() {
    // The three lists live in ItemEffectLinks, not in the window, so effects can register while no
    // Map exists. The reference returned is the shared list itself.
    TAMBLE_PATCH(PredicateList&, "Tamble.Map.showAllSpecRoomIconFuncList");
    return ItemEffectLinks::showAllSpecRoomIconFuncs;
}
Map::PredicateList& Map::showLayoutFuncList() {
    TAMBLE_PATCH(PredicateList&, "Tamble.Map.showLayoutFuncList");
    return ItemEffectLinks::showLayoutFuncs;
}
Map::PredicateList& Map::showHideRoomFuncList() {
    TAMBLE_PATCH(PredicateList&, "Tamble.Map.showHideRoomFuncList");
    return ItemEffectLinks::showHideRoomFuncs;
}
// Registering does not redraw: the flag and the cells stay as they are until a Refresh runs the
// predicates again. The same holds for the other add and remove methods.
void Map::AddShowAllSpecRoomIconFunc(const void* owner, const std::string& name, Predicate fn) {
    TAMBLE_PATCH(void, "Tamble.Map.AddShowAllSpecRoomIconFunc", owner, name, fn);
    showAllSpecRoomIconFuncList().Add(owner, name, std::move(fn));
}
void Map::RemoveShowAllSpecRoomIconFunc(const void* owner, const std::string& name) {
    TAMBLE_PATCH(void, "Tamble.Map.RemoveShowAllSpecRoomIconFunc", owner, name);
    showAllSpecRoomIconFuncList().RemoveFirst(owner, name);
}
void Map::AddShowLayoutFunc(const void* owner, const std::string& name, Predicate fn) {
    TAMBLE_PATCH(void, "Tamble.Map.AddShowLayoutFunc", owner, name, fn);
    showLayoutFuncList().Add(owner, name, std::move(fn));
}
void Map::RemoveShowLayoutFunc(const void* owner, const std::string& name) {
    TAMBLE_PATCH(void, "Tamble.Map.RemoveShowLayoutFunc", owner, name);
    showLayoutFuncList().RemoveFirst(owner, name);
}
void Map::AddShowHideRoomFunc(const void* owner, const std::string& name, Predicate fn) {
    TAMBLE_PATCH(void, "Tamble.Map.AddShowHideRoomFunc", owner, name, fn);
    showHideRoomFuncList().Add(owner, name, std::move(fn));
}
void Map::RemoveShowHideRoomFunc(const void* owner, const std::string& name) {
    TAMBLE_PATCH(void, "Tamble.Map.RemoveShowHideRoomFunc", owner, name);
    showHideRoomFuncList().RemoveFirst(owner, name);
}

// Empties the static lists, so the requests of every owner go at once. The three flags keep their
// last values until RecomputeFlags runs.
void Map::ResetAttr() {
    TAMBLE_PATCH(void, "Tamble.Map.ResetAttr", this);
    showAllSpecRoomIconFuncList().Clear();
    showLayoutFuncList().Clear();
    showHideRoomFuncList().Clear();
}

// Runs the predicates once per Refresh and keeps the answers, so that drawing a full grid does not
// call them again for every cell.
void Map::RecomputeFlags() {
    TAMBLE_PATCH(void, "Tamble.Map.RecomputeFlags", this);
    // Each stops at the first predicate that answers true.
    showAllSpecRoomIcon = ItemEffectLinks::MapShows(showAllSpecRoomIconFuncList());
    showLayout = ItemEffectLinks::MapShows(showLayoutFuncList());
    showHideRoom = ItemEffectLinks::MapShows(showHideRoomFuncList());
}

// ---- lifecycle ----

void Map::LoadSprites() {
    TAMBLE_PATCH(void, "Tamble.Map.LoadSprites", this);
    // The short name is appended to the folder, so "Boss" is loaded as "UI/Map/Boss".
    auto load = [](const char* name) {
        return engine::UISystem::Instance().LoadPackagedSprite(std::string("UI/Map/") + name);
    };
    // Stands for "no picture": DrawCell puts it into images that have nothing to show.
    mask = load("Trans_1x1");
    UnTouched = load("UnTouched");
    Touched = load("Touched");
    Current = load("Current");
    Boss = load("Boss");
    Treasure = load("Treasure");
    Shop = load("Shop");
    Challenge = load("Challenge");
    BossChallenge = load("BossChallenge");
    Rolling = load("Rolling");
    HotWax = load("HotWax");
    HideRoom = load("Hide");
}

void Map::Awake() {
    TAMBLE_PATCH(void, "Tamble.Map.Awake", this);
    SingleWindow<Map>::Awake();
    engine::GameObject* root = gameObject();
    if (engine::GameObject* g = FindChildDeep(root, "RoomGrid"))
        RoomGrid = g->GetComponent<engine::GridLayoutGroup>();
    if (engine::GameObject* p = FindChildDeep(root, "panel")) panel = engine::RectTransform::Of(p);
    topMask = FindChildDeep(root, "topMask");
    bottomMask = FindChildDeep(root, "bottomMask");
    if (bottomMask) bottomMaskImage = bottomMask->GetComponent<engine::Image>();
    cellTemplate = FindChildDeep(root, "CellTemplate");
    if (RoomGrid && cellTemplate) {
        // The template object itself is switched off so that it does not appear beside its copies.
        cellTemplate->SetActive(false);
        const engine::Template tpl = engine::Template::FromObject(cellTemplate.get());
        // Makes 48 copies. Here x and y just count; a copy gets its grid position from its place
        // among the children, worked out below.
        for (int x = 0; x < kWidth; ++x)
            for (int y = 0; y < kHeight; ++y) {
                engine::GameObject* cell = UIUtil::AddChild(RoomGrid->gameObject(), &tpl);
                if (cell) cell->name = "Cell";
            }
        // Child i is cell (i mod 8, i div 8): the children run along x first.
        const auto children = RoomGrid->transform()->children();
        // Child 10 becomes cell (2, 1): 10 % 8 is 2 and 10 / 8 is 1. Any other child standing
        // before the copies would shift this mapping, and taps would then report the wrong room.
        for (int i = 0; i < kWidth * kHeight && i < static_cast<int>(children.size()); ++i)
            uiRoomArray(i % kWidth, i / kWidth) = children[static_cast<size_t>(i)]->gameObject();
    }
    for (int x = 0; x < kWidth; ++x)
        for (int y = 0; y < kHeight; ++y) {
            engine::GameObject* node =
                uiRoomArray(x, y) ? FindChildDeep(uiRoomArray(x, y).get(), "Node") : nullptr;
            if (!node) continue;
            // The position travels with the node as two int values. OnClickNode casts them back to
            // exactly int, so storing another number type here would make it ignore the tap.
            auto data = std::make_shared<std::vector<std::any>>(std::vector<std::any>{x, y});
            UGUIEventListener* l = UGUIEventListener::Get(node, data);
            l->onClick.Add(this, "OnClickNode", [this](engine::GameObject* go) { OnClickNode(go); });
        }
    if (topMask)
        UGUIEventListener::Get(topMask.get())
            ->onClick.Add(this, "OnClickTopMask", [this](engine::GameObject*) { OnClickTopMask(); });
    if (bottomMask)
        UGUIEventListener::Get(bottomMask.get())
            ->onClick.Add(this, "OnClickBottomMask", [this](engine::GameObject*) { OnClickBottomMask(); });
    LoadSprites();
}

void Map::Start() {
    TAMBLE_PATCH(void, "Tamble.Map.Start", this);
    // Without a panel both tweens stay null, which the slide and zoom methods test for.
    if (!panel) return;
    const float y = panel->anchoredPosition.y;
    engine::Transform* t = panel->transform();
    // Slides in from y * -20 above (a relative "from"), which puts the panel there at once.
    tweener_pop_push = engine::DOLocalMoveY(t, y * -20.f, kTweenSeconds);
    tweener_pop_push->From(true);
    // Kept after it completes, because Push plays this same tween backwards and a later Pop plays
    // it forward again.
    tweener_pop_push->SetAutoKill(false);
    tweener_pop_push->Pause();
    tweener_scale = engine::DOScale(t, glm::vec3(kBigScale, kBigScale, 1.f), kTweenSeconds);
    tweener_scale->SetAutoKill(false);
    tweener_scale->Pause();
}

// Puts the map back into its small form and starts the slide in. haveTransfer is read here and not
// on each tap, so a talent gained while the map is up counts from the next OnShow.
void Map::OnShow() {
    TAMBLE_PATCH(void, "Tamble.Map.OnShow", this);
    SingleWindowCore::OnShow();
    Refresh(false);
    ScaleToSmall();
    const auto& game = Game::current();
    haveTransfer = game && game->GetAttrNodeDataById(kTransferNode) != nullptr;
    Pop();
    // The method is given by name, so renaming PushMap means changing this text too.
    Invoke("PushMap", kPushDelay);
}

// ---- drawing ----

void Map::Refresh(bool onlyRefreshCurRoom) {
    // Passing true redraws just the cell of the current room. After the hero moves, pass false:
    // the cell left behind would otherwise keep its Current background. A map that is not visible
    // is skipped entirely, flags included.
    TAMBLE_PATCH(void, "Tamble.Map.Refresh", this, onlyRefreshCurRoom);
    if (!IsVisible()) return;
    RecomputeFlags();
    const auto& game = Game::current();
    Chapter* chapter = game ? game->curChapter() : nullptr;
    if (!chapter || !chapter->roomArray) return;
    const Chapter::RoomGrid& grid = *chapter->roomArray;
    if (!onlyRefreshCurRoom) {
        // Runs over the chapter's grid, not the window's. For positions beyond 8 by 6 CellAt gives
        // null and DrawCell returns at once.
        for (int x = 0; x < grid.Width(); ++x)
            for (int y = 0; y < grid.Height(); ++y) DrawCell(CellAt(x, y), grid(x, y).get());
        return;
    }
    if (Room* room = game->curRoom()) DrawCell(CellAt(room->pos.X, room->pos.Y), room);
}

engine::GameObject* Map::CellAt(int x, int y) const {
    TAMBLE_PATCH(engine::GameObject*, "Tamble.Map.CellAt", this, x, y);
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return nullptr;
    return uiRoomArray(x, y).get();
}

// Null means the kind has no icon, as with SCENE_TYPE_NORMAL, and DrawCell then leaves the mask in
// place.
std::shared_ptr<engine::Sprite> Map::KindSprite(int32_t kind) const {
    TAMBLE_PATCH(std::shared_ptr<engine::Sprite>, "Tamble.Map.KindSprite", this, kind);
    switch (kind) {
        case Room::SCENE_TYPE_TREASURE:
            return Treasure;
        case Room::SCENE_TYPE_SHOP:
            return Shop;
        case Room::SCENE_TYPE_BOSS:
            return Boss;
        case Room::SCENE_TYPE_CHALLENGE:
            return Challenge;
        case Room::SCENE_TYPE_ROLLING:
            return Rolling;
        case Room::SCENE_TYPE_HIDE:
            return HideRoom;
        case Room::SCENE_TYPE_BOSS_CHALLENGE:
            return BossChallenge;
        case Room::SCENE_TYPE_HOT_WAX:
            return HotWax;
        default:
            return nullptr;
    }
}

// Works in two steps: whether the room appears at all, then what may be told about it. The node is
// switched off first, so each early return leaves an empty cell even if a room was drawn there
// before.
void Map::DrawCell(engine::GameObject* cell, Room* room) {
    TAMBLE_PATCH(void, "Tamble.Map.DrawCell", this, cell, room);
    engine::GameObject* node = cell ? FindChildDeep(cell, "Node") : nullptr;
    if (!node) return;
    node->SetActive(false);
    if (!room) return;
    const int32_t kind = room->sceneType();
    const bool hidden = kind == Room::SCENE_TYPE_HIDE;
    // A hidden room that is still locked stays off the map unless showHideRoom is set. Once
    // unlocked it follows the same rules as other rooms.
    if (kind == Room::SCENE_TYPE_INVALID || (hidden && room->locked && !showHideRoom)) return;
    engine::Image* bg = ImageIn(node, "BG");
    engine::Image* iconC = ImageIn(node, "Icon_C");
    engine::Image* iconL = ImageIn(node, "Icon_L");
    engine::Image* iconR = ImageIn(node, "Icon_R");
    // With showAllSpecRoomIcon alone, an unseen shop is revealed but an unseen normal room is not.
    // With showLayout alone, both are.
    const bool revealed = room->viewable || showLayout ||
                          (showAllSpecRoomIcon && kind != Room::SCENE_TYPE_NORMAL) ||
                          (hidden && showHideRoom);
    if (!revealed) {
        for (engine::Image* img : {bg, iconC, iconL, iconR}) SetSprite(img, mask);
        return;
    }
    node->SetActive(true);
    const auto& game = Game::current();
    const bool here = game && room->pos == game->curPos;
    // The hero's position comes first, so the room he stands in shows Current although it may also
    // count as entered.
    SetSprite(bg, here ? Current : room->entered ? Touched : UnTouched);

    bool filledC = false, filledL = false, filledR = false;
    ItemData* item = ShownItem(*room);
    if (item) {
        const Table::ITEM* row = item->iTbl();
        // Cards whose effect is not "SKILL" take the picture straight from their icon_config;
        // other items go through the general item loader.
        if (row->item_type() == Table::ITEM_TYPE_CARD && row->effect_func() != "SKILL")
            ClientUtil::LoadSprite(iconR, row->icon_config().bundle(), row->icon_config().asset(), false);
        else
            ClientUtil::LoadItemSprite(iconR, row, -1, nullptr, false);
        // Marks the image as taken, so the clean-up at the end does not put the mask over the
        // item's picture.
        filledR = iconR != nullptr;
    }
    // Narrower than revealed, as showLayout is missing here: with that flag alone an unseen shop
    // shows its background and item, but not that it is a shop.
    const bool kindShown = room->viewable || showAllSpecRoomIcon || (hidden && showHideRoom);
    if (kindShown)
        if (std::shared_ptr<engine::Sprite> s = KindSprite(kind)) {
            // An item occupies the right side, so the kind icon moves to the left; without an item
            // it sits in the centre.
            if (item) {
                SetSprite(iconL, s);
                filledL = true;
            } else {
                SetSprite(iconC, s);
                filledC = true;
            }
        }
    // Cells are reused from one Refresh to the next, so slots not filled this time must be blanked
    // or an old icon would remain.
    if (!filledC) SetSprite(iconC, mask);
    if (!filledL) SetSprite(iconL, mask);
    if (!filledR) SetSprite(iconR, mask);
}

// ---- tweens ----

void Map::Pop() {
    TAMBLE_PATCH(void, "Tamble.Map.Pop", this);
    if (tweener_pop_push) tweener_pop_push->PlayForward();
}

void Map::Push() {
    TAMBLE_PATCH(void, "Tamble.Map.Push", this);
    if (tweener_pop_push) tweener_pop_push->PlayBackwards();
}

// Runs when the delay from OnShow ends and looks at the room current by then. The map stays down
// if there is no room or the room asks for it through showMapOnLoaded.
void Map::PushMap() {
    TAMBLE_PATCH(void, "Tamble.Map.PushMap", this);
    Room* room = CurRoom();
    if (room && !room->showMapOnLoaded()) Push();
}

void Map::ScaleToBig() {
    TAMBLE_PATCH(void, "Tamble.Map.ScaleToBig", this);
    if (!tweener_scale) return;
    // The callback captures its own Ref to the image and not the window, so it does not touch Map
    // when the tween ends.
    engine::Ref<engine::Image> backdrop = bottomMaskImage;
    tweener_scale->OnComplete([backdrop] {
        if (backdrop) backdrop->SetEnabled(true);
    });
    tweener_scale->PlayForward();
    // Exactly one of the two masks is meant to be active, which makes a tap alternate: topMask
    // enlarges, bottomMask shrinks.
    if (topMask) topMask->SetActive(false);
    if (bottomMask) bottomMask->SetActive(true);
}

void Map::ScaleToSmall() {
    TAMBLE_PATCH(void, "Tamble.Map.ScaleToSmall", this);
    // Before Start has made the tween nothing changes here, masks included.
    if (!tweener_scale) return;
    tweener_scale->PlayBackwards();
    if (topMask) topMask->SetActive(true);
    if (bottomMask) bottomMask->SetActive(false);
    // ScaleToBig enables this image when its growth is complete, so it has to be off again before
    // the next enlargement.
    if (bottomMaskImage) bottomMaskImage->SetEnabled(false);
}

// ---- taps ----

void Map::OnClickTopMask() {
    TAMBLE_PATCH(void, "Tamble.Map.OnClickTopMask", this);
    Room* room = CurRoom();
    // Enlarging serves teleporting, so without the talent or in an uncleared room the tap does
    // nothing, not even the click sound.
    if (!haveTransfer || !room || !room->passed) return;
    UIUtil::PlayClick();
    if (IGuider* guider = HudLink::guider()) guider->TryClearGuiderByID(Table::GUIDER_ID_TRANSFER, false);
    ScaleToBig();
}

void Map::OnClickBottomMask() {
    TAMBLE_PATCH(void, "Tamble.Map.OnClickBottomMask", this);
    Room* room = CurRoom();
    if (!haveTransfer || !room || !room->passed) return;
    UIUtil::PlayClick();
    ScaleToSmall();
}

void Map::OnClickNode(engine::GameObject* node) {
    TAMBLE_PATCH(void, "Tamble.Map.OnClickNode", this, node);
    if (!haveTransfer) return;
    UGUIEventListener::UserData data = UGUIEventListener::GetData(node);
    if (!data || data->size() < 2) return;
    // The pointer form of any_cast gives null on a wrong type instead of throwing; the test below
    // covers that.
    const int* x = std::any_cast<int>(&(*data)[0]);
    const int* y = std::any_cast<int>(&(*data)[1]);
    const auto& game = Game::current();
    Chapter* chapter = game ? game->curChapter() : nullptr;
    Room* cur = game ? game->curRoom() : nullptr;
    if (!x || !y || !chapter || !chapter->roomArray) return;
    const Vec at(*x, *y);
    // The window has a fixed number of cells while the chapter's grid has its own size, so the
    // position is checked before it is used as an index.
    std::shared_ptr<Room> room = chapter->roomArray->CheckBounds(at) ? (*chapter->roomArray)[at] : nullptr;
    // An empty cell of a built floor holds a record of no kind: there is no room there.
    if (room && room->sceneType() == Room::SCENE_TYPE_INVALID) room = nullptr;
    // The order decides the answer. An uncleared or absent current room is reported first,
    // whatever was tapped. After that cur is not null, so an empty cell cannot pass for the
    // current room and falls through to the silent return.
    if (!cur || !cur->passed) {
        Toast("通过后才可以传送");
    } else if (room.get() == cur) {
        Toast("这是当前房间");
    } else if (!room) {
        return;
    } else if (room->passed) {
        // A chest or machine at work holds the room, as it holds the doors.
        if (Room::CurRoomBusy()) return;
        UIUtil::PlayClick();
        game->ChangeRoom(room->pos);
    } else {
        Toast("未通过的房间不能传送");
    }
}

}  // namespace Tamble
