/*
 * Checks the built content package from the reader's side: window layouts are taken out of the UI
 * bundle and instantiated, icons are loaded by path and sampled pixel by pixel, and a loaded
 * window is checked for the sprite its layout names. The fixture points the engine's package
 * folder at the build tree for each test and puts the earlier folder back afterwards. Where the
 * windows bundle has not been built, the tests are skipped.
 */
#include <filesystem>

#include "UiGameSupport.h"
#include "engine/assets/Asset.h"
#include "engine/assets/Bundle.h"
#include "engine/core/Paths.h"
#include "tests/support/LogRule.h"
#include "ui/ConfirmTip.h"
#include "ui/ExemptWindows.h"
#include "ui/Tip.h"
#include "ui/UIGetGold.h"
#include "ui/UIMask.h"

using namespace Tamble;
using uigame::UiGameFixture;

namespace {

// What the content build put into the package of this build tree.
class PackageTest : public UiGameFixture {
protected:
    void SetUp() override {
        UiGameFixture::SetUp();
        package = std::string(TAMBLE_BINARY_DIR) + "/package";
        if (!std::filesystem::exists(package + "/Android/ui/windows"))
            GTEST_SKIP() << "content package not built";
        keep = engine::Paths::PackageDir();
        engine::Paths::SetPackageDir(package);
    }
    void TearDown() override {
        // When SetUp skipped, it returned before the folder was switched and keep is still empty,
        // so there is nothing to put back.
        if (!keep.empty()) engine::Paths::SetPackageDir(keep);
        UiGameFixture::TearDown();
    }
    std::string package, keep;
};

TEST_F(PackageTest, WindowLayoutsComeFromTheUiBundle) {
    std::string err;
    auto bundle = engine::BundleArchive::OpenFile(package + "/Android/ui/windows", &err);
    ASSERT_TRUE(bundle) << err;
    for (const char* name : {"Tip", "ConfirmTip", "UIMask", "UIGetGold", "GameStateLoadingUGUI"}) {
        auto asset = std::dynamic_pointer_cast<engine::JsonAsset>(engine::ReadAsset(*bundle, name, &err));
        ASSERT_TRUE(asset) << name << ": " << err;
        engine::GameObject* go = engine::Instantiate(engine::Template(asset->json()), client->transform());
        ASSERT_NE(go, nullptr) << name;
        // The first behaviour on the object must be the window itself; the cast gives null for any
        // other component.
        auto* window = dynamic_cast<SingleWindowCore*>(go->GetComponent<engine::MonoBehaviour>());
        ASSERT_NE(window, nullptr) << name;
        EXPECT_TRUE(window->windowGO) << name << " has its Window child";
        EXPECT_FALSE(window->IsVisible()) << name << " starts hidden";
    }
    // These come after the loop because it is the loop that instantiates both windows.
    EXPECT_TRUE(ConfirmTip::Instance()->OKCenter) << "named parts are bound from the layout";
    EXPECT_TRUE(UIGetGold::Instance()->m_Cnt);
}

// Both log expectations have to live until the last two calls, which provoke the warnings. The
// path with ".." leads back to an icon that exists, so it is refused for leaving the folder and
// not for lack of a file.
TEST_F(PackageTest, GeneratedIconsAreReadAsPackagedSprites) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog provoked1(engine::LogLevel::Warn, "UI: no packaged sprite UI");
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Warn, "UI: sprite path leaves the package");
    auto& ui = engine::UISystem::Instance();
    for (const char* name :
         {"UI/ImageText/jinbi", "UI/ImageText/xin2_half", "UI/ImageText/bomb", "UI/Common/loading"}) {
        auto sprite = ui.LoadPackagedSprite(name);
        ASSERT_TRUE(sprite) << name;
        // The sample points below rely on this size of 64: 32 is the middle, and 22 and 42 lie ten
        // pixels to either side of it.
        EXPECT_EQ(sprite->rect.z, 64.f);
        const engine::Texture& t = *sprite->texture;
        EXPECT_EQ(t.GetPixel(0, 0).a, 0.f) << name << ": transparent corner";
    }
    // The coin is gold in the middle; the half heart is red on the left and grey on the right.
    auto coin = ui.LoadPackagedSprite("UI/ImageText/jinbi")->texture;
    engine::Color mid = coin->GetPixel(32, 32);
    EXPECT_GT(mid.r, 0.9f);
    EXPECT_LT(mid.b, 0.4f);
    auto half = ui.LoadPackagedSprite("UI/ImageText/xin2_half")->texture;
    EXPECT_GT(half->GetPixel(22, 30).r, 0.8f);
    EXPECT_LT(half->GetPixel(42, 30).r, 0.5f);
    // Paths that leave the package folder are refused.
    EXPECT_FALSE(ui.LoadPackagedSprite("../package/UI/ImageText/jinbi"));
    EXPECT_FALSE(ui.LoadPackagedSprite("UI/ImageText/missing"));
}

// The sprite's name is the path the layout gave, which shows that it was found by path in the
// package.
TEST_F(PackageTest, LayoutSpritesResolveThroughThePackage) {
    auto* mask = LoadWindow<UIMask>("UIMask");
    ASSERT_TRUE(mask && mask->m_TipImage);
    ASSERT_TRUE(mask->m_TipImage->sprite);
    EXPECT_EQ(mask->m_TipImage->sprite->name, "UI/Common/loading");
}

}  // namespace
