/*
 * Fills the kit preview window with sample content and runs a preview of one window chosen by
 * name. StartUiPreview starts a coroutine that prepares the asset bundles, loads the tables and
 * then instantiates the client root, the event system and the window, in that order. When a step
 * fails, the routine sets a flag, which UiPreviewFailed reports, and quits the engine.
 */
#include "ui/UIKitPreview.h"

#include <memory>

#include "app/PlatformUtil.h"
#include "engine/assets/Asset.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "framework/assets/ABMgr.h"
#include "framework/core/CoroutineManager.h"
#include "tables/TblConfig.h"
#include "ui/ClientUtil.h"
#include "ui/LinkImageText.h"
#include "ui/TabMgr.h"
#include "ui/UIUtil.h"

namespace Tamble {

namespace {

constexpr const char* kWindowsBundle = "ui/windows";

}  // namespace

void UIKitPreview::OnShow() {
    TAMBLE_PATCH(void, "Tamble.UIKitPreview.OnShow", this);
    engine::GameObject* root = gameObject();
    m_Status = FindChildComponent<engine::Text>(root, "Status");
    if (auto* desc = FindChildComponent<LinkImageText>(root, "Desc")) {
        desc->SetText(ClientUtil::ItemDescProcess(
            QNLocalizeEx::Localize("拾取[JB]金币、[FW]符文和[ZD]炸弹，[HX]回复生命。<a href=kefu>联系客服</a>"), 50));
        // The handler holds its own Ref and tests it, so a link clicked after the label is gone
        // does nothing.
        engine::Ref<engine::Text> status = m_Status;
        desc->onHrefClick().Add(this, "UIKitPreview.OnHref", [status](const std::string& target) {
            if (status) status->SetText("链接：" + target);
        });
    }
    if (auto* tabs = FindChildComponent<TabMgr>(root, "TabBar")) {
        // OnShow can run more than once; without this the three tabs would be added again each
        // time.
        tabs->Clear();
        auto defs = std::make_shared<std::vector<TabMgr::TabData>>();
        const char* names[] = {"道具", "怪物", "成就"};
        engine::Ref<engine::Text> status = m_Status;
        for (int i = 0; i < 3; ++i)
            defs->push_back({i, QNLocalizeEx::Localize(names[i]), std::string("Tab") + std::to_string(i), i == 0,
                             [status](int flag, bool on) {
                                 // Switching a tab off is ignored, so the tab being left cannot
                                 // overwrite the text of the new one.
                                 if (on && status) status->SetText("标签 " + std::to_string(flag));
                             }});
        tabs->AddTabs(defs);
    }
    if (auto* grid = FindChildComponent<PreviewGridLayout>(root, "Content")) {
        auto config = std::make_shared<LayoutConfig>(grid->transform());
        config->cellTemplate = FindChildDeep(root, "CellTemplate");
        config->frameWorkCnt = 9;
        PreviewGridLayout::DataList data;
        for (int i = 0; i < 100; ++i) {
            auto d = std::make_shared<PreviewCellData>();
            d->index = i;
            data.push_back(d);
        }
        grid->DoInit(config, &data);
    }
    if (auto* locked = FindChildComponent<engine::Image>(root, "LockedIcon")) locked->material = UIUtil::GrayMat();
    if (engine::GameObject* btn = FindChildDeep(root, "FxButton"))
        UIUtil::PlayFX(btn, "FX_UI_LevelUp", UIUtil::LOOP);
}

void PreviewCell::TryRefreshUI(ILayoutItemData* data) {
    TAMBLE_PATCH(void, "Tamble.PreviewCell.TryRefreshUI", this, data);
    // An unchecked cast: the grid's list must hold nothing but PreviewCellData, as the one built
    // in OnShow does.
    auto* d = static_cast<PreviewCellData*>(data);
    // Index 0 reads "#0"; a cell without data gets an empty label, so no old number stays on it.
    if (auto* t = FindChildComponent<engine::Text>(gameObject(), "Label"))
        t->SetText(d ? "#" + std::to_string(d->index) : "");
}

namespace {

// Shared by the routine and UiPreviewFailed; it keeps its value until the next StartUiPreview
// clears it.
bool& Failed() {
    static bool failed = false;
    return failed;
}

engine::Routine PreviewRoutine(std::string windowName) {
    using framework::ABMgr;
    // -1 means "not finished": the loop below yields a frame at a time until the callback stores
    // another value. Shared ownership keeps the int alive for a callback that outlasts the
    // routine.
    auto code = std::make_shared<int>(-1);
    const auto loadType = ABMgr::AssetBundleLoadType::LoadFromCacheOrDownload;
    ABMgr::Init("Android", PlatformUtil::GetStreamingAssetsPath(static_cast<int>(loadType)),
                PlatformUtil::GetPersistentDataPath(), [code](int c) { *code = c; }, true, "", loadType,
                ABMgr::ResVerSavePath::StreamingAssets, 10, 5);
    while (*code == -1) co_await engine::NextFrame{};
    // The code is a set of bits, and only these two end the preview; with any others it goes on.
    if (*code & (ABMgr::kPackagedListMissing | ABMgr::kPackagedListInvalid)) {
        engine::Log::Error("UI preview: the packaged version file cannot be read (error bits " +
                           std::to_string(*code) + ")");
        Failed() = true;
        engine::Engine::Instance().Quit();
        co_return;
    }
    // Windows that read tables (the chapter-map editor) find them loaded, as in the game.
    auto tablesLoaded = std::make_shared<bool>(false);
    TblConfig::Instance().LoadTables([tablesLoaded] { *tablesLoaded = true; }, nullptr, 0);
    while (!*tablesLoaded) co_await engine::NextFrame{};
    auto made = std::make_shared<int>(0);
    auto missing = std::make_shared<bool>(false);
    // The order matters and each load is awaited before the next, because the window is attached
    // to the Client object made in the first round.
    for (const std::string& name : {std::string("Client"), std::string("EventSystem"), windowName}) {
        const int before = *made;
        auto got = std::make_shared<bool>(false);
        framework::ABMgr::LoadAssetAsync<engine::TemplateAsset>(
            kWindowsBundle, name,
            [name, made, got, missing](std::shared_ptr<engine::TemplateAsset> a) {
                *got = true;
                if (!a) {
                    *missing = true;
                    return;
                }
                engine::Template tpl(a->json());
                engine::GameObject* client = engine::GameObject::Find("/Client");
                // Client and EventSystem stay at the scene root; the window goes there too if no
                // Client is found.
                const bool underClient = name != "Client" && name != "EventSystem";
                engine::GameObject* go = engine::Instantiate(tpl, underClient && client ? client->transform() : nullptr);
                if (!go) {
                    *missing = true;
                    return;
                }
                // The plain name is what the "/Client" lookup needs in a later round.
                go->name = name;
                if (underClient)
                    for (auto& c : go->components())
                        if (auto* w = dynamic_cast<IMutexWindow*>(c.get())) w->Show();
                ++*made;
            },
            true);
        while (!*got) co_await engine::NextFrame{};
        // An unchanged count means that this layout could not be made, so the remaining ones are
        // not tried.
        if (*made == before) break;
    }
    if (*missing) {
        engine::Log::Error("UI preview: no window layout " + windowName + " in bundle " + kWindowsBundle);
        Failed() = true;
        engine::Engine::Instance().Quit();
        co_return;
    }
    engine::Log::Info("UI preview: " + windowName);
}

}  // namespace

bool UiPreviewFailed() {
    return Failed();
}

void StartUiPreview(const std::string& windowName) {
    Failed() = false;
    static std::shared_ptr<framework::CorTask> task;
    // The right-hand side is evaluated first, so the new task receives the previous one (null on
    // the first call) before the static is replaced.
    task = std::make_shared<framework::CorTask>(PreviewRoutine(windowName), true, nullptr, task);
}

}  // namespace Tamble
