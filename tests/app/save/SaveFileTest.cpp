#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>

#include "app/save/SaveCodec.h"
#include "app/save/SaveFile.h"
#include "engine/core/FileUtil.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "tests/app/save/SaveFixture.h"
#include "tests/support/LogRule.h"

using namespace Tamble;
namespace fs = std::filesystem;

namespace {

// Lowers the process's file size limit for one scope; writes past it fail with EFBIG (even as root).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = old_;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

class SaveFileTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(TAMBLE_BINARY_DIR) / "test-data" / "save-file" /
               testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = dir_.string() + "//TambleSave.save";
        Game::deleteOtherVersionSave = false;
        save::OnSaveFileLoadError().Add(this, "record",
                                        [this](const std::string& why) { errors_.push_back(why); });
    }
    void TearDown() override {
        save::OnSaveFileLoadError().RemoveOwner(this);
        Game::deleteOtherVersionSave = false;
        Game::SetCurrent(nullptr);
        Game::SetCurHeroData(nullptr);
        Game::SetSaveFileFullPath(std::nullopt);
        engine::FileUtil::SetFolderSyncForTests(nullptr);
    }

    // Names in the save's folder, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    static std::string Read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void Write(const std::string& p, const std::string& bytes) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    fs::path dir_;
    std::string path_;
    std::vector<std::string> errors_;
};

TEST_F(SaveFileTest, WritesDurablyAndReadsBack) {
    auto g = savetest::MakeLateRunGame(5, 2, 1);
    ASSERT_TRUE(save::WriteSaveFile(path_, *g));
    // Nothing but the save is left: the temporary (".TambleSave.save.tmp<pid>_<n>") was renamed.
    EXPECT_EQ(Names(), std::vector<std::string>{"TambleSave.save"});
    EXPECT_EQ(Read(path_), *save::EncodeGame(*g));
    auto back = save::LoadSaveFile(path_);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->gold(), 1234);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(SaveFileTest, FailedWriteKeepsTheOldFileAndReportsFailure) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected1(engine::LogLevel::Error,
                                           "Save not written (write: File too large");
    const testsupport::ExpectLog expected2(engine::LogLevel::Error,
                                           "Save not written (open: Not a directory");
    Game first;
    first.set_gold(7);
    ASSERT_TRUE(save::WriteSaveFile(path_, first));
    std::string before = Read(path_);
    Game second;
    second.set_gold(99);
    {
        // A full disk: the file size limit makes the write of the temporary file fail.
        FileSizeLimit full(4);
        engine::Log::Capture log;
        EXPECT_FALSE(save::WriteSaveFile(path_, second));
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Save not written"));
    }
    EXPECT_EQ(Read(path_), before);
    EXPECT_EQ(Names(), std::vector<std::string>{"TambleSave.save"});  // the temporary went too

    // A folder that cannot be made (its parent is a file).
    Write((dir_ / "plain").string(), "x");
    EXPECT_FALSE(save::WriteSaveFile((dir_ / "plain" / "x.save").string(), second));
}

TEST_F(SaveFileTest, UnreadableFileIsKeptAsBackupAndReported) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error, "Save file not loaded (malformed message");
    const std::string garbage = "\x2A\x7F not a save";
    Write(path_, garbage);
    engine::Log::Capture log;
    EXPECT_EQ(save::LoadSaveFile(path_), nullptr);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Save file not loaded"));
    EXPECT_FALSE(fs::exists(path_));
    EXPECT_EQ(Read(path_ + ".unreadable"), garbage);

    // The next save cannot overwrite the backup; a second bad file gets its own.
    Game g;
    ASSERT_TRUE(save::WriteSaveFile(path_, g));
    EXPECT_EQ(Read(path_ + ".unreadable"), garbage);
    Write(path_, "\x08");
    EXPECT_EQ(save::LoadSaveFile(path_), nullptr);
    EXPECT_EQ(Read(path_ + ".unreadable.1"), "\x08");
    EXPECT_EQ(Read(path_ + ".unreadable"), garbage);
}

