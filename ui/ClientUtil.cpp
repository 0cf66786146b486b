/*
 * Shared helpers that put sprites on images and renderers, build item texts for display, and turn
 * bytes and strings into storable text and back. Bundle sprites go through LoadBundleSprite and
 * SpriteOf and arrive in a callback, perhaps after the target is gone or shows something else. The
 * callbacks therefore check their reference, and the item and card image loaders also ask
 * IsLoadIdUsefull whether the result is still wanted. Item descriptions are built in steps:
 * localized, given icon tags, filled with parameters, then extended with a line worked out from
 * the hero's stats. The bundle lists are passed on from StateBundles.
 */
#include "ui/ClientUtil.h"

#include <cmath>
#include <utility>

#include "app/Game.h"
#include "app/state/StateBundles.h"
#include "engine/assets/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "framework/assets/ABMgr.h"
#include "hero/HeroData.h"
#include "items/ItemPoolManager.h"
#include "tables/QNLocalize.h"

namespace Tamble {

namespace {

constexpr const char* kTempBundle = "icon/other";
constexpr const char* kTempAsset = "icon_temp";
constexpr const char* kCardBundle = "icon/card";

std::shared_ptr<engine::Sprite> PackagedSprite(const std::string& path) {
    return engine::UISystem::Instance().LoadPackagedSprite(path);
}

// The sprite is set first, because the native size is that of the sprite the image holds.
void Assign(engine::Image* img, std::shared_ptr<engine::Sprite> sprite, bool setNativeSize) {
    img->SetSprite(std::move(sprite));
    if (setNativeSize) img->SetNativeSize();
}

// Loads a bundle sprite and hands it over when it arrives (null when the load failed).
void LoadBundleSprite(const std::string& bundle, const std::string& asset,
                      std::function<void(std::shared_ptr<engine::Sprite>)> done, bool nullCallback) {
    // Asked for as a plain Asset, because SpriteOf does the cast. An asset that is not a texture
    // therefore reaches done as null, just like a failed load.
    framework::ABMgr::LoadAssetAsync<engine::Asset>(
        bundle, asset,
        [done = std::move(done)](std::shared_ptr<engine::Asset> a) { done(ClientUtil::SpriteOf(a)); },
        nullCallback);
}

std::string CardDigitAsset(int digit) {
    return "number_" + std::to_string(digit);
}

}  // namespace

// A result is wanted when no check was asked for (-1 or an empty curLoadId) or when the id is
// still the current one. If a load starts with id 4 and its target moves on to id 5 before the
// sprite arrives, the late sprite is dropped. The asynchronous loaders ask this on arrival, not at
// the start.
bool ClientUtil::IsLoadIdUsefull(int loadId, const CurLoadId& curLoadId) {
    TAMBLE_PATCH(bool, "Tamble.ClientUtil.IsLoadIdUsefull", loadId, curLoadId);
    return loadId == -1 || !curLoadId || loadId == curLoadId();
}

// Targets that load the same texture share one sprite, so changing a returned sprite changes it
// for all of them. Null for a null asset or one that is not a texture.
std::shared_ptr<engine::Sprite> ClientUtil::SpriteOf(const std::shared_ptr<engine::Asset>& asset) {
    TAMBLE_PATCH(std::shared_ptr<engine::Sprite>, "Tamble.ClientUtil.SpriteOf", asset);
    auto tex = std::dynamic_pointer_cast<engine::Texture2D>(asset);
    if (!tex) return nullptr;
    // One sprite per loaded texture asset; an entry whose asset went away is made anew.
    struct Entry {
        // Weak, so that the cache does not keep the asset loaded. The sprite is held strongly and
        // stays until a later call finds its asset expired.
        std::weak_ptr<engine::Asset> asset;
        std::shared_ptr<engine::Sprite> sprite;
    };
    static std::map<const engine::Asset*, Entry> cache;
    // Sweeping first also matters for correctness: the keys are bare addresses, and a new asset
    // may be given the address of one that was freed.
    for (auto it = cache.begin(); it != cache.end();)
        it = it->second.asset.expired() ? cache.erase(it) : ++it;
    Entry& e = cache[tex.get()];
    if (e.sprite && e.asset.lock() == asset) return e.sprite;
    // The sprite gets a texture of its own, built from the asset's pixels, and so does not need
    // the asset to stay loaded.
    auto texture = std::make_shared<engine::Texture>(tex->width(), tex->height(), tex->rgba());
    e.sprite = engine::Sprite::Create(texture);
    e.sprite->name = tex->name();
    e.asset = asset;
    return e.sprite;
}

// Works at once, without a callback, so the load id is checked just once. A path with no packaged
// sprite leaves the renderer as it was.
void ClientUtil::LoadSpriteInPack(engine::SpriteRenderer* sr, const std::string& filePath, int loadId,
                                  const CurLoadId& curLoadId) {
    TAMBLE_PATCH(void, "Tamble.ClientUtil.LoadSpriteInPack", sr, filePath, loadId, curLoadId);
    if (!sr || !IsLoadIdUsefull(loadId, curLoadId)) return;
    if (auto sprite = PackagedSprite(filePath)) sr->sprite = sprite;
}

void ClientUtil::LoadSpriteInPack(engine::Image* img, const std::string& filePath, int loadId,
                                  const CurLoadId& curLoadId, bool setNativeSize) {
    TAMBLE_PATCH(void, "Tamble.ClientUtil.LoadSpriteInPack", img, filePath, loadId, curLoadId, setNativeSize);
    if (!img || !IsLoadIdUsefull(loadId, curLoadId)) return;
    if (auto sprite = PackagedSprite(filePath)) Assign(img, sprite, setNativeSize);
}

// Takes no load id: the sprite is set whenever it arrives, as long as the renderer still exists. A
// null sprite is assigned too and clears the old one, unlike in LoadSpriteInPack.
void ClientUtil::LoadSprite(engine::SpriteRenderer* sr, const std::string& bundle, const std::string& asset) {
    TAMBLE_PATCH(void, "Tamble.ClientUtil.LoadSprite", sr, bundle, asset);
    if (!sr) return;
    engine::Ref<engine::SpriteRenderer> target(sr);
    LoadBundleSprite(
        bundle, asset,
        [target](std::shared_ptr<engine::Sprite> s) {
            if (target) target->sprite = std::move(s);
        },
        false);
}

// Same rules as for the renderer. With setNativeSize the image is resized only when the sprite
// arrives, so until then it keeps its old size.
void ClientUtil::LoadSprite(engine::Image* img, const std::string& bundle, const std::string& asset,
                            bool setNativeSize) {
    TAMBLE_PATCH(void, "Tamble.ClientUtil.LoadSprite", img, bundle, asset, setNativeSize);
    if (!img) return;
    engine::Ref<engine::Image> target(img);
    LoadBundleSprite(
        bundle, asset,
        [target, setNativeSize](std::shared_ptr<engine::Sprite> s) {
            if (target) Assign(target.get(), std::move(s), setNativeSize);
        },
        false);
}

// Falls back to the placeholder icon in two cases: at once when the row is null or has no icon,
// and on arrival when the load gave no sprite.
void ClientUtil::LoadItemSprite(engine::SpriteRenderer* sr, const Table::ITEM* row, int loadId,
                                const CurLoadId& curLoadId) {
    TAMBLE_PATCH(void, "Tamble.ClientUtil.LoadItemSprite", sr, row, loadId, curLoadId);
    if (!sr) return;
    if (!row || !row->has_icon_config()) {
        LoadItemSpriteTemp(sr, nullptr, loadId, curLoadId, false);
        return;
    }
    engine::Ref<engine::SpriteRenderer> target(sr);
    LoadBundleSprite(
        row->icon_config().bundle(), row->icon_config().asset(),
        [target, loadId, curLoadId](std::shared_ptr<engine::Sprite> s) {
            if (!s) {
                // The renderer may be gone by now, which makes target.get() null;
                // LoadItemSpriteTemp returns at once when it has neither target. It also repeats
                // the load id check when the placeholder arrives.
                LoadItemSpriteTemp(target.get(), nullptr, loadId, curLoadId, false);
                return;
            }
            if (IsLoadIdUsefull(loadId, curLoadId) && target) target->sprite = std::move(s);
        },
        true);
}

// The image form of the loader above, with the same two ways to the placeholder. The load id is
// compared when the sprite arrives, so an image reused for another item does not get the earlier
// item's icon.
void ClientUtil::LoadItemSprite(engine::Image* img, const Table::ITEM* row, int loadId,
                                const CurLoadId& curLoadId, bool setNativeSize) {
    TAMBLE_PATCH(void, "Tamble.ClientUtil.LoadItemSprite", img, row, loadId, curLoadId, setNativeSize);
    if (!img) return;
    if (!row || !row->has_icon_config()) {
        LoadItemSpriteTemp(nullptr, img, loadId, curLoadId, setNativeSize);
        return;
    }
    engine::Ref<engine::Image> target(img);
    LoadBundleSprite(
        row->icon_config().bundle(), row->icon_config().asset(),
        [target, loadId, curLoadId, setNativeSize](std::shared_ptr<engine::Sprite> s) {
            if (!s) {
                LoadItemSpriteTemp(nullptr, target.get(), loadId, curLoadId, false);
                return;
            }
            if (IsLoadIdUsefull(loadId, curLoadId) && target)
                Assign(target.get(), std::move(s), setNativeSize);
        },
        true);
}

// Serves both kinds of target; when both are given, only the image gets the sprite. If the
// placeholder itself fails to load, the target keeps what it shows and nothing further is tried.
void ClientUtil::LoadItemSpriteTemp(engine::SpriteRenderer* sr, engine::Image* img, int loadId,
                                    const CurLoadId& curLoadId, bool setNativeSize) {
    TAMBLE_PATCH(void, "Tamble.ClientUtil.LoadItemSpriteTemp", sr, img, loadId, curLoadId, setNativeSize);
    if (!sr && !img) return;
    engine::Ref<engine::SpriteRenderer> srRef(sr);
    engine::Ref<engine::Image> imgRef(img);
    // Remembered separately because imgRef can become empty before the sprite arrives. An image
    // that is gone must end the matter, not send the sprite to the renderer.
    const bool hasImage = img != nullptr;
    LoadBundleSprite(
        kTempBundle, kTempAsset,
        [srRef, imgRef, hasImage, loadId, curLoadId, setNativeSize](std::shared_ptr<engine::Sprite> s) {
            if (!s || !IsLoadIdUsefull(loadId, curLoadId)) return;
            if (hasImage) {
                if (imgRef) Assign(imgRef.get(), std::move(s), setNativeSize);
            } else if (srRef) {
                srRef->sprite = std::move(s);
            }
        },
        true);
}

// Turns bracketed tokens into inline icon tags of the given size: with size 50, [JB] becomes the
// quad tag for jinbi with size=50 and width=1. Text in brackets that is not in the table stays as
// it is.
std::string ClientUtil::ItemDescProcess(const std::string& desc, int size) {
    TAMBLE_PATCH(std::string, "Tamble.ClientUtil.ItemDescProcess", desc, size);
    if (desc.empty()) return "";
    // Replaced in this order, every occurrence of each.
    static const std::pair<const char*, const char*> kTokens[] = {
        {"[BKHX]", "<quad name=UI/ImageText/xin2_half size="},
        {"[BKJX]", "<quad name=UI/ImageText/jinxin2_half size="},
        {"[HX]", "<quad name=UI/ImageText/xin2 size="},
        {"[JX]", "<quad name=UI/ImageText/jinxin2 size="},
        {"[JB]", "<quad name=UI/ImageText/jinbi size="},
        {"[FW]", "<quad name=UI/ImageText/fuwen size="},
        {"[XZRQ]", "<quad name=UI/ImageText/kongxin size="},
        {"[DC]", "<quad name=UI/ImageText/dianchi size="},
        {"[ZD]", "<quad name=UI/ImageText/bomb size="},
        {"[ZJJ]", "<quad name=UI/ImageText/attack_heavy size="},
        {"[PTGJJ]", "<quad name=UI/ImageText/attack size="},
        {"[DBJ]", "<quad name=UI/ImageText/duobi size="},
    };
    std::string out = desc;
    // No token contains another ([HX] does not occur in [BKHX], because of the bracket), and the
    // inserted tags hold no square brackets. The result therefore does not depend on the order,
    // and a new token should keep to this.
    for (auto& [token, prefix] : kTokens) {
        std::string replacement = std::string(prefix) + std::to_string(size) + " width=1 />";
        std::string key = token;
        // The search goes on behind the inserted tag, so replaced text is not scanned again for
        // the same token.
        for (size_t p = out.find(key); p != std::string::npos; p = out.find(key, p + replacement.size()))
            out.replace(p, key.size(), replacement);
    }
    return out;
}

std::string ClientUtil::ItemDescProcess1(const Table::ITEM* row) {
    TAMBLE_PATCH(std::string, "Tamble.ClientUtil.ItemDescProcess1", row);
    if (!row || row->desc().empty()) return "";
    // Localized before the icons go in: the lookup sees the table's text with its tokens, and
    // tokens in the translation are replaced too.
    return ItemDescProcess(QNLocalizeEx::Localize(row->desc()), 50);
}

// The full description: icons first, then the parameters, then the extra line. A null row gives an
// empty text, and without a hero the extra line is left out.
std::string ClientUtil::ItemDescProcess(const Table::ITEM* row) {
    TAMBLE_PATCH(std::string, "Tamble.ClientUtil.ItemDescProcess", row);
    std::string text = ItemDescProcess1(row);
    if (!row) return text;
    // Format runs only when the row has parameters, so in other rows braces in the text are left
    // alone.
    if (row->desc_parameters_size() > 0) {
        std::vector<engine::FormatArg> args;
        for (int32_t p : row->desc_parameters()) args.emplace_back(p);
        text = engine::Format(text, args);
    }
    HeroData* hero = Game::curHeroData();
    if (!hero) return text;
    // Products in single precision in the written order; rint takes halves to the even neighbour.
    auto nearest = [](float v) { return static_cast<int>(std::rint(v)); };
    auto atkLessOwnBonus = [&]() -> float {
        framework::FixedStat* atk = hero->atk();
        if (!atk) return 0.f;
        // Takes out the bonus stored under this item's own id, so the item's share does not feed
        // the figure worked out from it. With an attack of 120, of which 20 come from this item,
        // the base is 100.
        return static_cast<float>(atk->Current() - atk->GetBonus(static_cast<int64_t>(row->id())));
    };
    static const char* kAtkLine = "\n(当前攻击力 <color=#00FF00FF>+ {0}</color>)";
    switch (row->tip_ext_id()) {
        case Table::ITEM_TIP_EXT_BOMB_DROP_RATE:
            text += QNLocalizeEx::LocalizeFormat(
                "\n(当前概率：<color=#00FF00FF>{0}%</color>)",
                nearest(ItemPoolManager::getWeightPercent(Table::ITEM_TYPE_BOMB, 0)));
            break;
        case Table::ITEM_TIP_EXT_LUCK_TO_RATE: {
            const float luck = hero->luck() ? static_cast<float>(hero->luck()->Current()) : 0.f;
            // Half a percent for each point of luck: 8 points give 8 * 0.005 * 100 = 4, shown as
            // 4.00%. A hero without a luck stat counts as 0.
            const float rate = luck * 0.005f * 100.f;
            text += QNLocalizeEx::LocalizeFormat("\n(当前概率：<color=#00FF00FF>{0:F2}%</color>)", rate);
            break;
        }
        case Table::ITEM_TIP_EXT_COIN_TO_ATK: {
            // One percent of the attack for each coin: 30 coins and a base of 100 give 30.
            const float v = static_cast<float>(hero->coin()) * 0.01f * atkLessOwnBonus();
            text += QNLocalizeEx::LocalizeFormat(kAtkLine, nearest(v));
            break;
        }
        case Table::ITEM_TIP_EXT_HP_TO_ATK: {
            float missing = 0.f;
            // The share of Base that is missing: with Base 6 and Current 4 it is 2 / 6, which on
            // an attack base of 100 shows as 33. The test for at least 1 keeps a zero Base out of
            // the division.
            if (framework::FluidStat* hp = hero->hp(); hp && hp->Base() >= 1)
                missing = static_cast<float>(hp->Base() - hp->Current()) / static_cast<float>(hp->Base());
            text += QNLocalizeEx::LocalizeFormat(kAtkLine, nearest(missing * atkLessOwnBonus()));
            break;
        }
        default:
            break;
    }
    return text;
}

// A slice shares the name of its full item. The colour tag is part of the string given to
// Localize, so changing a colour here also changes what is looked up.
std::string ClientUtil::ItemTypeName(Table::ItemType type) {
    TAMBLE_PATCH(std::string, "Tamble.ClientUtil.ItemTypeName", type);
    switch (type) {
        case Table::ITEM_TYPE_ACTIVE:
        case Table::ITEM_TYPE_ACTIVE_SLICE:
            return QNLocalizeEx::Localize("[<color=#2FFFFBFF>主动</color>]");
        case Table::ITEM_TYPE_PASSIVE:
        case Table::ITEM_TYPE_PASSIVE_SLICE:
            return QNLocalizeEx::Localize("[<color=#15FF3DFF>被动</color>]");
        case Table::ITEM_TYPE_TRINKET:
        case Table::ITEM_TYPE_TRINKET_SLICE:
            return QNLocalizeEx::Localize("[<color=#F4FF2FFF>饰品</color>]");
        case Table::ITEM_TYPE_CARD:
        case Table::ITEM_TYPE_CARD_SLICE:
            return QNLocalizeEx::Localize("[<color=#1F92CAFF>卡片</color>]");
        default:
            return "";
    }
}

// Takes its icons from UI/Item, while ItemDescProcess uses UI/ImageText, so a name found in one
// folder need not be in the other. Types without an icon give an empty string.
std::string ClientUtil::ItemTypeToIconText(Table::ItemType type, int size) {
    TAMBLE_PATCH(std::string, "Tamble.ClientUtil.ItemTypeToIconText", type, size);
    auto quad = [size](const char* name) {
        return std::string("<quad name=UI/Item/") + name + " size=" + std::to_string(size) + " width=1 />";
    };
    switch (type) {
        case Table::ITEM_TYPE_COIN:
            return quad("jinbi");
        case Table::ITEM_TYPE_GREEN_CRYSTAL:
            return quad("fuwen");
        case Table::ITEM_TYPE_BOMB:
            return quad("bomb");
        case Table::ITEM_TYPE_RED_HEART:
        case Table::ITEM_TYPE_GRAY_HEART:
            // Both heart types give the same text: two heart icons joined by the localized word
            // for "or".
            return quad("jinxin2") + QNLocalizeEx::Localize("或") + quad("xin2");
        default:
            return "";
    }
}

// The codes are compared exactly, upper case included. A null pointer and an unknown code both
// give an empty string.
std::string ClientUtil::ItemPropInfoName2ShowName(const std::string* propName) {
    TAMBLE_PATCH(std::string, "Tamble.ClientUtil.ItemPropInfoName2ShowName", propName);
    if (!propName) return "";
    if (*propName == "GJ") return QNLocalizeEx::Localize("攻击");
    if (*propName == "FY") return QNLocalizeEx::Localize("防御");
    if (*propName == "BJ") return QNLocalizeEx::Localize("暴击");
    return "";
}

// Draws a card from three images: the icon in img0 and up to two digits in img1 and img2. All
// three are required, and nothing changes if one is missing. Images not needed are made
// transparent at once, and the load id keeps a late digit of the previous card from landing on
// them.
void ClientUtil::RefreshImageNumCard(const Table::ITEM* row, engine::Image* img0, engine::Image* img1,
                                     engine::Image* img2, int loadId, const CurLoadId& curLoadId) {
    TAMBLE_PATCH(void, "Tamble.ClientUtil.RefreshImageNumCard", row, img0, img1, img2, loadId, curLoadId);
    if (!img0 || !img1 || !img2) return;
    auto transparent = [](engine::Image* img) { img->SetSprite(PackagedSprite(kTransparentSprite)); };
    if (!row) {
        transparent(img0);
        transparent(img1);
        transparent(img2);
        return;
    }
    // These cards show only their item icon and no number. They go through LoadItemSprite, so a
    // missing icon gets the placeholder.
    if (row->effect_func() == "SKILL") {
        LoadItemSprite(img0, row, loadId, curLoadId, false);
        transparent(img1);
        transparent(img2);
        return;
    }
    // The callback copies both the id and the function that gives the current one, so the
    // comparison is made when the sprite arrives and not when the load starts.
    auto guarded = [loadId, curLoadId](engine::Image* img, const std::string& bundle,
                                       const std::string& asset) {
        engine::Ref<engine::Image> target(img);
        LoadBundleSprite(
            bundle, asset,
            [target, loadId, curLoadId](std::shared_ptr<engine::Sprite> s) {
                if (target && IsLoadIdUsefull(loadId, curLoadId)) target->SetSprite(std::move(s));
            },
            false);
    };
    guarded(img0, row->icon_config().bundle(), row->icon_config().asset());
    const int num = row->card_num();
    // One digit sits near the middle and img2 is blanked. From 10 on, img1 moves left for the tens
    // and img2 takes the units: 13 loads number_1 at x = -9.5 and number_3 at x = 10.9. The
    // position of img1 is set in both branches because the images are reused.
    if (num < 10) {
        img1->transform()->SetLocalPosition({0.5f, -6.5f, 0.f});
        guarded(img1, kCardBundle, CardDigitAsset(num));
        transparent(img2);
    } else {
        img1->transform()->SetLocalPosition({-9.5f, -6.5f, 0.f});
        guarded(img1, kCardBundle, CardDigitAsset(num / 10));
        img2->transform()->SetLocalPosition({10.9f, -6.5f, 0.f});
        guarded(img2, kCardBundle, CardDigitAsset(num % 10));
    }
}

// Builds the number from new child objects, in contrast to RefreshImageNumCard, which reuses its
// images. Earlier digits are not removed, so a second call on the same parent draws over the
// first.
void ClientUtil::AddCardNum(int val, engine::Transform* parent) {
    TAMBLE_PATCH(void, "Tamble.ClientUtil.AddCardNum", val, parent);
    if (!parent) return;
    auto addDigit = [parent](int digit, glm::vec3 pos) {
        // Digits above 10 have no sprite; nothing is made for them.
        if (digit > 10) return;
        engine::GameObject* go = engine::GameObject::Create("Sprite", parent->gameObject()->scene());
        go->transform()->SetParent(parent, false);
        // Set after the parent, so the offset counts in the parent's space and moves with the
        // card.
        go->transform()->SetLocalPosition(pos);
        engine::Ref<engine::SpriteRenderer> sr(go->AddComponent<engine::SpriteRenderer>());
        LoadBundleSprite(
            kCardBundle, CardDigitAsset(digit),
            [sr](std::shared_ptr<engine::Sprite> s) {
                if (sr) sr->sprite = std::move(s);
            },
            false);
    };
    // 7 makes one sprite near the middle; 25 makes two, the 2 on the left at x = -0.09 and the 5
    // on the right at x = 0.1.
    if (val <= 9) {
        addDigit(val, {0.006f, -0.068f, -0.05f});
    } else {
        addDigit(val / 10, {-0.09f, -0.068f, -0.05f});
        addDigit(val % 10, {0.1f, -0.068f, -0.05f});
    }
}

// Two characters for each byte, high half first: the bytes 31 and 160 give 1FA0. The letters must
// stay upper case, because SaveString2Bytes reads lower-case ones as 0.
std::string ClientUtil::SaveBytes2String(const std::vector<uint8_t>& bytes) {
    TAMBLE_PATCH(std::string, "Tamble.ClientUtil.SaveBytes2String", bytes);
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
    }
    return out;
}

