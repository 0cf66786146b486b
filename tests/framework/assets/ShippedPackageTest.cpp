#include "AssetsFixture.h"
#include "engine/core/GameObject.h"
#include "engine/render/RenderSystem.h"
#include "tests/support/LogRule.h"

namespace assets_test {
namespace {

// The package the build makes from content/: what the boot and the title screen read first.
class ShippedPackageTest : public AssetsTest {};

TEST_F(ShippedPackageTest, BootContentLoadsFromTheBuiltPackage) {
    // The renderer's types, as the engine's start-up registers them; the animation and physics modules
    // are not started here, and the lines their types provoke are expected.
    engine::RenderSystem::RegisterComponents();
    const testsupport::ExpectLog expected1(engine::LogLevel::Error,
                                           "Unknown component type 'Animator' on 'Logo@brenvolaster'");
    const testsupport::ExpectLog expected2(engine::LogLevel::Error,
                                           "Unknown component type 'BoxCollider' on 'Ground'");
    fs::path built = fs::path(TAMBLE_BINARY_DIR) / "package";
    ASSERT_TRUE(fs::exists(built / "Android" / "ResVer.json")) << "build the `content_package` target";
    int code = -1;
    ABMgr::Init(
        "Android", built.string(), persistent().string(), [&](int c) { code = c; }, true, "",
        ABMgr::AssetBundleLoadType::LoadFromCacheOrDownload, ABMgr::ResVerSavePath::StreamingAssets, 10, 5);
    ASSERT_TRUE(RunUntil([&] { return code != -1; }));
    ASSERT_EQ(code, 0);

    std::shared_ptr<engine::TextAsset> levelData;
    bool called = false;
    ABMgr::LoadAssetAsync<engine::TextAsset>(
        "config", "LevelData",
        [&](std::shared_ptr<engine::TextAsset> a) {
            called = true;
            levelData = a;
        },
        true);
    ASSERT_TRUE(RunUntil([&] { return called; }, 200));
    ASSERT_TRUE(levelData);
    auto list = nlohmann::json::parse(levelData->text(), nullptr, false);
    ASSERT_TRUE(list.is_object() && list["dataList"].is_array());

    auto title = ABMgr::LoadLevelAsync("scene/kaichang", "kaichang", true);
    ASSERT_TRUE(title);
    ASSERT_TRUE(RunUntil([&] { return title->Progress() >= 1.f; }, 200));
    EXPECT_TRUE(title->m_ErrorInfo.empty()) << title->m_ErrorInfo;
    EXPECT_NE(engine::GameObject::Find("LOGO/Logo@brenvolaster"), nullptr);
}

}  // namespace
}  // namespace assets_test