TEST_F(SaveFileTest, MissingAndEmptyFiles) {
    EXPECT_FALSE(save::SaveFileExists(path_));
    EXPECT_EQ(save::LoadSaveFile(path_), nullptr);
    EXPECT_TRUE(errors_.empty());  // no file is a new player, not an error

    Write(path_, "");
    auto g = save::LoadSaveFile(path_);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->gold(), 0);
    EXPECT_EQ(g->curChapterIndex, -1);
    save::DeleteSaveFile(path_);
    EXPECT_FALSE(save::SaveFileExists(path_));
}

TEST_F(SaveFileTest, OtherVersionIsIgnoredOnlyWhenTheSettingIsOn) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error,
                                          "Save file not loaded (saved by another version");
    Game g;
    g.gameLogicVersion = "0.9.0";
    g.set_gold(3);
    ASSERT_TRUE(save::WriteSaveFile(path_, g));
    auto loaded = save::LoadSaveFile(path_);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->gold(), 3);

    Game::deleteOtherVersionSave = true;
    EXPECT_EQ(save::LoadSaveFile(path_), nullptr);
    EXPECT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(fs::exists(path_));  // stays until the next save replaces it
}

TEST_F(SaveFileTest, GamePathIsThePersistentFolderWithTheDoubledSeparator) {
    engine::Paths::SetPersistentDir(dir_.string());
    Game::SetSaveFileFullPath(std::nullopt);
    EXPECT_EQ(Game::saveFileFullPath(), engine::Paths::PersistentDir() + "//TambleSave.save");
    Game g;
    ASSERT_TRUE(save::WriteSaveFile(Game::saveFileFullPath(), g));
    EXPECT_TRUE(Game::ExistsSaveFile());
    EXPECT_TRUE(Game::LoadSaveFile());
    Game::DeleteSaveFile();
    EXPECT_FALSE(Game::ExistsSaveFile());
}

TEST_F(SaveFileTest, StaleTemporariesGoWhenTheSaveIsFirstUsed) {
    // Left by writes that a crash cut short, and names that are not the save's temporaries.
    const std::vector<std::string> stale{".TambleSave.save.tmp4242_0", ".TambleSave.save.tmp4242_17"};
    const std::vector<std::string> others{".Prefs.json.tmp4242_0", "TambleSave.save.unreadable",
                                          "TambleSave.save.tmp"};
    for (const auto& n : stale) Write((dir_ / n).string(), "half a save");
    for (const auto& n : others) Write((dir_ / n).string(), "keep");

    EXPECT_EQ(save::LoadSaveFile(path_), nullptr);  // no save yet: a new player
    std::vector<std::string> expected = others;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);

    // The writer's real temporary name has the prefix that is cleaned up.
    EXPECT_EQ(engine::FileUtil::TemporaryPrefix(path_), dir_.string() + "/.TambleSave.save.tmp");
}

TEST_F(SaveFileTest, FailedFolderSyncAfterTheRenameIsAWarning) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Warn,
                                          "Save written, but its folder was not synced (fsync folder: Input");
    Game first;
    first.set_gold(7);
    ASSERT_TRUE(save::WriteSaveFile(path_, first));
    engine::FileUtil::SetFolderSyncForTests([](int) {
        errno = EIO;
        return -1;
    });
    Game second;
    second.set_gold(99);
    engine::Log::Capture log;
    EXPECT_TRUE(save::WriteSaveFile(path_, second));  // the file was replaced
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warn, "folder was not synced"));
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "Save not written"));
    auto back = save::LoadSaveFile(path_);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->gold(), 99);
}

TEST_F(SaveFileTest, NonRegularFileIsRefusedWithoutBlocking) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error,
                                          "Save file not loaded (not a regular file");
    ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    auto load = std::async(std::launch::async, [&] { return save::LoadSaveFile(path_); });
    if (load.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Release the reader so the test can end, then fail.
        int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        load.wait();
        FAIL() << "opening a FIFO at the save path blocked";
    }
    EXPECT_EQ(load.get(), nullptr);
    EXPECT_EQ(errors_.size(), 1u);
    // A FIFO is no save of the player's: nothing is kept aside, and the next save replaces it.
    EXPECT_FALSE(fs::exists(path_ + ".unreadable"));
    Game g;
    g.set_gold(5);
    ASSERT_TRUE(save::WriteSaveFile(path_, g));
    auto back = save::LoadSaveFile(path_);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->gold(), 5);
}

