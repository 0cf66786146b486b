#pragma once

#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <memory>
#include <string>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/script/PatchSlot.h"

namespace Table {
class ITEM;
}
namespace engine {
class Collider;
class GameObject;
class SpriteRenderer;
class Tween;
}  // namespace engine

namespace Tamble {

class HeroData;
class ItemData;

// The scene side of one item record lying in the current room: binds the record, throws the visible
// part ("FlyRoot") to its spot, notices the hero and either collects at once or becomes the one touched
// item that the attack key takes. The record (owned by the room's list) is what persists.
class ItemBase : public engine::MonoBehaviour {
public:
    // The pickup the hero stands on and may take with the attack key.
    static inline engine::Ref<ItemBase> itemTouched;

    // The record this object shows; the room's list owns it.
    std::shared_ptr<ItemData> data;
    const Table::ITEM* iTbl = nullptr;
    engine::Ref<engine::GameObject> flyRoot;

    virtual void OnPickUp();
    virtual float itemRadius() const {
        TAMBLE_PATCH(float, "Tamble.ItemBase.itemRadius", this);
        return 0.49f;
    }
    virtual bool dropNeedFly() const {
        TAMBLE_PATCH(bool, "Tamble.ItemBase.dropNeedFly", this);
        return true;
    }
    virtual bool needShadow() const {
        TAMBLE_PATCH(bool, "Tamble.ItemBase.needShadow", this);
        return true;
    }
    virtual bool touchAndPickUp() const {
        TAMBLE_PATCH(bool, "Tamble.ItemBase.touchAndPickUp", this);
        return false;
    }
    virtual void Init(const std::shared_ptr<ItemData>& record, glm::vec3 throwStartPos, float flyTime);
    virtual void LoadRes() = 0;

    // A free spot near the owner: 30 spots of a fixed ring pattern, else the owner's own spot.
    glm::vec3 FindDropPos(glm::vec3 ownerPos);
    // Runs `before`, then destroys the pickup object.
    void Destroy(const std::function<void()>& before);
    void SetTouchedItem();
    void ClearTouchedItem();

    // The component kinds by name ("ItemCoin", "Item", "ItemSell" ...): adds the kind's component to
    // `go`; null for a name nobody registered.
    using Factory = std::function<ItemBase*(engine::GameObject* go)>;
    static void RegisterKind(const std::string& name, Factory make);
    static ItemBase* AddKind(engine::GameObject* go, const std::string& name);
    // The attack key's pick-up: the touched pickup's OnPickUp, then the current room's PickUpItem.
    static void PickUpTouchedItem();
    // The shown pickup of a record in the current scene, or null.
    static ItemBase* Of(const ItemData* record);

    void Awake() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerStay(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
    void OnDestroy() override;

    // The pick-up gesture already ran; further requests are ignored (a second trigger or key press
    // during the wait would collect the record twice).
    bool collecting = false;

protected:
    // The collection every kind shares: the visible part flies to the HUD with a completion that is
    // credited once, only to the run record that was current at collection; then the object goes, the
    // record leaves the room and the sound plays.
    using HudFlight = void (*)(engine::GameObject* resGO, std::function<void()> done);
    void Collect(HudFlight flight, std::function<void(HeroData& hero)> complete, const std::string& sound);
    // Completion guarded like Collect's, for flights made by hand.
    static std::function<void()> CreditOnce(std::function<void(HeroData& hero)> complete);
    // Destroys this object and rebuilds the record in place (a refused collection).
    void PutBack();
    // Adds a "Sprite" child under flyRoot with a renderer; the packaged picture when `path` is given,
    // else the row's icon.
    // A picture of the pickup standing on the floor: a sprite is centred on its origin, so it is lifted
    // by half a unit (every pickup picture is at most a unit tall); shop goods are lifted the same.
    static constexpr float kSpriteLift = 0.5f;
    engine::SpriteRenderer* MakeSprite(const std::string& path);
    static bool IsHero(engine::Collider* other);
    void SetTriggers(bool enabled);
};

// Equipment and cards, taken with the attack key.
class Item : public ItemBase {
public:
    engine::Ref<engine::GameObject> goSprite;
    std::shared_ptr<engine::Tween> animTweener;

    void OnPickUp() override;
    void LoadRes() override;
    void DoAnim();
    void StopAni();

private:
    engine::Routine PerformPickUpAni();
};

void RegisterItemComponents();

}  // namespace Tamble
