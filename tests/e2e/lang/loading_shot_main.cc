// The loading screen in a window: a picture at the moment each switch has loaded its room (the room is
// there, the screen still up), once from the title into the first room and once from that room into
// the next. Prints where the loading title sits, one "name x0 y0 x1 y1" line each.
#include <cstdio>
#include <string>

#include "engine/input/Input.h"
#include "engine/ui/Text.h"
#include "tests/e2e/ShotRunner.h"
#include "ui/GameStateLoadingUGUI.h"

using namespace Tamble;

namespace {

// Asks for a picture in the frame that ends the next switch's loading.
void ShootAtLoadEnd(const std::string& file, bool& shot) {
    GameStateManager::Instance()->onLoadEnd.Add(&shot, "shot", [file, &shot](IGameState*) {
        if (shot) return;
        shot = true;
        shotrun::RequestShot(file);
    });
}

}  // namespace

int main(int argc, char** argv) {
    shotrun::Runner r;
    if (const int rc = shotrun::Start(argc, argv, r)) return rc;
    auto& eng = engine::Engine::Instance();
    if (!shotrun::BootToTitle()) return 1;
    shotrun::Frames(30);  // the title's fade-in ends (it hides the loading screen when it does)

    bool firstShot = false;
    ShootAtLoadEnd(r.Named("_first"), firstShot);
    if (!shotrun::StartFirstRun() || !firstShot || !shotrun::ShotWritten()) return 1;
    GameStateLoadingUGUI* loading = GameStateLoadingUGUI::Instance();
    if (!loading) return 1;
    engine::GameObject* title = FindChildDeep(loading->gameObject(), "Title");
    shotrun::PrintRect("title", title);
    shotrun::PrintRect("percent", FindChildDeep(loading->gameObject(), "Text"));
    if (auto* text = title ? title->GetComponent<engine::Text>() : nullptr)
        std::printf("titletext %s\n", text->text().c_str());
    shotrun::Frames(60);

    // The east door of the first room leads on.
    bool nextShot = false;
    ShootAtLoadEnd(r.Named("_next"), nextShot);
    engine::ScriptedInput::PressKey(engine::KeyCode::RightArrow);
    const bool left = shotrun::RunUntil([] { return GameStateManager::Instance()->IsLoading(); }, 400);
    engine::ScriptedInput::ReleaseKey(engine::KeyCode::RightArrow);
    if (!left || !shotrun::RunUntil(shotrun::InDungeon, 600) || !nextShot || !shotrun::ShotWritten())
        return 1;
    eng.Shutdown();
    return 0;
}
