#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/script/PatchSlot.h"
#include "framework/core/Util.h"
#include "table.pb.h"

namespace engine {
class GameObject;
class Image;
class Material;
class SpriteRenderer;
class Transform;
struct Sprite;
class Asset;
}  // namespace engine

namespace Tamble {

// Static helpers the windows, the HUD, the pickups and the shell share: guarded sprite loads, the item
// text markup, small labels, card digits, the save's transfer text and the state bundle lists.
class ClientUtil {
public:
    using CurLoadId = std::function<int()>;

    // ---- sprites ----
    // A sprite that arrives for an older refill of its widget is dropped; -1 always assigns.
    static bool IsLoadIdUsefull(int loadId, const CurLoadId& curLoadId);
    static void LoadSpriteInPack(engine::SpriteRenderer* sr, const std::string& filePath, int loadId,
                                 const CurLoadId& curLoadId);
    static void LoadSpriteInPack(engine::Image* img, const std::string& filePath, int loadId,
                                 const CurLoadId& curLoadId, bool setNativeSize);
    static void LoadSprite(engine::SpriteRenderer* sr, const std::string& bundle, const std::string& asset);
    static void LoadSprite(engine::Image* img, const std::string& bundle, const std::string& asset,
                           bool setNativeSize);
    static void LoadItemSprite(engine::SpriteRenderer* sr, const Table::ITEM* row, int loadId,
                               const CurLoadId& curLoadId);
    static void LoadItemSprite(engine::Image* img, const Table::ITEM* row, int loadId, const CurLoadId& curLoadId,
                               bool setNativeSize);
    static void LoadItemSpriteTemp(engine::SpriteRenderer* sr, engine::Image* img, int loadId,
                                   const CurLoadId& curLoadId, bool setNativeSize);
    // The sprite of a texture asset of a bundle (one per asset while it is loaded).
    static std::shared_ptr<engine::Sprite> SpriteOf(const std::shared_ptr<engine::Asset>& asset);

    // ---- item text ----
    static std::string ItemDescProcess(const std::string& desc, int size);
    static std::string ItemDescProcess1(const Table::ITEM* row);
    static std::string ItemDescProcess(const Table::ITEM* row);
    static std::string ItemTypeName(Table::ItemType type);
    static std::string ItemTypeToIconText(Table::ItemType type, int size);
    static std::string ItemPropInfoName2ShowName(const std::string* propName);

    // ---- card digits ----
    static void RefreshImageNumCard(const Table::ITEM* row, engine::Image* img0, engine::Image* img1,
                                    engine::Image* img2, int loadId, const CurLoadId& curLoadId);
    static void AddCardNum(int val, engine::Transform* parent);

    // ---- save transfer text ----
    static std::string SaveBytes2String(const std::vector<uint8_t>& bytes);
    // Null for empty (after trimming) or odd-length text; characters outside 0-9 and A-Z count as 0.
    static std::optional<std::vector<uint8_t>> SaveString2Bytes(const std::string* text);
    static std::string Base64Encode(const std::string& text);

    // ---- bundles ----
    // Copy of the bundles the state class (full name, "Tamble::HomeState") needs; empty when unlisted.
    static std::vector<std::string> GetPreLoadBundles(const std::string& stateClassName);
    static const std::map<std::string, std::vector<std::string>>& PreLoadBundles();
    static const std::vector<std::string>& MemoryResidentBundleList();
    static std::string SceneBundle2SceneAssetsBundle(const std::string& bundleName);

    // ---- misc ----
    // Removes every handler the owner `obj` added to `event` (the item record's disposal).
    template <class... Args>
    static void RemoveObjDelegateEvent(engine::Event<Args...>* event, const void* obj) {
        if (event && obj) event->RemoveOwner(obj);
    }
    static void RefreshShaderForEditor(engine::GameObject*) {
        TAMBLE_PATCH(void, "Tamble.ClientUtil.RefreshShaderForEditor");
    }
    static void RefreshShaderForEditor(engine::Material* mat);
    static bool IsIos89() {
        TAMBLE_PATCH(bool, "Tamble.ClientUtil.IsIos89");
        return false;
    }

    static constexpr const char* kTransparentSprite = "UI/Map/Trans_1x1";
};

// The game's side of the framework's callbacks: the framework's own log lines are dropped.
class UtilForRuntime : public framework::IUtilForRuntime {
public:
    void RefreshShaderForEditor(engine::GameObject* go) override {
        TAMBLE_PATCH(void, "Tamble.UtilForRuntime.RefreshShaderForEditor", this, go);
        ClientUtil::RefreshShaderForEditor(go);
    }
    bool IsNowWebGLEditor() override {
        TAMBLE_PATCH(bool, "Tamble.UtilForRuntime.IsNowWebGLEditor", this);
        return false;
    }
    void Log(const std::string&) override { TAMBLE_PATCH(void, "Tamble.UtilForRuntime.Log", this); }
};

// Makes this folder's runtime the framework's utility callbacks.
void InstallClientUtil();

class Extension {
public:
    // A plain null test: a destroyed but still referenced object is not null here.
    template <class T>
    static bool isNull(const T* obj) {
        TAMBLE_PATCH(bool, "Tamble.Extension.isNull", obj);
        return obj == nullptr;
    }
};

}  // namespace Tamble
