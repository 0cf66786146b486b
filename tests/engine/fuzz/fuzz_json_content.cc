// libFuzzer target for the JSON content readers: behaviour trees, tree globals, animation controllers
// and clips, levels and layouts (templates). The first byte picks the reader, the rest is the file as a
// bundle would hold it. Any input must be refused or read, never crash, hang or overflow the stack.
// (A .cc file, so the test-folder glob does not turn it into a test program.)
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "engine/bt/TreeLoader.h"
#include "engine/bt/Variables.h"
#include "engine/core/BoundedJson.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Template.h"

namespace {

enum Reader : uint8_t { Tree, Globals, Controller, Clip, Level, Layout, kReaders };

void Read(Reader reader, std::string_view text) {
    std::string error;
    if (reader == Layout) {
        // Layouts and object templates go through the template reader, then become objects.
        if (auto t = engine::Template::Parse(text, &error)) engine::DestroyImmediate(engine::Instantiate(*t));
        return;
    }
    nlohmann::json doc;
    if (!engine::ParseJsonBounded(text, doc, &error)) return;
    switch (reader) {
        case Tree: {
            std::vector<std::string> errors;
            if (auto tree = engine::bt::ExternalBehavior::FromJson("fuzz", doc, errors))
                engine::bt::CheckTreeDocument(tree->json(),
                                              engine::bt::GlobalVariables::Instance().variables(), errors);
            break;
        }
        case Globals:
            engine::bt::GlobalVariables::Instance().Load(doc, error);
            break;
        case Controller:
            (void)engine::AnimatorController::FromJson(doc, &error);
            break;
        case Clip:
            (void)engine::AnimationClip::FromJson(doc, &error);
            break;
        case Level:
            if (engine::SceneManager::LoadSceneFromJson("fuzz", doc))
                engine::SceneManager::UnloadScene("fuzz");
            break;
        default:
            break;
    }
}

// Seeds: the sample content's files of each kind, behind their reader's byte. Only files within the
// readers' depth limit are content; deeper variants are the fuzzer's to find.
void WriteSeeds(const std::filesystem::path& out, const std::filesystem::path& content) {
    namespace fs = std::filesystem;
    const std::pair<Reader, const char*> kinds[] = {{Tree, "behavior"},
                                                    {Controller, "controllers"},
                                                    {Level, "levels"},
                                                    {Layout, "ui"},
                                                    {Layout, "templates"}};
    int n = 0;
    for (const auto& [reader, folder] : kinds) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(content / folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (it->path().extension() != ".json") continue;
            std::ifstream in(it->path(), std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (text.size() > 200000) continue;
            const Reader r = it->path().filename() == "GlobalVariables.json" ? Globals : reader;
            std::ofstream(out / ("seed" + std::to_string(n++)), std::ios::binary)
                << static_cast<char>(r) << text;
        }
    }
    const char* clip = R"({"name": "c", "length": 1, "curves": []})";
    std::ofstream(out / "seed-clip", std::ios::binary) << static_cast<char>(Clip) << clip;
}

// The log lines of refusals are not what is tested; a capture keeps them from the console.
engine::Log::Capture* quiet = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* seeds = std::getenv("TAMBLE_FUZZ_WRITE_SEEDS");
    const char* source = std::getenv("TAMBLE_SOURCE_DIR");
    if (seeds && source) WriteSeeds(seeds, std::filesystem::path(source) / "content");
    engine::Log::Init("", false);
    quiet = new engine::Log::Capture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const auto reader = static_cast<Reader>(data[0] % kReaders);
    Read(reader, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    // Every input starts from a fresh process state: no globals, objects or scenes of the last one.
    engine::Engine::Instance().Reset();
    quiet->Clear();
    return 0;
}