// The reverse of SaveBytes2String. White space around the text is ignored; a null pointer, a blank
// text or an odd number of characters gives nullopt, so a result always holds at least one byte.
std::optional<std::vector<uint8_t>> ClientUtil::SaveString2Bytes(const std::string* text) {
    TAMBLE_PATCH(std::optional<std::vector<uint8_t>>, "Tamble.ClientUtil.SaveString2Bytes", text);
    if (!text) return std::nullopt;
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    // Trims by moving the two ends, without a copy. Blanks inside the text are not removed: each
    // counts as a character with the value 0.
    size_t b = 0, e = text->size();
    while (b < e && blank((*text)[b])) ++b;
    while (e > b && blank((*text)[e - 1])) --e;
    const size_t n = e - b;
    if (n == 0 || n % 2 != 0) return std::nullopt;
    // Lower-case letters are not digits here: the save service always sends upper case.
    auto v = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
        return 0;
    };
    std::vector<uint8_t> out(n / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<uint8_t>((v((*text)[b + 2 * i]) * 16 + v((*text)[b + 2 * i + 1])) % 256);
    return out;
}

// Takes three bytes at a time as one 24-bit number and writes it as four 6-bit characters. An
// empty text gives an empty result.
std::string ClientUtil::Base64Encode(const std::string& text) {
    TAMBLE_PATCH(std::string, "Tamble.ClientUtil.Base64Encode", text);
    static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // The exact final length: each started group of three takes four characters, so 2 bytes need
    // (2 + 2) / 3 * 4 = 4.
    out.reserve((text.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around to a huge number for texts
    // shorter than two bytes.
    for (; i + 2 < text.size(); i += 3) {
        // The cast comes before the shift because char may be signed: a byte of 128 or more would
        // otherwise become negative and spill ones into the higher bits.
        const uint32_t n = (static_cast<uint8_t>(text[i]) << 16) | (static_cast<uint8_t>(text[i + 1]) << 8) |
                           static_cast<uint8_t>(text[i + 2]);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    const size_t rest = text.size() - i;
    // One or two bytes left over are filled up with zero bits, and = signs complete the group of
    // four: "Ma" gives TWE= and "M" gives TQ==.
    if (rest > 0) {
        uint32_t n = static_cast<uint8_t>(text[i]) << 16;
        if (rest == 2) n |= static_cast<uint8_t>(text[i + 1]) << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// The lists live with the game states, which read them too.
const std::map<std::string, std::vector<std::string>>& ClientUtil::PreLoadBundles() {
    TAMBLE_PATCH((const std::map<std::string, std::vector<std::string>>&),
                 "Tamble.ClientUtil.PreLoadBundles");
    return StateBundles::PreLoadLists();
}

const std::vector<std::string>& ClientUtil::MemoryResidentBundleList() {
    TAMBLE_PATCH(const std::vector<std::string>&, "Tamble.ClientUtil.MemoryResidentBundleList");
    return StateBundles::MemoryResident();
}

// Returns a copy, unlike the two lists above, which are references into StateBundles; the caller
// may change it freely.
std::vector<std::string> ClientUtil::GetPreLoadBundles(const std::string& stateClassName) {
    TAMBLE_PATCH(std::vector<std::string>, "Tamble.ClientUtil.GetPreLoadBundles", stateClassName);
    return StateBundles::PreLoad(stateClassName);
}

std::string ClientUtil::SceneBundle2SceneAssetsBundle(const std::string& bundleName) {
    TAMBLE_PATCH(std::string, "Tamble.ClientUtil.SceneBundle2SceneAssetsBundle", bundleName);
    return StateBundles::SceneAssetsBundle(bundleName);
}

// Looks the shader up again by its own name and sets what Find returns. A material without a
// shader has no name to look up and is left alone.
void ClientUtil::RefreshShaderForEditor(engine::Material* mat) {
    TAMBLE_PATCH(void, "Tamble.ClientUtil.RefreshShaderForEditor", mat);
    if (!mat || !mat->shader()) return;
    mat->SetShader(engine::Shader::Find(mat->shader()->name));
}

// The game's side of the framework's callbacks (the framework sits below the UI).
void InstallClientUtil() {
    // Static, because the framework keeps only a pointer: the object has to outlive this call.
    // Calling the function again sets the same pointer once more.
    static UtilForRuntime util;
    framework::Util::util = &util;
}

}  // namespace Tamble
