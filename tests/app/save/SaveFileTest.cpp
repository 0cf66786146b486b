#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "app/save/SaveCodec.h"
#include "app/save/SaveFile.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "tests/app/save/SaveFixture.h"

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
    EXPECT_FALSE(fs::exists(path_ + ".tmp"));
    EXPECT_EQ(Read(path_), *save::EncodeGame(*g));
    auto back = save::LoadSaveFile(path_);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->gold(), 1234);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(SaveFileTest, FailedWriteKeepsTheOldFileAndReportsFailure) {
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

    // A folder that cannot be made (its parent is a file).
    Write((dir_ / "plain").string(), "x");
    EXPECT_FALSE(save::WriteSaveFile((dir_ / "plain" / "x.save").string(), second));
}

TEST_F(SaveFileTest, UnreadableFileIsKeptAsBackupAndReported) {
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

}  // namespace
