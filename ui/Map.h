#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Template.h"
#include "engine/script/PatchSlot.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "framework/core/HookList.h"
#include "framework/geometry/Array2D.h"
#include "table.pb.h"
#include "ui/SingleWindow.h"

namespace Tamble {

class ItemData;
class Room;

// The chapter's minimap: one cell per room position, what the player knows of each room, where the
// hero is and the best item lying there. With the TRANSFER talent and the current room cleared it
// can be enlarged, and a tap on a cleared room teleports the hero there.
class Map : public SingleWindow<Map> {
public:
    using Predicate = std::function<bool()>;
    using PredicateList = framework::HookList<bool()>;
    static constexpr int kWidth = 8;
    static constexpr int kHeight = 6;
    static constexpr int32_t kTransferNode = 105;  // ATTR_NODE_TYPE_TRANSFER
    static constexpr float kPushDelay = 2.f;
    static constexpr float kTweenSeconds = 0.5f;
    static constexpr float kBigScale = 2.5f;

    engine::Ref<engine::GridLayoutGroup> RoomGrid;
    engine::Ref<engine::RectTransform> panel;
    engine::Ref<engine::GameObject> topMask, bottomMask;
    engine::Ref<engine::Image> bottomMaskImage;
    engine::Ref<engine::GameObject> cellTemplate;
    framework::Array2D<engine::Ref<engine::GameObject>> uiRoomArray{kWidth, kHeight};
    std::shared_ptr<engine::Sprite> mask, UnTouched, Touched, Current, Boss, Treasure, Shop, Challenge,
        BossChallenge, HotWax, Rolling, HideRoom;
    engine::TweenPtr tweener_pop_push, tweener_scale;
    bool haveTransfer = false;
    bool showAllSpecRoomIcon = false, showLayout = false, showHideRoom = false;

    // Rank of item kinds for a room's item icon, best first.
    static const std::vector<int32_t>& showOrder();
    // Position of a kind in showOrder; kinds not listed rank before all listed ones (-1).
    static int ShowRank(int32_t itemType);
    // Kinds that never give a room its item icon.
    static bool HiddenItemKind(int32_t itemType);
    // The item whose icon a room's cell shows, or null.
    static ItemData* ShownItem(const Room& room);

    bool HaveTransfer() const {
        TAMBLE_PATCH(bool, "Tamble.Map.HaveTransfer", this);
        return haveTransfer;
    }

    void Awake() override;
    void Start() override;
    void OnShow() override;

    void Refresh(bool onlyRefreshCurRoom);
    void Pop();
    void Push();
    void PushMap();
    void ScaleToBig();
    void ScaleToSmall();
    void ResetAttr();

    // The reveal requests of item effects, kept by owner and name; a removal takes out the first equal
    // entry, adding twice keeps two.
    static PredicateList& showAllSpecRoomIconFuncList();
    static PredicateList& showLayoutFuncList();
    static PredicateList& showHideRoomFuncList();
    static void AddShowAllSpecRoomIconFunc(const void* owner, const std::string& name, Predicate fn);
    static void RemoveShowAllSpecRoomIconFunc(const void* owner, const std::string& name);
    static void AddShowLayoutFunc(const void* owner, const std::string& name, Predicate fn);
    static void RemoveShowLayoutFunc(const void* owner, const std::string& name);
    static void AddShowHideRoomFunc(const void* owner, const std::string& name, Predicate fn);
    static void RemoveShowHideRoomFunc(const void* owner, const std::string& name);

    // Tap handlers.
    void OnClickTopMask();
    void OnClickBottomMask();
    void OnClickNode(engine::GameObject* node);

    // The cell drawn for grid position (x, y); null outside the grid.
    engine::GameObject* CellAt(int x, int y) const;

private:
    void RecomputeFlags();
    void DrawCell(engine::GameObject* cell, Room* room);
    std::shared_ptr<engine::Sprite> KindSprite(int32_t kind) const;
    void LoadSprites();
};

}  // namespace Tamble
