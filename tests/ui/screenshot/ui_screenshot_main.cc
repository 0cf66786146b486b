// Opens the game window with the UI root, shows a toast and a confirmation over it and writes
// --screenshot FILE of the last frame (--frames N, default 20, so the opening animation has ended).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/render/RenderSystem.h"
#include "engine/window/Window.h"
#include "game/GameSetup.h"
#include "tables/QNLocalize.h"
#include "ui/ConfirmTip.h"
#include "ui/Tip.h"

namespace {

// Returns null after logging when the layout does not parse. A file that cannot be opened gets
// that far as empty text.
engine::GameObject* Load(const std::string& name, engine::GameObject* parent) {
    std::ifstream in(std::string(TAMBLE_SOURCE_DIR) + "/content/ui/" + name + ".json", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string err;
    auto tpl = engine::Template::Parse(ss.str(), &err);
    if (!tpl) {
        engine::Log::Error(name + ": " + err);
        return nullptr;
    }
    engine::GameObject* go = engine::Instantiate(*tpl, parent ? parent->transform() : nullptr);
    go->name = name;
    return go;
}

}  // namespace

int main(int argc, char** argv) {
    engine::CommandLine cl = engine::CommandLine::Parse(argc, const_cast<const char**>(argv));
    if (!cl.ok) {
        std::fprintf(stderr, "%s\n%s", cl.error.c_str(), engine::CommandLine::Usage(argv[0]).c_str());
        return 2;
    }
    cl.options.logToFile = false;
    if (cl.options.frames < 0) cl.options.frames = 20;
    auto& eng = engine::Engine::Instance();
    // The window goes in before Init and the renderer after it, and main undoes the renderer
    // before Shutdown.
    engine::InstallWindow();
    if (!eng.Init(cl.options)) return 1;
    engine::RenderSystem::Instance().Install();
    Tamble::RegisterGameTypes();
    Tamble::QNLocalize::Instance()->m_Language = Tamble::QNLocalize::zh_CN;
    engine::GameObject* client = Load("Client", nullptr);
    if (!client || !Load("EventSystem", nullptr)) return 1;
    client->name = "Client";
    auto* tip = Load("Tip", client)->GetComponent<Tamble::Tip>();
    // The dialog is loaded after the toast under the same parent. The screenshot test relies on
    // the dialog's mask lying over the toast, which it expects to find dimmed but still readable.
    auto* confirm = Load("ConfirmTip", client)->GetComponent<Tamble::ConfirmTip>();
    tip->Show("坦布币不足[JB]，无法购买", 10.f);
    // The line break gives the question two lines, and the test measures the strokes of both
    // inside one box.
    confirm->Show(nullptr, "确定要花费200坦布币复活吗？\nRevive for 200 gold?", false, false, nullptr, "[KO]",
                  "[LECNAC]");
    // Both windows are shown before the run starts, so the opening animation has all of its frames
    // to finish. A much smaller --frames could catch it halfway.
    eng.Run();
    engine::RenderSystem::Instance().Uninstall();
    eng.Shutdown();
    return 0;
}
