// libFuzzer target for the save reader: any input must either give no record
// or a record that can be used and written again, never a crash or a hang.
// (A .cc file, so the test-folder glob does not turn it into a test program.)
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "app/save/SaveCodec.h"
#include "framework/gameplay/random/ChapterRandom.h"
#include "framework/gameplay/random/GameRandom.h"
#include "framework/gameplay/random/RoomRandom.h"
#include "framework/random/EntityPool.h"
#include "tests/app/save/SaveFixture.h"

namespace {

void WriteSeed(const std::string& dir, const std::string& name, const Tamble::Game& game) {
    if (auto bytes = Tamble::save::EncodeGame(game)) {
        std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
        out << *bytes;
    }
}

// What loading leaves in process-wide slots points into the record; the next input
// must not find it there.
void ForgetLoadedRecord() {
    Tamble::Game::SetCurHeroData(nullptr);
    Tamble::Game::SetCurPetData(nullptr);
    framework::GameRandom::current = nullptr;
    framework::EntityPool::runItems = nullptr;
    Tamble::ChapterRandom::current = nullptr;
    framework::RoomRandom::current = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Seeds for the corpus: a new record and late-run records of several sizes.
    if (const char* dir = std::getenv("TAMBLE_FUZZ_WRITE_SEEDS")) {
        Tamble::Game fresh;
        WriteSeed(dir, "constructor", fresh);
        WriteSeed(dir, "small-run", *savetest::MakeLateRunGame(1, 1, 0));
        WriteSeed(dir, "two-chapters", *savetest::MakeLateRunGame(3, 2, 1));
        WriteSeed(dir, "late-run", *savetest::MakeLateRunGame(30, 10, 1));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<Tamble::Game> game = Tamble::save::DecodeGame(bytes);
    if (!game) return 0;
    // What was accepted must be usable: look up the current room, walk the
    // chapters and write the record again.
    (void)game->curRoom();
    for (const auto& c : game->chapterList)
        if (c->roomArray)
            for (const auto& r : c->roomArray->mValues) (void)r->chapter.lock();
    // What the game does with a loaded record: replay the streams, enter the saved room or
    // start over. No record is current, so nothing is written to disk.
    game->OnLoaded();
    ForgetLoadedRecord();
    if (auto again = Tamble::save::EncodeGame(*game)) {
        // Writing settles after one round: zeros that were read are not written
        // and come back as constructor values, after which the bytes hold still.
        auto second = Tamble::save::DecodeGame(*again);
        if (!second) std::abort();
        auto settled = Tamble::save::EncodeGame(*second);
        if (!settled) std::abort();
        auto third = Tamble::save::DecodeGame(*settled);
        if (!third) std::abort();
        auto stable = Tamble::save::EncodeGame(*third);
        if (!stable || *stable != *settled) std::abort();
    }
    return 0;
}
