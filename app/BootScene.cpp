#include "app/BootScene.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/AudioManager.h"
#include "app/GameApp.h"
#include "app/HotInput.h"
#include "app/HotfixRecords.h"
#include "app/LuaPatchMgr.h"
#include "app/services/AdStandInPanel.h"
#include "app/services/SDKMgr.h"
#include "app/state/ChangeChapterState.h"
#include "app/state/DungeonState.h"
#include "app/state/GameStateManager.h"
#include "app/state/HomeState.h"
#include "app/state/StartState.h"
#include "engine/core/BoundedJson.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Template.h"
#include "engine/script/PatchSlot.h"
#include "framework/core/CoroutineManager.h"
#include "monsters/TimeManager.h"

namespace Tamble {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxIncludeDepth = 8;
constexpr int kMaxNesting = 64;  // as deep as a template may be

bool ReadJson(const fs::path& path, nlohmann::json& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path.string();
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    out = engine::ParseJsonBounded(ss.str());
    if (!out.is_object()) {
        error = path.string() + " is not a JSON object";
        return false;
    }
    return true;
}

// Only plain relative paths inside the boot folder.
bool SafeInclude(const std::string& rel) {
    if (rel.empty() || rel.front() == '/' || rel.find('\\') != std::string::npos) return false;
    for (const auto& part : fs::path(rel))
        if (part == ".." || part == ".") return false;
    return true;
}

// Reads an include in place: the included file, with the entry's own children added to its list.
// `depth` counts includes only: a window layout may nest its objects deeper than that.
bool ResolveNode(const fs::path& folder, nlohmann::json& node, int depth, std::string& error,
                 int nesting = 0) {
    if (depth > kMaxIncludeDepth) {
        error = "includes nested too deep";
        return false;
    }
    if (nesting > kMaxNesting) {
        error = "objects nested too deep";
        return false;
    }
    if (!node.is_object()) {
        error = "an object entry is not a JSON object";
        return false;
    }
    const bool included = node.contains("include");
    if (included) {
        if (!node["include"].is_string() || !SafeInclude(node["include"].get<std::string>())) {
            error = "include must be a relative path inside the boot folder";
            return false;
        }
        nlohmann::json extraChildren = node.value("children", nlohmann::json::array());
        nlohmann::json included;
        if (!ReadJson(folder / node["include"].get<std::string>(), included, error)) return false;
        if (!extraChildren.is_array()) {
            error = "children must be a list";
            return false;
        }
        auto& children = included["children"];
        if (children.is_null()) children = nlohmann::json::array();
        // Kept apart from the layout's own children: each included layout is its own template.
        for (auto& c : extraChildren) c["separate"] = true;
        for (auto& c : extraChildren) children.push_back(std::move(c));
        included["separate"] = true;
        if (node.value("devOnly", false)) included["devOnly"] = true;
        node = std::move(included);
    }
    if (node.contains("children")) {
        if (!node["children"].is_array()) {
            error = "children must be a list";
            return false;
        }
        for (auto& c : node["children"])
            if (!ResolveNode(folder, c, depth + (included ? 1 : 0), error, nesting + 1)) return false;
    }
    return true;
}

// Instantiates one resolved entry; included layouts become templates of their own, so that the
// object paths inside a layout stay relative to that layout's root.
// Entries marked "devOnly" (developer tools) are left out of a run without --dev.
bool Wanted(const nlohmann::json& node) {
    return !node.value("devOnly", false) || engine::Engine::Instance().options().dev;
}

// The entry is taken apart as it goes: the windows' layouts are most of the boot's text, and copying
// each subtree at every level cost more than reading it.
engine::GameObject* Build(nlohmann::json&& node, engine::Transform* parent) {
    if (!Wanted(node)) return nullptr;
    node.erase("separate");
    node.erase("devOnly");
    std::vector<nlohmann::json> separate;
    if (node.contains("children")) {
        nlohmann::json kept = nlohmann::json::array();
        for (auto& c : node["children"]) {
            if (!Wanted(c)) continue;
            if (c.value("separate", false))
                separate.push_back(std::move(c));
            else
                kept.push_back(std::move(c));
        }
        node["children"] = std::move(kept);
    }
    const std::string name = node.value("name", std::string());
    engine::GameObject* go = engine::Instantiate(engine::Template(std::move(node)), parent);
    if (!go) return nullptr;
    if (!name.empty()) go->name = name;  // the scene's own objects, not copies
    for (auto& c : separate) Build(std::move(c), go->transform());
    return go;
}

}  // namespace

std::string BootScene::PackagedPath() {
    TAMBLE_PATCH(std::string, "Tamble.BootScene.PackagedPath");
    return (fs::path(engine::Paths::PackageDir()) / "boot" / "boot_scene.json").string();
}

std::optional<nlohmann::json> BootScene::Resolve(const std::string& bootFolder, const nlohmann::json& scene,
                                                 std::string& error) {
    TAMBLE_PATCH(std::optional<nlohmann::json>, "Tamble.BootScene.Resolve", bootFolder, scene, error);
    if (!scene.is_object() || !scene.contains("roots") || !scene["roots"].is_array()) {
        error = "no list of roots";
        return std::nullopt;
    }
    nlohmann::json out = scene;
    for (auto& root : out["roots"])
        if (!ResolveNode(bootFolder, root, 0, error)) return std::nullopt;
    return out;
}

bool BootScene::Load() {
    TAMBLE_PATCH(bool, "Tamble.BootScene.Load");
    const fs::path path = PackagedPath();
    std::string error;
    nlohmann::json scene;
    std::optional<nlohmann::json> resolved;
    if (ReadJson(path, scene, error)) resolved = Resolve(path.parent_path().string(), scene, error);
    if (!resolved) {
        engine::Log::Error("The first scene " + path.string() + " cannot be used: " + error);
        return false;
    }
    for (auto& root : (*resolved)["roots"]) {
        std::string name = root.value("name", std::string());
        if (!name.empty() && engine::GameObject::Find(name)) continue;  // a second boot keeps the first
        Build(std::move(root), nullptr);
    }
    return true;
}

void RegisterAppTypes() {
    auto& r = engine::ComponentRegistry::Instance();
    r.Register<GameApp>("GameApp");
    r.Register<SDKMgr>("SDKMgr");
    r.Register<GameStateManager>("GameStateManager");
    r.Register<StartState>("StartState");
    r.Register<AudioManager>("AudioManager");
    r.Register<InputManager>("InputManager");
    r.Register<TimeManager>("TimeManager");
    r.Register<framework::CoroutineManager>("CoroutineManager");
    r.AddOperation("StartState", "PlayAni", &StartState::PlayAni);
    r.Register<LuaPatchMgr>("LuaPatchMgr");
    r.Register<HomeState>("HomeState");
    r.Register<ChangeChapterState>("ChangeChapterState");
    r.Register<DungeonState>("DungeonState");
    r.AddOperation("DungeonState", "SetAIRunning", &DungeonState::SetAIRunning);
    r.Register<AdStandInPanel>("AdStandInPanel");
    RegisterHotfixRecords();
}

}  // namespace Tamble
