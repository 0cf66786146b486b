// Sprites, card digits and UI effects read from the package the build makes from content/.
#include <filesystem>

#include "UiGameSupport.h"
#include "engine/core/Paths.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "framework/assets/ABMgr.h"
#include "ui/ClientUtil.h"
#include "ui/UIUtil.h"

using namespace Tamble;
using uigame::UiGameFixture;
namespace fs = std::filesystem;

namespace {

// Fixture that starts the bundle manager on the built package. Sprites and effects arrive some
// frames after they are asked for, so the tests poll with RunUntil instead of checking straight
// away.
class PackagedUiTest : public UiGameFixture {
protected:
    void SetUp() override {
        UiGameFixture::SetUp();
        const fs::path built = fs::path(TAMBLE_BINARY_DIR) / "package";
        ASSERT_TRUE(fs::exists(built / "Android" / "ResVer.json")) << "build the `content_package` target";
        engine::Paths::SetPackageDir(built.string());  // the sprites read by path
        const fs::path persistent = fs::path(TAMBLE_BINARY_DIR) / "test-tmp" / "ui-packaged";
        // Each test begins with an empty persistent folder, so nothing stored by an earlier run
        // can stand in for the package.
        fs::remove_all(persistent);
        fs::create_directories(persistent);
        // -1 means the callback has not answered yet, which lets the wait below tell "still
        // running" from the success code 0.
        int code = -1;
        framework::ABMgr::Init(
            "Android", built.string(), persistent.string(), [&](int c) { code = c; }, true, "",
            framework::ABMgr::AssetBundleLoadType::LoadFromCacheOrDownload,
            framework::ABMgr::ResVerSavePath::StreamingAssets, 10, 5);
        ASSERT_TRUE(RunUntil([&] { return code != -1; }));
        ASSERT_EQ(code, 0);
    }
    // Tests the condition before each frame, so one that already holds costs no frame, and gives
    // up after the given number. The condition is evaluated again for the result, so it must bear
    // repeated calls.
    template <class Pred>
    static bool RunUntil(Pred done, int frames = 200) {
        for (int i = 0; i < frames && !done(); ++i) Frame();
        return done();
    }
    engine::Image* NewImage(const std::string& name) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->transform()->SetParent(client->transform(), false);
        engine::RectTransform::Ensure(go);
        return go->AddComponent<engine::Image>();
    }
    // An image without a sprite gives an empty name, so polling can start before anything has
    // loaded.
    static std::string SpriteName(engine::Image* img) { return img->sprite ? img->sprite->name : ""; }
    // Only the icon's bundle and asset are set; the remaining fields keep their protobuf defaults.
    static Table::ITEM Row(const std::string& bundle, const std::string& asset) {
        Table::ITEM row;
        row.mutable_icon_config()->set_bundle(bundle);
        row.mutable_icon_config()->set_asset(asset);
        return row;
    }
};

TEST_F(PackagedUiTest, ItemIconsKeepTheLatestRefillAndFallBackToThePlaceholder) {
    engine::Image* icon = NewImage("Icon");
    int loadId = 0;
    // Reads the live counter, not a copy. The requests carry ids 1 and 2; when the first sprite
    // arrives the counter says 2, so it no longer matches and is not applied.
    auto cur = [&] { return loadId; };
    Table::ITEM first = Row("icon/other", "item_31000"), second = Row("icon/other", "item_41001");
    ClientUtil::LoadItemSprite(icon, &first, ++loadId, cur, false);
    ClientUtil::LoadItemSprite(icon, &second, ++loadId, cur, false);  // refilled before the first arrived
    ASSERT_TRUE(RunUntil([&] { return SpriteName(icon) == "item_41001"; }));
    // The extra frames give the first sprite time to arrive late and, if the id check failed, to
    // overwrite the second.
    Frame(5);
    EXPECT_EQ(SpriteName(icon), "item_41001") << "the first item's late sprite is dropped";

    // A sprite that is not in its bundle, and a row without an icon: the placeholder.
    Table::ITEM missing = Row("icon/other", "item_nothing");
    engine::Image* a = NewImage("A");
    engine::Image* b = NewImage("B");
    ClientUtil::LoadItemSprite(a, &missing, -1, nullptr, false);
    // The cast gives the null its pointer type for the call. The last argument asks for native
    // size, which is why only b has its size checked.
    ClientUtil::LoadItemSprite(b, static_cast<const Table::ITEM*>(nullptr), -1, nullptr, true);
    ASSERT_TRUE(RunUntil([&] { return SpriteName(a) == "icon_temp" && SpriteName(b) == "icon_temp"; }));
    EXPECT_EQ(b->rectTransform()->sizeDelta, glm::vec2(64, 64)) << "native size when asked";
}

// The number 10 is split into digits 1 and 0, set left and right at x -9.5 and 10.9. The number 7
// uses the first image alone, moved near the centre at x 0.5, and the second image gets Trans_1x1.
TEST_F(PackagedUiTest, CardDigitsOnTheHud) {
    engine::Image* face = NewImage("Face");
    engine::Image* d0 = NewImage("D0");
    engine::Image* d1 = NewImage("D1");
    struct Case {
        int num;
        std::string first, second;
        glm::vec3 firstPos;
    };
    for (const Case& c : std::vector<Case>{{10, "number_1", "number_0", {-9.5f, -6.5f, 0.f}},
                                           {7, "number_7", "UI/Map/Trans_1x1", {0.5f, -6.5f, 0.f}}}) {
        Table::ITEM card = Row("icon/card", "card_61001");
        card.set_card_num(c.num);
        ClientUtil::RefreshImageNumCard(&card, face, d0, d1, -1, nullptr);
        ASSERT_TRUE(RunUntil([&] { return SpriteName(d0) == c.first && SpriteName(d1) == c.second; })) << c.num;
        EXPECT_EQ(SpriteName(face), "card_61001");
        EXPECT_EQ(d0->transform()->localPosition(), c.firstPos);
        // For a single digit the second image shows no digit, so its position is left unchecked.
        if (c.num >= 10) EXPECT_EQ(d1->transform()->localPosition(), glm::vec3(10.9f, -6.5f, 0.f));
    }
    // A null card takes effect within the call: the face is checked without running a frame.
    ClientUtil::RefreshImageNumCard(nullptr, face, d0, d1, -1, nullptr);
    EXPECT_EQ(SpriteName(face), "UI/Map/Trans_1x1");
}

// PlayFX returns the holder at once, while the effect becomes its child only after loading, so the
// test waits for the child count to reach 1.
TEST_F(PackagedUiTest, TheShippedEffectsPlayOnUIElements) {
    for (const char* fx : {"FX_UI_Flash01", "FX_dian", "FX_UI_LevelUp"}) {
        engine::Image* host = NewImage(std::string("Host") + fx);
        engine::GameObject* holder = UIUtil::PlayFX(host->gameObject(), fx, UIUtil::ONCE_NONEXCLUSIVE);
        ASSERT_NE(holder, nullptr);
        // The reference is tested on each poll before it is used, so a holder that has gone ends
        // in a failed wait and not in a bad access.
        engine::Ref<engine::GameObject> h(holder);
        ASSERT_TRUE(RunUntil([&] { return h && h->transform()->childCount() == 1; })) << fx;
        // The argument true includes inactive objects, so the particle system is found whether or
        // not it is switched on at that moment.
        EXPECT_NE(h->GetComponentInChildren<engine::ParticleSystem>(true), nullptr) << fx;
    }
}

}  // namespace