TEST_F(SaveFileTest, WhenEveryBackupNameIsTakenTheOldestAndTheNewestAreKept) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error, "Save file not loaded (wrong wire type");
    Write(path_ + ".unreadable", "oldest");
    for (int i = 1; i < 100; ++i) Write(path_ + ".unreadable." + std::to_string(i), "backup " + std::to_string(i));
    EXPECT_EQ(save::BackupPath(path_), "");
    Write(path_, "\x08newest");
    engine::Log::Capture log;
    EXPECT_EQ(save::LoadSaveFile(path_), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "all backup names were taken"));
    EXPECT_FALSE(fs::exists(path_));  // the next save cannot overwrite it
    EXPECT_EQ(Read(path_ + ".unreadable"), "oldest");
    EXPECT_EQ(Read(path_ + ".unreadable.99"), "\x08newest");
    // The second oldest made room; the rest moved down one name, in order.
    EXPECT_EQ(Read(path_ + ".unreadable.1"), "backup 2");
    EXPECT_EQ(Read(path_ + ".unreadable.98"), "backup 99");
}

// A file that names one chapter stream many times: the reset after loading replays the stream
// once per reference, so the bound is on the sum over references.
TEST_F(SaveFileTest, ReplayWorkIsBoundedOverEveryReference) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected1(
        engine::LogLevel::Error,
        "Can't ChangeState To GameStateManager (Tamble.HomeState). null Is Loading !!");
    const testsupport::ExpectLog expected2(engine::LogLevel::Error,
                                           "Save file not loaded (streams replay too many draws");
    struct Case {
        const char* name;
        int references;
        int32_t step;
        bool loads;
    };
    const Case cases[] = {
        {"one stream near the per-stream bound", 1, 9'000'000, true},
        {"two references under the total", 2, 6'000'000, true},
        {"three references over the total", 3, 7'000'000, false},
        {"many references of a short stream", 300'000, 100, false},
    };
    Game::SetSaveFileFullPath(path_);
    for (const auto& c : cases) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        errors_.clear();
        {
            Game g;
            g.curChapterIndex = 1;  // 0 is not written and reads back as -1
            g.gameRandom = std::make_shared<framework::GameRandom>();
            g.gameRandom->seed = 3;
            auto chapter = std::make_shared<ChapterRandom>();
            chapter->seed = 77;
            chapter->step = c.step;
            chapter->chapterIndex = 1;
            chapter->parent = g.gameRandom.get();
            for (int i = 0; i < c.references; ++i) g.gameRandom->listChapter.push_back(chapter);
            ASSERT_TRUE(save::WriteSaveFile(path_, g)) << c.name;
        }
        if (c.references <= 1000) {
            EXPECT_LT(fs::file_size(path_), 4096u) << c.name;
        }

        // What start-up does with the file.
        std::shared_ptr<Game> loaded = Game::LoadSaveFile();
        ASSERT_EQ(bool(loaded), c.loads) << c.name;
        if (!loaded) {
            EXPECT_EQ(errors_.size(), 1u) << c.name;
            EXPECT_TRUE(fs::exists(path_ + ".unreadable")) << c.name;
            continue;
        }
        Game::SetCurrent(loaded);
        loaded->OnLoaded();
        ASSERT_NE(ChapterRandom::current, nullptr) << c.name;
        framework::BaseRandom replica(77);
        for (int32_t i = 0; i < c.step; ++i) replica.Next();
        EXPECT_EQ(ChapterRandom::current->Next(), replica.Next()) << c.name;
        Game::SetCurrent(nullptr);
        Game::SetCurHeroData(nullptr);
        ChapterRandom::current = nullptr;
        framework::GameRandom::current = nullptr;
    }
}

}  // namespace
